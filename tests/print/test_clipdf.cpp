/*
 * Runs the command-line program's pdf command as a separate process and checks its exit code, its
 * messages and the PDF it leaves. Each case first has roadbook() write a generated track to a JSON
 * file in a temporary folder, passes that path to the command, then reads the result back with the
 * poppler helpers. The cases cover the default composition and the race profile, with refused
 * options and failing files for both.
 */
#include "clirun.h"
#include "files/roadbookwriter.h"
#include "popplertools.h"
#include "testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexa;

// vexa-cli pdf: the editor's composition from the command line.
class TestCliPdf : public QObject
{
    Q_OBJECT
private:
    // Shared by every case and data row of the run, so a case that checks a file was not written
    // needs an output name no other case uses.
    QTemporaryDir m_dir;

    // Makes three points per note and returns the saved file's path, or an empty string when
    // saving fails. The file is named by the note count alone, so a second call with the same
    // count replaces the first file.
    QString roadbook(int notes, const QString &title)
    {
        Track track;
        for (int i = 0; i < notes * 3; ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 44.5 + 0.0007 * i;
            p.lon_trackpoint = 8.0 + 0.0003 * (i % 7);
            // Every third point is a note, and so is the last one, which repeats the last number.
            // With notes = 4 the points 0, 3, 6, 9 and 11 carry 1, 2, 3, 4 and 4: five rows, one
            // more than asked for.
            p.waypoint_nota = i % 3 == 0 || i == notes * 3 - 1 ? QVariant(i / 3 + 1) : nullValue();
            track.append(p);
        }
        const QString path = m_dir.filePath(QStringLiteral("rb%1.json").arg(notes));
        if (!save_roadbook_file(path, track, {title, {}}, IconLibrary()).ok) return {};
        return path;
    }

private Q_SLOTS:
    // 200 notes: the page count the command reports from its dry run is the file's.
    void bigRoadbook()
    {
        const QString in = roadbook(200, QStringLiteral("Batch 200"));
        QVERIFY(!in.isEmpty());
        const test::CliRun run =
            test::runCli({QStringLiteral("pdf"), in, QStringLiteral("-o"), m_dir.filePath("big")});
        QVERIFY2(run.code == 0, run.err.constData());
        // The output was given as "big"; the command is expected to add the extension and to
        // report the full name.
        const QString out = m_dir.filePath(QStringLiteral("big.pdf"));
        QVERIFY(QString::fromUtf8(run.out).contains(QStringLiteral("PDF saved to: ") + out));
        const auto m = QRegularExpression(QStringLiteral("pages: (\\d+)")).match(QString::fromUtf8(run.out));
        QVERIFY(m.hasMatch());
        const int pages = m.captured(1).toInt();
        QCOMPARE(test::pdfPages(out), pages);
        // 201 rows (the last point is a note too), six to a continuation page.
        QVERIFY2(pages >= 34 && pages <= 35, qPrintable(QString::number(pages)));
        // One arg() call fills both %1 marks, so the last page must read "Pagina 34 di 34" when
        // there are 34.
        QVERIFY(test::pdfText(out, pages).contains(QStringLiteral("Pagina %1 di %1").arg(pages)));
        QVERIFY(test::pdfText(out, 2).contains(QStringLiteral("Batch 200")));
    }

