// Saving and opening a roadbook of 1,000,000 track points and 500 notes (goal: each under 2 s).
#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "track/trackmath.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vexa;

namespace {

constexpr int kPoints = 1000000;
constexpr int kNotes = 500;

// Lays out all the points without notes first, then turns evenly spaced ones into notes, and
// numbers them last.
Track bigTrack()
{
    Track t;
    t.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        TrackPoint p;
        p.indice = i;
        // The waves add at most 0.0001 degrees, about 11 m of latitude, to a steady drift, and
        // their different periods keep the line from being straight.
        p.lat_trackpoint = 44.0 + i * 1.3e-6 + 1e-4 * std::sin(i * 0.01);
        p.lon_trackpoint = 7.0 + i * 1.7e-6 + 1e-4 * std::cos(i * 0.013);
        p.waypoint_nota = nullValue();
        t.append(p);
    }
    // Dividing by one less than the note count spreads the notes from the first point almost to
    // the end: 1,000,000 / 499 gives 2,004, so the last note falls on point 999,996. The clamp
    // below keeps the index inside the track if the constants change.
    const int step = kPoints / (kNotes - 1);
    for (int k = 0; k < kNotes; ++k) {
        TrackPoint &p = t[std::min(k * step, kPoints - 1)];
        // Any value other than null marks the point as a note; the numbering is left to
        // rinumera_waypoints after the loop.
        p.waypoint_nota = 0;
        NoteContent &c = p.note();
        c.testo = QStringLiteral("Nota %1: bivio a destra, attenzione").arg(k);
        c.cap_hdr = 123.5;
        c.cap_km = 1.25;
        c.bivio_form = BivioForm::List;
        c.bivio = {Junction{QPointF(0, 0), QPointF(36.4, -36.4), 2.0, 3}};
    }
    rinumera_waypoints(t);
    return t;
}

// Built on the first call and then shared by both benchmarks, which call it ahead of their loops,
// so its cost stays out of the timings.
const Track &track()
{
    static const Track t = bigTrack();
    return t;
}

// One library made from an empty folder list, used for both saving and opening so that the two
// work with the same icons.
const IconLibrary &library()
{
    static const IconLibrary lib = IconLibrary::fromFolders({});
    return lib;
}

void BM_SaveRoadbook(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.json"));
    const Track &t = track();
    for (auto _ : state) {
        // Each iteration writes over the same file.
        const SaveResult r = save_roadbook_file(path, t, {QStringLiteral("Benchmark"), {}}, library());
        if (!r.ok) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveRoadbook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenRoadbook(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.json"));
    // The file to open is prepared here, outside the timed loop.
    save_roadbook_file(path, track(), {QStringLiteral("Benchmark"), {}}, library());
    for (auto _ : state) {
        const OpenedRoadbook r = open_roadbook_file(path, library());
        // The point count is checked as well as the outcome, so a track that came back short also
        // counts as a failure.
        if (r.outcome != OpenedRoadbook::Outcome::Opened || r.track.size() != kPoints)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(r.track.size());
    }
}
BENCHMARK(BM_OpenRoadbook)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
