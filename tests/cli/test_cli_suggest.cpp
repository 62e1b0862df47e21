/*
 * Runs suggest-notes on a generated road and compares the printed JSON with what suggest_notes
 * returns when called directly on the same file. The road is then saved as a roadbook and fed
 * back, to show that the saved form gives an equal list and that the angle, gap and language
 * options take effect. Two table-driven tests cover files that can't be read and arguments that
 * can't be accepted. Both end with exit code 2, so the text on stderr is what tells them apart.
 */
#include "clirun.h"
#include "testmain.h"
#include "turntrack.h"

#include "track/gpximport.h"
#include "track/notesuggest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

using namespace vexa;

namespace {

// A generated road written as a plain GPX track.
QString writeRoad(const QString &dir, quint32 seed)
{
    gen::TurnTrackSpec spec;
    spec.seed = seed;
    spec.km = 15;
    const gen::TurnTrack road = gen::generateTurnTrack(spec);
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                     "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    // Seven decimals of a degree keep each position to about a centimetre.
    for (const GeoPos &p : road.points)
        gpx += "<trkpt lat=\"" + QByteArray::number(p.lat, 'f', 7) + "\" lon=\"" + QByteArray::number(p.lon, 'f', 7) +
               "\"/>\n";
    gpx += "</trkseg></trk></gpx>\n";
    const QString path = dir + QStringLiteral("/road.gpx");
    QFile f(path);
    // An open failure or a short write gives an empty path, which the caller checks. On success
    // the file is flushed and closed when f goes out of scope, so it is complete before anyone
    // reads it.
    if (!f.open(QIODevice::WriteOnly) || f.write(gpx) != gpx.size()) return {};
    return path;
}

// Output that isn't JSON, or has no such key, gives an empty array instead of an error, so callers
// check the exit code or the size as well.
QJsonArray suggestionsOf(const test::CliRun &run)
{
    return QJsonDocument::fromJson(run.out).object().value(QStringLiteral("suggestions")).toArray();
}

} // namespace

