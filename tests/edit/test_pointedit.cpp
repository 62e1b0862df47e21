/*
 * Checks the track edits of vexa::pointedit on a Track in memory, without a map. The edits change
 * the track in place and return an EditOutcome telling whether anything changed, which status or
 * notice to show and where to scroll; refusals are checked against a snapshot from recordsOf, so
 * an edit that is turned down must leave the records as they were. Tracks are written as short
 * layouts and read back as note numbers and road types, which lets a table row state a whole case.
 * The later tests cover the geometry behind the edits: header CAPs, distance from a line and
 * reading the pointer position.
 */
#include "edittrack.h"
#include "map/pointedit.h"
#include "track/trackthinning.h"
#include "testmain.h"

#include <QtTest>

#include <cmath>

using namespace vexa;
using namespace vexa::pointedit;
using vexa::test::makeTrack;
using vexa::test::notesOf;
using vexa::test::recordsOf;
using vexa::test::roadsOf;

namespace {

// Kept apart from -1 and -2, which the tables use as real but invalid indexes: a missing selection
// and a negative one get different answers.
constexpr int NONE = -1000; // no point selected on the map

// Lets a table column stay a plain int while the edit receives an empty optional for NONE.
std::optional<int> sel(int i)
{
    return i == NONE ? std::nullopt : std::optional<int>(i);
}

// Builds the pointer text "[lon,lat]" that parse_lon_lat reads. With 17 significant digits a
// double survives the trip through text unchanged, which onLineThreshold needs for its latitude
// tuned to the last bit.
QString cursor(double lon, double lat)
{
    return QStringLiteral("[%1,%2]").arg(lon, 0, 'g', 17).arg(lat, 0, 'g', 17);
}

} // namespace

