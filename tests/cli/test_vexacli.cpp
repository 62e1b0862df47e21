/*
 * Checks the command line against the core functions by doing the same work twice: once through
 * cli(), once in-process on the same corpus file. The information commands are compared field by
 * field through their JSON, the GPX export byte by byte. Where options change the track, the
 * in-process side has to apply the same steps in the same order, or the two results drift apart.
 * The remaining tests fix the exit codes: 1 for a file or operation that is refused, 2 for wrong
 * usage, 0 for help.
 */
#include "clirun.h"
#include "testmain.h"

#include "common/catalogue.h"
#include "track/gpximport.h"
#include "track/gpxwriter.h"
#include "track/statustext.h"
#include "track/trackinversion.h"
#include "track/trackmath.h"
#include "track/trackthinning.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace vexa;

namespace {

using Run = test::CliRun;

Run cli(const QStringList &args)
{
    return test::runCli(args);
}

QString corpus(const QString &name)
{
    return test::realGpx(name);
}

// A file that can't be opened reads as empty, so comparing it with a non-empty document fails as
// it should.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two tests depend on its content: gpxInfo expects 46 waypoints, and the refused inversion needs
// notes beyond the initial and final ones.
const QString BLUE_HILLS = QStringLiteral("togeojson__blue_hills.gpx");

} // namespace