// vexa-cli suggest-notes prints the editor's own suggestions, from a GPX file or a roadbook.
class TestCliSuggest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameAsTheEditor()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString gpx = writeRoad(dir.path(), 4);
        QVERIFY(!gpx.isEmpty());
        const test::CliRun run = test::runCli({QStringLiteral("suggest-notes"), gpx});
        QCOMPARE(run.code, 0);
        const QJsonArray got = suggestionsOf(run);

        // The reference is imported from the written file, not taken from the generated points, so
        // both sides start from the same rounded coordinates.
        const GpxImportResult imported = import_gpx_file(gpx);
        QVERIFY(imported.ok);
        const QList<NoteSuggestion> want = suggest_notes(imported.track);
        // Keeps the comparison from passing on two empty or very short lists.
        QVERIFY(want.size() > 10);
        QCOMPARE(got.size(), want.size());
        for (int k = 0; k < want.size(); ++k) {
            const QJsonObject o = got[k].toObject();
            // QJsonObject returns its keys sorted, so this checks the exact set of fields and not
            // their printed order.
            QCOMPARE(o.keys(), (QStringList{"caption", "idx", "km_prog", "strength", "turn_deg"}));
            QCOMPARE(o[QStringLiteral("idx")].toInt(), want[k].idx);
            // The tolerances are just over half a unit of the third decimal, or of the first for
            // turn_deg. A km_prog of 1.2345 printed as 1.235 is off by 0.0005 and passes.
            QVERIFY(std::abs(o[QStringLiteral("km_prog")].toDouble() - want[k].km_prog) < 0.0006);
            QVERIFY(std::abs(o[QStringLiteral("turn_deg")].toDouble() - want[k].turn_deg) < 0.06);
            QVERIFY(std::abs(o[QStringLiteral("strength")].toDouble() - want[k].strength) < 0.0006);
            // English unless --lang says otherwise.
            QVERIFY(QRegularExpression(QStringLiteral("^(L|R)( \\d+°)?$|^HAIRPIN [LR]$"))
                        .match(o[QStringLiteral("caption")].toString())
                        .hasMatch());
        }

        // The saved roadbook gives the same list; the options narrow it.
        const QString json = dir.path() + QStringLiteral("/road.json");
        QCOMPARE(test::runCli({QStringLiteral("gpx-to-roadbook"), gpx, QStringLiteral("-o"), json}).code, 0);
        const test::CliRun fromJson = test::runCli({QStringLiteral("suggest-notes"), json});
        QCOMPARE(fromJson.code, 0);
        // No tolerance is needed here, since both arrays come from the command's own output.
        QCOMPARE(suggestionsOf(fromJson), got);
        const test::CliRun sharp = test::runCli({QStringLiteral("suggest-notes"), json, QStringLiteral("--min-angle"),
                                                 QStringLiteral("90"), QStringLiteral("--min-gap-m"),
                                                 QStringLiteral("100"), QStringLiteral("--lang"), QStringLiteral("it")});
        QCOMPARE(sharp.code, 0);
        const QJsonArray few = suggestionsOf(sharp);
        // The list must shrink but not vanish: with no suggestions left, the loop below would
        // check nothing.
        QVERIFY(!few.isEmpty() && few.size() < got.size());
        for (const QJsonValue &v : few) {
            // The absolute value lets turns to either side meet the limit. Unlike the English
            // pattern above, the one below requires the degrees, so "DX 95°" matches and "DX"
            // alone does not.
            QVERIFY(std::abs(v.toObject()[QStringLiteral("turn_deg")].toDouble()) >= 90.0);
            QVERIFY(QRegularExpression(QStringLiteral("^(SX|DX) \\d+°$|^TORNANTE (SX|DX)$"))
                        .match(v.toObject()[QStringLiteral("caption")].toString())
                        .hasMatch());
        }
    }

    // An empty firstLine means that only the presence of an error text is checked, not its
    // wording.
    void unreadableInput_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("malformed GPX") << test::realGpx(QStringLiteral("jpx__GPX_invalid_extensions.gpx"))
                                       << QStringLiteral("GPX non valido");
        QTest::newRow("missing roadbook") << QStringLiteral("/nonexistent/rb.json") << QString();
    }
    void unreadableInput()
    {
        QFETCH(QString, file);
        QFETCH(QString, firstLine);
        const test::CliRun run = test::runCli({QStringLiteral("suggest-notes"), file});
        // The same malformed file makes gpx-info exit with 1, so the two commands can't share one
        // expected code.
        QCOMPARE(run.code, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.err.isEmpty());
        // Takes the text before the first newline, which is the title. It is expected in Italian
        // although captions default to English.
        if (!firstLine.isEmpty()) QCOMPARE(QString::fromUtf8(run.err).section(QLatin1Char('\n'), 0, 0), firstLine);
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no file") << QStringList{"suggest-notes"};
        QTest::newRow("angle not a number") << QStringList{"suggest-notes", "a.gpx", "--min-angle", "sharp"};
        QTest::newRow("angle out of range") << QStringList{"suggest-notes", "a.gpx", "--min-angle", "200"};
        QTest::newRow("negative gap") << QStringList{"suggest-notes", "a.gpx", "--min-gap-m", "-5"};
        QTest::newRow("unknown option") << QStringList{"suggest-notes", "a.gpx", "--fast"};
    }
    void usage()
    {
        QFETCH(QStringList, args);
        const test::CliRun run = test::runCli(args);
        QCOMPARE(run.code, 2);
        // Unreadable input also exits with 2, so the pointer to --help is what marks this as a
        // usage error.
        QVERIFY(run.err.contains("--help"));
    }
};

VEXA_CORE_TEST_MAIN(TestCliSuggest)
#include "test_cli_suggest.moc"
