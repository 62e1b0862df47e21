// The cost of recording an edit in the undo history and of undoing it, on a million points with
// 500 notes, against the edit alone.
#include "map/pointedit.h"
#include "track/edithistory.h"
#include "track/trackinversion.h"
#include "track/trackmath.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>

using namespace vexa;

// With noteEvery above zero, every noteEvery-th point and the last one are notes; with zero only
// the two ends are, the note count at which the editor enables inversion. A million points and
// 2000 give indices 0, 2000 up to 998000, plus 999999: 501 notes.
static Track makeTrack(int n, int noteEvery)
{
    Track t;
    t.reserve(n);
    for (int i = 0; i < n; ++i) {
        TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 45.0 + 0.01 * std::sin(i * 0.001) + i * 1e-6;
        p.lon_trackpoint = 9.0 + 0.01 * std::cos(i * 0.001) + i * 1.3e-6;
        const bool note = noteEvery > 0 ? (i % noteEvery == 0 || i == n - 1) : (i == 0 || i == n - 1);
        p.waypoint_nota = note ? QVariant(0) : nullValue();
        if (note) p.note().testo = QStringLiteral("NOTE %1").arg(i);
        t.append(p);
    }
    // Notes go in with number 0, so numbering waits until the whole track is filled.
    rinumera_waypoints(t);
    return t;
}

constexpr int kPoints = 1000000;

// Deleting a point in the middle: the edit alone (it renumbers every point after it).
static void BM_DeleteAlone(benchmark::State &state)
{
    Track track = makeTrack(kPoints, 2000);
    for (auto _ : state) {
        // Index 500000 is a multiple of 2000, so the deleted point is itself a note.
        pointedit::cancella_punto(track, kPoints / 2);
        state.PauseTiming();
        // The deletion shortens the track, so it is rebuilt outside the timing and each pass
        // starts from the full million points.
        track = makeTrack(kPoints, 2000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same edit recorded: the shared copy, the edit, the difference, the step.
static void BM_DeleteRecorded(benchmark::State &state)
{
    Track track = makeTrack(kPoints, 2000);
    EditHistory history(track);
    for (auto _ : state) {
        history.begin(QStringLiteral("undo.del_pt"), EditHistory::Refresh::PointEdit);
        pointedit::cancella_punto(track, kPoints / 2);
        history.commit();
        state.PauseTiming();
        // Undoing here, untimed, puts the point back, so the next pass deletes the same one from
        // the same track.
        history.stack().undo();
        state.ResumeTiming();
    }
    // Read after the last undo, so the deletion is in its undone state here.
    state.counters["held_records"] = double(history.heldRecords());
}
BENCHMARK(BM_DeleteRecorded)->Unit(benchmark::kMillisecond)->Iterations(5);

// One deletion is recorded before the loop; each pass undoes and redoes it, ending where it
// started. The time reported is for the pair.
static void BM_UndoRedoDelete(benchmark::State &state)
{
    Track track = makeTrack(kPoints, 2000);
    EditHistory history(track);
    history.begin(QStringLiteral("undo.del_pt"), EditHistory::Refresh::PointEdit);
    pointedit::cancella_punto(track, kPoints / 2);
    history.commit();
    for (auto _ : state) {
        history.stack().undo();
        history.stack().redo();
    }
}
BENCHMARK(BM_UndoRedoDelete)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_MoveRecorded(benchmark::State &state)
{
    Track track = makeTrack(kPoints, 2000);
    EditHistory history(track);
    double lon = 9.5;
    for (auto _ : state) {
        history.begin(QStringLiteral("undo.move_pt"), EditHistory::Refresh::PointEdit);
        // The longitude grows by 0.000001 each pass, starting at 9.500001, so every move has a new
        // target. Index 500001 is not a note, unlike the point deleted above.
        pointedit::muovi_punto_a(track, kPoints / 2 + 1, {lon += 1e-6, 45.5});
        history.commit();
    }
    state.counters["steps"] = double(history.stack().count());
    state.counters["held_records"] = double(history.heldRecords());
}
BENCHMARK(BM_MoveRecorded)->Unit(benchmark::kMillisecond)->Iterations(20);

// A text typed into a note: found by comparing the notes and road types with the last step.
static void BM_NoteEditRecorded(benchmark::State &state)
{
    Track track = makeTrack(kPoints, 2000);
    EditHistory history(track);
    int k = 0;
    for (auto _ : state) {
        // Point 2000 is a note in this track, and the counter gives it a text it has not had
        // before, so each call has a difference to find.
        track[2000].note().testo = QString::number(++k);
        history.recordNoteEdit();
    }
    state.counters["held_records"] = double(history.heldRecords());
}
BENCHMARK(BM_NoteEditRecorded)->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_InversionRecorded(benchmark::State &state)
{
    Track track = makeTrack(kPoints, 0);
    EditHistory history(track);
    for (auto _ : state) {
        history.begin(QStringLiteral("undo.inversion"), EditHistory::Refresh::WholeTrack);
        inverti_gpx(track);
        history.commit();
    }
    state.counters["held_records"] = double(history.heldRecords());
}
BENCHMARK(BM_InversionRecorded)->Unit(benchmark::kMillisecond)->Iterations(5);

// The application object must exist before a history is built. Created first, it also takes Qt's
// own options out of argv before the benchmark library reads the rest.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // the history's timers
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
