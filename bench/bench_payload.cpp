/*
 * Times how long it takes to turn a track into the text sent to the map, in a full and a compact
 * form. Both benchmarks build the same kind of synthetic track before their loop, so only the
 * conversion is measured, and both report the payload length and the points handled per second.
 * The full form runs at 1,000 and 100,000 points and the compact one at 100,000 and 1,000,000, so
 * 100,000 is the size at which they compare directly.
 */
#include "map/trackpayload.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vexa;

// A track of n points with a note every 50 points and a voice note every 500.
static Track makeTrack(int n)
{
    Track t;
    t.reserve(n);
    for (int i = 0; i < n; ++i) {
        TrackPoint p;
        p.indice = i;
        // The sine and cosine trace a loop about every 6,283 points, and the small linear term
        // shifts each loop so that they do not coincide.
        p.lat_trackpoint = 45.0 + 0.01 * std::sin(i * 0.001) + i * 1e-6;
        p.lon_trackpoint = 9.0 + 0.01 * std::cos(i * 0.001) + i * 1.3e-6;
        p.waypoint_nota = i % 50 == 0 ? QVariant(i / 50 + 1) : nullValue();
        // 500 is a multiple of 50, so a voice note lands on a point that already has a note
        // number: point 500 is note 11.
        if (i % 500 == 0) {
            p.note().info.insert(QStringLiteral("wpt_tipo"), QStringLiteral("posizione"));
            p.note().info.insert(QStringLiteral("ha_audio"), true);
            p.note().info.insert(QStringLiteral("audio_id"), QStringLiteral("audio_%1_0").arg(i));
            p.note().info.insert(QStringLiteral("audio_stato"), QStringLiteral("da_elaborare"));
        }
        t.append(p);
    }
    return t;
}

static void BM_TrackPayload(benchmark::State &state)
{
    const Track track = makeTrack(int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const QString payload = build_track_payload(track);
        bytes = size_t(payload.size());
        benchmark::DoNotOptimize(payload.constData());
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TrackPayload)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The compact form the bridge sends.
static void BM_TrackColumns(benchmark::State &state)
{
    const Track track = makeTrack(int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const QString payload = build_track_columns(track);
        bytes = size_t(payload.size());
        benchmark::DoNotOptimize(payload.constData());
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TrackColumns)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