// vexa-cli runs the core functions the editor runs: its numbers are the editor's numbers.
class TestVexaCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gpxInfo_data()
    {
        QTest::addColumn<bool>("thin");
        QTest::newRow("as loaded") << false;
        QTest::newRow("thinned") << true;
    }

    void gpxInfo()
    {
        QFETCH(bool, thin);
        QStringList args{QStringLiteral("gpx-info"), corpus(BLUE_HILLS)};
        if (thin) args << QStringLiteral("--thin");
        const Run run = cli(args);
        QCOMPARE(run.code, 0);
        QVERIFY(run.err.isEmpty());

        GpxImportResult r = import_gpx_file(corpus(BLUE_HILLS));
        QString status = action_status_text(r.sourceName, r.points(), r.statusAction);
        if (thin) {
            // Thinning changes r.track in place, so everything compared further down, including
            // the point count and the note indices, refers to the thinned track. The status is
            // built again for the same reason.
            const ThinningResult th =
                riduci_punti_rdp(r.track, SOGLIA_RDP_DEFAULT_M, {false, false, r.sourceName});
            // Makes sure the thinned row really tests thinning; a track left as it was would only
            // repeat the first row.
            QCOMPARE(th.outcome, ThinningResult::Outcome::Reduced);
            status = action_status_text(r.sourceName, r.points(), th.statusAction);
        }

        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(o.keys().size(), 6);
        // A parsed QJsonObject sorts its keys and loses the printed order, so the order is checked
        // in the raw text. A missing key would give -1 and could slip through a comparison, which
        // the key count above and the values below make up for.
        const QByteArray order = run.out.simplified();
        QVERIFY(order.indexOf("\"source\"") < order.indexOf("\"points\""));
        QVERIFY(order.indexOf("\"points\"") < order.indexOf("\"waypoints\""));
        QVERIFY(order.indexOf("\"waypoints\"") < order.indexOf("\"notes\""));
        QVERIFY(order.indexOf("\"notes\"") < order.indexOf("\"km_totali\""));
        QVERIFY(order.indexOf("\"km_totali\"") < order.indexOf("\"status\""));
        QCOMPARE(o.value("source").toString(), r.sourceName);
        QCOMPARE(o.value("points").toInt(), r.points());
        // The same number holds for both rows: thinning drops points but leaves the waypoint count
        // unchanged.
        QCOMPARE(o.value("waypoints").toInt(), 46);
        QCOMPARE(o.value("km_totali").toDouble(), total_km(r.track)); // exact: round-trip form
        QCOMPARE(o.value("status").toString(), status);
        const QList<WaypointMetrics> metrics = compute_waypoint_metrics(r.track);
        const QJsonArray notes = o.value("notes").toArray();
        // Has to come before the loop, which uses the index of one list on the other; a failed
        // QCOMPARE leaves the test here.
        QCOMPARE(notes.size(), metrics.size());
        for (qsizetype i = 0; i < notes.size(); ++i) {
            const QJsonObject n = notes[i].toObject();
            QCOMPARE(n.keys(), (QStringList{"idx", "km_parz", "km_prog", "num"}));
            QCOMPARE(n.value("idx").toInt(), metrics[i].idx);
            QCOMPARE(n.value("num").toInt(), metrics[i].num);
            QCOMPARE(n.value("km_prog").toDouble(), metrics[i].km_prog);
            QCOMPARE(n.value("km_parz").toDouble(), metrics[i].km_parz);
        }
    }

    // --skip-overlapping gives what Yes after the overlap box gives; without it the file is
    // refused with that box.
    void skipOverlapping_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop planner") << "gpsbabel__expertgps.gpx";
        QTest::newRow("marine plotter") << "gpsbabel__lowrance-v2.gpx";
    }
    void skipOverlapping()
    {
        QFETCH(QString, file);
        // Sets the language of the texts built in this process, such as the status compared below.
        // The catalogue instance is shared, so the choice stays in force after this test.
        Catalogue::instance().setLang(QStringLiteral("en"));
        // Without the option the run must fail, which also proves that the file really has
        // overlapping waypoints.
        const Run refused = cli({QStringLiteral("gpx-info"), corpus(file)});
        QCOMPARE(refused.code, 1);
        QVERIFY(refused.err.startsWith("Waypoint sovrapposti\n"));

        const Run run = cli({QStringLiteral("gpx-info"), corpus(file), QStringLiteral("--skip-overlapping")});
        QCOMPARE(run.code, 0);
        GpxImportOptions skip;
        skip.skipOverlapping = true;
        const GpxImportResult r = import_gpx_file(corpus(file), skip);
        QVERIFY(r.ok);
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(o.value("points").toInt(), r.points());
        QCOMPARE(o.value("waypoints").toInt(), r.gpxWaypoints);
        QCOMPARE(o.value("notes").toArray().size(), r.notes);
        QCOMPARE(o.value("status").toString(), action_status_text(r.sourceName, r.points(), r.statusAction));
        // Ties the printed sentence to the importer's own count: with leftOut at 3 the status must
        // end in "3 overlapping waypoints left out".
        QVERIFY(o.value("status").toString().endsWith(QStringLiteral("%1 overlapping waypoints left out").arg(r.leftOut)));

        // Takes the option through a second command and a saved file: the roadbook is written,
        // read back by roadbook-info, and must hold as many notes as the direct import kept.
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("rb.json"));
        const Run saved = cli({QStringLiteral("gpx-to-roadbook"), corpus(file), QStringLiteral("--skip-overlapping"),
                               QStringLiteral("-o"), out});
        QCOMPARE(saved.code, 0);
        const Run info = cli({QStringLiteral("roadbook-info"), out});
        QCOMPARE(QJsonDocument::fromJson(info.out).object().value("notes").toArray().size(), r.notes);
    }

    void exportGpx()
    {
        QTemporaryDir dir;
        // The name is given without a suffix; the command is expected to add ".gpx", which is
        // where the result is read from at the end.
        const QString out = dir.filePath(QStringLiteral("inverted"));
        const Run run =
            cli({QStringLiteral("export-gpx"), corpus(QStringLiteral("ruby-gpx__big.gpx")),
                 QStringLiteral("--thin"), QStringLiteral("--invert"), QStringLiteral("-o"), out});
        QCOMPARE(run.code, 0);
        // The expected text contains a dash outside ASCII, so it is turned into UTF-8 before it is
        // compared with the raw output bytes.
        QVERIFY(run.out.endsWith(QStringLiteral("punti — Salvata traccia GPX\n").toUtf8()));

        GpxImportResult r = import_gpx_file(corpus(QStringLiteral("ruby-gpx__big.gpx")));
        // Thinning comes before inversion here and must do so in the command too, since the files
        // are compared byte for byte. The inversion outcome is checked because a refusal would
        // leave a track that is merely thinned.
        riduci_punti_rdp(r.track, SOGLIA_RDP_DEFAULT_M, {false, false, r.sourceName});
        QCOMPARE(inverti_gpx(r.track).outcome, InversionResult::Outcome::Inverted);
        QCOMPARE(readAll(out + QStringLiteral(".gpx")), gpx_document(r.track, r.sourceName));
    }

    // The box the editor would show: title on the first line of stderr, text after; exit 1.
    void failures_data()
    {
        // Each expected text is the whole of stderr, final newline included, so a change to a
        // title, a message or the parser's position wording breaks its row.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("malformed")
            << QStringList{"gpx-info", corpus("jpx__GPX_invalid_extensions.gpx")}
            << "GPX non valido\nErrore nella lettura del GPX:\nmismatched tag: line 39, column 3\n";
        QTest::newRow("no track") << QStringList{"gpx-info", corpus("togeojson__wpt.gpx")}
                                  << "Traccia non valida\nIl GPX non contiene una traccia valida.\n";
        // The -o option is required even though nothing should be written: without it export-gpx
        // stops earlier, as a usage error with code 2.
        QTest::newRow("inversion refused")
            << QStringList{"export-gpx", corpus(BLUE_HILLS), "--invert", "-o", "/tmp/never-written.gpx"}
            << "Operazione non consentita\nPuoi invertire solo se esistono le sole due note "
               "iniziali/finali.\n";
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        const Run run = cli(args);
        QCOMPARE(run.code, 1);
        QCOMPARE(QString::fromUtf8(run.err), expected);
        // Nothing may reach stdout on failure, so a caller reading JSON from it never gets a
        // partial result.
        QVERIFY(run.out.isEmpty());
    }

    // The rows cover each stage of reading the arguments: the command, its file, the options, an
    // option's value and a required option. An empty argument list counts as an error too, unlike
    // an explicit --help.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("no file") << QStringList{"gpx-info"};
        QTest::newRow("unknown option") << QStringList{"gpx-info", "a.gpx", "--fast"};
        QTest::newRow("unknown language") << QStringList{"gpx-info", "a.gpx", "--lang", "de"};
        QTest::newRow("language without value") << QStringList{"gpx-info", "a.gpx", "--lang"};
        QTest::newRow("export without -o") << QStringList{"export-gpx", "a.gpx"};
    }

    void usage()
    {
        QFETCH(QStringList, args);
        const Run run = cli(args);
        QCOMPARE(run.code, 2);
        QVERIFY(run.err.contains("--help"));
    }

    // Help that was asked for goes to stdout with code 0, whereas a usage error mentions --help on
    // stderr with code 2. QVERIFY2 prints the text being looked for, so a failure names the
    // missing entry.
    void help()
    {
        const Run run = cli({QStringLiteral("--help")});
        QCOMPARE(run.code, 0);
        for (const char *c : {"gpx-info", "export-gpx", "--thin", "--invert", "--lang", "-o OUT.gpx"})
            QVERIFY2(run.out.contains(c), c);
    }
};

VEXA_CORE_TEST_MAIN(TestVexaCli)
#include "test_vexacli.moc"
