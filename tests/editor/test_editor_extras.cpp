/*
 * Drives MainWindow through file drops, the recent files menu, the update check, the toolkit's
 * button languages and the OpenRally export, with ScriptedDialogs answering in place of a user.
 * The sample documents are copied once into a temporary folder that all the tests share, while the
 * stored list of recent files is emptied before each case. Answers are queued before the action
 * that asks for them; afterwards a test reads the window, its status bar and the dialogs recorded
 * in d. The export is also run through vexa-cli on the same document, and the two files are
 * compared.
 */
#include <QApplication>

#include "../app/windowfixture.h"
#include "clirun.h"
#include "editorfixtures.h"
#include "editorwindowfixtures.h"
#include "openrallycheck.h"
#include "packfixture.h"
#include "testmain.h"

#include "app/recentmenu.h"
#include "common/paths.h"
#include "common/recentfiles.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"

#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>

using namespace vexa;
using namespace vexa::test;

namespace {

// QFile::copy refuses to overwrite, so an earlier target is removed first. It also carries the
// source's permissions over, so a read-only sample would give a read-only copy; owner read and
// write are set to keep the copy usable.
void copyData(const QString &from, const QString &to)
{
    QFile::remove(to);
    QVERIFY(QFile::copy(from, to));
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString status(MainWindow &w)
{
    return w.statusBar()->currentMessage();
}

// Rebuilds the menu before reading it, so the names reflect the stored list at this moment, in
// menu order. File entries are told from the rest by their data, which holds the path; separators
// and entries without data, such as the one that clears the list, are left out.
QStringList recentTexts(MainWindow &w)
{
    w._rebuild_recent_menu();
    QStringList out;
    for (QAction *a : w.recent_menu->menu()->actions())
        if (!a->isSeparator() && a->data().isValid()) out << QFileInfo(a->data().toString()).fileName();
    return out;
}

// Searches the menu as it was last built, without rebuilding it, so a test calls recentTexts
// first. That also lets an entry be triggered after its file has been deleted. The result is null
// when no entry has that name, and the callers here use it unchecked, after comparing the list.
QAction *recentEntry(MainWindow &w, const QString &fileName)
{
    for (QAction *a : w.recent_menu->menu()->actions())
        if (QFileInfo(a->data().toString()).fileName() == fileName) return a;
    return nullptr;
}

} // namespace

class TestEditorExtras : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;
    // Lives as long as the test object, so a file made by one test or data row is still there for
    // the next ones.
    QTemporaryDir m_dir;
    QString m_gpx, m_roadbook;

    // Keeps recovery copies inside the temporary folder, so a window with unsaved work in one of
    // these tests writes nothing to a real recovery folder.
    MainWindowOptions options()
    {
        MainWindowOptions o = m_fx.options();
        o.recoveryDir = m_dir.filePath(QStringLiteral("recovery"));
        return o;
    }

private Q_SLOTS:
    // Qt Test calls this once, before the first test. The tests open these copies by path and
    // compare the file names in the recent list, so the names giro.gpx and etna.json matter.
    void initTestCase()
    {
        m_gpx = m_dir.filePath(QStringLiteral("giro.gpx"));
        copyData(dataFile(QStringLiteral("gpx/encoding_utf-8.gpx")), m_gpx);
        m_roadbook = m_dir.filePath(QStringLiteral("etna.json"));
        copyData(dataFile(QStringLiteral("roadbook/expected_small.json")), m_roadbook);
    }

    // Runs before each test and again before each data row. The recent list is stored outside the
    // windows, so without the clear a row would also see the files opened by the row before it.
    void init()
    {
        m_fx.startCase();
        RecentFiles().clear();
    }

