// Waypoint attachment on the inputs that used to be costly, 1,000,000 points and 500 waypoints:
// waypoints far from the track, every point at one place (the route planner's order, where every
// point is a candidate, and another creator, refused as overlapping). Timed: the attachment
// (index, nearest points, the route planner's association); BM_Import* time the whole import
// from parsed data (attachment, checks, the new track, numbering). The counter is the
// process's peak memory.
#include "track/gpximport.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <cmath>
#include <optional>

#include <sys/resource.h>

using namespace vexa;

namespace {

constexpr int POINTS = 1000000;
constexpr int WAYPOINTS = 500;

// A winding track with ~5 m steps.
GeoPosList walk()
{
    GeoPosList pts;
    pts.reserve(POINTS);
    QRandomGenerator rng(42);
    double lat = 44.0, lon = 9.0, heading = 0.3;
    for (int i = 0; i < POINTS; ++i) {
        heading += (rng.generateDouble() - 0.5) * 0.2;
        lat += 4.5e-5 * std::cos(heading);
        lon += 4.5e-5 * std::sin(heading) / std::cos(lat * M_PI / 180);
        pts.append({lat, lon});
    }
    return pts;
}

GpxData farWaypoints()
{
    GpxData d;
    d.trackPoints = walk();
    QRandomGenerator rng(7);
    for (int k = 0; k < WAYPOINTS; ++k) {
        // Anywhere on the globe: most are thousands of kilometres away.
        d.waypoints.append({(rng.generateDouble() - 0.5) * 170,
                            (rng.generateDouble() - 0.5) * 360,
                            QStringLiteral("W%1").arg(k),
                            {},
                            {}});
    }
    return d;
}

GpxData standingStill(const QString &creator)
{
    GpxData d;
    d.creator = creator;
    d.trackPoints = GeoPosList(POINTS, GeoPos{45.5, 9.2});
    for (int k = 0; k < WAYPOINTS; ++k)
        d.waypoints.append({45.5, 9.2, QStringLiteral("W%1").arg(k), {}, {}});
    return d;
}

// expectOk: the outcome the case must have; nullopt when either is right.
void run(benchmark::State &state, const GpxData &data, std::optional<bool> expectOk)
{
    for (auto _ : state) {
        state.PauseTiming();
        GpxData copy = data;
        state.ResumeTiming();
        const GpxImportResult r = import_gpx_data(std::move(copy), QStringLiteral("bench"));
        if (expectOk && r.ok != *expectOk) state.SkipWithError("unexpected outcome");
        benchmark::DoNotOptimize(r.notes);
    }
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

void attach(benchmark::State &state, const GpxData &data)
{
    for (auto _ : state) {
        QList<ImportedWaypoint> w = attach_waypoints(data);
        if (is_explorer_creator(data.creator) && associa_passaggi_gpx_explorer(w, POINTS - 1))
            state.SkipWithError("association failed");
        benchmark::DoNotOptimize(w.data());
    }
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_AttachFarWaypoints(benchmark::State &state)
{
    static const GpxData d = farWaypoints();
    attach(state, d);
}
BENCHMARK(BM_AttachFarWaypoints)->Unit(benchmark::kMillisecond);

void BM_AttachStandingStillPlanner(benchmark::State &state)
{
    static const GpxData d = standingStill(QStringLiteral("Vexa Explorer"));
    attach(state, d);
}
BENCHMARK(BM_AttachStandingStillPlanner)->Unit(benchmark::kMillisecond);

void BM_AttachStandingStillOverlap(benchmark::State &state)
{
    static const GpxData d = standingStill(QStringLiteral("another tool"));
    attach(state, d);
}
BENCHMARK(BM_AttachStandingStillOverlap)->Unit(benchmark::kMillisecond);

void BM_ImportFarWaypoints(benchmark::State &state)
{
    static const GpxData d = farWaypoints();
    run(state, d, std::nullopt); // far waypoints may share an end point and be refused as overlapping
}
BENCHMARK(BM_ImportFarWaypoints)->Unit(benchmark::kMillisecond);

void BM_ImportStandingStillPlanner(benchmark::State &state)
{
    static const GpxData d = standingStill(QStringLiteral("Vexa Explorer"));
    run(state, d, true);
}
BENCHMARK(BM_ImportStandingStillPlanner)->Unit(benchmark::kMillisecond);

void BM_ImportStandingStillOverlap(benchmark::State &state)
{
    static const GpxData d = standingStill(QStringLiteral("another tool"));
    run(state, d, false);
}
BENCHMARK(BM_ImportStandingStillOverlap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
