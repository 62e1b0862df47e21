/*
 * Checks the two text forms in which a track is handed to the map, and a helper that adds a flag
 * to a command line. The entry form is a JSON array with one object per track point, followed by
 * the placed and then the unplaced voice notes. The compact form packs the coordinates into base64
 * columns and lists properties just for points that have some. Tests build small tracks with pt(),
 * produce the text, and either compare it literally or parse it back. Both forms must be pure
 * ASCII.
 */
#include "map/trackpayload.h"
#include "map/webengineflags.h"
#include "testmain.h"

#include <QtEndian>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace vexa;

namespace {

// Without a third argument the point has a null note number, which makes it a plain track point
// with flag false.
TrackPoint pt(double lat, double lon, QVariant nota = nullValue())
{
    TrackPoint p;
    p.lat_trackpoint = lat;
    p.lon_trackpoint = lon;
    p.waypoint_nota = nota;
    return p;
}

// The payload is meant to be ASCII, so Latin-1 conversion loses nothing. Text that doesn't parse
// gives an empty array, after a warning with its first 200 characters, and the callers' checks on
// size or values then fail.
QJsonArray parse(const QString &payload)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toLatin1(), &err);
    if (err.error != QJsonParseError::NoError) qWarning() << err.errorString() << payload.left(200);
    return doc.array();
}

} // namespace

