/*
 * Drives PointCommands without a main window or a web view. Harness supplies a track, a page
 * double, scripted dialogs and an owner that records every signal. A test queues the page's
 * answers, starts a command and then delivers them, which makes the moment between question and
 * answer controllable; the late-answer tests rely on that. Page calls and the owner's track load
 * go into one log, so their relative order can be checked. Timers run for real unless a test stops
 * them and calls the poll itself.
 */
#include <QApplication>

#include "common/catalogue.h"
#include "edittrack.h"
#include "fakemappage.h"
#include "map/pointcommands.h"
#include "scripteddialogs.h"
#include "testmain.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace vexa;
using vexa::test::FakeMapPage;
using vexa::test::makeTrack;
using vexa::test::recordsOf;
using vexa::test::ScriptedDialogs;

namespace {

// Stands for "nothing selected" in the data rows, whose columns hold plain integers; select()
// turns it into an empty optional.
constexpr int NONE = -1000;

const QString MOVE_TEXT =
    QStringLiteral("Modalità Muovi punto attiva — clicca nuova posizione o premi Invio per annullare.");

// The commands with a page double, scripted dialogs and an owner that records what it is asked
// to do. Like the real owner, sending the track to the map ends a running correction.
struct Harness
{
    // The commands work on this very track: edits show up here, and changes a test makes here are
    // seen by the next check a command does. It is declared before cmds, as are the page, dialogs
    // and window, so the commands are destroyed before the things they use.
    Track track;
    FakeMapPage page;
    ScriptedDialogs dialogs;
    QWidget window;
    std::unique_ptr<PointCommands> cmds;
    // The commands ask for this number through a callback. A test raises it to say that the whole
    // track was replaced, as opposed to edited in place.
    quint64 generation = 1;

    QList<PointCommands::Edit> edits;
    QStringList actions;
    QList<QPair<QString, int>> plain;
    QList<int> refreshes;
    QList<int> notesAdded;
    int vectorClears = 0;
    QList<QUrl> opened;

    explicit Harness(const QString &layout) : track(makeTrack(layout))
    {
        cmds = std::make_unique<PointCommands>(track, page, dialogs, &window);
        cmds->setTrackGeneration([this] { return generation; });
        // Records the address instead of starting a browser and reports success.
        cmds->setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        // The lambda runs inside the signal's emission, so the log entry falls exactly where the
        // real owner would send the track. Tests use it to prove which page scripts ran before and
        // after that point.
        QObject::connect(cmds.get(), &PointCommands::trackEdited,
                         [this](PointCommands::Edit kind, int scroll) {
                             edits << kind;
                             refreshes << scroll;
                             page.log.append({QStringLiteral("owner"), QStringLiteral("loadTrack"), {}});
                             cmds->_stop_track_correction();
                         });
        QObject::connect(cmds.get(), &PointCommands::actionStatus,
                         [this](const QString &s) { actions << s; });
        QObject::connect(cmds.get(), &PointCommands::plainStatus, [this](const QString &s, int ms) {
            plain.append({s, ms});
        });
        QObject::connect(cmds.get(), &PointCommands::noteAdded, [this](int n) { notesAdded << n; });
        QObject::connect(cmds.get(), &PointCommands::vectorSelectionClearRequested,
                         [this] { ++vectorClears; });
    }

    // Queues the answer to one later read of the selection. Nothing is asked here, so it has to be
    // called before the page delivers.
    void select(int i) { page.selections << (i == NONE ? std::nullopt : std::optional<int>(i)); }
    void run(const QString &command)
    {
        if (command == QLatin1String("W"))
            cmds->aggiungi_waypoint();
        else if (command == QLatin1String("T"))
            cmds->trasforma_waypoint_in_trackpoint();
        else if (command == QLatin1String("Del"))
            cmds->cancella_punto();
        else if (command == QLatin1String("M"))
            cmds->muovi_punto();
        else if (command == QLatin1String("A"))
            cmds->aggiungi_punto_intermedio();
        else if (command == QLatin1String("L"))
            cmds->aggiungi_punto_su_linea();
        else
            QFAIL("unknown command");
    }
    // Answers the page and lets the zero-delay refresh run.
    void settle()
    {
        // The order matters: delivering the answers is what can queue a refresh, and only the
        // event processing after it lets that refresh run.
        page.deliver();
        QCoreApplication::processEvents();
    }
    // The command first reads the selection and enters move mode only with the answer, so the
    // delivery is part of starting.
    void startMove(int selected)
    {
        select(selected);
        cmds->muovi_punto();
        page.deliver();
    }
    void startCorrection() { cmds->_start_track_correction(); }
    // Waits for the correction poll to ask, then answers it.
    bool answerCorrection(const QVariant &answer)
    {
        const int before = page.count(QStringLiteral("call"), QStringLiteral("takeTrackCorrection"));
        // The question comes from the correction's timer, so the event loop must run until a call
        // is waiting. The answer is set after the call went out but before delivery, which is when
        // the page double looks it up.
        if (!QTest::qWaitFor([&] { return page.pending() > 0; }, 30000)) return false;
        page.answer(QStringLiteral("takeTrackCorrection"), answer);
        page.deliver();
        return page.count(QStringLiteral("call"), QStringLiteral("takeTrackCorrection")) >= before;
    }
};

// Takes expected wording from the catalogue, so these tests check which message is shown and not
// how it is phrased.
QString label(const QString &key)
{
    return Catalogue::instance().trackCorrectionText().value(key);
}

} // namespace

class TestPointCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addWaypointRefreshesInOrder()
    {
        Harness h(QStringLiteral("n0:3 p p n0:0"));
        h.select(2);
        h.cmds->aggiungi_waypoint();
        // The request to drop the vector selection goes out as soon as the command starts, before
        // the page has answered.
        QCOMPARE(h.vectorClears, 1);
        QVERIFY(h.edits.isEmpty()); // nothing happens before the page answers
        h.page.deliver();
        QCOMPARE(h.edits, QList<PointCommands::Edit>{PointCommands::Edit::Notes});
        QCOMPARE(h.notesAdded, QList<int>{2});
        QCOMPARE(h.actions, QStringList{"Aggiunto waypoint sul punto 2"});
        QCOMPARE(h.refreshes, QList<int>{2});
        // Each pair is one point. The new note at index 2 takes the 3 that the first note ends
        // with and gets 3:3; the last note's first figure then changes from 0 to 3 to match. The
        // plain point between them stays 0:0.
        QCOMPARE(vexa::test::roadsOf(h.track), QStringLiteral("0:3 0:0 3:3 3:0"));
    }

    // Refusals that open a message box. A missing selection is only information, while an index
    // outside the track is a warning. The other refusals use the status line and are in
    // statusRefusals.
    void boxRefusals_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Kept as int so that the icons fit the integer column; the test converts the shown icon
        // the same way.
        const int info = QMessageBox::Information, warn = QMessageBox::Warning;
        QTest::newRow("W without selection") << "W" << NONE << info << "Selezione mancante"
                                             << "Seleziona un punto sulla mappa per aggiungere un waypoint.";
        QTest::newRow("W outside the track") << "W" << 7 << warn << "Indice non valido"
                                             << "Indice selezionato 7 fuori range.";
        QTest::newRow("M without selection") << "M" << NONE << info << "Seleziona un punto"
                                             << "Clicca un punto sulla mappa (giallo) e riprova M.";
    }
    void boxRefusals()
    {
        QFETCH(QString, command);
        QFETCH(int, selected);
        // Four points, so the valid indexes are 0 to 3 and the 7 in the data is out of range.
        Harness h(QStringLiteral("n p p n"));
        const QStringList before = recordsOf(h.track);
        h.select(selected);
        h.run(command);
        h.settle();
        QCOMPARE(h.dialogs.shown.size(), 1);
        QCOMPARE(h.dialogs.last().kind, QStringLiteral("message"));
        QTEST(int(h.dialogs.last().icon), "icon");
        QTEST(h.dialogs.last().title, "title");
        QTEST(h.dialogs.last().text, "text");
        QVERIFY(h.edits.isEmpty());
        QVERIFY(!h.cmds->moveModeActive());
        // A refused M must not leave the page in move mode while the commands believe it is off.
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("moveModeStart")), 0);
        QCOMPARE(recordsOf(h.track), before);
    }

    // Refusals reported in the status line without a box. They are about points that exist but do
    // not suit the command, or about no selection at all, and none may send the track or ask for a
    // refresh.
    void statusRefusals_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("status");
        QTest::newRow("T without selection") << "n n p n"
                                             << "T" << NONE << "Seleziona un waypoint (rosso) e riprova: T";
        // Point 1 is a valid index here, yet T refuses because the two notes are the start and the
        // finish and there is no other note to turn.
        QTest::newRow("T with start and finish only")
            << "n p n"
            << "T" << 1 << "Operazione non consentita: presenti solo inizio/fine";
        QTest::newRow("Del without selection")
            << "n p n"
            << "Del" << NONE << "Seleziona un punto (giallo) e riprova: Del";
        QTest::newRow("Del on the first point")
            << "n p n"
            << "Del" << 0 << "Il primo e l'ultimo punto non possono essere cancellati";
        QTest::newRow("A on the last point")
            << "n p n"
            << "A" << 2 << "Il punto selezionato deve avere un successivo (A)";
    }
    void statusRefusals()
    {
        QFETCH(QString, track);
        QFETCH(QString, command);
        QFETCH(int, selected);
        Harness h(track);
        const QStringList before = recordsOf(h.track);
        h.select(selected);
        h.run(command);
        h.settle();
        QVERIFY(!h.actions.isEmpty());
        // Only the last message is compared, so a command may report progress before it refuses.
        QTEST(h.actions.last(), "status");
        QVERIFY(h.dialogs.shown.isEmpty());
        QVERIFY(h.edits.isEmpty() && h.refreshes.isEmpty());
        QCOMPARE(recordsOf(h.track), before);
    }

    // The index is checked against the track as it is when the page answers.
    void indexCheckedWhenAnswerArrives()
    {
        Harness h(QStringLiteral("n p p p n"));
        h.select(3);
        h.cmds->aggiungi_waypoint();
        // The track goes from five points to three. Index 3 was valid when the command started,
        // but the valid range is now 0 to 2.
        h.track.remove(2, 2); // the track shrank while the selection was read
        h.settle();
        QCOMPARE(h.dialogs.shown.size(), 1);
        QCOMPARE(h.dialogs.last().text, QStringLiteral("Indice selezionato 3 fuori range."));
        QVERIFY(h.edits.isEmpty());
    }

    // Closing the box without choosing reports NoButton and has to count as No, so only an
    // explicit Yes deletes.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("box closed") << int(QMessageBox::NoButton) << false;
    }
    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        Harness h(QStringLiteral("n p n"));
        h.track[1].note().testo = QStringLiteral("x"); // note content must survive a No
        const QStringList before = recordsOf(h.track);
        h.dialogs.answer(answer);
        h.select(1);
        h.cmds->cancella_punto();
        h.settle();
        QCOMPARE(h.dialogs.shown.size(), 1);
        const ScriptedDialogs::Shown &box = h.dialogs.last();
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.title, QStringLiteral("Conferma"));
        QCOMPARE(box.text, QStringLiteral("Vuoi davvero cancellare il punto selezionato?"));
        QCOMPARE(box.buttons, (QStringList{"Yes", "No"}));
        if (deleted) {
            QCOMPARE(h.track.size(), 2);
            QCOMPARE(h.edits, QList<PointCommands::Edit>{PointCommands::Edit::Points});
            QCOMPARE(h.actions, QStringList{"Cancellato punto 1"});
            // A deletion passes -1 as the scroll value, where adding a waypoint passes the index
            // of the point.
            QCOMPARE(h.refreshes, QList<int>{-1});
        } else {
            QCOMPARE(recordsOf(h.track), before);
            QVERIFY(h.edits.isEmpty() && h.actions.isEmpty() && h.refreshes.isEmpty());
        }
    }

    // T on a note that carries a drawing asks first; a bare note turns at once.
    void turningADrawnNoteAsks_data()
    {
        QTest::addColumn<QString>("drawing");
        QTest::addColumn<int>("answer"); // -1: no box expected
        QTest::addColumn<bool>("turned");
        QTest::newRow("bare") << QString() << -1 << true;
        QTest::newRow("blank caption") << QStringLiteral("blank") << -1 << true;
        // Each kind of drawing is enough on its own to bring up the question, so each one is tried
        // with both answers.
        for (const char *d : {"caption", "cap", "junction", "icon", "arrow"}) {
            QTest::addRow("%s, yes", d) << QString::fromLatin1(d) << int(QMessageBox::Yes) << true;
            QTest::addRow("%s, no", d) << QString::fromLatin1(d) << int(QMessageBox::No) << false;
        }
        QTest::newRow("box closed") << QStringLiteral("icon") << int(QMessageBox::NoButton) << false;
    }
    void turningADrawnNoteAsks()
    {
        QFETCH(QString, drawing);
        QFETCH(int, answer);
        QFETCH(bool, turned);
        Harness h(QStringLiteral("n p n n"));
        // Point 2 is the only note between start and finish in this layout, so T is allowed on it.
        // Each branch below sets one single part of its content.
        NoteContent &c = h.track[2].note();
        // A caption made of spaces counts as empty, so no question is expected.
        if (drawing == QLatin1String("blank")) c.testo = QStringLiteral("  ");
        if (drawing == QLatin1String("caption")) c.testo = QStringLiteral("GUADO");
        if (drawing == QLatin1String("cap")) c.cap_hdr = 120.0;
        if (drawing == QLatin1String("junction")) c.bivio = {Junction{}};
        if (drawing == QLatin1String("icon")) c.icone = QList<IconRecord>{IconRecord{}};
        if (drawing == QLatin1String("arrow")) c.freccia_out = 300.0;
        const QStringList before = recordsOf(h.track);
        // An answer is queued only where a box is expected; the count of shown boxes below
        // confirms both cases.
        if (answer >= 0) h.dialogs.answer(answer);
        h.select(2);
        h.run(QStringLiteral("T"));
        h.settle();
        QCOMPARE(h.dialogs.shown.size(), answer >= 0 ? 1 : 0);
        if (answer >= 0) {
            const ScriptedDialogs::Shown &box = h.dialogs.last();
            QCOMPARE(box.icon, QMessageBox::Question);
            // The shown text is compared in the language in use, and the Italian entry is then
            // read explicitly, so its wording is checked whatever that language is.
            QCOMPARE(box.text, t(QStringLiteral("question.wp_to_tp_drawn"), {{QStringLiteral("n"), 2}}));
            QCOMPARE(Catalogue::instance().t(QStringLiteral("it"), QStringLiteral("question.wp_to_tp_drawn"),
                                             {{QStringLiteral("n"), 2}}),
                     QStringLiteral("Trasformare la nota 2 in punto semplice? Il disegno andrà perso."));
            QCOMPARE(box.buttons, (QStringList{"Yes", "No"}));
        }
        QCOMPARE(h.track[2].isNote(), !turned);
        if (!turned) {
            QCOMPARE(recordsOf(h.track), before);
            QVERIFY(h.edits.isEmpty());
        }
    }

    // The size of the track is checked before the selection is read: with two points the page is
    // not asked at all.
    void deleteNeedsThreePointsBeforeReading()
    {
        Harness h(QStringLiteral("n n"));
        h.cmds->cancella_punto();
        QCOMPARE(h.actions, QStringList{"Servono almeno 3 punti per cancellarne uno"});
        QCOMPARE(h.page.count(QStringLiteral("selected")), 0);
    }

    void returnEndsMoveModeWithNothingMoved()
    {
        Harness h(QStringLiteral("n p n"));
        h.window.show();
        h.window.activateWindow();
        // A shortcut fires only in the active window, so the key press below would be lost if the
        // window were not active yet.
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.startMove(1);
        QVERIFY(h.cmds->moveModeActive());
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("moveModeStart")), 1);
        // The 0 means no time-out: the hint has to stay for as long as the mode does.
        QCOMPARE(h.plain.last(), qMakePair(MOVE_TEXT, 0));
        QVERIFY(h.cmds->moveTimer() && h.cmds->moveTimer()->isActive());
        QCOMPARE(h.cmds->moveTimer()->interval(), 150);
        QVERIFY(h.cmds->moveExitShortcut());
        const QStringList before = recordsOf(h.track);

        QTest::keyClick(&h.window, Qt::Key_Return);
        QVERIFY(!h.cmds->moveModeActive());
        // The timer and the Return shortcut exist only during move mode. A shortcut left behind
        // would go on catching Return in the window.
        QVERIFY(!h.cmds->moveTimer());
        QVERIFY(!h.cmds->moveExitShortcut());
        QCOMPARE(h.plain.last(), qMakePair(QString(), 0));
        QCOMPARE(h.page.count(QStringLiteral("run"), QStringLiteral("window.moveModeStop()")), 1);
        QCOMPARE(h.page.count(QStringLiteral("run"), QStringLiteral("features:[]")), 1); // selection emptied
        QCOMPARE(recordsOf(h.track), before);
        QVERIFY(h.edits.isEmpty());
    }

    // Move mode needs two answers, a target position and the selection at that moment. The first
    // poll here gets a target but no selection and must leave the mode running; the second gets
    // both and completes the move.
    void moveTargetWaitsForSelection()
    {
        Harness h(QStringLiteral("n p p n"));
        // A deliberately wrong heading. The move shifts plain point 1, which changes neither note
        // 0 nor note 3, so the heading can only become right below if it is worked out again.
        h.track[0].note().cap_hdr = 10.0;
        // The mode starts with point 2 selected, but point 1 is selected when the target arrives
        // and is the one that moves.
        h.startMove(2);
        h.cmds->moveTimer()->stop(); // the test drives the ticks

        // A target while nothing is selected moves nothing; the poll keeps trying.
        h.page.answer(QStringLiteral("readMoveTarget"), QStringLiteral("[7.5,45.5]"));
        h.select(NONE);
        h.cmds->_move_poll();
        h.settle();
        QVERIFY(h.cmds->moveModeActive());
        // The busy mark must be gone after a poll that moved nothing, otherwise later ticks would
        // not ask again.
        QVERIFY(!h.cmds->moveBusy());
        QVERIFY(h.edits.isEmpty());

        h.page.answer(QStringLiteral("readMoveTarget"), QStringLiteral("[7.5,45.5]"));
        h.select(1);
        h.cmds->_move_poll();
        // One delivery covers the whole chain: the target's answer leads to a read of the
        // selection, which is answered in the same call.
        h.page.deliver();
        QCOMPARE(h.track[1].lon_trackpoint, 7.5);
        QCOMPARE(h.track[1].lat_trackpoint, 45.5);
        // A note's heading points to the next note, so it is measured from point 0 to point 3 and
        // not to the moved point 1.
        QCOMPARE(*h.track[0].noteView().cap_hdr, bearing_deg(h.track[0], h.track[3]));
        QCOMPARE(h.edits, QList<PointCommands::Edit>{PointCommands::Edit::Points});
        // Re-selected after the track was sent; the selection is kept.
        const int sent = h.page.indexOf(QStringLiteral("owner"), QStringLiteral("loadTrack"));
        const int reselect = h.page.indexOf(QStringLiteral("run"), QStringLiteral("'track-points'"));
        // Sending the track comes first and selecting the point again second; a selection made
        // before the page got the new track could be lost with the old data.
        QVERIFY(sent >= 0 && reselect > sent);
        QVERIFY(h.page.log[reselect].what.endsWith(QLatin1String("(1)")));
        QVERIFY(h.page.indexOf(QStringLiteral("run"), QStringLiteral("window.moveModeStop()"), reselect) >
                reselect);
        // A completed move keeps the point selected, unlike leaving the mode with Return, which
        // empties the selection.
        QCOMPARE(h.page.count(QStringLiteral("run"), QStringLiteral("features:[]")), 0);
        QVERIFY(!h.cmds->moveModeActive());
        QCOMPARE(h.actions.last(), QStringLiteral("Spostato punto 1"));
        QCOMPARE(h.refreshes, QList<int>{1});
    }

    // M only checks that something is selected; the point that moves is the one selected when
    // the target arrives, so a stale index still starts the mode.
    void moveStartsOnAnySelection()
    {
        Harness h(QStringLiteral("n p n"));
        h.startMove(7);
        QVERIFY(h.dialogs.shown.isEmpty());
        QVERIFY(h.cmds->moveModeActive());
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("moveModeStart")), 1);
        QCOMPARE(h.plain.last(), qMakePair(MOVE_TEXT, 0));
    }

    void movePollKeepsOneReadOutstanding()
    {
        Harness h(QStringLiteral("n p n"));
        h.startMove(1);
        QVERIFY(QTest::qWaitFor(
            [&] { return h.page.count(QStringLiteral("run"), QStringLiteral("readMoveTarget")) > 0; }, 30000));
        // At one tick every 150 ms at least two ticks fall in this wait. Without the guard each
        // would send another read and the count would exceed 1.
        QTest::qWait(400); // several ticks while the first read is unanswered
        QCOMPARE(h.page.count(QStringLiteral("run"), QStringLiteral("readMoveTarget")), 1);
        // Even an answer without a target has to release the guard, so that the next tick sends
        // the second read.
        h.page.deliver(); // no target yet
        QVERIFY(QTest::qWaitFor(
            [&] { return h.page.count(QStringLiteral("run"), QStringLiteral("readMoveTarget")) == 2; },
            1000));
    }

    // A move ended while the page was still answering moves nothing.
    void endedMoveDropsLateAnswer_data()
    {
        QTest::addColumn<int>("answeredBeforeEnd"); // page answers delivered before the end
        QTest::newRow("target still on its way") << 0;
        QTest::newRow("selection still on its way") << 1;
    }
    void endedMoveDropsLateAnswer()
    {
        QFETCH(int, answeredBeforeEnd);
        Harness h(QStringLiteral("n p n"));
        h.startMove(1);
        h.cmds->moveTimer()->stop();
        h.page.answer(QStringLiteral("readMoveTarget"), QStringLiteral("[7.5,45.5]"));
        h.select(1);
        h.cmds->_move_poll();
        // With 0 the target is still unanswered when the move ends. With 1 the target has arrived
        // and the read of the selection that follows it is the one left waiting.
        for (int k = 0; k < answeredBeforeEnd; ++k)
            h.page.deliverNext();
        // startMove() already read the selection once. A second read happens only after the target
        // has been answered, which confirms that the test stopped at the intended step.
        QCOMPARE(h.page.count(QStringLiteral("selected")), 1 + answeredBeforeEnd);
        const QStringList before = recordsOf(h.track);
        h.cmds->termina_muovi_punto();
        // Delivers whatever was still waiting. Move mode is over, so the target and selection may
        // no longer change the track.
        h.settle();
        QCOMPARE(recordsOf(h.track), before);
        QVERIFY(h.edits.isEmpty());
    }

    void insertOnLineReadsThePointer()
    {
        Harness h(QStringLiteral("n p n"));
        // A null from the page means that it knows no pointer position, so the command asks for
        // the mouse to be moved over the map.
        h.page.answer(QStringLiteral("readCursorLngLat"), QVariant::fromValue(nullptr));
        h.cmds->aggiungi_punto_su_linea();
        h.settle();
        QCOMPARE(h.actions,
                 (QStringList{"Ctrl+L: lettura cursore…", "Muovi il mouse sopra la mappa e riprova: L"}));

        h.actions.clear();
        // The pointer is placed 0.0001 degrees of latitude beyond point 1, on the stretch from
        // point 1 to point 2. Segments count from 0, so this is segment 1. Seventeen significant
        // digits carry the double through the text unchanged.
        h.page.answer(QStringLiteral("readCursorLngLat"),
                      QStringLiteral("[7,%1]").arg(h.track[1].lat_trackpoint + 0.0001, 0, 'g', 17));
        h.cmds->aggiungi_punto_su_linea();
        h.settle();
        QCOMPARE(h.track.size(), 4);
        QCOMPARE(h.edits, QList<PointCommands::Edit>{PointCommands::Edit::Points});
        QCOMPARE(h.actions.last(), QStringLiteral("Inserito punto su linea dopo segmento 1"));
        QCOMPARE(h.refreshes, QList<int>{-1});
    }

    // --- track section correction ---------------------------------------------------------

    void correctionNeedsThreePoints()
    {
        // Two points leave nothing between start and finish to correct, so the page is not even
        // told to start.
        Harness h(QStringLiteral("n n"));
        h.startCorrection();
        QVERIFY(!h.cmds->correctionRunning());
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("startTrackCorrection")), 0);
    }

    void correctionStagesThenResult()
    {
        Harness h(QStringLiteral("n p p p n"));
        h.startMove(1); // a correction ends move mode first
        h.startCorrection();
        QVERIFY(!h.cmds->moveModeActive());
        QVERIFY(h.cmds->correctionRunning());
        QCOMPARE(h.cmds->correctionTimer()->interval(), 150);
        const int start = h.page.indexOf(QStringLiteral("call"), QStringLiteral("startTrackCorrection"));
        QVERIFY(start >= 0);
        QCOMPARE(h.page.log[start].args.at(0).toObject().value("start").toString(), label("start"));
        // The page receives all its texts in this one object. A changed size means that an entry
        // was lost or added on the way from the catalogue.
        QCOMPARE(h.page.log[start].args.at(0).toObject().size(), 12);

        // One call outstanding at a time.
        QVERIFY(QTest::qWaitFor([&] { return h.page.pending() > 0; }, 30000));
        // Several ticks pass while the first call is unanswered; a second call would let two
        // answers arrive for one step.
        QTest::qWait(400);
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("takeTrackCorrection")), 1);

        // Drops the messages from move mode and from the start, so the list below holds the stages
        // alone.
        h.plain.clear();
        // The page repeats its stage at each poll. "first" and "last" are sent twice, and the
        // repeats must not write the status line again.
        for (const char *stage : {"first", "first", "last", "last", "guide"})
            QVERIFY(h.answerCorrection(QStringLiteral("{\"stage\":\"%1\"}").arg(QLatin1String(stage))));
        // Each stage is shown once, with no time-out.
        QCOMPARE(h.plain,
                 (QList<QPair<QString, int>>{{label("first"), 0}, {label("last"), 0}, {label("guide"), 0}}));
        QVERIFY(h.edits.isEmpty());

        // A result ends the correction and changes the track. The positions fill the points after
        // start, so with start 1 the single position goes to point 2, whose longitude becomes 7.1.
        QVERIFY(h.answerCorrection(QStringLiteral(R"({"start":1,"guide":2,"points":[[7.1,45.002]]})")));
        QVERIFY(!h.cmds->correctionRunning());
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("stopTrackCorrection")), 1);
        QCOMPARE(h.track[2].lon_trackpoint, 7.1);
        QCOMPARE(h.edits, QList<PointCommands::Edit>{PointCommands::Edit::Points});
        QCOMPARE(h.actions.last(), label("done"));
        QCOMPARE(h.refreshes, QList<int>{2});
    }

    // Answers that end a correction without an edit. A lost or unreadable answer leaves an error
    // message, while a cancelled one, a result that does not fit and a result that changes nothing
    // leave the status line empty.
    void correctionEnds_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("status"); // the last plain status after the end
        QTest::newRow("no answer") << QVariant::fromValue(nullptr) << label("error");
        QTest::newRow("not JSON") << QVariant(QStringLiteral("oops")) << label("error");
        QTest::newRow("cancelled") << QVariant(QStringLiteral("{\"cancelled\":true}")) << QString();
        QTest::newRow("result that does not fit")
            << QVariant(QStringLiteral(R"({"start":1,"guide":1,"points":[[8,46]]})")) << QString();
        // With start 0 the position belongs to point 1, which the test has put at exactly 7,
        // 45.001. The result is valid but must not count as an edit.
        QTest::newRow("result with unchanged positions")
            << QVariant(QStringLiteral(R"({"start":0,"guide":1,"points":[[7,45.001]]})")) << QString();
    }
    void correctionEnds()
    {
        QFETCH(QVariant, answer);
        Harness h(QStringLiteral("n p p n"));
        // Set explicitly so that the row with unchanged positions matches this point to the last
        // digit.
        h.track[1].lat_trackpoint = 45.001;
        const QStringList before = recordsOf(h.track);
        h.startCorrection();
        QVERIFY(h.answerCorrection(answer));
        QVERIFY(!h.cmds->correctionRunning());
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("stopTrackCorrection")), 1);
        // For the rows with an empty text, this final message clears the stage hint, which has no
        // time-out and would otherwise stay.
        QTEST(h.plain.last().first, "status");
        QCOMPARE(h.plain.last().second, 0);
        QCOMPARE(recordsOf(h.track), before);
        QVERIFY(h.edits.isEmpty() && h.actions.isEmpty()); // no modified flag either
    }

    void correctionEndsWhenTrackReplaced()
    {
        Harness h(QStringLiteral("n p p n"));
        h.startCorrection();
        h.generation = 2; // a load or thinning replaced the track
        QVERIFY(QTest::qWaitFor([&] { return !h.cmds->correctionRunning(); }, 30000));
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("stopTrackCorrection")), 1);
        // The generation is compared before the page is asked, so a replaced track ends the
        // correction without another question.
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("takeTrackCorrection")), 0);
    }

    // A load runs termina_muovi_punto first: the correction ends at once, and an answer still
    // on its way is dropped, even once a new correction runs.
    void loadEndsCorrectionAtOnce()
    {
        Harness h(QStringLiteral("n p p n"));
        h.startCorrection();
        // Waits until the first correction has a call on its way; without one there would be no
        // late answer to drop.
        QVERIFY(QTest::qWaitFor([&] { return h.page.pending() > 0; }, 30000));
        h.cmds->termina_muovi_punto();
        QVERIFY(!h.cmds->correctionRunning());
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("stopTrackCorrection")), 1);
        QCOMPARE(h.plain.last(), qMakePair(QString(), 0));

        // Started at once and with no event loop run since, so the timer of the new correction has
        // not ticked and the waiting call still belongs to the first one.
        h.startCorrection();
        const QStringList before = recordsOf(h.track);
        h.page.answer(QStringLiteral("takeTrackCorrection"),
                      QStringLiteral(R"({"start":0,"guide":1,"points":[[8,46]]})"));
        // If it were accepted, this answer would move point 1 to 8, 46 or at least end the running
        // correction. Both are checked.
        h.page.deliver(); // the first correction's answer
        QCOMPARE(recordsOf(h.track), before);
        QVERIFY(h.cmds->correctionRunning());
    }

    // While a correction runs, M is handed to the page to move the guide point. It neither reads
    // the selection nor starts the ordinary move mode, which would compete for the same clicks.
    void moveDuringCorrectionMovesGuide()
    {
        Harness h(QStringLiteral("n p p n"));
        h.startCorrection();
        h.cmds->muovi_punto();
        QCOMPARE(h.page.count(QStringLiteral("call"), QStringLiteral("moveTrackCorrectionGuide")), 1);
        QCOMPARE(h.page.count(QStringLiteral("selected")), 0);
        QVERIFY(!h.cmds->moveModeActive());
        QVERIFY(h.cmds->correctionRunning());
    }

    // --- map menu and outside viewers -----------------------------------------------------

    void mapMenu_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<bool>("correction");
        QTest::newRow("two points") << "n n" << false;
        QTest::newRow("three points") << "n p n" << true;
    }
    void mapMenu()
    {
        QFETCH(QString, track);
        Harness h(track);
        // Owned here although it also has a parent. It is declared after the harness and so is
        // deleted first, which removes it from the window's children before the window goes.
        std::unique_ptr<QMenu> menu(h.cmds->buildMapMenu(&h.window));
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{t("map.open_earth"), t("map.open_wayback"), t("map.open_gmaps"),
                                     t("map.copy_coords"), label("start")}));
        // The four position entries do not depend on the track. Only the correction entry needs at
        // least three points.
        for (int k = 0; k < 4; ++k)
            QVERIFY(menu->actions()[k]->isEnabled());
        QTEST(menu->actions()[4]->isEnabled(), "correction");
    }

    void menuEntryAsksPositionUnderMenu()
    {
        Harness h(QStringLiteral("n p n"));
        h.window.show();
        h.cmds->_menu_mappa(QPoint(10, 20));
        QCOMPARE(h.cmds->lastContextPos(), std::optional<QPoint>(QPoint(10, 20)));
        QMenu *shown = h.window.findChild<QMenu *>();
        QVERIFY(shown);
        // Index 3 is the copy entry, by the order checked in mapMenu.
        shown->actions()[3]->trigger(); // copy
        shown->close();
        // The position is read at the place where the menu was opened, because the mouse has moved
        // on to the menu entry by the time one is chosen.
        QCOMPARE(h.page.count(QStringLiteral("run"), QStringLiteral("window.readLngLatAt(10,20)")), 1);
    }

    void externalViewers_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("opened"); // "kml" for the written file
        QTest::newRow("wayback") << "wayback" << QVariant(QStringLiteral("[7.25,45.5]"))
                                 << "https://livingatlas.arcgis.com/wayback/#mapCenter=7.25%2C45.5%2C17";
        QTest::newRow("gmaps") << "gmaps" << QVariant(QStringLiteral("[7.25,45.5]"))
                               << "https://www.google.com/maps/search/?api=1&query=45.5,7.25";
        QTest::newRow("earth") << "earth" << QVariant(QStringLiteral("[7.25,45.5]")) << "kml";
        QTest::newRow("no position") << "gmaps" << QVariant::fromValue(nullptr) << "";
        // A list with one number is not a position, so no viewer may be opened with half of one.
        QTest::newRow("unreadable") << "wayback" << QVariant(QStringLiteral("[7.25]")) << "";
    }
    void externalViewers()
    {
        QFETCH(QString, what);
        QFETCH(QVariant, answer);
        QFETCH(QString, opened);
        Harness h(QStringLiteral("n p n"));
        h.page.answer(QStringLiteral("readCursorLngLat"), answer);
        h.cmds->_open_external(what); // no menu position yet: the last mouse position
        h.settle();
        if (opened.isEmpty()) {
            QVERIFY(h.opened.isEmpty());
        } else if (opened == QLatin1String("kml")) {
            QCOMPARE(h.opened.size(), 1);
            // Google Earth is reached through a file: a KML is written and its local address is
            // opened. The commands leave it on disk for the viewer, so the test removes it.
            QVERIFY(h.opened[0].isLocalFile());
            const QString path = h.opened[0].toLocalFile();
            QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("vexa_cursor_")));
            QVERIFY(QFile::exists(path));
            QFile::remove(path);
        } else {
            QCOMPARE(h.opened.size(), 1);
            QCOMPARE(QString::fromUtf8(h.opened[0].toEncoded()), opened);
        }
    }

    void copyCoordinates()
    {
        Harness h(QStringLiteral("n p n"));
        // A known other text, so the check below cannot pass on something already in the
        // clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        h.page.answer(QStringLiteral("readCursorLngLat"), QStringLiteral("[7.6543211,45.1234567]"));
        h.cmds->_open_external(QStringLiteral("copy"));
        h.settle();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("45.123457,7.654321"));
        // The confirmation repeats the copied text, latitude first and rounded to six decimals,
        // and goes away after 3000 ms.
        QCOMPARE(h.plain.last(), qMakePair(QStringLiteral("Coordinate copiate: 45.123457,7.654321"), 3000));
    }

    // A right click on a widget inside the map view opens the menu where it was released.
    void rightClickOpensMenu_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("menu");
        QTest::newRow("4 px apart") << QPoint(4, 0) << int(Qt::RightButton) << true;
        QTest::newRow("5 px apart") << QPoint(0, 5) << int(Qt::RightButton) << false;
        QTest::newRow("left button") << QPoint(0, 0) << int(Qt::LeftButton) << false;
    }
    void rightClickOpensMenu()
    {
        QFETCH(QPoint, offset);
        QFETCH(int, button);
        QFETCH(bool, menu);
        Harness h(QStringLiteral("n p n"));
        h.window.resize(400, 300);
        auto *view = new QWidget(&h.window);
        view->setGeometry(50, 40, 300, 200);
        // Stands for the child widget that takes the mouse events inside a web view. Clicks arrive
        // here and not at the view, so the commands have to catch them on a descendant and convert
        // the position.
        auto *inner = new QWidget(view);
        inner->setGeometry(10, 10, 200, 150);
        h.cmds->setMapView(view);
        h.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));

        const QPoint press(30, 30);
        QTest::mousePress(inner, Qt::MouseButton(button), {}, press);
        QTest::mouseRelease(inner, Qt::MouseButton(button), {}, press + offset);
        if (menu)
            QCOMPARE(h.cmds->lastContextPos(), std::optional<QPoint>(inner->mapTo(view, press + offset)));
        else
            QVERIFY(!h.cmds->lastContextPos());
        QCOMPARE(h.window.findChild<QMenu *>() != nullptr, menu);
        if (QMenu *m = h.window.findChild<QMenu *>()) m->close();
    }

    // The limit is a straight-line distance of 4 px. Offsets 2 and 3 give about 3.6 and pass,
    // while 3 and 3 give about 4.2 and fail. Adding the offsets instead would reject the first of
    // these, as 2 + 3 is 5.
    void shortRightClick_data()
    {
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("menu");
        QTest::newRow("same place") << QPoint(100, 100) << true;
        QTest::newRow("4 px") << QPoint(104, 100) << true;
        QTest::newRow("5 px") << QPoint(100, 95) << false;
        QTest::newRow("diagonal 3,3") << QPoint(103, 103) << false;
        QTest::newRow("diagonal 2,3") << QPoint(98, 103) << true;
    }
    void shortRightClick()
    {
        QFETCH(QPoint, release);
        QTEST(PointCommands::isMenuClick(QPoint(100, 100), release), "menu");
    }
};

VEXA_GUI_TEST_MAIN(TestPointCommands)
#include "test_pointcommands.moc"