    void paperAndOrientation_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("size");
        QTest::newRow("a5 landscape") << QStringList{"--page", "a5", "--landscape"} << "595 x 420";
        QTest::newRow("letter") << QStringList{"--page", "letter"} << "612 x 792";
        QTest::newRow("default a4") << QStringList{} << "595 x 842";
    }
    void paperAndOrientation()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, size);
        const QString in = roadbook(5, QStringLiteral("Small"));
        const QString out = m_dir.filePath(QStringLiteral("paper.pdf"));
        const test::CliRun run =
            test::runCli(QStringList{QStringLiteral("pdf"), in, QStringLiteral("-o"), out} + options);
        QVERIFY2(run.code == 0, run.err.constData());
        // Only the start is compared, because pdfinfo prints the unit and often a paper name after
        // the numbers.
        QVERIFY2(test::pdfPageSize(out).startsWith(size), qPrintable(test::pdfPageSize(out)));
    }

    // The command needs no web engine: it does not link one, and runs (as root too) with no
    // sandbox setting in its environment.
    void noWebEngine()
    {
        const QString cli = QDir(test::resourceDir()).filePath(QStringLiteral("vexa-cli"));
        const QString libs = test::runTool(QStringLiteral("ldd"), {cli});
        // This must come before the two absence checks: if ldd failed, libs would be empty and
        // both would pass without having looked at anything.
        QVERIFY2(libs.contains(QStringLiteral("libQt6Widgets")), qPrintable(libs));
        QVERIFY2(!libs.contains(QStringLiteral("WebEngine"), Qt::CaseInsensitive), qPrintable(libs));
        QVERIFY2(!libs.contains(QStringLiteral("Multimedia"), Qt::CaseInsensitive), qPrintable(libs));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A value inherited from the shell running the tests would otherwise hide that the command
        // depends on it.
        env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        const QString in = roadbook(4, QStringLiteral("No sandbox"));
        const QString out = m_dir.filePath(QStringLiteral("nosandbox.pdf"));
        const test::CliRun run = test::runCli({QStringLiteral("pdf"), in, QStringLiteral("-o"), out}, env);
        QVERIFY2(run.code == 0, run.err.constData());
        // Leaving out the first letter matches both "Sandbox" and "sandbox". The output name
        // contains it too, so an error naming that file also fails here.
        QVERIFY(!run.err.contains("andbox"));
        QCOMPARE(test::pdfPages(out), 2); // five rows: four fit on page 1
        QVERIFY(run.out.contains("pages: 2"));
    }

    // Exit code 2 stands for a command line that is refused, here an unknown paper or no -o, and 1
    // for a file that cannot be read or written.
    void failures()
    {
        const QString in = roadbook(3, QStringLiteral("Small"));
        QCOMPARE(test::runCli(
                     {QStringLiteral("pdf"), in, QStringLiteral("-o"), m_dir.filePath("x"), "--page", "b5"})
                     .code,
                 2);
        QCOMPARE(test::runCli({QStringLiteral("pdf"), in}).code, 2);
        const test::CliRun missing =
            test::runCli({QStringLiteral("pdf"), m_dir.filePath("none.json"), "-o", m_dir.filePath("y.pdf")});
        QCOMPARE(missing.code, 1);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("y.pdf")));
        const test::CliRun unwritable =
            test::runCli({QStringLiteral("pdf"), in, "-o", m_dir.filePath("no/dir/z.pdf")});
        QCOMPARE(unwritable.code, 1);
        QVERIFY(unwritable.err.contains("no/dir/z.pdf"));
    }

    // The race profile: its pages, its options' checks and the same failures.
    void raceProfile_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("size");
        QTest::newRow("default a5") << QStringList{} << "419.528 x 595.276";
        // 150 mm is 425.197 points. Only the width is fixed here; the height after the "x" is left
        // open.
        QTest::newRow("roll") << QStringList{"--page", "roll150", "--near-m", "120"} << "425.197 x ";
        QTest::newRow("a4") << QStringList{"--page", "A4"} << "841.89 x 595.276";
    }
    void raceProfile()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, size);
        const QString in = roadbook(12, QStringLiteral("Race CLI"));
        const QString out = m_dir.filePath(QStringLiteral("race.pdf"));
        const test::CliRun run = test::runCli(
            QStringList{QStringLiteral("pdf"), in, "-o", out, "--profile", "race", "--lang", "it"} + options);
        QVERIFY2(run.code == 0, run.err.constData());
        QVERIFY2(test::pdfPageSize(out).startsWith(size), qPrintable(test::pdfPageSize(out)));
        const auto m = QRegularExpression(QStringLiteral("pages: (\\d+)")).match(QString::fromUtf8(run.out));
        QVERIFY(m.hasMatch());
        QCOMPARE(test::pdfPages(out), m.captured(1).toInt());
        QVERIFY(test::pdfText(out, 1).contains(QStringLiteral("Race CLI")));
        // The legend is looked for on the last page under its Italian heading, which is why the
        // run passes --lang it.
        QVERIFY(test::pdfText(out, test::pdfPages(out)).contains(QStringLiteral("Legenda")));
    }

    void raceProfileFailures()
    {
        const QString in = roadbook(3, QStringLiteral("Small"));
        const QString out = m_dir.filePath(QStringLiteral("r.pdf"));
        const QStringList race{QStringLiteral("pdf"), in, "-o", out, "--profile", "race"};
        // Letter is accepted by the default profile in paperAndOrientation but refused for race.
        QCOMPARE(test::runCli(race + QStringList{"--page", "letter"}).code, 2);
        QCOMPARE(test::runCli(race + QStringList{"--near-m", "near"}).code, 2);
        QCOMPARE(test::runCli(race + QStringList{"--near-m", "-5"}).code, 2);
        QCOMPARE(test::runCli({QStringLiteral("pdf"), in, "-o", out, "--profile", "paper"}).code, 2);
        // --near-m is refused without the race profile, even with a valid number.
        QCOMPARE(test::runCli({QStringLiteral("pdf"), in, "-o", out, "--near-m", "100"}).code, 2);
        // The five refused runs share one output path, so a single check covers them all. No run
        // in this case may succeed in writing it, or this check and the one at the end lose their
        // meaning.
        QVERIFY(!QFileInfo::exists(out));
        const test::CliRun unwritable = test::runCli(
            {QStringLiteral("pdf"), in, "-o", m_dir.filePath("no/dir/r.pdf"), "--profile", "race"});
        QCOMPARE(unwritable.code, 1);
        QVERIFY(unwritable.err.contains("no/dir/r.pdf"));
        const test::CliRun missing = test::runCli(
            {QStringLiteral("pdf"), m_dir.filePath("none.json"), "-o", out, "--profile", "race"});
        QCOMPARE(missing.code, 1);
        QVERIFY(!QFileInfo::exists(out));
    }
};

VEXA_CORE_TEST_MAIN(TestCliPdf)
#include "test_clipdf.moc"
