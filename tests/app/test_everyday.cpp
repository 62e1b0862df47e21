// The entries every editor has: New roadbook, the Edit menu, the hints on greyed track entries
// and the box when no program opens a file or address. Real key presses where the user would
// press keys.
#include <QApplication>

#include "testmain.h"
#include "common/desktopopen.h"
#include "windowfixture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QStatusBar>
#include <QUndoStack>
#include <QtTest>

using namespace vexa;
using namespace vexa::test;

class TestEveryday : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;

    static void giveEditedTrack(MainWindow &w)
    {
        w.database_traccia = makeTrack(6, 3);
        w.nome_file_gpx = QStringLiteral("previous");
        w.last_roadbook_path = QStringLiteral("/somewhere/previous.json");
        w.roadbook_caricato = true;
        w.wpt_audio = {QVariantMap{{"audio_id", "audio_001_1"}}};
        w.title_edit->setText(QStringLiteral("Giro delle Langhe"));
        w.setWindowTitle(QStringLiteral("Vexa Editor — Giro delle Langhe"));
        w.file_modificato_flag = false;
        w.refresh_after_track_change(RefreshKind::Load);
        w.database_traccia[0].note().testo = QStringLiteral("edited");
        w.sheet->modified();
        QVERIFY(w.file_modificato_flag);
    }

    static void showAndActivate(MainWindow &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &w, 30000);
    }

