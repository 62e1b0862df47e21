/*
 * Drives a main window through saving, opening and digital export, then checks the dialogs it
 * raised, its status line, its fields and the bytes left on disk. The test cases each build their
 * own window on a scripted dialog object, queue any replies before starting the action, and read
 * the record of shown dialogs afterwards. The replies must be queued first, because the action
 * runs through its dialogs before it returns. Two temporary folders are shared by the whole run,
 * one as the program folder and one for documents, so the tests keep to different file names
 * there.
 */
#include <QApplication>

#include "common/paths.h"
#include "common/appsettings.h"
#include "common/catalogue.h"
#include "app/mainwindow.h"
#include "files/roadbookwriter.h"
#include "scripteddialogs.h"
#include "testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>

#include <csignal>
#include <sys/resource.h>

using vexa::MainWindow;
using vexa::test::ScriptedDialogs;

namespace {

vexa::Track makeTrack(int n)
{
    vexa::Track track;
    for (int i = 0; i < n; ++i) {
        vexa::TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 45.0 + 0.001 * i;
        p.lon_trackpoint = 7.0;
        // Only the two ends are notes, numbered 1 and 2; the points between carry the null value.
        // With n = 1 the single point counts as the start and gets 1.
        p.waypoint_nota = (i == 0 || i == n - 1) ? QVariant(i == 0 ? 1 : 2) : vexa::nullValue();
        track.append(p);
    }
    return track;
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails instead
// of stopping here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY leaves only this helper when it fails: the test is marked as failed but the caller goes
// on. The file is closed on return, so the window can read the full content straight away.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString status(MainWindow &w)
{
    return w.statusBar()->currentMessage();
}

} // namespace

class TestFilesEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_programDir;
    // Lives as long as the test object, so documents written by one test are still there for the
    // next ones.
    QTemporaryDir m_work;

    // Keeps the window off the network and the desktop: no map is loaded, URLs to open are
    // dropped, and the program folder is an empty temporary one.
    vexa::MainWindowOptions options()
    {
        vexa::MainWindowOptions o;
        o.loadMap = false;
        o.programDir = m_programDir.path();
        o.openUrl = [](const QUrl &) {};
        return o;
    }

    // A window holding a small modified track under a title.
    void prepare(MainWindow &w, const QString &title, int points = 5)
    {
        w.database_traccia = makeTrack(points);
        // This name and the number of points come back as the prefix of error messages in the
        // status line, for example "gita — 5 punti — ".
        w.nome_file_gpx = QStringLiteral("gita");
        w.title_edit->setText(title);
        // Set last, so the window counts as modified whatever the edits above did to the flag.
        // Tests that need an unmodified window clear it after this call.
        w.file_modificato_flag = true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every test closes its window, and the default setting would let the last one closed ask
        // the application to quit while tests are still to run.
        qApp->setQuitOnLastWindowClosed(false);
        // Must be stored before the first window is built, since expected texts such as "Roadbook
        // saved." are the English ones. Dialog titles such as "Salva Roadbook" are expected in
        // Italian even so.
        QSettings(vexa::SETTINGS_ORGANIZATION, vexa::SETTINGS_APPLICATION)
            .setValue(vexa::setting::LANG, QStringLiteral("en"));
    }