class TestTrackPayload : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The fields come in their fixed order, with the defaults for a plain point.
    void plainPointText()
    {
        // The text is compared as a string because QJsonObject sorts its keys: once parsed, the
        // order of the fields could no longer be seen.
        const QString payload = build_track_payload(Track{pt(45.5, 9.25)});
        QCOMPARE(payload, QStringLiteral("[{\"lat\":45.5,\"lon\":9.25,\"flag\":false,\"wpt_tipo\":\"\","
                                         "\"audio_stato\":\"\",\"ha_audio\":false,\"audio_id\":\"\","
                                         "\"audio_implementato\":false,\"in_traccia\":true}]"));
        QCOMPARE(build_track_payload(Track{}), QStringLiteral("[]"));
    }

    void noteWithVoiceKeys()
    {
        // The note's info has no audio_implementato, so that field has to keep its default false
        // while the others take the values given here.
        TrackPoint p = pt(-33.8688197, 151.2092955, 3);
        p.note().info.insert(QStringLiteral("wpt_tipo"), QStringLiteral("posizione"));
        p.note().info.insert(QStringLiteral("audio_stato"), QStringLiteral("da_elaborare"));
        p.note().info.insert(QStringLiteral("ha_audio"), true);
        p.note().info.insert(QStringLiteral("audio_id"), QStringLiteral("audio_003_95"));
        const QString payload = build_track_payload(Track{p});
        QCOMPARE(payload, QStringLiteral("[{\"lat\":-33.8688197,\"lon\":151.2092955,\"flag\":true,"
                                         "\"wpt_tipo\":\"posizione\",\"audio_stato\":\"da_elaborare\","
                                         "\"ha_audio\":true,\"audio_id\":\"audio_003_95\","
                                         "\"audio_implementato\":false,\"in_traccia\":true}]"));
    }

    // flag: a note with a non-zero number only.
    void flag_data()
    {
        QTest::addColumn<QVariant>("nota");
        QTest::addColumn<bool>("flag");
        QTest::newRow("null") << nullValue() << false;
        QTest::newRow("zero") << QVariant(0) << false;
        QTest::newRow("zero real") << QVariant(0.0) << false;
        QTest::newRow("one") << QVariant(1) << true;
        // 1 << 40 is 1099511627776, whose lower 32 bits are zero. Cut down to a 32-bit int it
        // would become 0 and lose the flag.
        QTest::newRow("large") << QVariant(qlonglong(1) << 40) << true;
        QTest::newRow("real") << QVariant(2.5) << true;
        // Text isn't taken as a number here, although QVariant could convert "2" to one.
        QTest::newRow("text") << QVariant(QStringLiteral("2")) << false;
    }
    void flag()
    {
        QFETCH(QVariant, nota);
        QFETCH(bool, flag);
        const QJsonArray a = parse(build_track_payload(Track{pt(1, 2, nota)}));
        QCOMPARE(a.at(0).toObject().value(QStringLiteral("flag")).toBool(), flag);
    }

    // Positions keep every digit; text beyond ASCII arrives escaped and reads back unchanged.
    void valuesRoundTrip()
    {
        TrackPoint p = pt(0.1 + 0.2, -179.99999999999997, 1);
        p.note().info.insert(QStringLiteral("wpt_tipo"), QStringLiteral("città ☂"));
        // The integer 1 has to arrive as a JSON boolean, so the page gets the same type as from a
        // stored true.
        p.note().info.insert(QStringLiteral("audio_implementato"), 1);
        // NaN stands for a missing latitude. JSON has no way to write it, and a bare nan would
        // make the whole array unreadable, not just this point.
        const QString payload = build_track_payload(Track{p, pt(std::nan(""), 5)});
        for (QChar c : payload)
            QVERIFY(c.unicode() < 0x80);
        const QJsonArray a = parse(payload);
        QCOMPARE(a.size(), 2);
        const QJsonObject o = a.at(0).toObject();
        QCOMPARE(o.value(QStringLiteral("lat")).toDouble(), 0.1 + 0.2);
        QCOMPARE(o.value(QStringLiteral("lon")).toDouble(), -179.99999999999997);
        QCOMPARE(o.value(QStringLiteral("wpt_tipo")).toString(), QStringLiteral("città ☂"));
        QCOMPARE(o.value(QStringLiteral("audio_implementato")).toBool(), true);
        // A position a record lacked is sent as null, never as invalid JSON.
        QVERIFY(a.at(1).toObject().value(QStringLiteral("lat")).isNull());
    }

    // Voice notes follow the track entries, placed then unplaced, with all their fields,
    // even when some lie off the track.
    void voiceNotesFollow()
    {
        QVariantMap placed{{QStringLiteral("lat"), 1.0},
                           {QStringLiteral("lon"), 2.0},
                           {QStringLiteral("flag"), false},
                           {QStringLiteral("wpt_tipo"), QStringLiteral("audio")},
                           {QStringLiteral("audio_stato"), QStringLiteral("collocata")},
                           {QStringLiteral("audio_id"), QStringLiteral("audio_001_5")},
                           {QStringLiteral("in_traccia"), false},
                           {QStringLiteral("numero"), 1},
                           {QStringLiteral("nome"), QStringLiteral("Curva pericolosa")},
                           {QStringLiteral("origine_zip"), nullValue()}};
        // Differs from the placed note in state and id alone, so the id tells at which position of
        // the array it ended up.
        QVariantMap unplaced = placed;
        unplaced[QStringLiteral("audio_stato")] = QStringLiteral("da_collocare");
        unplaced[QStringLiteral("audio_id")] = QStringLiteral("audio_002_9");
        // Two track points, one placed and two unplaced notes make five entries: 0 and 1 are the
        // track, 2 is the placed note, 3 and 4 are the unplaced ones.
        const QJsonArray a = parse(build_track_payload(Track{pt(1, 1), pt(1, 2)}, QVariantList{placed},
                                                       QVariantList{unplaced, unplaced}));
        QCOMPARE(a.size(), 5);
        QCOMPARE(a.at(1).toObject().value(QStringLiteral("in_traccia")).toBool(), true);
        // The whole record is compared, so fields that track entries don't have, such as numero
        // and nome, must pass through, and the null must stay a null.
        QCOMPARE(a.at(2).toObject().toVariantMap(), placed);
        QCOMPARE(a.at(3).toObject().value(QStringLiteral("audio_id")).toString(),
                 QStringLiteral("audio_002_9"));
        QCOMPARE(a.at(4).toObject().value(QStringLiteral("in_traccia")).toBool(), false);
        // Markers alone (no track entries) still form a valid array.
        QCOMPARE(parse(build_track_payload(Track{}, {}, QVariantList{unplaced})).size(), 1);
    }

    // The compact form holds every position to the bit, the notes and content points by
    // index with the entries' properties, and the marker records unchanged.
    void columnsExact()
    {
        // Index 1 is a note by its number 4. Index 3 has no number and gets audio content below.
        // Indices 0 and 2 stay plain, so the points list should hold 1 and 3.
        Track track{pt(45.123456789012345, 7.000000000000001), pt(-0.1, 179.99999999999997, 4),
                    pt(1e-300, -180.0), pt(45.5, 9.25)};
        track[3].note().info.insert(QStringLiteral("ha_audio"), true);
        track[3].note().info.insert(QStringLiteral("audio_id"), QStringLiteral("a\u00e8"));
        const QVariantMap marker{{QStringLiteral("lat"), 1.0}, {QStringLiteral("in_traccia"), false}};
        // The same marker goes in as placed and as unplaced, so the result should hold two
        // markers.
        const QString text = build_track_columns(track, QVariantList{marker}, QVariantList{marker});
        for (const QChar c : text)
            QVERIFY(c.unicode() < 128);
        const QJsonObject o = QJsonDocument::fromJson(text.toLatin1()).object();
        // Decodes one coordinate column: base64 text to bytes, then 8 bytes per value, read as
        // little-endian whatever the host's byte order. The four points here make 32 bytes, or 44
        // base64 characters. An incomplete group at the end would be left out, and the size checks
        // that follow would show it.
        const auto column = [&](const char *key) {
            const QByteArray raw = QByteArray::fromBase64(o.value(QLatin1String(key)).toString().toLatin1());
            QList<double> out;
            for (qsizetype at = 0; at + 8 <= raw.size(); at += 8)
                out << qFromLittleEndian<double>(raw.constData() + at);
            return out;
        };
        const QList<double> lon = column("lon"), lat = column("lat");
        // The sizes are checked before the loop, which indexes both columns by track position.
        QCOMPARE(lon.size(), track.size());
        QCOMPARE(lat.size(), track.size());
        for (int i = 0; i < track.size(); ++i) {
            QCOMPARE(lon[i], track[i].lon_trackpoint);
            QCOMPARE(lat[i], track[i].lat_trackpoint);
        }
        // Each element is a pair, the track index first and the properties second. The index is
        // needed because plain points are left out: element 1 belongs to track point 3.
        const QJsonArray points = o.value(QStringLiteral("points")).toArray();
        QCOMPARE(points.size(), 2);
        QCOMPARE(points.at(0).toArray().at(0).toInt(), 1);
        QCOMPARE(points.at(0).toArray().at(1).toObject().value(QStringLiteral("flag")).toBool(), true);
        const QJsonObject p3 = points.at(1).toArray().at(1).toObject();
        QCOMPARE(points.at(1).toArray().at(0).toInt(), 3);
        // Content without a note number gets the point into the list but doesn't set the flag.
        QCOMPARE(p3.value(QStringLiteral("flag")).toBool(), false);
        QCOMPARE(p3.value(QStringLiteral("ha_audio")).toBool(), true);
        QCOMPARE(p3.value(QStringLiteral("audio_id")).toString(), QStringLiteral("a\u00e8"));
        // The same properties as the entry array gives that point.
        QJsonObject entry = parse(build_track_payload(track)).at(3).toObject();
        // These keys are missing from the compact properties. The coordinates are already in the
        // columns, and the listed points belong to the track by their index. With the keys
        // removed, both forms must agree on the rest.
        for (const char *k : {"lat", "lon", "in_traccia"})
            entry.remove(QLatin1String(k));
        QCOMPARE(p3, entry);
        QCOMPARE(o.value(QStringLiteral("markers")).toArray().size(), 2);
        QCOMPARE(o.value(QStringLiteral("markers")).toArray().at(1).toObject().toVariantMap(), marker);
        QCOMPARE(
            QJsonDocument::fromJson(build_track_columns(Track{}).toLatin1()).object().value("lon").toString(),
            QString());
    }

    void gpuBlocklistFlag_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("none") << QByteArray() << QByteArray("--ignore-gpu-blocklist");
        // Blanks at both ends go, the double blank in the middle stays, and one blank separates
        // the added flag from the user's own.
        QTest::newRow("user flags kept") << QByteArray(" --disable-logging  --foo=1 ")
                                         << QByteArray("--disable-logging  --foo=1 --ignore-gpu-blocklist");
        // A flag that is already present isn't added a second time, and the text comes back
        // unchanged.
        QTest::newRow("already there")
            << QByteArray("--ignore-gpu-blocklist --x") << QByteArray("--ignore-gpu-blocklist --x");
        // The flag has to match as a whole word. A plain substring search would find it inside the
        // longer one and add nothing.
        QTest::newRow("look-alike") << QByteArray("--ignore-gpu-blocklist-not")
                                    << QByteArray("--ignore-gpu-blocklist-not --ignore-gpu-blocklist");
    }
    void gpuBlocklistFlag()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, expected);
        QCOMPARE(with_gpu_blocklist_ignored(user), expected);
    }
};

VEXA_CORE_TEST_MAIN(TestTrackPayload)
#include "test_trackpayload.moc"
