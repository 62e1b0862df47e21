/*
 * Checks how the main window's point actions, counters, labels and status line follow the point
 * commands, with a page double in place of the web view. Each test queues what the page will
 * answer, triggers an action, and calls deliver() to hand the answers over; until then the command
 * is still waiting. Every test builds a window of its own through window(), so no track or
 * modified flag passes from one test to the next.
 */
#include <QApplication>

#include "app/mainwindow.h"
#include "edittrack.h"
#include "fakemappage.h"
#include "map/pointcommands.h"
#include "scripteddialogs.h"
#include "testmain.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QtTest>

#include <memory>

using vexa::MainWindow;
using vexa::test::FakeMapPage;
using vexa::test::makeTrack;
using vexa::test::ScriptedDialogs;

// The Edit points entries and the correction as the main window wires them.
class TestMainWindowPoints : public QObject
{
    Q_OBJECT

    QTemporaryDir m_programDir;

    // Builds a window that loads no map page and wires its point commands to the given double. The
    // window keeps using dialogs and page after this returns, so callers declare both before the
    // window and they outlive it.
    std::unique_ptr<MainWindow> window(ScriptedDialogs &dialogs, FakeMapPage &page, const QString &track)
    {
        vexa::MainWindowOptions o;
        o.loadMap = false;
        o.programDir = m_programDir.path();
        auto w = std::make_unique<MainWindow>(&dialogs, nullptr, o);
        w->_connect_points_to_map(page, nullptr);
        w->database_traccia = makeTrack(track);
        // The track is assigned directly, so this call is what brings the action states, counters
        // and labels in line with it.
        w->refresh_after_track_change(vexa::RefreshKind::Load);
        // Cleared last, so a flag found set later in a test comes from the command and not from
        // this setup.
        w->file_modificato_flag = false;
        return w;
    }

private Q_SLOTS:
    void addWaypointFromTheMenu()
    {
        ScriptedDialogs dialogs;
        FakeMapPage page;
        auto w = window(dialogs, page, QStringLiteral("n p p n"));
        QVERIFY(w->act_aggiungi_waypoint->isEnabled());
        QVERIFY(!w->act_wp_to_tp->isEnabled()); // two notes only
        w->_selected_vector_num = 1;
        page.selections << 2;
        w->act_aggiungi_waypoint->trigger();
        QVERIFY(!w->_selected_vector_num); // the tulip OUT selection is dropped first
        page.deliver();
        QVERIFY(w->file_modificato_flag);
        QCOMPARE(w->note_totali, 3);
        QCOMPARE(w->lbl_note->text(), QStringLiteral("3"));
        // Notes are numbered by their order among notes, not by point index. In "n p p n" the
        // notes sit at points 0 and 3; turning point 2 into a note makes it the second of three.
        // Here its number and its point index both happen to be 2.
        QCOMPARE(w->_recent_note_num, std::optional<int>(2));
        QCOMPARE(w->_current_note_num, std::optional<int>(2));
        QVERIFY(w->act_wp_to_tp->isEnabled());
        QCOMPARE(w->statusBar()->currentMessage(),
                 QStringLiteral("— — 4 punti — Aggiunto waypoint sul punto 2"));
    }

    void deleteMiddleOfThreeThenDisabled()
    {
        ScriptedDialogs dialogs;
        FakeMapPage page;
        auto w = window(dialogs, page, QStringLiteral("n p n"));
        QVERIFY(w->act_cancella_punto->isEnabled());
        dialogs.answerButton(QMessageBox::Yes);
        page.selections << 1;
        w->act_cancella_punto->trigger();
        page.deliver();
        QCOMPARE(w->database_traccia.size(), 2);
        QCOMPARE(w->num_punti_traccia, 2);
        QVERIFY(w->file_modificato_flag);
        // Two points are left, fewer than the three a deletion needs, so the action has to switch
        // itself off after the edit.
        QVERIFY(!w->act_cancella_punto->isEnabled());
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("— — 2 punti — Cancellato punto 1"));
    }

    // A load replaces the track whole: a correction started on the old one ends.
    void replacedTrackEndsCorrection()
    {
        ScriptedDialogs dialogs;
        FakeMapPage page;
        auto w = window(dialogs, page, QStringLiteral("n p p n"));
        w->_start_track_correction();
        QVERIFY(w->point_commands->correctionRunning());
        w->database_traccia = makeTrack(QStringLiteral("n p p p n"));
        w->refresh_after_track_change(vexa::RefreshKind::Load);
        // The end may come on a later timer tick, so the test waits instead of checking at once.
        QVERIFY(QTest::qWaitFor([&] { return !w->point_commands->correctionRunning(); }, 30000));
        QCOMPARE(page.count(QStringLiteral("call"), QStringLiteral("stopTrackCorrection")), 1);

        // An edit in place keeps it running.
        w->_start_track_correction();
        w->database_traccia[1].note().testo = QStringLiteral("x");
        // Longer than two of the correction's 150 ms polls, so a poll that took the changed note
        // text for a new track would have ended the correction by now.
        QTest::qWait(400);
        QVERIFY(w->point_commands->correctionRunning());

        // Starting a GPX load ends it at once, even when the file dialog is then cancelled.
        dialogs.answer(QString());
        w->act_load_gpx->trigger();
        QVERIFY(!w->point_commands->correctionRunning());
        QCOMPARE(dialogs.last().kind, QStringLiteral("open"));
        // The count runs over the whole test: one stop from the replaced track above and one from
        // the GPX action.
        QCOMPARE(page.count(QStringLiteral("call"), QStringLiteral("stopTrackCorrection")), 2);
    }
};

VEXA_GUI_TEST_MAIN(TestMainWindowPoints)
#include "test_mainwindow_points.moc"
