// The note suggestions on a million recorded fixes: generated roads with turns, 1 s fixes at
// 20-90 km/h, +-5 m noise, stops and gaps, laid end to end; and the same on the editor's track.
#include "turntrack.h"

#include "track/notesuggest.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace vexa;

namespace {

constexpr int kPoints = 1000000;

const GeoPosList &millionFixes()
{
    static const GeoPosList pts = [] {
        GeoPosList out;
        out.reserve(kPoints);
        for (quint32 seed = 1; out.size() < kPoints; ++seed) {
            gen::TurnTrackSpec spec;
            spec.seed = seed;
            spec.km = 80;
            // Each ride starts a little north of the last one, so the rides join by a jump.
            spec.lat0 = 44.0 + 0.002 * seed;
            const gen::TurnTrack road = gen::generateTurnTrack(spec);
            for (const GeoPos &p : road.points) {
                if (out.size() == kPoints) break;
                out.append(p);
            }
        }
        return out;
    }();
    return pts;
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

static void BM_SuggestMillionFixes(benchmark::State &state)
{
    const GeoPosList &pts = millionFixes();
    const std::vector<int> notes{0, kPoints - 1};
    const long before = peakRssKb();
    qsizetype found = 0;
    for (auto _ : state) {
        const auto s = suggest_notes(pts, notes);
        found = s.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["suggestions"] = static_cast<double>(found);
    // Growth of the peak resident size over the generated track: the detector's working memory.
    state.counters["peak_growth_MB"] = (peakRssKb() - before) / 1024.0;
}
BENCHMARK(BM_SuggestMillionFixes)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_SuggestEditorTrack(benchmark::State &state)
{
    const GeoPosList &pts = millionFixes();
    Track track;
    track.reserve(pts.size());
    for (const GeoPos &p : pts) {
        TrackPoint tp;
        tp.indice = static_cast<int>(track.size());
        tp.lat_trackpoint = p.lat;
        tp.lon_trackpoint = p.lon;
        tp.waypoint_nota = track.isEmpty() || track.size() == pts.size() - 1 ? QVariant(1) : nullValue();
        track.append(tp);
    }
    for (auto _ : state) benchmark::DoNotOptimize(suggest_notes(track).size());
}
BENCHMARK(BM_SuggestEditorTrack)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
