/*
 * Changes a track in place, records each change as an undo step through EditHistory, and checks
 * that undo and redo bring back the exact records. Point commands and whole-track operations are
 * recorded between begin and commit, while edits inside a note are made freely and then picked up
 * by recordNoteEdit. The history works on the same Track object the test edits, so the track must
 * be in its starting state before the history is built on it. The tabled edits go through
 * roundTrip; the other tests cover changes that must not count, the clean state around a save, the
 * step limit and how many records the steps hold.
 */
#include "../edit/edittrack.h"
#include "map/pointedit.h"
#include "map/trackcorrection.h"
#include "testmain.h"
#include "track/edithistory.h"
#include "track/trackinversion.h"
#include "track/trackthinning.h"
#include "undotrack.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <functional>

using namespace vexa;
using vexa::test::fullRecords;
using vexa::test::makeTrack;

namespace {

using Edit = std::function<void(Track &)>;

// Notes that carry content of every kind, so a round trip shows any field it loses.
void decorate(Track &track)
{
    // Reached by point index, not note number: in "n p n p n" the notes are 0, 2 and 4, so their
    // texts are NOTE 0, NOTE 2 and NOTE 4.
    for (qsizetype i = 0; i < track.size(); ++i) {
        if (!track[i].isNote()) continue;
        NoteContent &c = track[i].note();
        c.testo = QStringLiteral("NOTE %1").arg(i);
        // In "n p n p n" indexes 0 and 4 get a CAP and index 2 does not. The rows that switch a
        // CAP off use note 4 and the row that switches it on uses note 2, so changing this
        // condition breaks them.
        if (i % 4 == 0) {
            c.cap_hdr = 12.5;
            c.cap_km = 0.3;
            c.hide_cap_btm = true;
        }
        c.bivio_form = BivioForm::List;
        // One junction per note, because the drag and road type rows index bivio[0].
        c.bivio = {Junction{{1.0, 2.0}, {30.0, -40.0}, 2.0, 3}};
        IconRecord icon;
        icon.file = QStringLiteral("/icons/t_left.png");
        icon.name = QStringLiteral("t_left.png");
        icon.pos = QPointF(10.0, 20.0);
        // The list has to exist and hold one icon: the icon rows dereference icone and index its
        // first entry.
        c.icone = QList<IconRecord>{icon};
    }
    // Index 1 is a plain point in the layouts used here, so content held outside a note is carried
    // through the round trips too. The track must have at least two points.
    track[1].note().info.insert(QStringLiteral("wpt_tipo"), QStringLiteral("posizione"));
}

// Longitude comes first in the arrays handed to the correction, the reverse of the latitude-first
// order used when points are filled in.
QJsonArray pair(double lon, double lat)
{
    return QJsonArray{lon, lat};
}

// A straight run with points 1 m apart on it and a bend: thinning removes the straight run's
// inner points.
Track thinnableTrack()
{
    // Index 20 is the corner. Points 0 to 20 climb from 45.0 to 45.002 at longitude 7.0, and
    // points 21 to 39 run east to 7.0019 at latitude 45.002. A step of 0.0001° of latitude is
    // about 11 m.
    Track t;
    for (int i = 0; i < 40; ++i) {
        TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 45.0 + (i < 20 ? i : 20) * 0.0001;
        p.lon_trackpoint = 7.0 + (i < 20 ? 0 : i - 20) * 0.0001;
        // The 0 only marks the point as a note; rinumera_waypoints gives the real numbers once the
        // track is complete.
        p.waypoint_nota = (i == 0 || i == 39) ? QVariant(0) : nullValue();
        t.append(p);
    }
    rinumera_waypoints(t);
    return t;
}

} // namespace

class TestEditHistory : public QObject
{
    Q_OBJECT