// In a layout, n is a note and p a plain point, each with optional IN:OUT road types that are 0:0
// when left out. So "n0:3 p p n" has notes at 0 and 3, and leaves the first by road 3. notesOf
// gives a note's number or a dot for a plain point; roadsOf gives the IN:OUT pairs.
class TestPointEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // W: the new note's road types, propagation, renumbering; refusals leave the track alone.
    void addWaypoint_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("roads");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("noteNumber");

        // Point 2 is 0:0, so it looks back to note 0, takes its OUT 3 and becomes 3:3. The next
        // note's IN then follows as 3. Plain point 1 is passed over and stays 0:0.
        QTest::newRow("mid-leg takes previous OUT and hands it on") << "n0:3 p p n0:0" << 2 << "1 . 2 3"
                                                                    << "0:3 0:0 3:3 3:0"
                                                                    << "Aggiunto waypoint sul punto 2" << 2;
        // IN 1 stays although the note before leaves by 3; the point's own values win. Its OUT 4
        // is what the next note receives as IN.
        QTest::newRow("own road types are kept") << "n0:3 p1:4 p n0:0" << 1 << "1 2 . 3"
                                                 << "0:3 1:4 0:0 4:0"
                                                 << "Aggiunto waypoint sul punto 1" << 2;
        // IN 2 is already set, so the zero OUT is filled from it and not from note 0's OUT 3,
        // giving 2:2.
        QTest::newRow("only a zero OUT takes the IN") << "n0:3 p2:0 n0:0" << 1 << "1 2 3"
                                                      << "0:3 2:2 2:0"
                                                      << "Aggiunto waypoint sul punto 1" << 2;
        // The new note becomes 3:3, so the note at 2 changes from 0:1 to 3:1. The last note then
        // changes its IN from 2 to 1, which shows that propagation does not stop at the first note
        // after the edit.
        QTest::newRow("whole chain after it is made consistent") << "n0:3 p n0:1 p n2:0" << 1 << "1 2 3 . 4"
                                                                 << "0:3 3:3 3:1 0:0 1:0"
                                                                 << "Aggiunto waypoint sul punto 1" << 2;
        // The note count stays at three, yet the zero road types are filled from note 0 and
        // reported as a change.
        QTest::newRow("already a note adds no note, still initialised")
            << "n0:2 p n0:0 n" << 2 << "1 . 2 3"
            << "0:2 0:0 2:2 2:0"
            << "Aggiunto waypoint sul punto 2" << 2;
        // With no note before it, IN stays 0; OUT 1 still reaches the last note.
        QTest::newRow("first point: no previous note") << "p0:1 p n0:0" << 0 << "1 . 2"
                                                       << "0:1 0:0 1:0"
                                                       << "Aggiunto waypoint sul punto 0" << 1;
    }
    void addWaypoint()
    {
        QFETCH(QString, track);
        QFETCH(int, selected);
        Track t = makeTrack(track);
        const EditOutcome out = aggiungi_waypoint(t, selected);
        QVERIFY(out.changed);
        QVERIFY(!out.notice);
        // QTEST compares with the table column of that name for the current row.
        QTEST(notesOf(t), "notes");
        QTEST(roadsOf(t), "roads");
        QTEST(out.status, "status");
        // The scroll target is the point's index in the track, while noteNumber counts notes from
        // 1: in the first row they are both 2 by coincidence, in the second 1 and 2.
        QCOMPARE(out.scrollTarget, std::optional<int>(selected));
        QFETCH(int, noteNumber);
        QCOMPARE(out.noteNumber, std::optional<int>(noteNumber));
        // The number is also stored in the note's own waypoint field, which must agree with the
        // reported one.
        QCOMPARE(t[selected].noteView().waypoint.toInt(), noteNumber);
    }

    // The two kinds of refusal differ in icon: a missing selection is information, an index
    // outside the four points is a warning. Icons travel as int so that the table needs no column
    // of the enum type.
    void addWaypointRefused_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const int info = int(Notice::Icon::Information), warn = int(Notice::Icon::Warning);
        QTest::newRow("no selection") << NONE << info << "Selezione mancante"
                                      << "Seleziona un punto sulla mappa per aggiungere un waypoint.";
        // Index 4 is the first one past a track of four points, so this row pins the upper bound.
        QTest::newRow("past the end") << 4 << warn << "Indice non valido"
                                      << "Indice selezionato 4 fuori range.";
        QTest::newRow("negative") << -1 << warn << "Indice non valido"
                                  << "Indice selezionato -1 fuori range.";
    }
    void addWaypointRefused()
    {
        QFETCH(int, selected);
        Track t = makeTrack(QStringLiteral("n0:3 p p n"));
        const QStringList before = recordsOf(t);
        const EditOutcome out = aggiungi_waypoint(t, sel(selected));
        // A refusal shows itself as changed being false together with a notice to display; the
        // records must match the snapshot.
        QVERIFY(!out.changed);
        QVERIFY(out.notice);
        QTEST(int(out.notice->icon), "icon");
        QTEST(out.notice->title, "title");
        QTEST(out.notice->text, "text");
        QCOMPARE(recordsOf(t), before);
    }

    // T: every refusal in its words, in the order the checks run.
    void convertWaypoint_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("notes");

        QTest::newRow("no selection") << "n n p n" << NONE << "Seleziona un waypoint (rosso) e riprova: T"
                                      << "1 2 . 3";
        // Point 1 is plain, yet the answer is about start and finish: the count of notes is
        // checked before the kind of point.
        QTest::newRow("only start and finish")
            << "n p p n" << 1 << "Operazione non consentita: presenti solo inizio/fine"
            << "1 . . 2";
        QTest::newRow("first point") << "n n p n" << 0
                                     << "Non consentito sul primo o sull'ultimo waypoint (T)"
                                     << "1 2 . 3";
        QTest::newRow("last point") << "n n p n" << 3 << "Non consentito sul primo o sull'ultimo waypoint (T)"
                                    << "1 2 . 3";
        // An index outside the track gets the same words as the end points, so this check also
        // keeps a bad index away from the lookup of the point.
        QTest::newRow("outside the track")
            << "n n p n" << 9 << "Non consentito sul primo o sull'ultimo waypoint (T)"
            << "1 2 . 3";
        // Reached once the index lies strictly between the ends; here 2 is inside but has no note.
        QTest::newRow("plain point") << "n n p n" << 2 << "Il punto 2 non è un waypoint"
                                     << "1 2 . 3";
        // The middle note loses its number and the last one is renumbered from 3 to 2.
        QTest::newRow("converted") << "n p n p n" << 2 << "Trasformato waypoint in trackpoint (idx 2)"
                                   << "1 . . . 2";
    }
    void convertWaypoint()
    {
        QFETCH(QString, track);
        QFETCH(int, selected);
        Track t = makeTrack(track);
        const QStringList before = recordsOf(t);
        const EditOutcome out = trasforma_waypoint_in_trackpoint(t, sel(selected));
        QTEST(out.status, "status");
        QTEST(notesOf(t), "notes");
        // No scroll target in any row, the successful one included.
        QVERIFY(!out.scrollTarget);
        if (!out.changed) QCOMPARE(recordsOf(t), before);
    }

    // Converting removes the number from both places that hold it, the point and its note content,
    // but keeps the rest. Code that asks whether a point is a note must therefore look at
    // waypoint_nota, not at whether content exists.
    void convertedNoteKeepsItsFieldsHidden()
    {
        Track t = makeTrack(QStringLiteral("n n n"));
        t[1].note().testo = QStringLiteral("bivio a destra");
        t[1].note().cap_hdr = 42.0;
        QVERIFY(trasforma_waypoint_in_trackpoint(t, 1).changed);
        QVERIFY(t[1].waypoint_nota.isNull());
        QVERIFY(!t[1].noteView().waypoint.isValid()); // the mirror key is gone
        QCOMPARE(t[1].noteView().testo, std::optional<QString>(QStringLiteral("bivio a destra")));
        QCOMPARE(t[1].noteView().cap_hdr, std::optional<double>(42.0));
        QCOMPARE(notesOf(t), QStringLiteral("1 . 2"));
    }

    // Del: refusals before and after reading the selection; the edit itself.
    void deleteRefused_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("status");
        // Index 1 is also the last point, but the size check comes first and decides the message.
        QTest::newRow("two points") << "n n" << 1 << "Servono almeno 3 punti per cancellarne uno";
        QTest::newRow("no track") << "" << 0 << "Servono almeno 3 punti per cancellarne uno";
        QTest::newRow("no selection") << "n p n" << NONE << "Seleziona un punto (giallo) e riprova: Del";
        // Index 3 equals the number of points, so it is the first one out of range.
        QTest::newRow("past the end") << "n p n" << 3 << "Indice fuori range (Del)";
        QTest::newRow("negative") << "n p n" << -2 << "Indice fuori range (Del)";
        QTest::newRow("first") << "n p n" << 0 << "Il primo e l'ultimo punto non possono essere cancellati";
        QTest::newRow("last") << "n p n" << 2 << "Il primo e l'ultimo punto non possono essere cancellati";
    }
    void deleteRefused()
    {
        QFETCH(QString, track);
        QFETCH(int, selected);
        const Track t = makeTrack(track);
        // Two steps, because the size of the track can be judged before a selection is known. The
        // second runs when the first has no objection, and its result holds the text for the row.
        std::optional<QString> refusal = cancella_punto_precheck(t);
        if (!refusal) refusal = cancella_punto_refusal(t, sel(selected));
        QVERIFY(refusal);
        QTEST(*refusal, "status");
    }

    void deletePoint_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("roads");

        QTest::newRow("middle of three points") << "n p n" << 1 << "1 2"
                                                << "0:0 0:0";
        // Deleting point 1 drops its 1:2. The point after it now follows note 0, so its IN changes
        // from 4 to 3, and the last note receives IN 3 from the same OUT.
        QTest::newRow("next arrives by previous road, chain propagated")
            << "n0:3 p1:2 p4:0 n0:0" << 1 << "1 . 2"
            << "0:3 3:0 3:0";
        // The note's OUT 2 goes with it and reaches nobody; the last note is renumbered from 3 to
        // 2.
        QTest::newRow("middle note disappears") << "n p n0:2 p n" << 2 << "1 . . 2"
                                                << "0:0 0:0 0:0 0:0";
        // A track without notes comes out with its first and last points as notes 1 and 2.
        QTest::newRow("plain ends become notes") << "p p p p" << 1 << "1 . 2"
                                                 << "0:0 0:0 0:0";
    }
    void deletePoint()
    {
        QFETCH(QString, track);
        QFETCH(int, selected);
        Track t = makeTrack(track);
        const int n = int(t.size());
        // Taken before the deletion: the point that followed must end up at the deleted index,
        // which proves that the right one was removed.
        const double latAfter = t[selected + 1].lat_trackpoint;
        const EditOutcome out = cancella_punto(t, selected);
        QVERIFY(out.changed);
        QCOMPARE(out.status, QStringLiteral("Cancellato punto %1").arg(selected));
        QCOMPARE(t.size(), n - 1);
        QCOMPARE(t[selected].lat_trackpoint, latAfter);
        // indice repeats the position in the track, so the points after the gap have to be
        // renumbered.
        for (int k = 0; k < t.size(); ++k)
            QCOMPARE(t[k].indice, k);
        QTEST(notesOf(t), "notes");
        QTEST(roadsOf(t), "roads");
    }

    // This only supplies the wording. cancella_punto itself deletes without asking, as deletePoint
    // shows, so confirmation is up to its caller.
    void deleteQuestion()
    {
        const Notice q = cancella_punto_question();
        QCOMPARE(q.icon, Notice::Icon::Question);
        QCOMPARE(q.title, QStringLiteral("Conferma"));
        QCOMPARE(q.text, QStringLiteral("Vuoi davvero cancellare il punto selezionato?"));
    }

    // Header CAP after a move: the note before, then the moved point.
    void capsAfterMove()
    {
        Track t = makeTrack(QStringLiteral("n p n p n"));
        // A CAP must be present to be recalculated, as a note without cap_hdr counts as switched
        // off; see capsAfterMoveLeftAlone.
        t[0].note().cap_hdr = 5.0; // stale values the rule must replace
        t[0].note().cap_km = 9.0;
        t[2].note().cap_hdr = 5.0;
        t[4].note().cap_hdr = 5.0;
        t[4].note().cap_km = 1.0;
        // Set here so that clearing it at the end of the test can be seen.
        t[4].note().hide_cap_btm = true;

        t[2].lon_trackpoint = 7.01; // the note at 2 moved east
        // Called after the coordinates have changed, since it works from the positions in the
        // track. Moving 2 affects the legs 0 to 2 and 2 to 4, whose CAPs are stored in notes 0 and
        // 2.
        update_caps_after_move(t, 2);
        const auto bearing = [&](int a, int b) { return bearing_deg(t[a], t[b]); };
        const auto km = [&](int a, int b) {
            return haversine_km(t[a].lat_trackpoint, t[a].lon_trackpoint, t[b].lat_trackpoint,
                                t[b].lon_trackpoint);
        };
        // The bearing runs from note to note, so plain point 1 in between plays no part.
        QCOMPARE(*t[0].noteView().cap_hdr, bearing(0, 2));
        QCOMPARE(*t[0].noteView().cap_km, km(0, 2));
        QVERIFY(t[0].noteView().hide_cap_btm);
        QCOMPARE(*t[2].noteView().cap_hdr, bearing(2, 4));
        QCOMPARE(*t[2].noteView().cap_km, km(2, 4));
        QCOMPARE(*t[4].noteView().cap_hdr, 5.0); // not a neighbour of the move

        // The last note has no next note: its CAP goes away and the bottom CAP shows again.
        update_caps_after_move(t, 4);
        // Heading and distance are both removed, not set to 0: the fields become empty optionals.
        QVERIFY(!t[4].noteView().cap_hdr);
        QVERIFY(!t[4].noteView().cap_km);
        QVERIFY(!t[4].noteView().hide_cap_btm);
    }

    // Cases in which the update must do nothing. The layout starts with a plain point, so the note
    // at 1 has no note before it whose CAP could change as well.
    void capsAfterMoveLeftAlone_data()
    {
        QTest::addColumn<int>("moved");
        QTest::addColumn<bool>("capOff");
        QTest::addColumn<bool>("noPosition");
        QTest::newRow("index outside the track") << 9 << false << false;
        QTest::newRow("no index") << NONE << false << false;
        QTest::newRow("moved note with its CAP off") << 1 << true << false;
        QTest::newRow("bearing cannot be computed") << 1 << false << true;
    }
    void capsAfterMoveLeftAlone()
    {
        QFETCH(int, moved);
        QFETCH(bool, capOff);
        QFETCH(bool, noPosition);
        Track t = makeTrack(QStringLiteral("p n p n"));
        // Leaving the heading out is what switches the CAP off; the distance of 2.0 set next must
        // then survive untouched.
        if (!capOff) t[1].note().cap_hdr = 5.0;
        t[1].note().cap_km = 2.0;
        // The next note after 1 is at 3, so its latitude of NaN spoils the bearing of that leg.
        // The old heading and distance have to stay rather than turn into NaN.
        if (noPosition) t[3].lat_trackpoint = std::nan("");
        const QStringList before = recordsOf(t);
        update_caps_after_move(t, sel(moved));
        // Records are compared as text, so the NaN latitude can match itself, which it would not
        // do as a number.
        QCOMPARE(recordsOf(t), before);
    }

    void movePoint()
    {
        Track t = makeTrack(QStringLiteral("n p n"));
        // Given the correct bearing from note 0 to note 2, so a needless recalculation would not
        // show up as a difference, while one towards the moved point would.
        t[0].note().cap_hdr = bearing_deg(t[0], t[2]);
        const double cap = *t[0].noteView().cap_hdr;
        const EditOutcome out = muovi_punto_a(t, 1, LonLat{7.2, 45.3});
        QVERIFY(out.changed);
        QCOMPARE(t[1].lon_trackpoint, 7.2);
        QCOMPARE(t[1].lat_trackpoint, 45.3);
        QCOMPARE(out.status, QStringLiteral("Spostato punto 1"));
        QCOMPARE(out.scrollTarget, std::optional<int>(1));
        // The CAP of the note before runs between two notes that did not move.
        QCOMPARE(*t[0].noteView().cap_hdr, cap);

        const QStringList before = recordsOf(t);
        // No selection and index 3, one past the end, are both ignored, and the target is not
        // written anywhere.
        QVERIFY(!muovi_punto_a(t, std::nullopt, LonLat{1, 1}).changed);
        QVERIFY(!muovi_punto_a(t, 3, LonLat{1, 1}).changed);
        QCOMPARE(recordsOf(t), before);
    }

    // A: refusals and the new point's position, keys and road types.
    void intermediatePointRefused_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("status");
        QTest::newRow("no selection") << NONE << "Seleziona un punto e evidenzialo (giallo) e riprova: A";
        // The new point goes between the selected one and its successor, so the last point cannot
        // be chosen. An index of -1 falls under the same message.
        QTest::newRow("last point") << 2 << "Il punto selezionato deve avere un successivo (A)";
        QTest::newRow("negative") << -1 << "Il punto selezionato deve avere un successivo (A)";
    }
    void intermediatePointRefused()
    {
        QFETCH(int, selected);
        Track t = makeTrack(QStringLiteral("n p n"));
        const QStringList before = recordsOf(t);
        const EditOutcome out = aggiungi_punto_intermedio(t, sel(selected));
        QVERIFY(!out.changed);
        QTEST(out.status, "status");
        QCOMPARE(recordsOf(t), before);
    }

    void intermediatePoint()
    {
        Track t = makeTrack(QStringLiteral("n0:0 p0:3 n1:1"));
        // Shifts the last point east so that both coordinates of the midpoint differ from those of
        // point 1.
        t[2].lon_trackpoint = 7.004;
        const double lat1 = t[1].lat_trackpoint, lat2 = t[2].lat_trackpoint;
        const EditOutcome out = aggiungi_punto_intermedio(t, 1);
        QVERIFY(out.changed);
        QCOMPARE(out.status, QStringLiteral("Inserito punto intermedio tra 1 e 2"));
        QVERIFY(!out.scrollTarget);
        QCOMPARE(t.size(), 4);
        const TrackPoint &p = t[2];
        // The midpoint is the plain mean of the degrees: longitude 7.0 and 7.004 give 7.002.
        QCOMPARE(p.lat_trackpoint, (lat1 + lat2) / 2.0);
        QCOMPARE(p.lon_trackpoint, (7.0 + 7.004) / 2.0);
        // The inserted point is a plain one, with neither a note number nor note content.
        QVERIFY(p.waypoint_nota.isNull() && !p.content);
        // Point 1 leaves by 3, so the new point becomes 3:3 and the point after it changes its IN
        // from 1 to 3, keeping OUT 1.
        QCOMPARE(roadsOf(t), QStringLiteral("0:0 0:3 3:3 3:1"));
        QCOMPARE(notesOf(t), QStringLiteral("1 . . 2"));
        for (int k = 0; k < t.size(); ++k)
            QCOMPARE(t[k].indice, k);
    }

    // L: the 15 m rule, with exactly 15 m accepted.
    void onLineThreshold_data()
    {
        QTest::addColumn<double>("offsetM");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("on the line") << 0.0 << true;
        QTest::newRow("exactly 15 m") << 15.0 << true;
        QTest::newRow("15.01 m") << 15.01 << false;
        QTest::newRow("far away") << 500.0 << false;
    }
    void onLineThreshold()
    {
        QFETCH(double, offsetM);
        QFETCH(bool, accepted);
        // Along the equator; the pointer straight north of the first point, so the distance is
        // the latitude offset alone.
        Track t = makeTrack(QStringLiteral("n p n"));
        // Three points on the equator, 0.01 degrees apart, so the line runs due east and latitude
        // alone measures the distance from it.
        for (int k = 0; k < 3; ++k) {
            t[k].lat_trackpoint = 0.0;
            t[k].lon_trackpoint = k * 0.01;
        }
        // Turns metres into degrees of latitude: 15 m is about 0.000135 degrees. Rounding may
        // leave the distance a hair off 15, which would decide the boundary row by accident.
        double lat = offsetM / EARTH_RADIUS_M * 180.0 / M_PI;
        // Settle on the latitude whose planar distance is the offset to the last bit.
        for (int step = 0; step < 8 && vexa::dist_punto_linea_m(lat, 0.0, 0, 0, 0, 0.01) > offsetM; ++step)
            lat = std::nextafter(lat, 0.0);
        // The first loop steps down while the distance is too large, this one up while it is too
        // small. Each moves by the smallest possible double, at most 8 times, and the check below
        // confirms the result.
        for (int step = 0; step < 8 && vexa::dist_punto_linea_m(lat, 0.0, 0, 0, 0, 0.01) < offsetM; ++step)
            lat = std::nextafter(lat, 1.0);
        QCOMPARE(vexa::dist_punto_linea_m(lat, 0.0, 0, 0, 0, 0.01), offsetM);

        const QStringList before = recordsOf(t);
        const EditOutcome out = aggiungi_punto_su_linea(t, cursor(0.0, lat));
        QCOMPARE(out.changed, accepted);
        if (accepted) {
            // The nearest point of the line is the start of segment 0, so the new point goes in at
            // index 1.
            QCOMPARE(out.status, QStringLiteral("Inserito punto su linea dopo segmento 0"));
            QCOMPARE(t.size(), 4);
            // At the pointer, not on the line.
            QCOMPARE(t[1].lat_trackpoint, lat);
            QCOMPARE(t[1].lon_trackpoint, 0.0);
        } else {
            QCOMPARE(out.status, QStringLiteral("Troppo lontano dalla linea (> 15 m). Avvicina il "
                                                "cursore e riprova: L"));
            QCOMPARE(recordsOf(t), before);
        }
    }

    // The new point takes the OUT of the segment's start for both directions. In the first row the
    // pointer at 45.0015 is beside segment 1, whose start leaves by 4, giving 4:4 and an IN of 4
    // after it. In the tie row the pointer lies south of two coinciding points; segment 0 wins, so
    // the road is 1 and not 2, and the point after the new one becomes 1:2.
    void onLineSegmentAndRoadType_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<bool>("firstTwoTogether"); // point 1 at point 0's position
        QTest::addColumn<double>("lat");
        QTest::addColumn<QString>("roads");
        QTest::addColumn<int>("segment");
        // Points at lat 45.000, 45.001, 45.002, lon 7; the pointer beside the line.
        QTest::newRow("segment OUT road") << "n0:2 p0:4 n0:0" << false << 45.0015 << "0:2 0:4 4:4 4:0" << 1;
        // Segment 0 starts with OUT 0, so the road comes from the IN 3 of the point at its end.
        QTest::newRow("zero OUT takes next IN")
            << "n0:0 p3:0 n0:0" << false << 45.0005 << "0:0 3:3 3:0 0:0" << 0;
        // A zero-length segment and the next one are both nearest at the shared end.
        QTest::newRow("tie goes to the lower segment")
            << "n0:1 p0:2 n0:0" << true << 44.99995 << "0:1 1:1 1:2 0:0" << 0;
    }
    void onLineSegmentAndRoadType()
    {
        QFETCH(QString, track);
        QFETCH(bool, firstTwoTogether);
        QFETCH(double, lat);
        QFETCH(int, segment);
        Track t = makeTrack(track);
        // Gives segment 0 zero length, which the distance calculation has to survive without
        // dividing by it.
        if (firstTwoTogether) t[1].lat_trackpoint = t[0].lat_trackpoint;
        // The pointer is 0.0001 degrees east of the line, about 11 m in the planar measure and
        // within the 15 m limit. In the tie row it is also 0.00005 degrees south, about 12.4 m in
        // total.
        const EditOutcome out = aggiungi_punto_su_linea(t, cursor(7.0001, lat));
        QVERIFY(out.changed);
        QCOMPARE(out.status, QStringLiteral("Inserito punto su linea dopo segmento %1").arg(segment));
        QTEST(roadsOf(t), "roads");
        QCOMPARE(t[segment + 1].lat_trackpoint, lat);
        QCOMPARE(t[segment + 1].lon_trackpoint, 7.0001);
        QVERIFY(t[segment + 1].waypoint_nota.isNull() && !t[segment + 1].content);
        for (int k = 0; k < t.size(); ++k)
            QCOMPARE(t[k].indice, k);
    }

    // Separates two kinds of failure. A null, missing or empty answer means no pointer position
    // and earns a hint; text that is there but is not a pair of numbers is refused with an empty
    // status.
    void onLineWithoutCursor_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("status");
        QTest::newRow("null") << QVariant::fromValue(nullptr) << "Muovi il mouse sopra la mappa e riprova: L";
        QTest::newRow("no answer") << QVariant() << "Muovi il mouse sopra la mappa e riprova: L";
        QTest::newRow("empty text") << QVariant(QString()) << "Muovi il mouse sopra la mappa e riprova: L";
        QTest::newRow("one number") << QVariant(QStringLiteral("[7]")) << "";
        // Numbers written as JSON strings are not converted.
        QTest::newRow("not numbers") << QVariant(QStringLiteral("[\"7\",\"45\"]")) << "";
        QTest::newRow("not JSON") << QVariant(QStringLiteral("7,45")) << "";
    }
    void onLineWithoutCursor()
    {
        QFETCH(QVariant, answer);
        Track t = makeTrack(QStringLiteral("n p n"));
        const QStringList before = recordsOf(t);
        const EditOutcome out = aggiungi_punto_su_linea(t, answer);
        QVERIFY(!out.changed);
        QTEST(out.status, "status");
        QCOMPARE(recordsOf(t), before);
    }

    void planarDistance_data()
    {
        QTest::addColumn<QList<double>>("args"); // lon, lat, lon1, lat1, lon2, lat2
        QTest::addColumn<double>("metres");
        // Length of one degree in metres, about 111 km; the rows are laid out so that the expected
        // distance is exactly one degree.
        const double degM = M_PI / 180.0 * EARTH_RADIUS_M;
        // The segment covers longitude 0 to 1 and the point is at 2. Measured to the endless line
        // the distance would be 0; measured to the segment it is one degree.
        QTest::newRow("past the end clamps to it") << QList<double>{2, 0, 0, 0, 1, 0} << degM;
        QTest::newRow("before the start clamps to it") << QList<double>{-1, 0, 0, 0, 1, 0} << degM;
        // Start and end coincide, so the result is the distance to that single point.
        QTest::newRow("degenerate segment") << QList<double>{0, 1, 0, 0, 0, 0} << degM;
        // No cos(latitude): a degree of longitude counts in full at 60 degrees north.
        QTest::newRow("longitude unscaled") << QList<double>{1, 60, 0, 60, 0, 61} << degM;
    }
    void planarDistance()
    {
        QFETCH(QList<double>, args);
        QFETCH(double, metres);
        // The rows list longitude first and the function takes latitude first, hence the swapped
        // pairs of indexes.
        const double d = vexa::dist_punto_linea_m(args[1], args[0], args[3], args[2], args[5], args[4]);
        QVERIFY2(std::abs(d - metres) < 1e-6, qPrintable(QString::number(d, 'f', 9)));
    }

    // Accepts text holding a JSON array of exactly two numbers. A third element is refused rather
    // than ignored, and so is a bare number, even though a QVariant could turn it into text.
    void parseLonLat_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("ok");
        QTest::newRow("pair") << QVariant(QStringLiteral("[7.5,45.25]")) << true;
        QTest::newRow("three numbers") << QVariant(QStringLiteral("[7.5,45.25,3]")) << false;
        QTest::newRow("object") << QVariant(QStringLiteral("{\"lon\":7}")) << false;
        QTest::newRow("not text") << QVariant(7.5) << false;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << false;
    }
    void parseLonLat()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, ok);
        const auto at = parse_lon_lat(answer);
        QCOMPARE(bool(at), ok);
        if (ok) {
            // The first number is the longitude, so swapping the two would show up here.
            QCOMPARE(at->lon, 7.5);
            QCOMPARE(at->lat, 45.25);
        }
    }
};

VEXA_CORE_TEST_MAIN(TestPointEdit)
#include "test_pointedit.moc"