    // Each row gives a file name in m_dir, then the title, the number of track points and the
    // status text expected after the drop. An empty status means that it is not checked, and 0
    // points marks a file that must not be opened.
    void droppingEachKindRunsItsImport_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expectTitle"); // the title line after the import
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("expectStatus");
        QTest::newRow("gpx") << "giro.gpx"
                             << "giro" << 3 << "";
        QTest::newRow("roadbook") << "etna.json"
                                  << "Giro dell'Etna 24" << 4 << "";
        QTest::newRow("recorder pack") << "day1.zip"
                                       << "day1" << 10 << "";
        QTest::newRow("other file") << "notes.txt"
                                    << "" << 0
                                    << "Unsupported file: notes.txt. Drop a GPX file, a roadbook JSON or a "
                                       "Vexa Recorder archive (ZIP).";
    }

    void droppingEachKindRunsItsImport()
    {
        QFETCH(QString, file);
        QFETCH(QString, expectTitle);
        QFETCH(int, points);
        QFETCH(QString, expectStatus);
        const QString path = m_dir.filePath(file);
        // The samples exist since initTestCase, so just the archive and notes.txt are made here.
        // The archive holds a ten point track and an empty list of audio notes, hence the 10
        // points of its row; notes.txt stays empty, as its name alone decides the outcome.
        if (file == QLatin1String("day1.zip"))
            QVERIFY(writeZip(
                path, {{"day1.gpx", gpxBytes(straightTrack(10))}, {"day1_audio_notes.json", notesJson({})}}));
        else if (!QFileInfo::exists(path))
            QFile(path).open(QIODevice::WriteOnly);

        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options());
        w.show();
        d.answerButton(QMessageBox::No); // a GPX load offers thinning
        // Dropped over a child (the note list), the window takes it.
        dropFiles(w.note_scroll->viewport(), {path});
        // For notes.txt, 0 points and an empty title are also the state of a new window, so in
        // that row it is the status text that shows the drop was handled.
        QTRY_COMPARE(int(w.database_traccia.size()), points);
        QTRY_COMPARE(w.title_edit->text(), expectTitle);
        QVERIFY(!w.file_modificato_flag);
        if (!expectStatus.isEmpty()) QCOMPARE(status(w), expectStatus);
        // A file that was opened is a recent file.
        QCOMPARE(recentTexts(w), points ? QStringList{file} : QStringList{});
    }

    // Two drops on unsaved work: Cancel must leave the five points alone, and No must let the
    // import go on.
    void dropAsksTheUnsavedChangesPromptFirst()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options());
        w.database_traccia = makeTrack(5, 2);
        w.file_modificato_flag = true;
        d.answerButton(QMessageBox::Cancel);
        dropFiles(&w, {m_gpx});
        QTRY_COMPARE(questionsAsked(d), 1);
        // Lets the event loop run a little longer, so that an import started in spite of Cancel
        // would have changed the track before it is checked.
        QTest::qWait(20);
        QCOMPARE(int(w.database_traccia.size()), 5); // Cancel: the work stays
        QVERIFY(w.file_modificato_flag);

        d.clear();
        d.answerButton(QMessageBox::No);
        // The second No is there for the thinning offer of the GPX load; the first one gives up
        // the unsaved changes.
        d.answerButton(QMessageBox::No);
        // The unsupported file comes first on purpose: the track going from 5 points to 3 shows
        // that the GPX file behind it was found and loaded.
        dropFiles(&w, {m_dir.filePath(QStringLiteral("notes.txt")), m_gpx});
        QTRY_COMPARE(int(w.database_traccia.size()), 3);
        QCOMPARE(questionsAsked(d), 1);
    }

    // Follows one list through its life: three files opened, one reopened, one deleted from disk,
    // one added by a save, then all cleared. The steps build on each other, so their order
    // matters.
    void recentFilesOpenThroughThePromptAndDropMissingOnes()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options());
        d.answerButton(QMessageBox::No); // thinning offer
        w.carica_gpx_path(m_gpx);
        w.apri_roadbook_path(m_roadbook);
        const QString gone = m_dir.filePath(QStringLiteral("gone.gpx"));
        QFile::copy(m_gpx, gone);
        d.answerButton(QMessageBox::No);
        w.carica_gpx_path(gone);
        // The newest file comes first. The first entry's text also carries its position as a
        // keyboard mnemonic, the 1 in "&1 gone.gpx".
        QCOMPARE(recentTexts(w), (QStringList{"gone.gpx", "etna.json", "giro.gpx"}));
        QVERIFY(w.recent_menu->menu()->actions().first()->text().startsWith(QStringLiteral("&1 gone.gpx — ")));

        // A recent roadbook: the same prompt (answered Cancel) and nothing opened.
        w.file_modificato_flag = true;
        // Forgets the dialogs shown so far, so the count of 1 below covers this one trigger.
        d.clear();
        d.answerButton(QMessageBox::Cancel);
        recentEntry(w, QStringLiteral("etna.json"))->trigger();
        QCOMPARE(questionsAsked(d), 1);
        QCOMPARE(w.title_edit->text(), QStringLiteral("gone"));
        d.answerButton(QMessageBox::No);
        recentEntry(w, QStringLiteral("etna.json"))->trigger();
        QCOMPARE(w.title_edit->text(), QStringLiteral("Giro dell'Etna 24"));
        // Opening a listed file moves its entry to the front and adds no second one: gone, etna,
        // giro becomes etna, gone, giro.
        QCOMPARE(recentTexts(w), (QStringList{"etna.json", "gone.gpx", "giro.gpx"}));

        // A file that went away is dropped from the list with a message; nothing else changes.
        QFile::remove(gone);
        d.clear();
        recentEntry(w, QStringLiteral("gone.gpx"))->trigger();
        // No dialog at all: the missing file is reported in the status bar alone, and the open
        // roadbook keeps its title.
        QVERIFY(d.shown.isEmpty());
        QCOMPARE(status(w), QStringLiteral("File not found, removed from the recent files: ") +
                                QDir::toNativeSeparators(QFileInfo(gone).absoluteFilePath()));
        QCOMPARE(recentTexts(w), (QStringList{"etna.json", "giro.gpx"}));
        QCOMPARE(w.title_edit->text(), QStringLiteral("Giro dell'Etna 24"));

        // The list outlives the window, and a save counts as opening.
        const QString saved = m_dir.filePath(QStringLiteral("saved.json"));
        d.answer(saved);
        QCOMPARE(w.salva_roadbook(), MainWindow::SaveOutcome::Saved);
        MainWindow again(&d, nullptr, options());
        QCOMPARE(recentTexts(again), (QStringList{"saved.json", "etna.json", "giro.gpx"}));
        again.recent_menu->menu()->actions().last()->trigger(); // "Clear the list"
        QCOMPARE(recentTexts(again), QStringList{});
        // One disabled entry remains after the clear. It carries no path, which is why recentTexts
        // returns an empty list.
        QCOMPARE(again.recent_menu->menu()->actions().size(), 1);
        QVERIFY(!again.recent_menu->menu()->actions().first()->isEnabled());
    }

    // The Italian File menu with its recent files, saved to build/screenshots/ for a look.
    void fileMenuScreenshot()
    {
        // Stored before the window is built, because a window takes its language from the settings
        // when it starts.
        store().setValue(setting::LANG, QStringLiteral("it"));
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options());
        d.answerButton(QMessageBox::No);
        w.carica_gpx_path(m_gpx);
        w.apri_roadbook_path(m_roadbook);
        w.show();
        // popup() returns at once, where exec() would wait for a choice, so both menus can be open
        // side by side while the test goes on.
        w.menu_file->popup(w.mapToGlobal(QPoint(0, 0)));
        w.recent_menu->menu()->popup(w.mapToGlobal(QPoint(w.menu_file->width(), 0)));
        QTest::qWait(50);
        QCOMPARE(w.act_esporta_openrally->text(), QStringLiteral("Esporta OpenRally GPX…"));
        QCOMPARE(w.recent_menu->menu()->title(), QStringLiteral("File recenti"));
        const QImage file = w.menu_file->grab().toImage();
        const QImage recent = w.recent_menu->menu()->grab().toImage();
        // Wide enough for both menus and as tall as the taller one. Menus of 200x300 and 150x100
        // give 350x300, with a white area of 150x200 under the second. The fill is needed because
        // a new QImage holds undefined pixels.
        QImage both(file.width() + recent.width(), std::max(file.height(), recent.height()),
                    QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawImage(0, 0, file);
        p.drawImage(file.width(), 0, recent);
        // Ends the painting before the image is saved.
        p.end();
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
        QDir().mkpath(dir);
        QVERIFY(both.save(QDir(dir).filePath(QStringLiteral("file_menu_recent_it.png"))));
        w.recent_menu->menu()->close();
        w.menu_file->close();
    }

    // The text is compared whole, so this literal has to follow the version that the window
    // reports. Close being the one button, and m_fx.opened staying empty, show that no page was
    // offered or opened.
    void updateCheckWithoutPageShowsTheVersionAlone()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options());
        w.act_updates->trigger();
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.last().text, QStringLiteral("Installed version: 4.0.5"));
        QCOMPARE(d.last().buttons, QStringList{"Close"});
        QVERIFY(m_fx.opened.isEmpty());
    }

    // The texts include the & that marks the keyboard mnemonic, so a translation that moves or
    // drops it fails too.
    void toolkitButtonsSpeakTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("yesNoCancel");
        QTest::addColumn<QString>("ok");
        QTest::newRow("it") << "it" << QStringList{"&Sì", "&No", "Annulla"} << "OK";
        QTest::newRow("es") << "es" << QStringList{"&Sí", "&No", "Cancelar"} << "Aceptar";
        QTest::newRow("en") << "en" << QStringList{"&Yes", "&No", "Cancel"} << "OK";
    }

    void toolkitButtonsSpeakTheInterfaceLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, yesNoCancel);
        QFETCH(QString, ok);
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options());
        // Live switches, through another language first.
        w.set_language(lang == QLatin1String("it") ? QStringLiteral("es") : QStringLiteral("it"));
        // The detour goes through Spanish for Italian and through Italian for the others, so this
        // call is a real change of language in each row. The box is built after it, since its
        // buttons get their text on creation.
        w.set_language(lang);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE((QStringList{box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
                              box.button(QMessageBox::Cancel)->text()}),
                 yesNoCancel);
        QDialogButtonBox buttons(QDialogButtonBox::Ok);
        QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), ok);

        // A start in that language applies it too.
        store().setValue(setting::LANG, lang);
        MainWindow fresh(&d, nullptr, options());
        QMessageBox box2(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Yes);
        QCOMPARE(box2.button(QMessageBox::Yes)->text(), yesNoCancel.first());
        // The boxes above have no link to w and still follow its language, so the setting reaches
        // the whole process. Going back to English keeps the row's language from staying active
        // after it.
        w.set_language(QStringLiteral("en"));
    }

    // Saves a track as a roadbook, exports it once from the menu and once with vexa-cli, and
    // expects the same bytes.
    void openRallyMenuWritesWhatTheCliWrites()
    {
        // Icons in the user icon folder, which both the editor and vexa-cli search.
        const Track track = richTrack(user_icons_dir());
        const QString doc = m_dir.filePath(QStringLiteral("rally.json"));
        const SaveResult saved =
            save_roadbook_file(doc, track, {QStringLiteral("Rally & co"), {}}, IconLibrary(resourceDir()));
        QVERIFY(saved.ok);

        ScriptedDialogs d;
        // Uses the real resource folder, unlike the tests that call options(), so the window looks
        // up icons in the same place as the IconLibrary that saved the document.
        MainWindow w(&d, nullptr, m_fx.options(resourceDir()));
        w.apri_roadbook_path(doc);
        QCOMPARE(int(w.database_traccia.size()), track.size());
        const QString menuOut = m_dir.filePath(QStringLiteral("menu"));
        d.answer(menuOut); // no extension: ".gpx" is added
        w.act_esporta_openrally->trigger();
        QCOMPARE(d.last().kind, QStringLiteral("save"));
        QCOMPARE(d.last().title, QStringLiteral("Export OpenRally GPX"));
        // The suggested name comes from the document: rally.json gives rally_openrally.gpx in the
        // same folder.
        QCOMPARE(d.last().dir, m_dir.filePath(QStringLiteral("rally_openrally.gpx")));
        QCOMPARE(status(w),
                 QStringLiteral("Exported OpenRally GPX: ") + QDir::toNativeSeparators(menuOut + ".gpx"));
        const QByteArray fromMenu = readAll(menuOut + QStringLiteral(".gpx"));

        const QString cliOut = m_dir.filePath(QStringLiteral("cli.gpx"));
        const CliRun run = runCli({QStringLiteral("openrally"), doc, QStringLiteral("-o"), cliOut});
        QVERIFY2(run.code == 0, run.err.constData());
        // Byte equality means that the export may not carry anything that differs from run to run,
        // such as the time of writing.
        QCOMPARE(readAll(cliOut), fromMenu);

        const OpenRallyFile o = checkOpenRally(fromMenu);
        QVERIFY2(o.problems.isEmpty(), qPrintable(o.problems.join(QLatin1Char('\n'))));
        QCOMPARE(o.wpts.size(), 4);
        QCOMPARE(o.wpts[1].danger, QStringLiteral("2")); // the icon came back through the document
    }

    // Nothing to export, seen from both sides: the menu shows a single message, and the command
    // line exits with 1 and leaves no output file behind.
    void openRallyWithoutTrackExplains()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options());
        w.act_esporta_openrally->trigger();
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.last().text, QStringLiteral("No track to export. Load a GPX file or open a roadbook."));
        const CliRun run = runCli(
            {QStringLiteral("openrally"), m_dir.filePath("missing.json"), "-o", m_dir.filePath("x.gpx")});
        QCOMPARE(run.code, 1);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("x.gpx")));
    }

    void dialogsStartInTheDocumentsFolderOrHome()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options());
        w.act_apri_roadbook->trigger();
        QCOMPARE(d.last().dir, QDir::homePath()); // the temporary home has no documents folder
        QVERIFY(QFileInfo(d.last().dir).isDir());
    }
};

// The Q_OBJECT class is defined in this source file, so moc's output has to be included after it;
// without that include the class has no meta-object and the program does not link.
VEXA_GUI_TEST_MAIN(TestEditorExtras)
#include "test_editor_extras.moc"
