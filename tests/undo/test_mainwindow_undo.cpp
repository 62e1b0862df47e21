/*
 * Runs a real MainWindow against a fake map page and scripted dialogs, and checks that undo and
 * redo bring back the track, the header and sheet, and the modified flag together. window loads a
 * small track, run triggers one point command, and settle lets the page's answers and the work
 * they put off finish before anything is compared. Edits come from point commands, from the sheet
 * and from whole-track operations, and end up on the one stack of edit_history. A refresh of kind
 * Load starts a new history, so a test that replaces the track must put it in place before that
 * refresh.
 */
#include <QApplication>

#include "../edit/edittrack.h"
#include "../edit/fakemappage.h"
#include "app/mainwindow.h"
#include "map/pointcommands.h"
#include "scripteddialogs.h"
#include "sheet/vectorcanvas.h"
#include "testmain.h"
#include "undotrack.h"

#include <QAction>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QTextEdit>
#include <QUndoStack>
#include <QtTest>

#include <memory>

using vexa::MainWindow;
using vexa::Track;
using vexa::test::FakeMapPage;
using vexa::test::fullRecords;
using vexa::test::makeTrack;
using vexa::test::ScriptedDialogs;

namespace {

// What the header and the sheet show.
struct Views
{
    // The two header labels are compared as shown text, so a label that was not refreshed counts
    // as a difference even when the track itself is right.
    QString km, notes;
    int rows = 0;
    bool operator==(const Views &o) const { return km == o.km && notes == o.notes && rows == o.rows; }
};

// The int conversion is needed because brace initialisation refuses to narrow the container's size
// type.
Views views(const MainWindow &w)
{
    return {w.lbl_km->text(), w.lbl_note->text(), int(w.sheet->_note_widgets_by_num.size())};
}

// QCOMPARE picks this up to print both values when they differ. It takes ownership of the returned
// array and frees it with delete[], which is why the text is copied with qstrdup.
char *toString(const Views &v)
{
    return qstrdup(qPrintable(QStringLiteral("km %1, notes %2, rows %3").arg(v.km, v.notes).arg(v.rows)));
}

} // namespace