    void saveAsksWhereAndWrites()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        // Blanks at both ends, capitals and an apostrophe exercise two treatments: the document
        // gets the trimmed title, the proposed file name becomes "giro-dell-etna-24".
        prepare(w, QStringLiteral("  Giro dell'Etna 24 "));
        const QString path = m_work.filePath("etna.json");
        dialogs.answer(path);
        w.act_salva_roadbook->trigger();

        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last().kind, QStringLiteral("save"));
        QCOMPARE(dialogs.last().title, QStringLiteral("Salva Roadbook"));
        // With no earlier document the proposal falls in the current directory.
        QCOMPARE(dialogs.last().dir, QDir::current().filePath("giro-dell-etna-24.json"));
        QCOMPARE(dialogs.last().filter, QStringLiteral("Roadbook JSON (*.json)"));
        // Compares byte for byte with a document built from the same track, the trimmed title and
        // an icon library on the same program folder.
        QCOMPARE(readAll(path), vexa::roadbook_document(w.database_traccia,
                                                        {QStringLiteral("Giro dell'Etna 24"), w.logo_path},
                                                        vexa::IconLibrary(m_programDir.path())));
        QCOMPARE(w.last_roadbook_path, path);
        QVERIFY(!w.file_modificato_flag);
        QCOMPARE(status(w), QStringLiteral("Roadbook saved."));
        QCOMPARE(w.windowTitle(), QStringLiteral("Vexa Editor"));

        // The next save proposes the folder of the last document; cancelling changes nothing.
        w.file_modificato_flag = true;
        // The one queued reply was used by the first save, and a dialog without a reply counts as
        // cancelled.
        QCOMPARE(w.salva_roadbook(), MainWindow::SaveOutcome::Cancelled);
        QCOMPARE(dialogs.last().dir, m_work.filePath("giro-dell-etna-24.json"));
        QVERIFY(w.file_modificato_flag);
        QCOMPARE(w.last_roadbook_path, path);
    }

    // The disk fills up half-way through: old file intact, error in the action form.
    void failedSaveKeepsOldFileAndState()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        // With 3000 points the document is far larger than the 8192 bytes allowed below, so the
        // write is sure to hit the limit.
        prepare(w, QStringLiteral("big"), 3000);
        const QString path = m_work.filePath("old.json");
        writeFile(path, "{\"old\": 1}");
        w.last_roadbook_path = m_work.filePath("earlier.json");
        dialogs.answer(path);

        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write fail with an error the window can report, so it has to be set before the
        // limit is lowered.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered; the hard one stays, which allows the old value to be put
        // back.
        rlimit small = saved;
        small.rlim_cur = 8192;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and compared only after the limit is restored. A failing QCOMPARE
        // returns at once and would leave the small limit in force for the tests that follow.
        const auto outcome = w.salva_roadbook();
        setrlimit(RLIMIT_FSIZE, &saved);

        QCOMPARE(outcome, MainWindow::SaveOutcome::Failed);
        QCOMPARE(readAll(path), QByteArray("{\"old\": 1}"));
        QVERIFY(status(w).startsWith(QStringLiteral("gita — 3000 punti — Error saving roadbook: ")));
        // The text must be longer than its fixed part, so some reason follows the colon.
        QVERIFY(status(w).size() > QStringLiteral("gita — 3000 punti — Error saving roadbook: ").size());
        QCOMPARE(w.last_roadbook_path, m_work.filePath("earlier.json"));
        QVERIFY(w.file_modificato_flag);
        // The failure is also a critical box, naming the file and the reason.
        QCOMPARE(dialogs.last().icon, QMessageBox::Critical);
        QCOMPARE(dialogs.last().title, QStringLiteral("Salva Roadbook"));
        QVERIFY2(dialogs.last().text.startsWith(QStringLiteral("Error saving roadbook: ")) &&
                     dialogs.last().text.contains(path) &&
                     dialogs.last().text.contains(QStringLiteral("File too large")),
                 qPrintable(dialogs.last().text));
    }

    void openReplacesTrackTitleAndStatus()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        // Stands for data of a previous document, which opening has to clear.
        w.wpt_audio = {QVariantMap{{"id", 1}}};
        const QString path = vexa::test::dataFile(QStringLiteral("roadbook/foreign.json"));
        dialogs.answer(path);
        w.act_apri_roadbook->trigger();

        // The window is unmodified, so the file dialog comes up without a question before it.
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last().kind, QStringLiteral("open"));
        QCOMPARE(dialogs.last().title, QStringLiteral("Apri Roadbook"));
        QCOMPARE(dialogs.last().dir, vexa::documents_folder());
        QCOMPARE(dialogs.last().filter, QStringLiteral("Roadbook JSON (*.json)"));
        QCOMPARE(w.database_traccia.size(), 5);
        QCOMPARE(w.num_punti_traccia, 5);
        QCOMPARE(w.title_edit->text(), QStringLiteral("Rally dei Laghi"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Vexa Editor — Rally dei Laghi"));
        QCOMPARE(status(w), QStringLiteral("Opened: foreign.json  |  Notes: 3"));
        QVERIFY(w.roadbook_caricato);
        QVERIFY(w.wpt_audio.isEmpty());
        QVERIFY(!w.file_modificato_flag);
        QCOMPARE(w.last_roadbook_path, path);
    }

    // The header counts what the status line counts: points numbered with a non-zero number.
    void openCountsNumberedNotesInHeader()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        const QString path = m_work.filePath("from-zero.json");
        // Of the two notes, the one with num 0 is left out and the one with num 2 remains, so both
        // counts are 1.
        writeFile(path, R"({"notes": [{"num": 0, "idx": 0}, {"num": 2, "idx": 1}],
                           "track": [{"lat": 45, "lon": 9}, {"lat": 45.1, "lon": 9.1}]})");
        dialogs.answer(path);
        w.apri_roadbook();
        QCOMPARE(status(w), QStringLiteral("Opened: from-zero.json  |  Notes: 1"));
        QCOMPARE(w.note_totali, 1);
        QCOMPARE(w.lbl_note->text(), QStringLiteral("1"));
    }

    void openAsksFirstWhenModified()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        prepare(w, QStringLiteral("keep me"));
        w.wpt_audio = {QVariantMap{{"id", 1}}};
        dialogs.answerButton(QMessageBox::Cancel);
        w.apri_roadbook();
        // A single entry shows that the question came before the file dialog and that Cancel kept
        // the latter from opening.
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last().kind, QStringLiteral("message"));
        QCOMPARE(w.database_traccia.size(), 5);
        QVERIFY(!w.roadbook_caricato);
        QCOMPARE(w.wpt_audio.size(), 1);
        QCOMPARE(w.title_edit->text(), QStringLiteral("keep me"));
    }

    void unusableDocumentLeavesWindow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("action");
        QTest::newRow("not JSON") << QByteArray("{ oops") << "Error opening roadbook: ";
        QTest::newRow("not an object") << QByteArray("[]") << "Error opening roadbook: ";
        // This one is valid JSON with an empty track, so it gets its own message and not the
        // general opening error.
        QTest::newRow("no track") << QByteArray(R"({"meta": {"titolo": "x"}, "track": []})")
                                  << "Roadbook senza traccia.";
    }
    void unusableDocumentLeavesWindow()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, action);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        prepare(w, QStringLiteral("keep me"));
        // A modified window would first ask about saving, and that question would meet the reply
        // meant for the file dialog.
        w.file_modificato_flag = false;
        const QString path = m_work.filePath("bad.json");
        writeFile(path, bytes);
        dialogs.answer(path);
        w.apri_roadbook();
        QVERIFY(status(w).startsWith(QStringLiteral("gita — 5 punti — ") + action));
        QCOMPARE(w.database_traccia.size(), 5);
        QCOMPARE(w.title_edit->text(), QStringLiteral("keep me"));
        QVERIFY(!w.roadbook_caricato);
        QVERIFY(w.last_roadbook_path.isEmpty());
    }

    // The last column counts the dialogs. Unmodified shows only the warning (1); Yes shows the
    // question, the save dialog and the warning (3); No shows the question and the warning (2).
    // NoButton is a filler that is not queued.
    void exportNeverSaved_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("boxes");
        QTest::newRow("unmodified") << false << int(QMessageBox::NoButton) << 1;
        QTest::newRow("Yes, save cancelled") << true << int(QMessageBox::Yes) << 3;
        QTest::newRow("No") << true << int(QMessageBox::No) << 2;
    }
    void exportNeverSaved()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(int, boxes);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        prepare(w, QStringLiteral("t"));
        w.file_modificato_flag = modified;
        if (modified) dialogs.answer(answer);
        dialogs.answer(QVariant()); // the save dialog, when asked, is cancelled
        w.act_esporta_digitale->trigger();
        QCOMPARE(dialogs.shown.size(), boxes);
        if (modified) {
            QCOMPARE(dialogs.shown[0].icon, QMessageBox::Question);
            QCOMPARE(dialogs.shown[0].title, QStringLiteral("Esporta digitale"));
            QCOMPARE(dialogs.shown[0].text,
                     QStringLiteral("Il roadbook è stato modificato.\nVuoi salvare prima di esportare?"));
            QCOMPARE(dialogs.shown[0].buttons, (QStringList{"Yes", "No", "Cancel"}));
        }
        // All rows end at the same warning, because none of them leaves the window with a saved
        // document to export.
        QCOMPARE(dialogs.last().icon, QMessageBox::Warning);
        QCOMPARE(dialogs.last().title, QStringLiteral("Esporta digitale"));
        QCOMPARE(dialogs.last().text, QStringLiteral("Prima salva il roadbook (CTRL+S)."));
    }

    void exportCancelledAtQuestion()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        prepare(w, QStringLiteral("t"));
        dialogs.answerButton(QMessageBox::Cancel);
        w.esporta_digitale();
        // Cancel stops at the question, whereas No would go on to the warning about saving first.
        QCOMPARE(dialogs.shown.size(), 1);
    }

    // Answered No, the pack holds the document on disk, not the window's later edits.
    void exportUsesSavedDocument()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        prepare(w, QStringLiteral("On disk"));
        QTemporaryDir out;
        dialogs.answer(out.filePath("trip.json"));
        w.salva_roadbook();
        w.title_edit->setText(QStringLiteral("Only in the window"));
        w.file_modificato_flag = true;
        // Drops the record of the save, so the count and the indexes below start at the export.
        // The replies are queued after this call.
        dialogs.clear();
        dialogs.answerButton(QMessageBox::No);
        dialogs.answer(out.filePath("pack.zip"));
        w.esporta_digitale();

        // The question, the dialog for the ZIP file and the closing message.
        QCOMPARE(dialogs.shown.size(), 3);
        QCOMPARE(dialogs.shown[1].kind, QStringLiteral("save"));
        QCOMPARE(dialogs.shown[1].title, QStringLiteral("Esporta digitale (ZIP per Vexa Reader)"));
        // The name comes from the saved title "On disk", neither from the window's newer title nor
        // from trip.json, and the folder is that of the saved document.
        QCOMPARE(dialogs.shown[1].dir, out.filePath("on-disk_Vexa_Reader_pack.zip"));
        QCOMPARE(dialogs.last().icon, QMessageBox::Information);
        QCOMPARE(dialogs.last().title, QStringLiteral("Esporta digitale"));
        QVERIFY(dialogs.last().text.startsWith(QStringLiteral("OK!\n\nCartella: ")));
        QCOMPARE(status(w), QStringLiteral("Esportazione digitale completata."));
        // The export also leaves the pack as a folder beside the ZIP, so its JSON can be checked
        // without unpacking.
        const QByteArray pack = readAll(out.filePath("Vexa_Reader_pack/vexa.json"));
        QVERIFY(pack.contains("\"titolo\": \"On disk\""));
        QVERIFY(QFile::exists(out.filePath("pack.zip")));
    }

    void exportFailureBox()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        // Setting the path directly makes the window behave as if the document had been saved. It
        // is unmodified too, so no question comes first and the one box is the failure itself.
        w.last_roadbook_path = m_work.filePath("broken.json");
        writeFile(w.last_roadbook_path, "not json");
        w.esporta_digitale();
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last().icon, QMessageBox::Warning);
        QCOMPARE(dialogs.last().title, QStringLiteral("Esporta digitale"));
        QVERIFY(dialogs.last().text.startsWith(QStringLiteral("Errore esportazione:\n")));
    }
};

VEXA_GUI_TEST_MAIN(TestFilesEditor)
#include "test_files_editor.moc"
