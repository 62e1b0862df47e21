/*
 * Runs the command line tool on GPX files and roadbooks and checks exit codes, output streams and
 * the files it leaves behind. The conversion tests repeat the import in process and compare the
 * tool's result with it, so the command line and the library cannot drift apart. The remaining
 * tests feed a converted roadbook to roadbook-info and pack, and check how bad input and missing
 * options are reported.
 */
#include "clirun.h"
#include "testmain.h"

#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "track/gpximport.h"
#include "track/trackmath.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>

using namespace vexa;

namespace {

using Run = test::CliRun;

Run cli(const QStringList &args)
{
    return test::runCli(args);
}

// Returns empty bytes when the file cannot be opened, so a file that the tool failed to write
// shows up as a mismatch in the caller.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The base name of this file is also the title expected in the "source name as title" row, so the
// two have to change together.
QString corpusFile()
{
    return test::realGpx(QStringLiteral("commons-dost__Ennstalerhuette_und_Tamischbachturm.gpx"));
}

} // namespace

// All tests share m_dir, which lasts as long as the test object. Files written by earlier rows are
// still there, so each test uses its own names or overwrites what it needs.
class TestRoadbookCli : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void gpxToRoadbookWritesWhatSaveWrites_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("title");
        QTest::newRow("source name as title")
            << QStringList() << "commons-dost__Ennstalerhuette_und_Tamischbachturm";
        QTest::newRow("given title") << QStringList{"--title", "Giro dell'Etna"} << "Giro dell'Etna";
    }
    void gpxToRoadbookWritesWhatSaveWrites()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, title);
        const QString out = m_dir.filePath("cli.json");
        const Run r = cli(QStringList{"gpx-to-roadbook", corpusFile(), "-o", out} + extra);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QByteArray("Roadbook saved.\n"));

        // Performs the same import and save directly through the library, with the title that the
        // tool should have chosen. Comparing bytes then covers the entire document.
        const GpxImportResult imported = import_gpx_file(corpusFile());
        QVERIFY(imported.ok);
        const QString expected = m_dir.filePath("editor.json");
        QVERIFY(save_roadbook_file(expected, imported.track, {title, {}}, IconLibrary()).ok);
        QCOMPARE(readAll(out), readAll(expected));
    }

    // A dense recording (1.5 m between points, a few metres of jitter): the stored bearings of
    // the corner note are the directions over 20 m of track, not the jitter of one step.
    void denseTrackStoresWindowedBearings()
    {
        constexpr double lat0 = 44.5, lon0 = 11.0;
        // Metres per degree: about 111,195 for latitude, and for longitude that value times
        // cos(44.5°), roughly 79,310. They convert the metre offsets below into coordinates.
        const double mLat = EARTH_RADIUS_M * M_PI / 180.0, mLon = mLat * std::cos(lat0 * M_PI / 180.0);
        // Receiver error within ±3 m: a slow drift and a little jitter from fix to fix.
        quint32 seed = 12345;
        // A small generator whose 32-bit arithmetic wraps by definition, so the recording is the
        // same on each platform. The top 24 bits are scaled to the range from 0 to 1, then shifted
        // to give between -0.5 and 0.5 m.
        auto jitter = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (double(seed >> 8) / double(1u << 24) - 0.5) * 1.0;
        };
        QList<QPointF> latLon;
        // The first 100 steps of 1.5 m lead 150 m north, the next 100 lead 150 m east. Point 100
        // is the corner, a right turn of 90 degrees.
        for (int i = 0; i <= 200; ++i) {
            const double e = i <= 100 ? 0.0 : (i - 100) * 1.5, n = i <= 100 ? i * 1.5 : 150.0;
            const double de = 2.5 * std::sin(i / 40.0 + 1.0) + jitter();
            const double dn = 2.5 * std::cos(i / 55.0 + 2.0) + jitter();
            // The points hold latitude in x and longitude in y, which is the order used when the
            // GPX text is written.
            latLon.append({lat0 + (n + dn) / mLat, lon0 + (e + de) / mLon});
        }
        QString gpx = QStringLiteral("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                                     "xmlns=\"http://www.topografix.com/GPX/1/1\">\n");
        // The waypoint on the recorded corner point.
        gpx += QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>bivio</name></wpt>\n")
                   .arg(latLon[100].x(), 0, 'f', 8).arg(latLon[100].y(), 0, 'f', 8);
        gpx += QStringLiteral("<trk><trkseg>\n");
        // Eight decimals resolve about a millimetre, so rounding in the text adds nothing
        // noticeable to the simulated error.
        for (const QPointF &p : latLon)
            gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"/>\n").arg(p.x(), 0, 'f', 8).arg(p.y(), 0, 'f', 8);
        gpx += QStringLiteral("</trkseg></trk></gpx>\n");
        const QString in = m_dir.filePath("dense.gpx");
        {
            // The inner block closes the file, which flushes it to disk before the tool opens it.
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(gpx.toUtf8());
        }
        const QString out = m_dir.filePath("dense.json");
        QCOMPARE(cli({"gpx-to-roadbook", in, "-o", out}).code, 0);
        const QJsonArray notes = QJsonDocument::fromJson(readAll(out)).object().value("notes").toArray();
        QCOMPARE(notes.size(), 3);
        const QJsonObject corner = notes.at(1).toObject();
        const double bIn = corner.value("bearing_in").toDouble(), bOut = corner.value("bearing_out").toDouble();
        // Brings the difference into the range from -180 to 180. With 358 in and 88 out, the plain
        // difference is -270 and the result is 90.
        const double turn = std::remainder(bOut - bIn, 360.0);
        // Jitter can push a single 1.5 m step almost 1 m sideways, which alone turns it by more
        // than 30 degrees. Bearings taken from one step could therefore miss this tolerance of 10.
        QVERIFY2(std::abs(turn - 90.0) <= 10.0, qPrintable(QStringLiteral("%1 → %2").arg(bIn).arg(bOut)));
        const GpxImportResult imported = import_gpx_file(in);
        QVERIFY(imported.ok);
        const auto [in20, out20] = bearing_in_out(imported.track, corner.value("idx").toInt());
        QCOMPARE(bIn, *in20);
        QCOMPARE(bOut, *out20);
    }

    void roadbookInfoAndPack()
    {
        const QString doc = m_dir.filePath("giro.json");
        QCOMPARE(cli({"gpx-to-roadbook", corpusFile(), "--thin", "-o", doc}).code, 0);

        const Run info = cli({"roadbook-info", doc});
        QCOMPARE(info.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(info.out).object();
        QCOMPARE(o.value("source").toString(), QStringLiteral("giro"));
        const QJsonArray notes = o.value("notes").toArray();
        QVERIFY(notes.size() >= 2);
        // Numbers run from 1 without gaps, so the last one equals the count.
        QCOMPARE(notes.last().toObject().value("num").toInt(), notes.size());
        QCOMPARE(o.value("status").toString(),
                 QStringLiteral("Opened: giro.json  |  Notes: %1").arg(notes.size()));
        QVERIFY(o.value("points").toInt() > notes.size());

        // The folder "packs" does not exist yet, so the tool has to create it. The unpacked folder
        // is expected beside the ZIP.
        const QString zip = m_dir.filePath("packs/giro.zip");
        for (int round = 0; round < 2; ++round) { // the second run regenerates the folder
            const Run pack = cli({"pack", doc, "-o", zip});
            QCOMPARE(pack.code, 0);
            const QString text = QString::fromUtf8(pack.out);
            QVERIFY(text.startsWith("OK!\n\nCartella: " + m_dir.filePath("packs/Vexa_Reader_pack") + '\n'));
            QVERIFY(text.contains("\nZIP: " + zip + '\n'));
            QVERIFY(QFile::exists(zip));
        }
    }

    // Exit code 1 means that the work itself failed, 2 that the command was called without a
    // required option. An argument starting with @ names a file in the temporary folder; "@bad" is
    // written by the test, "@missing" is not.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("not a roadbook")
            << QStringList{"roadbook-info", "@bad"} << 1 << "— — 0 punti — Error opening roadbook: ";
        QTest::newRow("pack never saved")
            << QStringList{"pack", "@missing", "-o", "@x.zip"} << 1 << "Esporta digitale";
        QTest::newRow("pack needs -o")
            << QStringList{"pack", "@bad"} << 2 << "vexa-cli pack: needs -o OUT.zip";
        // in.gpx does not exist, yet the missing option is what gets reported, so options are
        // checked before the input is opened.
        QTest::newRow("gpx needs -o")
            << QStringList{"gpx-to-roadbook", "in.gpx"} << 2 << "vexa-cli gpx-to-roadbook: needs -o OUT.json";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, firstLine);
        QFile bad(m_dir.filePath("bad"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not json");
        bad.close();
        // Replaces the @ names with full paths. The loop variable is a reference, so the list
        // passed to the tool is changed in place.
        for (QString &a : args)
            if (a.startsWith('@')) a = m_dir.filePath(a.mid(1));
        const Run r = cli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(QString::fromUtf8(r.err).startsWith(firstLine), r.err.constData());
        // Errors go to the error stream alone, so a program reading the standard output receives
        // no message mixed in with its data.
        QVERIFY(r.out.isEmpty());
    }
};

VEXA_CORE_TEST_MAIN(TestRoadbookCli)
#include "test_roadbookcli.moc"