// Undo and redo as the window wires them: the entries, the refresh and the modified flag.
class TestMainWindowUndo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_programDir;

    // The dialogs and the page are passed in by reference and must outlive the window, so the
    // tests declare them before it.
    std::unique_ptr<MainWindow> window(ScriptedDialogs &dialogs, FakeMapPage &page, const QString &layout)
    {
        // No real map is loaded; the fake page is connected further down instead. The program
        // directory is a temporary one that goes away with the test object.
        vexa::MainWindowOptions o;
        o.loadMap = false;
        o.programDir = m_programDir.path();
        auto w = std::make_unique<MainWindow>(&dialogs, nullptr, o);
        // The expected menu texts are Italian, so the language is fixed before anything is
        // checked.
        w->set_language(QStringLiteral("it"));
        w->_connect_points_to_map(page, nullptr);
        Track track = makeTrack(layout);
        // The text carries the point's index, not its note number: in "n p n p n" note 3 is at
        // index 4 and reads NOTA 4.
        for (vexa::TrackPoint &p : track)
            if (p.isNote()) p.note().testo = QStringLiteral("NOTA %1").arg(p.indice);
        // The track and the cleared flag must be in place before the Load refresh, which takes
        // them as the unmodified base of the history.
        w->database_traccia = track;
        w->file_modificato_flag = false;
        w->refresh_after_track_change(vexa::RefreshKind::Load);
        return w;
    }

    static void settle(FakeMapPage &page)
    {
        // Answers are handed over first, because they may put off further work; the two rounds of
        // events then let that work run.
        page.deliver();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    static void run(MainWindow &w, FakeMapPage &page, const QString &command, int selected)
    {
        // Queued twice so that a command asking for the selection a second time gets the same
        // index again.
        page.selections << selected << selected;
        if (command == QLatin1String("W")) w.act_aggiungi_waypoint->trigger();
        if (command == QLatin1String("T")) w.act_wp_to_tp->trigger();
        if (command == QLatin1String("Del")) w.act_cancella_punto->trigger();
        if (command == QLatin1String("A")) w.act_aggiungi_intermedio->trigger();
        if (command == QLatin1String("L")) {
            // The answer must be waiting before the trigger, as the action asks the page for the
            // cursor position. Longitude comes first in the text.
            page.answer(QStringLiteral("readCursorLngLat"), QStringLiteral("[7.00001,45.0015]"));
            w.act_aggiungi_su_linea->trigger();
        }
        if (command == QLatin1String("correction")) {
            // Handed straight to the command object, as no menu action is used for a correction
            // here. Start and guide are point indexes, and the points are longitude and latitude
            // pairs.
            const QJsonObject r{
                {QStringLiteral("start"), 0},
                {QStringLiteral("guide"), 2},
                {QStringLiteral("points"), QJsonArray{QJsonArray{7.001, 45.001}, QJsonArray{7.002, 45.002},
                                                      QJsonArray{7.001, 45.003}}}};
            w.point_commands->_apply_track_correction(r);
        }
        // A move has two stages. The trigger starts it, the page's first answers are delivered,
        // and then _move_poll is called directly instead of waiting for it; settle delivers what
        // the poll asked for.
        if (command == QLatin1String("M")) {
            page.answer(QStringLiteral("readMoveTarget"), QStringLiteral("[7.5,45.5]"));
            w.act_muovi_punto->trigger();
            page.deliver();
            w.point_commands->_move_poll();
        }
        settle(page);
    }

private Q_SLOTS:
    // The name column holds the translated step name without its prefix; the test puts "Annulla "
    // or "Ripeti " in front. Rows for L and the correction pass 0, since their position comes from
    // the page or from the correction itself.
    void pointCommandsUndoAndRedo_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("name");
        QTest::newRow("W") << "n p p p n"
                           << "W" << 2 << "aggiunta waypoint";
        QTest::newRow("T") << "n p n p n"
                           << "T" << 2 << "waypoint in trackpoint";
        QTest::newRow("Del") << "n p n p n"
                             << "Del" << 2 << "cancellazione punto";
        QTest::newRow("A") << "n p p p n"
                           << "A" << 1 << "punto intermedio";
        QTest::newRow("M") << "n p n p n"
                           << "M" << 2 << "spostamento punto";
        QTest::newRow("L") << "n p p2:2 n"
                           << "L" << 0 << "punto su linea";
        QTest::newRow("correction") << "n p n p p n"
                                    << "correction" << 0 << "correzione tratto";
    }

    void pointCommandsUndoAndRedo()
    {
        QFETCH(QString, layout);
        QFETCH(QString, command);
        QFETCH(int, selected);
        QFETCH(QString, name);
        ScriptedDialogs dialogs;
        FakeMapPage page;
        auto w = window(dialogs, page, layout);
        QVERIFY(!w->act_undo->isEnabled());
        QCOMPARE(w->act_undo->text(), QStringLiteral("Annulla"));
        // value() returns null for a missing entry, so a menu that is too short fails the
        // comparison instead of reading out of range.
        QCOMPARE(w->menu_edit_points->actions().value(0), w->act_undo);
        QCOMPARE(w->menu_edit_points->actions().value(1), w->act_redo);
        // Records and views are captured separately: undo could restore the track and still leave
        // the header or the sheet showing the edited state.
        const QStringList before = fullRecords(w->database_traccia);
        const Views shownBefore = views(*w);

        // Queued before the command runs, for a command that asks for confirmation.
        dialogs.answerButton(QMessageBox::Yes);
        run(*w, page, command, selected);
        const QStringList after = fullRecords(w->database_traccia);
        const Views shownAfter = views(*w);
        QVERIFY(after != before);
        QVERIFY(w->file_modificato_flag);
        QVERIFY(w->act_undo->isEnabled());
        QCOMPARE(w->act_undo->text(), QStringLiteral("Annulla ") + name);
        QCOMPARE(w->edit_history->stack().count(), 1); // a move is one step

        // Map work follows an undo as it follows the command, so the page is settled again before
        // comparing.
        w->act_undo->trigger();
        settle(page);
        QCOMPARE(fullRecords(w->database_traccia), before);
        QCOMPARE(views(*w), shownBefore);
        // The base was loaded unmodified, so undoing the single step has to clear the flag as well
        // as restore the records.
        QVERIFY(!w->file_modificato_flag);
        // The number of points is kept in a member beside the track and can go stale if a refresh
        // is missed.
        QCOMPARE(w->num_punti_traccia, int(w->database_traccia.size()));
        QCOMPARE(w->act_redo->text(), QStringLiteral("Ripeti ") + name);
        // The layouts have 4 to 6 points, so thinning must be on offer again here; it needs three
        // points and no unsaved change.
        QVERIFY(w->act_riduci_punti_rdp->isEnabled() == (w->database_traccia.size() >= 3));

        w->act_redo->trigger();
        settle(page);
        QCOMPARE(fullRecords(w->database_traccia), after);
        QCOMPARE(views(*w), shownAfter);
        QVERIFY(w->file_modificato_flag);
        // There was one step, so nothing is left to redo.
        QVERIFY(!w->act_redo->isEnabled());
    }

    void noteEditsFromTheSheet()
    {
        ScriptedDialogs dialogs;
        FakeMapPage page;
        auto w = window(dialogs, page, QStringLiteral("n p n p n"));
        const QStringList before = fullRecords(w->database_traccia);

        vexa::IconRecord icon;
        icon.file = QStringLiteral("/icons/a_stop.png");
        icon.name = QStringLiteral("a_stop.png");
        // The sheet addresses notes by number. Note 2 happens to be at index 2 in this layout,
        // while note 3 is at index 4.
        w->sheet->_save_icons_for_note(2, {icon});
        QVERIFY(w->file_modificato_flag);
        QCOMPARE(w->act_undo->text(), QStringLiteral("Annulla inserimento icona"));

        // Changing the text in the editor is not yet an edit of the track; the step appears when
        // the text is committed.
        w->sheet->_start_edit_text(3);
        w->sheet->row(3)->desc_edit->setPlainText(QStringLiteral("DX"));
        w->sheet->_commit_note_text(3);
        QCOMPARE(w->act_undo->text(), QStringLiteral("Annulla testo nota"));
        QCOMPARE(w->edit_history->stack().count(), 2);

        w->act_undo->trigger();
        // There is no settle here: the sheet must show the earlier text as soon as the action
        // returns. The flag stays set because the icon step is still applied.
        QCOMPARE(w->sheet->row(3)->desc_edit->toPlainText(), QStringLiteral("NOTA 4"));
        QVERIFY(w->file_modificato_flag);
        w->act_undo->trigger();
        QCOMPARE(fullRecords(w->database_traccia), before);
        // The canvas keeps its own state, so it is checked apart from the records.
        QVERIFY(w->sheet->canvas(2)->state().icons.isEmpty());
        QVERIFY(!w->file_modificato_flag);

        // Redoes the first of the two steps, so the undo entry names the icon again while the text
        // step still waits.
        w->act_redo->trigger();
        QCOMPARE(w->sheet->canvas(2)->state().icons.size(), 1);
        QCOMPARE(w->act_undo->text(), QStringLiteral("Annulla inserimento icona"));
    }

    // Thinning is a step of its own, offered again once it is undone.
    void thinningIsAStep()
    {
        ScriptedDialogs dialogs;
        FakeMapPage page;
        auto w = window(dialogs, page, QStringLiteral("n p p p n"));
        // The small track from window is replaced by one that thinning can shorten: points 0 to 20
        // go north in a straight line, then 21 to 39 go east.
        Track t;
        for (int i = 0; i < 40; ++i) {
            vexa::TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 45.0 + (i < 20 ? i : 20) * 0.0001;
            p.lon_trackpoint = 7.0 + (i < 20 ? 0 : i - 20) * 0.0001;
            p.waypoint_nota = (i == 0 || i == 39) ? QVariant(0) : vexa::nullValue();
            t.append(p);
        }
        vexa::rinumera_waypoints(t);
        w->database_traccia = t;
        // Makes the new track the base; otherwise the history would still describe the five-point
        // one.
        w->refresh_after_track_change(vexa::RefreshKind::Load);
        const QStringList before = fullRecords(w->database_traccia);
        const Views shownBefore = views(*w);
        QVERIFY(w->act_riduci_punti_rdp->isEnabled());

        w->riduci_punti_rdp(5.0);
        QVERIFY(w->database_traccia.size() < 40);
        QCOMPARE(w->act_undo->text(), QStringLiteral("Annulla riduzione punti"));
        // The thinned track is unsaved, and thinning is offered just for an unmodified track. The
        // undo below clears the flag and so offers it again.
        QVERIFY(!w->act_riduci_punti_rdp->isEnabled());
        const QStringList after = fullRecords(w->database_traccia);

        w->act_undo->trigger();
        QCOMPARE(fullRecords(w->database_traccia), before);
        QCOMPARE(views(*w), shownBefore);
        QVERIFY(!w->file_modificato_flag);
        QVERIFY(w->act_riduci_punti_rdp->isEnabled());
        w->act_redo->trigger();
        QCOMPARE(fullRecords(w->database_traccia), after);
        QVERIFY(w->file_modificato_flag);
    }

    // A drag on the tulip canvas is one step, however many moves it takes.
    void dragIsOneStep()
    {
        ScriptedDialogs dialogs;
        FakeMapPage page;
        auto w = window(dialogs, page, QStringLiteral("n p n p n"));
        // The junction is written directly and then loaded, which makes it part of the base rather
        // than a step of its own.
        vexa::NoteContent &c = w->database_traccia[2].note();
        c.bivio_form = vexa::BivioForm::List;
        c.bivio = {vexa::Junction{{0, 0}, {0, -51.5}, 2.0, 3}};
        w->refresh_after_track_change(vexa::RefreshKind::Load);
        const QStringList before = fullRecords(w->database_traccia);

        vexa::VectorCanvas *canvas = w->sheet->canvas(2);
        QVERIFY(canvas);
        // Selected in code, so that the press on the tip has a junction to take hold of.
        canvas->set_bivio_selected(true);
        const QPointF centre(canvas->width() / 2.0, canvas->height() / 2.0);
        // Junction positions count from the centre of the canvas, mouse positions from its corner.
        // In a canvas 200 wide and 200 high, for example, (70, 40) becomes pixel (170, 140).
        const auto at = [&](QPointF frame) { return (frame + centre).toPoint(); };
        QTest::mousePress(canvas, Qt::LeftButton, {}, at({0, -51.5}));
        // The tip is led from (0, -51.5) in five equal steps to (70, 38.5), and the release
        // follows at (70, 40).
        for (int k = 1; k <= 5; ++k) {
            const QPointF p = at({14.0 * k, -51.5 + 18.0 * k});
            // Built by hand to say that the left button is held down. The button argument is
            // NoButton because no button changes state during a move.
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, at({70, 40}));
        // The press, five moves and the release add up to one entry, so a step must not be
        // recorded for each move.
        QCOMPARE(w->edit_history->stack().count(), 1);
        QCOMPARE(w->act_undo->text(), QStringLiteral("Annulla spostamento bivio"));
        const QStringList after = fullRecords(w->database_traccia);
        QVERIFY(after != before);

        w->act_undo->trigger();
        QCOMPARE(fullRecords(w->database_traccia), before);
        // The canvas is asked for again, since the refresh after an undo may have replaced the one
        // held above.
        QCOMPARE(w->sheet->canvas(2)->state().bivio->punta, QPointF(0, -51.5));
        QVERIFY(!w->file_modificato_flag);
        w->act_redo->trigger();
        QCOMPARE(fullRecords(w->database_traccia), after);
    }

    // A save marks the history instead of ending it: undo walks back past the save, setting the
    // modified flag, and redo back to the saved state clears it. Loads start a new history.
    // Driven through the Edit menu's entries, the flag checked at each step.
    void savesMarkTheHistory()
    {
        ScriptedDialogs dialogs;
        FakeMapPage page;
        auto w = window(dialogs, page, QStringLiteral("n p p n"));
        QVERIFY(w->menu_modifica);
        QVERIFY(w->menu_modifica->actions().contains(w->act_undo));
        QVERIFY(w->menu_modifica->actions().contains(w->act_redo));
        // Reads through noteView, so that looking at the text does not open the content for
        // writing.
        const auto texts = [&w] { return *w->database_traccia[0].noteView().testo; };
        // Writing into the track records nothing by itself; the call to modified() is what tells
        // the window to look for a change and add the step.
        const auto edit = [&w](const QString &text) {
            w->database_traccia[0].note().testo = text;
            w->sheet->modified();
        };
        const QString original = texts();
        edit(QStringLiteral("A"));
        QVERIFY(w->file_modificato_flag);

        const QString path = QDir(m_programDir.path()).filePath(QStringLiteral("rb.json"));
        // The path has to be queued before the save is triggered, because the dialog is answered
        // from it.
        dialogs.answer(path);
        w->act_salva_roadbook->trigger();
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!w->file_modificato_flag);
        QVERIFY(w->act_undo->isEnabled()); // the work before the save can still be undone
        edit(QStringLiteral("B"));
        QVERIFY(w->file_modificato_flag);

        struct Step
        {
            QAction *action;
            QString text;
            bool modified;
        };
        // The rows depend on their order, each starting where the last one ended. The states are
        // NOTA 0, then A, which is saved, then B: two undos go from B to NOTA 0 and two redos lead
        // back to B.
        const QList<Step> steps{{w->act_undo, QStringLiteral("A"), false}, // back at the save
                                {w->act_undo, original, true},             // past it
                                {w->act_redo, QStringLiteral("A"), false}, // back to the save
                                {w->act_redo, QStringLiteral("B"), true}};
        for (const Step &step : steps) {
            QVERIFY(step.action->isEnabled());
            step.action->trigger();
            QCOMPARE(texts(), step.text);
            QCOMPARE(w->file_modificato_flag, step.modified);
            // Thinning is offered only while nothing is unsaved.
            QCOMPARE(w->act_riduci_punti_rdp->isEnabled(), !step.modified);
        }

        // Inversion is a step like any other, undone back to the saved state.
        w->act_undo->trigger();
        QVERIFY(!w->file_modificato_flag);
        // The undo just above left the track at the saved text A, with B still waiting to be
        // redone.
        const QStringList saved = fullRecords(w->database_traccia);
        // Pushing the inversion discards the waiting step B, as a new command on a QUndoStack
        // does, so the redo further down repeats the inversion.
        w->inverti_gpx();
        QCOMPARE(w->act_undo->text(), QStringLiteral("Annulla inversione traccia"));
        QVERIFY(w->file_modificato_flag);
        w->act_undo->trigger();
        QCOMPARE(fullRecords(w->database_traccia), saved);
        QVERIFY(!w->file_modificato_flag);

        // A load starts a new history.
        w->act_redo->trigger();
        // The redo leaves something to undo, without which the check that the load disables the
        // entry would prove nothing.
        QVERIFY(w->act_undo->isEnabled());
        w->database_traccia = makeTrack(QStringLiteral("n p p p n"));
        w->file_modificato_flag = false;
        w->refresh_after_track_change(vexa::RefreshKind::Load);
        // Both directions are checked, because a load has to drop steps waiting to be redone as
        // well.
        QVERIFY(!w->act_undo->isEnabled());
        QVERIFY(!w->act_redo->isEnabled());
    }

    void keysAndLanguages()
    {
        ScriptedDialogs dialogs;
        FakeMapPage page;
        auto w = window(dialogs, page, QStringLiteral("n p n"));
        QCOMPARE(w->act_undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        // The order matters, since the whole list is compared and a menu shows the first shortcut.
        QCOMPARE(w->act_redo->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                                                QKeySequence(QStringLiteral("Ctrl+Y"))}));

        w->database_traccia[2].note().testo = QStringLiteral("B");
        w->sheet->modified();
        // The entries are retranslated in place, including the name of a step recorded under
        // another language.
        w->set_language(QStringLiteral("en"));
        QCOMPARE(w->act_undo->text(), QStringLiteral("Undo note text"));
        // With nothing to redo, the entry is the bare word without a step name.
        QCOMPARE(w->act_redo->text(), QStringLiteral("Redo"));
        w->set_language(QStringLiteral("es"));
        QCOMPARE(w->act_undo->text(), QStringLiteral("Deshacer texto de la nota"));

        w->show();
        // Shortcuts reach the actions only in a shown and active window, so the keys are sent
        // after it is exposed and activated.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(*w->database_traccia[2].noteView().testo, QStringLiteral("NOTA 2"));
        QTest::keyClick(w.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(*w->database_traccia[2].noteView().testo, QStringLiteral("B"));
        // Undoes once more so that Ctrl+Shift+Z has a step to redo; with B already in place the
        // last check would pass even if the key did nothing.
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(*w->database_traccia[2].noteView().testo, QStringLiteral("B"));
    }
};

// Uses the GUI main, as the tests create widgets and send them mouse and key events.
VEXA_GUI_TEST_MAIN(TestMainWindowUndo)
#include "test_mainwindow_undo.moc"
