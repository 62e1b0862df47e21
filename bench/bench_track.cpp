// Track pipeline benchmarks on generated tracks of 100k and 1M points with 200 and 500
// waypoints. The files are made in a temporary folder at start. Run: build/bin/bench_track
#include "coordparse.h"
#include "trackgenerator.h"

#include "track/gpximport.h"
#include "track/gpxreader.h"
#include "track/gpxwriter.h"
#include "track/nearestpointindex.h"
#include "track/trackmath.h"
#include "track/trackthinning.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vexa;

namespace {

// A generated track held in memory together with the path of its GPX file, so a benchmark can
// start from either the points or the file.
struct Fixture
{
    gen::GeneratedTrack track;
    QString path;
};

// The static object keeps the folder in place until the process exits, when it is removed. The
// paths held in the fixture cache point into it, so it must outlive every benchmark.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Generates a track and writes its file the first time a size is asked for, then returns the
// cached entry. The fixed seed makes every run use the same data. The returned reference stays
// valid as other sizes are added, because map entries do not move.
const Fixture &fixture(int points, int waypoints)
{
    static QMap<QPair<int, int>, Fixture> cache;
    const auto key = qMakePair(points, waypoints);
    auto it = cache.find(key);
    if (it == cache.end()) {
        Fixture f;
        f.track = gen::generate({points, waypoints, 7u});
        f.path = folder().filePath(QStringLiteral("t%1_%2.gpx").arg(points).arg(waypoints));
        // No benchmark can run without its file, so a failed write ends the process.
        if (!gen::writeGpx(f.track, f.path)) qFatal("cannot write %s", qPrintable(f.path));
        it = cache.insert(key, f);
    }
    return *it;
}

// Registers the four combinations of point and waypoint counts. The order matters: the benchmarks
// read range(0) as points and range(1) as waypoints.
void args(benchmark::internal::Benchmark *b)
{
    for (const int points : {100000, 1000000})
        for (const int waypoints : {200, 500})
            b->Args({points, waypoints});
    b->Unit(benchmark::kMillisecond);
}

void BM_ParseCoordinatesOnly(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // Starts empty in every iteration, so the growth of the vector is part of the measured
        // time.
        std::vector<double> coords;
        benchmark::DoNotOptimize(parseCoordinatesOnly(f.path, coords));
    }
}
BENCHMARK(BM_ParseCoordinatesOnly)->Apply(args);

void BM_GpxParse(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // A new reader each time, so nothing parsed in one iteration carries over to the next.
        GpxReader reader;
        if (!reader.readFile(f.path)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(reader.data().trackPoints.size());
    }
}
BENCHMARK(BM_GpxParse)->Apply(args);

// Parse, attach, check and number: what gpx-info does before printing.
void BM_GpxImport(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const GpxImportResult r = import_gpx_file(f.path);
        if (!r.ok) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(r.notes);
    }
}
BENCHMARK(BM_GpxImport)->Apply(args);

// Index build included: the import builds it once per file.
void BM_AttachIndexed(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const NearestPointIndex index(f.track.points);
        // Adding up the indices puts every lookup's result to use, so the compiler cannot drop the
        // calls.
        long long sum = 0;
        for (const GeoPos &w : f.track.waypoints)
            sum += index.nearest(w.lat, w.lon).index;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AttachIndexed)->Apply(args);

// Looks up the same waypoints on the same points as BM_AttachIndexed and sums them the same way,
// but without an index, so the two times can be set side by side. It is held to one iteration per
// size.
void BM_AttachBruteForce(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        long long sum = 0;
        for (const GeoPos &w : f.track.waypoints)
            sum += nearest_point_brute_force(f.track.points, w.lat, w.lon).index;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AttachBruteForce)->Apply(args)->Iterations(1);

// Imports each size once and keeps the resulting track, generating the file first if needed.
// Callers fetch it before their loop, so the import is not timed. They share the cached track and
// must copy it before changing it.
const Track &importedTrack(int points, int waypoints)
{
    static QMap<QPair<int, int>, Track> cache;
    const auto key = qMakePair(points, waypoints);
    if (!cache.contains(key)) cache.insert(key, import_gpx_file(fixture(points, waypoints).path).track);
    return cache[key];
}

void BM_NearDuplicates(benchmark::State &state)
{
    const Track &source = importedTrack(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        // The removal changes the track in place, so each iteration needs a fresh copy; a second
        // pass over the same one would find the near duplicates already gone.
        Track t = source;
        t.detach(); // the copy is shared until written; copy it outside the timing
        state.ResumeTiming();
        benchmark::DoNotOptimize(rimuovi_punti_quasi_duplicati(t));
    }
}
BENCHMARK(BM_NearDuplicates)->Apply(args);

void BM_Rdp(benchmark::State &state)
{
    // A copy, not a reference, because the next line removes points from it and the cached track
    // must stay whole for the other benchmarks.
    Track t = importedTrack(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Run once ahead of the loop, so the timing covers only the choice of the points to keep, on a
    // track already cleared of near duplicates.
    rimuovi_punti_quasi_duplicati(t);
    for (auto _ : state)
        benchmark::DoNotOptimize(rdp_kept_indices(t, SOGLIA_RDP_DEFAULT_M).size());
}
BENCHMARK(BM_Rdp)->Apply(args);

// The whole thinning as the editor runs it (both passes, the new track built).
void BM_Thinning(benchmark::State &state)
{
    const Track &source = importedTrack(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        Track t = source;
        t.detach(); // the copy is shared until written; copy it outside the timing
        state.ResumeTiming();
        benchmark::DoNotOptimize(riduci_punti_rdp(t, SOGLIA_RDP_DEFAULT_M, {}).pointsKept);
    }
}
BENCHMARK(BM_Thinning)->Apply(args);

void BM_GpxExport(benchmark::State &state)
{
    const Track &t = importedTrack(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const QString out = folder().filePath(QStringLiteral("export.gpx"));
    for (auto _ : state) {
        // The result tests true on failure, so this branch is the error case. Each iteration
        // writes over the same file.
        if (write_gpx_file(out, t, QStringLiteral("bench"))) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_GpxExport)->Apply(args);

// The arriving and leaving directions of every note, over the along-track window: what a
// sheet rebuild and a save ask of a dense track.
void BM_NoteBearings(benchmark::State &state)
{
    const Track &t = importedTrack(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // The note positions are collected once, before the loop, so only the bearing calculations are
    // timed.
    const QList<int> notes = waypoint_indices(t);
    for (auto _ : state) {
        double sum = 0.0;
        for (int idx : notes) {
            const BearingPair b = bearing_in_out(t, idx);
            // Either direction may be missing, and a missing one adds 0. The total has no meaning
            // as an angle; it only keeps the results in use.
            sum += b.first.value_or(0.0) + b.second.value_or(0.0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["notes"] = double(notes.size());
}
BENCHMARK(BM_NoteBearings)->Apply(args);

} // namespace

int main(int argc, char **argv)
{
    // Created before any benchmark runs; the fixtures are made later, on the first request from a
    // benchmark.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