private Q_SLOTS:
    void init() { m_fx.startCase(); }

    // Ctrl+N asks about the unsaved changes; Cancel keeps everything, No gives the start state.
    void newRoadbookByKey()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        QCOMPARE(w.act_nuovo_roadbook->text(), QStringLiteral("New roadbook"));
        QCOMPARE(w.act_nuovo_roadbook->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
        QCOMPARE(w.menu_file->actions().value(0), w.act_nuovo_roadbook);
        giveEditedTrack(w);
        showAndActivate(w);

        d.answerButton(QMessageBox::Cancel);
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(questionsAsked(d), 1);
        QCOMPARE(w.database_traccia.size(), 6);
        QVERIFY(w.file_modificato_flag);

        d.clear();
        d.answerButton(QMessageBox::No);
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(questionsAsked(d), 1);
        QCOMPARE(d.unanswered, 0);
        QVERIFY(w.database_traccia.isEmpty());
        QCOMPARE(w.num_punti_traccia, 0);
        QVERIFY(w.nome_file_gpx.isEmpty());
        QVERIFY(w.last_roadbook_path.isEmpty());
        QVERIFY(!w.roadbook_caricato);
        QVERIFY(w.wpt_audio.isEmpty());
        QVERIFY(!w.file_modificato_flag);
        QVERIFY(w.title_edit->text().isEmpty());
        QCOMPARE(w.windowTitle(), QStringLiteral("Vexa Editor"));
        QCOMPARE(w.lbl_km->text(), QStringLiteral("0.00"));
        QCOMPARE(w.lbl_note->text(), QStringLiteral("0"));
        QCOMPARE(w.sheet->_note_widgets_by_num.size(), 0);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Pronto"));
        QVERIFY(!w.act_undo->isEnabled());
        QCOMPARE(enabledTrackEntries(w), QStringList{});

        // Nothing unsaved: no question.
        d.clear();
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(d.shown.isEmpty());
    }

    // The Edit menu sits after File and holds the very Undo and Redo of Edit points; opened
    // from the menu bar and walked with the arrow keys, Return undoes and redoes.
    void editMenuByKeys()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        QCOMPARE(w.menuBar()->actions().value(1), w.menu_modifica->menuAction());
        QCOMPARE(w.menu_modifica->title(), QStringLiteral("Edit"));
        QCOMPARE(w.menu_modifica->actions(), (QList<QAction *>{w.act_undo, w.act_redo}));
        QVERIFY(w.menu_edit_points->actions().contains(w.act_undo));
        giveEditedTrack(w);
        showAndActivate(w);

        // Down moves over the enabled entries only, as the user sees them.
        const auto pick = [&w](QAction *target) {
            w.menuBar()->setActiveAction(w.menu_modifica->menuAction());
            QTRY_VERIFY_WITH_TIMEOUT(w.menu_modifica->isVisible(), 30000);
            for (int i = 0; i < 4 && w.menu_modifica->activeAction() != target; ++i)
                QTest::keyClick(w.menu_modifica, Qt::Key_Down);
            QCOMPARE(w.menu_modifica->activeAction(), target);
            QTest::keyClick(w.menu_modifica, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!w.menu_modifica->isVisible(), 30000);
        };
        const auto text = [&w] { return *w.database_traccia[0].noteView().testo; };
        const QString edited = text();
        pick(w.act_undo);
        QVERIFY(text() != edited);
        QVERIFY(!w.file_modificato_flag);
        pick(w.act_redo);
        QCOMPARE(text(), edited);
        QVERIFY(w.file_modificato_flag);

        // And their keys from anywhere in the window.
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(text() != edited);
        QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(text(), edited);

        w.set_language(QStringLiteral("it"));
        QCOMPARE(w.menu_modifica->title(), QStringLiteral("Modifica"));
        QCOMPARE(w.act_nuovo_roadbook->text(), QStringLiteral("Nuovo roadbook"));
        w.set_language(QStringLiteral("es"));
        QCOMPARE(w.menu_modifica->title(), QStringLiteral("Editar"));
        QCOMPARE(w.act_nuovo_roadbook->text(), QStringLiteral("Nuevo roadbook"));
    }

    // Each greyed track entry says what it needs, as a tooltip and in the status line when the
    // mouse is over it; an enabled entry carries no hint.
    void greyedHints()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        w.set_language(QStringLiteral("it"));
        for (const QString &name : TRACK_ENTRIES) {
            QAction *a = entries(w).value(name);
            if (a->isEnabled()) continue;
            QCOMPARE(a->toolTip(), QStringLiteral("Carica prima una traccia"));
            QCOMPARE(a->statusTip(), QStringLiteral("Carica prima una traccia"));
        }
        QVERIFY(w.menu_track->toolTipsVisible());

        w.set_language(QStringLiteral("en"));
        w.database_traccia = makeTrack(6, 3);
        w.refresh_after_track_change(RefreshKind::Load);
        QVERIFY(w.act_riduci_punti_rdp->isEnabled());
        QVERIFY(w.act_riduci_punti_rdp->statusTip().isEmpty());
        QVERIFY(!w.act_inverti_gpx->isEnabled());
        QCOMPARE(w.act_inverti_gpx->toolTip(), t(QStringLiteral("hint.invert_needs_bare_track")));
        w.file_modificato_flag = true;
        w.update_menu_traccia();
        QCOMPARE(w.act_riduci_punti_rdp->toolTip(),
                 QStringLiteral("Only on a freshly loaded track, before any change"));

        // The hint of the greyed entry under the mouse goes to the status line.
        showAndActivate(w);
        w.menu_track->popup(w.mapToGlobal(QPoint(100, 100)));
        QTRY_VERIFY_WITH_TIMEOUT(w.menu_track->isVisible(), 30000);
        const QPoint at = w.menu_track->actionGeometry(w.act_inverti_gpx).center();
        QMouseEvent move(QEvent::MouseMove, at, w.menu_track->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w.menu_track, &move);
        QCOMPARE(w.statusBar()->currentMessage(), t(QStringLiteral("hint.invert_needs_bare_track")));
        w.menu_track->hide();
    }

    // No program takes the guide, a viewer's address or the KML file: a box names the file or
    // address and what to install, instead of nothing at all.
    void nothingOpensIt()
    {
        ScriptedDialogs d;
        MainWindowOptions o = m_fx.options();
        QList<QUrl> tried;
        o.tryOpenUrl = [&tried](const QUrl &url) {
            tried << url;
            return false;
        };
        MainWindow w(&d, nullptr, o);
        const QString guide = QDir(m_fx.programDir.path()).filePath(QStringLiteral("Help.pdf"));
        QFile f(guide);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();

        w.act_help_en->trigger();
        QCOMPARE(tried.size(), 1);
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.last().icon, QMessageBox::Warning);
        QCOMPARE(d.last().title, QStringLiteral("No program to open it"));
        QVERIFY2(d.last().text.contains(QFileInfo(guide).absoluteFilePath()), qPrintable(d.last().text));
        QVERIFY(d.last().text.contains(QStringLiteral("a PDF viewer")));

        d.clear();
        QVERIFY(!w.openUrl(QUrl(QStringLiteral("https://example.org/view?lat=45"))));
        QVERIFY(d.last().text.contains(QStringLiteral("https://example.org/view?lat=45")));
        QVERIFY(d.last().text.contains(QStringLiteral("a web browser")));

        d.clear();
        QVERIFY(!w.openUrl(
            QUrl::fromLocalFile(QDir(m_fx.programDir.path()).filePath(QStringLiteral("cursor.kml")))));
        QVERIFY(d.last().text.contains(QStringLiteral("cursor.kml")));
        QVERIFY(d.last().text.contains(QStringLiteral("KML")));

        // A program that takes it: no box.
        d.clear();
        o.tryOpenUrl = [](const QUrl &) { return true; };
        MainWindow fine(&d, nullptr, o);
        fine.act_help_en->trigger();
        QVERIFY(d.shown.isEmpty());
    }

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // On Linux the desktop's opener says only later whether a program took the file: its exit
    // status is read, and a failure gives the same box as one found at once.
    void openerExitStatus()
    {
        QTemporaryDir bin;
        const auto script = [&bin](const QString &name, int code) {
            const QString path = bin.filePath(name);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)) return QString();
            f.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(code).toLatin1());
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
            return path;
        };
        const QString refuses = script(QStringLiteral("no-viewer"), 3);
        const QString opens = script(QStringLiteral("viewer"), 0);

        DesktopOpener opener;
        int failures = 0;
        opener.setProgram(QString());
        QVERIFY(!opener.open(QUrl::fromLocalFile(refuses), [&failures] { ++failures; }));
        opener.setProgram(opens);
        QVERIFY(opener.open(QUrl::fromLocalFile(refuses), [&failures] { ++failures; }));
        QTRY_VERIFY_WITH_TIMEOUT(opener.findChildren<QProcess *>().isEmpty(), 30000);
        QCOMPARE(failures, 0);
        opener.setProgram(refuses);
        QVERIFY(opener.open(QUrl::fromLocalFile(refuses), [&failures] { ++failures; }));
        QTRY_COMPARE_WITH_TIMEOUT(failures, 1, 30000);

        // Through the Help menu: the guide exists, no viewer takes it.
        ScriptedDialogs d;
        MainWindowOptions o = m_fx.options();
        o.openUrl = {};
        MainWindow w(&d, nullptr, o);
        w.desktop_opener = new DesktopOpener(&w);
        w.desktop_opener->setProgram(refuses);
        const QString guide = QDir(m_fx.programDir.path()).filePath(QStringLiteral("Help.pdf"));
        QFile f(guide);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();
        w.act_help_en->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(d.shown.size(), 1, 30000);
        QCOMPARE(d.last().title, QStringLiteral("No program to open it"));
        QVERIFY(d.last().text.contains(QFileInfo(guide).absoluteFilePath()));
    }
#endif
};

VEXA_GUI_TEST_MAIN(TestEveryday)
#include "test_everyday.moc"
