// Coordinates at the ends of their range stay valid through every writer and reader: the
// written files pass the GPX 1.1 schema, and the antimeridian reads as -180.
#include "testmain.h"

#include "common/coordformat.h"
#include "files/openrallyexport.h"
#include "files/roadbookreader.h"
#include "sheet/iconlibrary.h"
#include "track/gpxreader.h"
#include "track/gpxwriter.h"
#include "track/trackmath.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vexa;

namespace {

// The tested position comes first, where firstPosition() will find it. The second point, at 45 and
// 7, is an ordinary one well inside both ranges.
Track twoPoints(double lat, double lon)
{
    Track t;
    for (int i = 0; i < 2; ++i) {
        TrackPoint p;
        p.lat_trackpoint = i == 0 ? lat : 45.0;
        p.lon_trackpoint = i == 0 ? lon : 7.0;
        p.waypoint_nota = QVariant(i + 1);
        t.append(p);
    }
    reindex(t);
    t.first().note().testo = QStringLiteral("edge");
    return t;
}

// The first lat/lon attribute pair of a written document.
QPair<QString, QString> firstPosition(const QByteArray &doc)
{
    // Expects lat directly before lon with one space between them. A document laid out otherwise
    // gives two empty strings, which match no expected text.
    static const QRegularExpression re(QStringLiteral("lat=\"([^\"]*)\" lon=\"([^\"]*)\""));
    const auto m = re.match(QString::fromUtf8(doc));
    return m.hasMatch() ? qMakePair(m.captured(1), m.captured(2)) : qMakePair(QString(), QString());
}

// xmllint's verdict on the file against the GPX 1.1 schema; empty when valid.
QString schemaFault(const QString &path)
{
    QProcess p;
    // The schema is a local file and --nonet forbids downloads, so the verdict does not depend on
    // the network.
    p.start(QStringLiteral("xmllint"),
            {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
             test::dataFile(QStringLiteral("gpx11/gpx.xsd")), path});
    // False both when xmllint runs longer than a minute and when it could not be started.
    if (!p.waitForFinished(60000)) return QStringLiteral("xmllint did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

// A short write counts as failure, otherwise the schema check would run on a truncated file.
bool save(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Icons play no part here, but read_roadbook() asks for a library. The static one is built on
// first use and lives until the program ends, so the reference stays valid.
const IconLibrary &noIcons()
{
    static const IconLibrary lib = IconLibrary::fromFolders({});
    return lib;
}

} // namespace

// Takes positions near the limits through text formatting and both GPX writers, then through the
// two GPX reading paths and the roadbook reader.
class TestCoordinateEdge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // When this fails Qt Test runs none of the test functions, so a missing tool is reported once
    // and not as a schema fault in every row.
    void initTestCase()
    {
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--version")});
        QVERIFY2(p.waitForFinished(60000) && p.exitCode() == 0, "xmllint (libxml2-utils) is needed");
    }

    void texts_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("latText");
        QTest::addColumn<QString>("lonText");
        // Texts have six decimals, so 179.9999996 rounds to 180.000000. The GPX 1.1 schema allows
        // -180 but not 180, so the sign has to be settled on the rounded value: a test on the
        // unrounded number would still see it as below 180.
        QTest::newRow("just under 180") << 45.0 << 179.9999996 << QStringLiteral("45.000000") << QStringLiteral("-180.000000");
        QTest::newRow("180") << 45.0 << 180.0 << QStringLiteral("45.000000") << QStringLiteral("-180.000000");
        QTest::newRow("-180") << 45.0 << -180.0 << QStringLiteral("45.000000") << QStringLiteral("-180.000000");
        // Rounds to -180.000000, which the schema allows, so nothing needs to be wrapped.
        QTest::newRow("just over -180") << 45.0 << -179.9999996 << QStringLiteral("45.000000") << QStringLiteral("-180.000000");
        // The seventh decimal is a 4, so this rounds down to 179.999999 and keeps its sign.
        QTest::newRow("kept under 180") << 45.0 << 179.9999994 << QStringLiteral("45.000000") << QStringLiteral("179.999999");
        QTest::newRow("north pole") << 90.0 << 7.0 << QStringLiteral("90.000000") << QStringLiteral("7.000000");
        // Latitude rounds up to the pole and stays there. Both poles are inside the allowed range,
        // so there is no wrapping as with longitude.
        QTest::newRow("near south pole") << -89.9999996 << 7.0 << QStringLiteral("-90.000000") << QStringLiteral("7.000000");
        // One value rounds each way: 45.1234564 goes down to 45.123456 and 7.6543216 goes up to
        // 7.654322.
        QTest::newRow("plain") << 45.1234564 << 7.6543216 << QStringLiteral("45.123456") << QStringLiteral("7.654322");
    }

    // Both writers give the same valid texts, and both files pass the schema.
    void texts()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, latText);
        QFETCH(QString, lonText);
        QCOMPARE(latitude_string(lat), latText);
        QCOMPARE(longitude_string(lon), lonText);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Track t = twoPoints(lat, lon);
        const QByteArray gpx = gpx_document(t, QStringLiteral("edge"));
        const QByteArray rally = openrally_gpx(t, QStringLiteral("edge"));
        // Both documents come from the same track, so one pair of expected texts serves for the
        // two writers.
        for (const auto &[name, doc] : {qMakePair(QStringLiteral("plain.gpx"), gpx),
                                        qMakePair(QStringLiteral("openrally.gpx"), rally)}) {
            QCOMPARE(firstPosition(doc), qMakePair(latText, lonText));
            const QString path = dir.filePath(name);
            QVERIFY(save(path, doc));
            const QString fault = schemaFault(path);
            QVERIFY2(fault.isEmpty(), qPrintable(name + ": " + fault));
        }
    }

    // 180 and -180 are one meridian: read as -180 from GPX (both readers) and roadbooks.
    void readAntimeridian()
    {
        // Holds the meridian as 180 in the waypoint and with both signs in the track. The point at
        // 179.5 is the control that must come through unchanged.
        const QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                               "<wpt lat=\"45\" lon=\"180\"><name>1</name></wpt>"
                               "<trk><trkseg><trkpt lat=\"45\" lon=\"180\"/><trkpt lat=\"45\" lon=\"-180\"/>"
                               "<trkpt lat=\"45\" lon=\"179.5\"/></trkseg></trk></gpx>";
        for (const bool fast : {true, false}) {
            GpxReader r;
            r.setFastPathEnabled(fast);
            QVERIFY(r.readBytes(gpx));
            // Makes sure the intended path did the reading. If the fast path fell back to the
            // other one, the same code would be tested twice.
            QCOMPARE(r.usedFastPath(), fast);
            const GpxData &d = r.data();
            QCOMPARE(d.trackPoints.size(), 3);
            QCOMPARE(d.trackPoints[0].lon, -180.0);
            QCOMPARE(d.trackPoints[1].lon, -180.0);
            QCOMPARE(d.trackPoints[2].lon, 179.5);
            QCOMPARE(d.waypoints.size(), 1);
            QCOMPARE(d.waypoints[0].lon, -180.0);
        }
        // The second point names its longitude "lng", the other key the reader accepts, and must
        // be turned to -180 just the same.
        const OpenedRoadbook rb = read_roadbook(
            "{\"meta\": {}, \"notes\": [], \"track\": [{\"lat\": 45, \"lon\": 180}, {\"lat\": 45, \"lng\": 180},"
            " {\"lat\": 45, \"lon\": 179.5}]}",
            QStringLiteral("doc.json"), noIcons());
        QCOMPARE(rb.outcome, OpenedRoadbook::Outcome::Opened);
        QCOMPARE(rb.track.size(), 3);
        QCOMPARE(rb.track[0].lon_trackpoint, -180.0);
        QCOMPARE(rb.track[1].lon_trackpoint, -180.0);
        QCOMPARE(rb.track[2].lon_trackpoint, 179.5);
    }
};

VEXA_CORE_TEST_MAIN(TestCoordinateEdge)

#include "test_coordinateedge.moc"