    // Records the edit as a step, then undoes, redoes and undoes it again, comparing the whole
    // track each time and the clean state with it.
    void roundTrip(Track &track, EditHistory &history, const std::function<void()> &edit)
    {
        // Needs a history with no steps yet, because the count must be exactly 1 afterwards. The
        // callback has to make the change and record it as well; a failed check inside it leaves
        // just the callback, though the test is still marked as failed.
        const QStringList before = fullRecords(track);
        QVERIFY(history.stack().isClean());
        edit();
        const QStringList after = fullRecords(track);
        // Without this an edit that did nothing would pass the comparisons that follow, since
        // before and after would be equal.
        QVERIFY(after != before);
        QCOMPARE(history.stack().count(), 1);
        QVERIFY(!history.stack().isClean());

        history.stack().undo();
        QCOMPARE(fullRecords(track), before);
        // The clean mark sits on the state before the edit, so undoing the single step must land
        // on it, and redoing must leave it again.
        QVERIFY(history.stack().isClean());
        history.stack().redo();
        QCOMPARE(fullRecords(track), after);
        QVERIFY(!history.stack().isClean());
        // A first undo and redo could succeed and still leave the step holding the wrong records.
        // Repeating both shows that the step can be replayed from what it holds after a replay.
        history.stack().undo();
        QCOMPARE(fullRecords(track), before);
        history.stack().redo();
        QCOMPARE(fullRecords(track), after);
    }

private Q_SLOTS:
    void trackEditsRoundTrip_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("whole");

