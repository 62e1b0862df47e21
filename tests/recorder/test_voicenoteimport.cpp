// Voice-note placement: the projection, the segment search and the import's records and report.
#include "packfixture.h"
#include "testmain.h"

#include "common/catalogue.h"
#include "recorder/voicenoteimport.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexa;
using namespace vexa::test;

namespace {

// A track through the given (east, north) offsets in metres.
Track trackThrough(const QList<QPointF> &metres)
{
    // Each point's indice is its place in the list, so segment i runs from point i to point i + 1
    // and the segment numbers expected below can be read off the offsets.
    Track track;
    for (int i = 0; i < metres.size(); ++i) {
        const GeoPos g = offset(metres[i].x(), metres[i].y());
        TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = g.lat;
        p.lon_trackpoint = g.lon;
        p.waypoint_nota = nullValue();
        track.append(p);
    }
    return track;
}

// Three 20 m segments due east: a note's north offset is its distance from the track, and its east
// offset divided by 20 gives segment and t.
const Track STRAIGHT = trackThrough({{0, 0}, {20, 0}, {40, 0}, {60, 0}});
// East 20 m, then a left bend north.
const Track BEND = trackThrough({{0, 0}, {20, 0}, {20, 20}});

// Returns a set, so records are compared by which keys they hold, whatever the order; a missing
// key and an extra key both break the equality.
QSet<QString> keysOf(const QVariant &record)
{
    const QStringList keys = record.toMap().keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

} // namespace

// QtTest runs each _data method first and then its namesake once per row. The input files live in
// m_dir, which is removed together with the test object.
class TestVoiceNoteImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Rows may reuse a name, because WriteOnly truncates the earlier file. Failure goes through
    // qFatal, as QVERIFY returns without a value and cannot be used in a function that returns
    // one. The file is flushed and closed when f leaves scope, before the caller opens the path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return f.fileName();
    }
    QString zip(const QString &name, const Members &members)
    {
        const QString path = m_dir.filePath(name);
        if (!writeZip(path, members)) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    // Runs once before the tests and their data methods. Several expected texts are literal
    // English, and others come from vexa::t, so the language must be fixed before either is built
    // or compared.
    void initTestCase() { Catalogue::instance().setLang(QStringLiteral("en")); }

    void segmentSearch_data()
    {
        QTest::addColumn<Track>("track");
        QTest::addColumn<QPointF>("at");  // metres east, north of the start
        QTest::addColumn<int>("segment"); // -1: none
        // Rows with segment -1 fill this column and t with zeros that are never compared, since
        // the test returns early for them.
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("t");
        // Segment 1 covers 20 to 40 m east, so 30 m gives t = (30 - 20) / 20 = 0.5.
        QTest::newRow("9.99 m beside a middle segment") << STRAIGHT << QPointF(30, 9.99) << 1 << 9.99 << 0.5;
        // The vertex is both the end of segment 0 and the start of segment 1, at distance 0 from
        // each. The tie must go to the earlier segment.
        QTest::newRow("on the bend vertex: the first segment, t = 1")
            << BEND << QPointF(20, 0) << 0 << 0.0 << 1.0;
        // Segment 0 would need t = 25 / 20 = 1.25 and segment 1 would need t = -5 / 20 = -0.25.
        // The bend is only about 7 m away, yet the search must not clamp to it.
        QTest::newRow("outside the bend: no inner foot") << BEND << QPointF(25, -5) << -1 << 0.0 << 0.0;
        // Here t would be -3 / 20 = -0.15, so a point just short of the track has no foot even
        // though it is close.
        QTest::newRow("before the start") << STRAIGHT << QPointF(-3, 1) << -1 << 0.0 << 0.0;
        // The range of t includes its ends: t = 0 is a hit, as t = 1 is in the bend row.
        QTest::newRow("exactly on the first point") << STRAIGHT << QPointF(0, 2) << 0 << 2.0 << 0.0;
        // With zero length there is nothing to divide by, so t is expected to be 0 and the
        // distance is measured to the point itself.
        QTest::newRow("zero-length segment is its point")
            << trackThrough({{0, 0}, {0, 0}}) << QPointF(0, 3) << 0 << 3.0 << 0.0;
        // One point forms no segment, so even a note exactly on it finds nothing.
        QTest::newRow("single point") << trackThrough({{0, 0}}) << QPointF(0, 0) << -1 << 0.0 << 0.0;
    }
    void segmentSearch()
    {
        QFETCH(Track, track);
        QFETCH(QPointF, at);
        QFETCH(int, segment);
        QFETCH(double, distance);
        QFETCH(double, t);
        const GeoPos w = offset(at.x(), at.y());
        const auto hit = _trova_segmento_audio(track, w.lat, w.lon);
        if (segment < 0) {
            QVERIFY(!hit);
            return;
        }
        QVERIFY(hit);
        QCOMPARE(hit->segmento_idx, segment);
        // An absolute tolerance is used because some expected values are 0, where the relative
        // comparison of QCOMPARE for doubles is of no use.
        QVERIFY2(std::fabs(hit->distanza_m - distance) < 1e-6,
                 qPrintable(QString::number(hit->distanza_m, 'f', 9)));
        QVERIFY2(std::fabs(hit->t - t) < 1e-6, qPrintable(QString::number(hit->t, 'f', 9)));
        // The foot lies on the track: its distance to W is the distance found.
        const AudioProjection back = _proietta_su_segmento(w.lat, w.lon, track[segment], track[segment + 1]);
        // Projecting again onto the segment named by the hit must give the same foot, which shows
        // that the index and the coordinates in the hit belong together.
        QCOMPARE(back.lat, hit->lat_proiettata);
        QCOMPARE(back.lon, hit->lon_proiettata);
    }

    void threshold_data()
    {
        QTest::addColumn<double>("north");
        QTest::addColumn<bool>("placed");
        QTest::newRow("9.99 m") << 9.99 << true;
        // The limit is inclusive: 10.00 m is placed and 10.01 m is not.
        QTest::newRow("10.00 m") << 10.0 << true;
        QTest::newRow("10.01 m") << 10.01 << false;
    }
    void threshold()
    {
        QFETCH(double, north);
        QFETCH(bool, placed);
        const QString json = file(QStringLiteral("one_audio_notes.json"),
                                  notesJson({note(4, QStringLiteral("r4.m4a"), offset(30, north), 12.9)}));
        const VoiceNoteImportResult r = import_voice_notes(STRAIGHT, json);
        QVERIFY(r.ok);
        // Both sizes are checked before first() is called below, which must not run on an empty
        // list.
        QCOMPARE(r.placed.size(), placed ? 1 : 0);
        QCOMPARE(r.unplaced.size(), placed ? 0 : 1);
        const QVariantMap rec = (placed ? r.placed : r.unplaced).first().toMap();
        // The number is padded to three digits and the 12.9 is cut, not rounded, giving 004 and
        // 12.
        QCOMPARE(rec.value("audio_id").toString(), QStringLiteral("audio_004_12"));
        // A plain JSON file has no archive behind it; recordsFromZip expects the archive path in
        // this field instead.
        QVERIFY(rec.value("origine_zip").isNull());
        if (placed) {
            QCOMPARE(rec.value("distanza_dalla_traccia_m").toDouble(), north);
            // A placed record takes the position of the foot on the track, 30 m east and 0 m
            // north, while an unplaced one keeps the note's own position.
            QCOMPARE(rec.value("lat").toDouble(), offset(30, 0).lat);
            QCOMPARE(rec.value("lat_traccia").toDouble(), rec.value("lat").toDouble());
            QCOMPARE(rec.value("audio_stato").toString(), QStringLiteral("collocata"));
            QCOMPARE(rec.value("stato").toString(), QStringLiteral("da_elaborare"));
        } else {
            QCOMPARE(rec.value("lat").toDouble(), offset(30, north).lat);
            QCOMPARE(rec.value("audio_stato").toString(), QStringLiteral("da_collocare"));
        }
    }

    // Records carry every member of their kind; notes are sorted; the ZIP's names are whole.
    void recordsFromZip()
    {
        // The notes are deliberately out of order and number 1 occurs twice. One file name has
        // blanks around it, one lacks its folder and one is empty. The archive also holds a bare
        // folder entry, which must not disturb the import.
        const QString path = zip(QStringLiteral("notes.zip"),
                                 {{"trip/", {}},
                                  {"trip/run_audio_notes.json",
                                   notesJson({note(3, QStringLiteral("trip/r3.m4a"), offset(50, 1), 30),
                                              note(1, QStringLiteral("r1.m4a"), offset(10, -2), 10),
                                              note(2, QStringLiteral(" trip/r2.m4a "), offset(500, 300), 20),
                                              note(1, QString(), offset(15, 0), 5)})},
                                  {"trip/r1.m4a", "x"},
                                  {"trip/r2.m4a", "x"},
                                  {"trip/r3.m4a", "x"}});
        const VoiceNoteImportResult r = import_voice_notes(STRAIGHT, path);
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        QStringList ids;
        for (const QVariant &v : r.placed)
            ids << v.toMap().value("audio_id").toString();
        // Order is by number, then by the value behind the last part of the id, compared as a
        // number: 5 comes before 10, although as text "10" would sort first. Both notes numbered 1
        // are kept.
        QCOMPARE(ids, (QStringList{"audio_001_5", "audio_001_10", "audio_003_30"}));
        QCOMPARE(r.unplaced.size(), 1);
        // The blanks around the name are trimmed before it is stored and looked up, so this file
        // is not reported as missing.
        QCOMPARE(r.unplaced.first().toMap().value("file_audio").toString(), QStringLiteral("trip/r2.m4a"));
        // "r1.m4a" is not a whole member name (it sits in trip/); the blank file name counts nothing.
        QCOMPARE(r.missing, QStringList{QStringLiteral("r1.m4a")});

        // The range takes its begin from one call and its end from another, so both calls must
        // refer to the same underlying list.
        const QSet<QString> all(voice_note_record_keys().cbegin(), voice_note_record_keys().cend());
        QSet<QString> placedKeys = all;
        // This key belongs to the full list of record keys but must be absent from a freshly
        // imported record.
        placedKeys.remove(QStringLiteral("audio_implementato"));
        QSet<QString> unplacedKeys = placedKeys;
        // These four keys describe a position on the track or the state of a placed note, so an
        // unplaced record must leave them out entirely rather than hold nulls.
        for (const char *k : {"lat_traccia", "lon_traccia", "distanza_dalla_traccia_m", "stato"})
            unplacedKeys.remove(QString::fromLatin1(k));
        QCOMPARE(keysOf(r.placed.first()), placedKeys);
        QCOMPARE(keysOf(r.unplaced.first()), unplacedKeys);
        const QVariantMap u = r.unplaced.first().toMap();
        QCOMPARE(u.value("origine_zip").toString(), path);
        QCOMPARE(u.value("numero").toInt(), 2);
        QCOMPARE(u.value("nome").toString(), QStringLiteral("Nota 2"));
        QCOMPARE(u.value("flag").toBool(), false);
        QCOMPARE(u.value("in_traccia").toBool(), false);
        QCOMPARE(u.value("wpt_tipo").toString(), QStringLiteral("audio"));
        QCOMPARE(u.value("precisione_m").toDouble(), 4.5);

        QCOMPARE(r.report.title, QStringLiteral("Import voice notes"));
        // The imported count covers placed notes only, 3 of the 4 read. The whole text is
        // compared, so blank lines and section order matter too.
        QCOMPARE(r.report.text,
                 QStringLiteral("Voice notes imported: 3\nNot positioned: 1\nMissing audio files: 1\n\n"
                                "WPTs not positioned:\nNota 2\n\nMissing audio files:\nr1.m4a"));
        QCOMPARE(r.status, QStringLiteral("Imported 3 voice notes"));
    }

    // The report lists the first 15 names; a note without nome is listed by its number.
    void reportCap()
    {
        QVariantList notes;
        // Seventeen notes are two more than the report lists. Their file names are empty, so no
        // section for missing files follows the names.
        for (int i = 1; i <= 17; ++i) {
            QVariantMap n = note(i, QString(), offset(30, 100 + i));
            if (i == 2) n.remove(QStringLiteral("nome"));
            notes << n;
        }
        // A track of one point is accepted: the import succeeds and leaves every note unplaced.
        const VoiceNoteImportResult r = import_voice_notes(
            trackThrough({{0, 0}}), file(QStringLiteral("far_audio_notes.json"), notesJson(notes)));
        QVERIFY(r.ok);
        QCOMPARE(r.unplaced.size(), 17);
        const QStringList lines = r.report.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(4, 3), (QStringList{"WPTs not positioned:", "Nota 1", "2"}));
        // Three counts, a blank line, the heading and 15 names make 20 lines; nothing is added to
        // stand for the two names left out.
        QCOMPARE(lines.size(), 3 + 1 + 1 + 15);
        QCOMPARE(lines.last(), QStringLiteral("Nota 15"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        // Icons travel as int, a type QtTest can store, fetch and print without further
        // registration.
        const int warning = int(BoxMessage::Icon::Warning), critical = int(BoxMessage::Icon::Critical);
        // The note list is empty as well, so this row also fixes the order of checks: the wrong
        // formato is reported before the lack of notes.
        QTest::newRow("wrong formato")
            << "a_audio_notes.json" << notesJson({}, "x") << warning << vexa::t("audio_import.invalid_json");
        // An empty list counts as a failure with ok false, but is shown with the milder
        // information icon.
        QTest::newRow("no notes") << "a_audio_notes.json" << notesJson({})
                                  << int(BoxMessage::Icon::Information) << vexa::t("audio_import.no_notes");
        // Only the start of the message is given, because the parser's own wording follows it.
        QTest::newRow("not JSON") << "a_audio_notes.json" << QByteArray("{nope") << critical
                                  << "Error during import:\nJSON: ";
        QTest::newRow("no coordinates")
            << "a_audio_notes.json"
            << QByteArray(R"({"formato":"Vexa Recorder Audio Notes","note":[{"numero":1}]})") << critical
            << "Error during import:\nvoice note 1 has no usable latitudine/longitudine";
        // The coordinates are valid, so only numero can fail. The message names the note by its
        // position, 1, as 2.5 is no usable number.
        QTest::newRow("number not whole")
            << "a_audio_notes.json"
            << QByteArray(
                   R"({"formato":"Vexa Recorder Audio Notes","note":[{"numero":"2.5","latitudine":45,"longitudine":7}]})")
            << critical << "Error during import:\nnote 1: numero is not a whole number";
        // The file name selects the ZIP reader here; the content is then found not to be an
        // archive.
        QTest::newRow("not a ZIP") << "a.zip" << QByteArray("plain text") << critical
                                   << vexa::t("audio_import.invalid_zip");
    }
    void failures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, icon);
        QFETCH(QString, text);
        const VoiceNoteImportResult r = import_voice_notes(STRAIGHT, file(name, bytes));
        QVERIFY(!r.ok);
        QCOMPARE(int(r.failure.icon), icon);
        QCOMPARE(r.failure.title, QStringLiteral("Import voice notes"));
        QVERIFY2(r.failure.text.startsWith(text), qPrintable(r.failure.text));
        // A failed import hands back no records at all.
        QVERIFY(r.placed.isEmpty() && r.unplaced.isEmpty());
    }

    // The import tries only segments that can come within the placement distance, each
    // repeated segment once; it must place every note exactly where the full search over all
    // segments does, ties to the earliest segment included.
    void placementMatchesFullSearch_data()
    {
        QTest::addColumn<bool>("retrace");
        QTest::newRow("random drive") << false;
        QTest::newRow("stops, then driven back") << true;
    }
    void placementMatchesFullSearch()
    {
        QFETCH(bool, retrace);
        // The fixed seed repeats the same drive and the same notes on every run, so a failure can
        // be reproduced.
        QRandomGenerator rng(7);
        QList<QPointF> metres;
        double x = 0, y = 0, heading = 0;
        for (int i = 0; i < 3000; ++i) {
            metres << QPointF(x, y);
            // Each stop adds 40 copies of the current point, giving runs of zero-length segments
            // on top of the single ones made by a zero step.
            if (retrace && i % 211 == 0)
                for (int k = 0; k < 40; ++k)
                    metres << QPointF(x, y); // standing still
            // The heading turns by up to half a radian either way per step, so the path curves and
            // can come close to itself.
            heading += rng.bounded(1.0) - 0.5;
            const double step = i % 97 == 0 ? 0.0 : 2.0 + rng.bounded(8.0); // some repeated points
            x += step * std::cos(heading);
            y += step * std::sin(heading);
        }
        if (retrace) {
            const QList<QPointF> there = metres;
            // The last point is repeated at the turn, and each segment then recurs in reverse, so
            // equal distances between an early and a late segment are common.
            for (qsizetype i = there.size() - 1; i >= 0; --i)
                metres << there[i]; // the same points, every segment again the other way
        }
        const Track track = trackThrough(metres);
        QVariantList notes;
        for (int k = 0; k < 400; ++k) {
            const QPointF at = metres[rng.bounded(int(metres.size()))];
            // Offsets of up to 12 m on each axis go past the placement limit, so both outcomes
            // occur. The numbers k + 1 are unique and serve as keys below.
            notes << note(k + 1, QString(),
                          offset(at.x() + rng.bounded(24.0) - 12, at.y() + rng.bounded(24.0) - 12));
        }
        const VoiceNoteImportResult r =
            import_voice_notes(track, file(QStringLiteral("random_audio_notes.json"), notesJson(notes)));
        QVERIFY(r.ok);
        // Guards against an empty comparison: there must be plenty of placed and unplaced notes
        // for the loop below to prove anything.
        QVERIFY(r.placed.size() > 100 && r.unplaced.size() > 20);
        // Placed records are looked up by numero, because unplaced notes are absent from the list
        // and positions therefore do not match those in notes.
        QHash<qint64, QVariantMap> placed;
        for (const QVariant &v : r.placed)
            placed.insert(v.toMap().value("numero").toLongLong(), v.toMap());
        for (const QVariant &v : notes) {
            const QVariantMap n = v.toMap();
            const auto hit = _trova_segmento_audio(track, n.value("latitudine").toDouble(),
                                                   n.value("longitudine").toDouble());
            // The limit is applied to the unrounded distance of the full search, with equality
            // counting as placed.
            const bool expectPlaced = hit && hit->distanza_m <= AUDIO_PLACEMENT_MAX_M;
            const qint64 num = n.value("numero").toLongLong();
            QCOMPARE(placed.contains(num), expectPlaced);
            if (!expectPlaced) continue;
            QCOMPARE(placed[num].value("lat").toDouble(), hit->lat_proiettata);
            QCOMPARE(placed[num].value("lon").toDouble(), hit->lon_proiettata);
            // The record stores the distance with two decimals, so the exact value is put through
            // the same rounding before comparing.
            QCOMPARE(placed[num].value("distanza_dalla_traccia_m").toDouble(),
                     QString::number(hit->distanza_m, 'f', 2).toDouble());
        }
    }

    // The most negative number is a valid id, written with its own digits.
    void extremeNumbers()
    {
        QVariantMap lowest = note(1, QString(), offset(10, 0));
        // The numbers are passed as text to keep every digit; a double would turn
        // 9223372036854775807 into 9223372036854775808. The lowest value has no positive
        // counterpart in 64 bits, so its digits cannot be obtained by negating it.
        lowest.insert(QStringLiteral("numero"), QStringLiteral("-9223372036854775808"));
        QVariantMap highest = note(2, QString(), offset(30, 0));
        highest.insert(QStringLiteral("numero"), QStringLiteral("9223372036854775807"));
        // The highest number is passed first, yet the lowest must come out first. Comparing the
        // two by subtraction would overflow.
        const VoiceNoteImportResult r = import_voice_notes(
            STRAIGHT, file(QStringLiteral("extreme_audio_notes.json"), notesJson({highest, lowest})));
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        QCOMPARE(r.placed.size(), 2);
        QCOMPARE(r.placed[0].toMap().value("audio_id").toString(),
                 QStringLiteral("audio_-9223372036854775808_0"));
        QCOMPARE(r.placed[1].toMap().value("audio_id").toString(),
                 QStringLiteral("audio_9223372036854775807_0"));
    }

    void zipWithoutOneList()
    {
        // The upper-case extension must still select the ZIP reader, which then finds no note list
        // among the members.
        const VoiceNoteImportResult r =
            import_voice_notes(STRAIGHT, zip(QStringLiteral("nolist.ZIP"), {{"a.gpx", "x"}}));
        QCOMPARE(r.failure.text, vexa::t("audio_import.one_json_required"));
        // The empty track is reported although the test never created this file, so that check has
        // to come before any complaint about the file.
        QCOMPARE(import_voice_notes(Track(), QStringLiteral("whatever.json")).failure.text,
                 vexa::t("audio_import.open_track_first"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so its generated moc code is included at the end,
// where the class is already defined.
VEXA_CORE_TEST_MAIN(TestVoiceNoteImport)
#include "test_voicenoteimport.moc"