        // Builds one edit per index; the index is captured by value because the lambda runs long
        // after this function has returned.
        const auto wp = [](int i) {
            return [i](Track &t) { QVERIFY(pointedit::aggiungi_waypoint(t, i).changed); };
        };
        // Wrapped in Edit because the type streamed into a row must be the one the column was
        // declared with, and a bare lambda has its own type.
        QTest::newRow("W plain point") << "n0:1 p1:1 p p2:2 n" << Edit(wp(2)) << false;
        QTest::newRow("W on a note") << "n0:1 p n3:3 p n" << Edit(wp(2)) << false;
        QTest::newRow("T") << "n p n p n p n" << Edit([](Track &t) {
            QVERIFY(pointedit::trasforma_waypoint_in_trackpoint(t, 2).changed);
        }) << false;
        QTest::newRow("Del plain") << "n p p2:3 p n"
                                   << Edit([](Track &t) { QVERIFY(pointedit::cancella_punto(t, 2).changed); })
                                   << false;
        QTest::newRow("Del note") << "n p n1:2 p n p n"
                                  << Edit([](Track &t) { QVERIFY(pointedit::cancella_punto(t, 2).changed); })
                                  << false;
        // Index 2 of 4 is deleted, so the neighbour that follows it is the last point of the
        // track.
        QTest::newRow("Del before last")
            << "n p p n" << Edit([](Track &t) { QVERIFY(pointedit::cancella_punto(t, 2).changed); }) << false;
        QTest::newRow("move note") << "n p n p n" << Edit([](Track &t) {
            QVERIFY(pointedit::muovi_punto_a(t, 2, {7.01, 45.01}).changed);
        }) << false;
        QTest::newRow("A") << "n p3:3 p n" << Edit([](Track &t) {
            QVERIFY(pointedit::aggiungi_punto_intermedio(t, 1).changed);
        }) << false;
        QTest::newRow("L") << "n p p2:2 n" << Edit([](Track &t) {
            QVERIFY(pointedit::aggiungi_punto_su_linea(t, QStringLiteral("[7.00001,45.0015]")).changed);
        }) << false;
        QTest::newRow("correction") << "n p n p p n" << Edit([](Track &t) {
            const QJsonObject r{{QStringLiteral("start"), 0},
                                {QStringLiteral("guide"), 2},
                                {QStringLiteral("points"),
                                 QJsonArray{pair(7.001, 45.001), pair(7.002, 45.002), pair(7.001, 45.003)}}};
            QVERIFY(trackcorrection::apply(t, r).changed);
        }) << false;
        // The one row here with whole set to true, since inversion reorders the track from end to
        // end. inverti_gpx reports an outcome rather than a changed flag.
        QTest::newRow("inversion") << "n1:2 p3:4 p n0:1" << Edit([](Track &t) {
            QCOMPARE(inverti_gpx(t).outcome, InversionResult::Outcome::Inverted);
        }) << true;
    }

    void trackEditsRoundTrip()
    {
        QFETCH(QString, layout);
        QFETCH(Edit, edit);
        QFETCH(bool, whole);
        // decorate comes before the history is built, so the decoration belongs to the base state
        // and is not taken for an edit.
        Track track = makeTrack(layout);
        decorate(track);
        EditHistory history(track);
        roundTrip(track, history, [&] {
            // begin has to see the track before the edit and commit after it; commit returns true
            // when the two differ and a step was added.
            history.begin(QStringLiteral("undo.x"),
                          whole ? EditHistory::Refresh::WholeTrack : EditHistory::Refresh::PointEdit);
            edit(track);
            QVERIFY(history.commit());
        });
    }

    void thinningRoundTrip()
    {
        Track track = thinnableTrack();
        EditHistory history(track);
        roundTrip(track, history, [&] {
            history.begin(QStringLiteral("undo.thinning"), EditHistory::Refresh::WholeTrack);
            const ThinningResult r = riduci_punti_rdp(track, 5.0, {false, false, QStringLiteral("t")});
            QCOMPARE(r.outcome, ThinningResult::Outcome::Reduced);
            QVERIFY(history.commit());
        });
        // roundTrip ends on a redo, so the track is left in its thinned form here.
        QVERIFY(track.size() < 40);
    }

    // recordNoteEdit is given no name, so the name column checks that the history works it out
    // from the fields that changed.
    void noteEditsRoundTrip_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("name");

        // Wraps a change to the content of point 2, a note that decorate gives a text, a junction
        // and an icon but no CAP.
        const auto on = [](std::function<void(NoteContent &)> f) {
            return Edit([f](Track &t) { f(t[2].note()); });
        };
        QTest::newRow("text") << on([](NoteContent &c) { c.testo = QStringLiteral("DX"); }) << "undo.text";
        QTest::newRow("CAP off") << Edit([](Track &t) {
            NoteContent &c = t[4].note();
            c.cap_hdr.reset();
            c.cap_km.reset();
            c.hide_cap_btm = false;
        }) << "undo.cap_off";
        QTest::newRow("CAP on") << Edit([](Track &t) {
            NoteContent &c = t[2].note();
            c.cap_hdr = 270.0;
            c.cap_km = 1.5;
            c.hide_cap_btm = true;
        }) << "undo.cap_on";
        // Writes to three consecutive records, more than any other row, and so sets the bound of 3
        // held records checked after the round trip.
        QTest::newRow("road type") << Edit([](Track &t) {
            t[2].road_type_out = 4;
            t[3].road_type_in = 4;
            t[4].road_type_in = 4;
        }) << "undo.road_type";
        QTest::newRow("junction add") << on([](NoteContent &c) {
            c.bivio.append(Junction{{0.0, 0.0}, {-30.0, -30.0}, 2.0, 1});
        }) << "undo.junction_add";
        // The list and its form change together, and both have to come back as a single step.
        QTest::newRow("junction delete") << on([](NoteContent &c) {
            c.bivio.clear();
            c.bivio_form = BivioForm::Null;
        }) << "undo.junction_delete";
        QTest::newRow("junction drag") << on([](NoteContent &c) {
            c.bivio[0].punta = {31.0, -40.0};
        }) << "undo.junction_move";
        // Expects the same name as a road type change on the points themselves, although the
        // changed field lies inside a junction.
        QTest::newRow("junction road type")
            << on([](NoteContent &c) { c.bivio[0].rt = 4; }) << "undo.road_type";
        // The name depends on how the list differs: one more icon is a placement, an emptied list
        // a deletion, and a changed field of the same icon a move, turn, mirror or general edit.
        QTest::newRow("icon place") << on([](NoteContent &c) {
            IconRecord i;
            i.file = QStringLiteral("/icons/a_stop.png");
            i.name = QStringLiteral("a_stop.png");
            c.icone->append(i);
        }) << "undo.icon_place";
        QTest::newRow("icon move") << on([](NoteContent &c) { (*c.icone)[0].pos = QPointF(10.0, 20.5); })
                                   << "undo.icon_move";
        QTest::newRow("icon turn") << on([](NoteContent &c) { (*c.icone)[0].angle = 45.0; })
                                   << "undo.icon_turn";
        QTest::newRow("icon mirror") << on([](NoteContent &c) { (*c.icone)[0].flipX = true; })
                                     << "undo.icon_mirror";
        QTest::newRow("icon delete") << on([](NoteContent &c) { c.icone->clear(); }) << "undo.icon_delete";
        QTest::newRow("icon resize") << on([](NoteContent &c) { (*c.icone)[0].size = 42; }) << "undo.icon_edit";
        QTest::newRow("OUT arrow turned") << on([](NoteContent &c) { c.freccia_out = 315.0; })
                                          << "undo.arrows";
        QTest::newRow("IN road turned") << on([](NoteContent &c) { c.freccia_in = 200.0; }) << "undo.arrows";
        // Removes the key that decorate put on the plain point at index 1. A change in info has no
        // name of its own and falls under the general undo.note_edit.
        QTest::newRow("first note content")
            << Edit([](Track &t) { t[1].note().info.remove(QStringLiteral("wpt_tipo")); })
            << "undo.note_edit";
    }

    void noteEditsRoundTrip()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, name);
        // The layout is fixed because the rows address points 1 to 4 directly.
        Track track = makeTrack(QStringLiteral("n p n p n"));
        decorate(track);
        EditHistory history(track);
        roundTrip(track, history, [&] {
            edit(track);
            // No begin was called, so the history must find the earlier content in what it kept
            // itself.
            QVERIFY(history.recordNoteEdit());
        });
        // The stack holds the key, not a translated text.
        QCOMPARE(history.stack().undoText(), name);
        // Only the edited records are held.
        QVERIFY(history.heldRecords() <= 3);
    }

    // The sheet writes an empty text on every note it shows: that is no edit.
    void sheetWrittenTextIsNoStep()
    {
        // Point 0 is made a note by hand and gets a null text, while point 1 is plain and has its
        // content opened for writing without a change. Neither may be seen as a difference.
        Track track = makeTrack(QStringLiteral("p p p"));
        track[0].waypoint_nota = 1;
        EditHistory history(track);
        track[0].note().testo = QString();
        track[1].note();
        QVERIFY(!history.recordNoteEdit());
        QCOMPARE(history.stack().count(), 0);
    }

    void nothingChangedIsNoStep()
    {
        Track track = makeTrack(QStringLiteral("n p p n"));
        EditHistory history(track);
        history.begin(QStringLiteral("undo.add_wp"), EditHistory::Refresh::PointEdit);
        QVERIFY(!history.commit());
        // A refused command never commits: its copy goes after the current event.
        history.begin(QStringLiteral("undo.add_wp"), EditHistory::Refresh::PointEdit);
        // A begin stays open until it is committed or the event loop turns. begin and commit must
        // therefore run within the same event, or there is nothing left to commit.
        QVERIFY(history.recording());
        QCoreApplication::processEvents();
        QVERIFY(!history.recording());
        QVERIFY(!history.recordNoteEdit());
        QCOMPARE(history.stack().count(), 0);
    }

    // Undoing back to the last save clears the modified state; a base that is not the file
    // (recovered work) is never clean.
    void cleanStateFollowsTheSave()
    {
        Track track = makeTrack(QStringLiteral("n p p n"));
        EditHistory history(track);
        track[0].note().testo = QStringLiteral("A");
        QVERIFY(history.recordNoteEdit());
        history.reset(true); // saved
        // reset empties the stack as well as setting the clean mark, so these steps cannot be
        // undone past it.
        QCOMPARE(history.stack().count(), 0);
        QVERIFY(!history.stack().canUndo());
        track[0].note().testo = QStringLiteral("B");
        QVERIFY(history.recordNoteEdit());
        QVERIFY(!history.stack().isClean());
        history.stack().undo();
        QVERIFY(history.stack().isClean());
        // The undo stops at the saved text A; the text from before the save is out of reach after
        // the reset.
        QCOMPARE(*track[0].noteView().testo, QStringLiteral("A"));

        // The track still holds A, but the base is now declared different from the file. Undoing C
        // returns to A with an empty undo side, and even that must not count as clean.
        history.reset(false);
        QVERIFY(!history.stack().isClean());
        track[0].note().testo = QStringLiteral("C");
        QVERIFY(history.recordNoteEdit());
        history.stack().undo();
        QVERIFY(!history.stack().isClean());
    }

    void atMost200Steps()
    {
        Track track = makeTrack(QStringLiteral("n p n"));
        EditHistory history(track);
        // Each number differs from the text before it, so the loop records 250 steps with none
        // skipped as unchanged.
        for (int i = 0; i < 250; ++i) {
            track[0].note().testo = QString::number(i);
            QVERIFY(history.recordNoteEdit());
        }
        QCOMPARE(history.stack().count(), EditHistory::UNDO_LIMIT);
        while (history.stack().canUndo())
            history.stack().undo();
        // Steps writing 50 to 249 are the 200 that remain. Undoing them all leaves the result of
        // the last dropped step, 49.
        QCOMPARE(*track[0].noteView().testo, QStringLiteral("49"));
    }

    // A million points: each step holds the points it changed, never a copy of the track.
    void millionPointsAreNotCopiedPerStep()
    {
        const int n = 1000000;
        Track track;
        track.reserve(n);
        for (int i = 0; i < n; ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 45.0 + i * 1e-6;
            p.lon_trackpoint = 7.0 + (i % 7) * 1e-6;
            // Gives 501 notes: 500 at the multiples of 2000 from 0 to 998000, and the last point.
            p.waypoint_nota = (i % 2000 == 0 || i == n - 1) ? QVariant(0) : nullValue();
            track.append(p);
        }
        rinumera_waypoints(track);
        const int notes = count_notes(track);
        // A checksum stands in for a text dump of a million records. Latitude is weighted by
        // indice % 13 and the note number by indice % 17, so swapped or misnumbered points change
        // the sums, and 17 digits tell apart doubles that differ in the last bit.
        const auto sum = [&track] {
            double s = 0.0;
            qint64 k = 0;
            for (const TrackPoint &p : track) {
                s += p.lat_trackpoint * (p.indice % 13) + p.lon_trackpoint;
                k += p.waypoint_nota.isNull() ? 0 : p.waypoint_nota.toInt() * (p.indice % 17);
            }
            return QStringLiteral("%1/%2/%3").arg(track.size()).arg(s, 0, 'g', 17).arg(k);
        };
        const QString original = sum();
        EditHistory history(track);

        // 500001 is not a multiple of 2000, so a plain point moves, no note is renumbered, and the
        // step holds exactly one record.
        history.begin(QStringLiteral("undo.move_pt"), EditHistory::Refresh::PointEdit);
        QVERIFY(pointedit::muovi_punto_a(track, 500001, {7.5, 45.5}).changed);
        QVERIFY(history.commit());
        QCOMPARE(history.heldRecords(), 1);

        // A new note at index 3 shifts the numbers of the 500 notes behind it. Deleting index 10
        // then moves 999989 points up one place, yet with 501 notes the bound for the three steps
        // together is 1 + 2 * 504 = 1009 records.
        history.begin(QStringLiteral("undo.add_wp"), EditHistory::Refresh::PointEdit);
        QVERIFY(pointedit::aggiungi_waypoint(track, 3).changed);
        QVERIFY(history.commit());
        history.begin(QStringLiteral("undo.del_pt"), EditHistory::Refresh::PointEdit);
        QVERIFY(pointedit::cancella_punto(track, 10).changed);
        QVERIFY(history.commit());
        // The renumbered notes and the point itself, no more.
        QVERIFY2(history.heldRecords() <= 1 + 2 * (notes + 3),
                 qPrintable(QString::number(history.heldRecords())));

        while (history.stack().canUndo())
            history.stack().undo();
        QCOMPARE(sum(), original);
        // Replays the move, the new note and the deletion. Only the deletion alters the number of
        // points, which leaves n - 1.
        history.stack().redo();
        history.stack().redo();
        history.stack().redo();
        QCOMPARE(track.size(), n - 1);

        // An inversion is recorded as a reversal: no points are stored.
        Track two;
        // Just two notes, numbered by hand, so that the inversion steps have as few note numbers
        // to hold as possible.
        two.reserve(n);
        for (int i = 0; i < n; ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 45.0 + i * 1e-6;
            p.lon_trackpoint = 7.0;
            p.waypoint_nota = (i == 0) ? QVariant(1) : (i == n - 1 ? QVariant(2) : nullValue());
            two.append(p);
        }
        EditHistory inversions(two);
        const double firstLat = two.first().lat_trackpoint;
        // An odd number of inversions leaves the track reversed, so the undos below must really
        // act; after an even number the first latitude would match without them.
        for (int k = 0; k < 3; ++k) {
            inversions.begin(QStringLiteral("undo.inversion"), EditHistory::Refresh::WholeTrack);
            QCOMPARE(inverti_gpx(two).outcome, InversionResult::Outcome::Inverted);
            QVERIFY(inversions.commit());
        }
        // At most two records per step, as many as there are notes.
        QVERIFY(inversions.heldRecords() <= 3 * 2);
        inversions.stack().undo();
        inversions.stack().undo();
        inversions.stack().undo();
        QCOMPARE(two.first().lat_trackpoint, firstLat);
        QCOMPARE(two.first().waypoint_nota.toInt(), 1);
        QCOMPARE(two.last().waypoint_nota.toInt(), 2);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it.
VEXA_CORE_TEST_MAIN(TestEditHistory)
#include "test_edithistory.moc"
