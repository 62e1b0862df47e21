// The pre-event checks over a roadbook of 2,000 notes with race data on every other note
// (goal: well under 100 ms), and vexa-cli check's path over 200,000 notes a metre apart,
// each of them a finding.
#include "track/racechecks.h"
#include "track/trackmath.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vexa;

namespace {

Track raceRoadbook(int notes, int pointsPerNote)
{
    Track t;
    const int n = notes * pointsPerNote + 1;
    t.reserve(n);
    const char *kinds[] = {"wpm", "wps", "wpv", "wpc", "wpe"};
    for (int i = 0; i < n; ++i) {
        TrackPoint p;
        p.indice = i;
        // A winding stage: 25 m steps.
        p.lat_trackpoint = 30.0 + i * 0.000225;
        p.lon_trackpoint = 5.0 + 0.01 * std::sin(i / 50.0);
        p.waypoint_nota = nullValue();
        if (i % pointsPerNote == 0 && i / pointsPerNote < notes) {
            const int k = i / pointsPerNote;
            p.waypoint_nota = k + 1;
            QVariantMap &r = p.note().openrally;
            if (k % 2 == 0) r.insert(QString::fromLatin1(kinds[(k / 2) % 5]), QVariantMap{});
            if (k % 40 == 1) r.insert(QStringLiteral("dz"), QVariantMap{}), r.insert(QStringLiteral("speed"), 50);
            if (k % 40 == 5) r.insert(QStringLiteral("fz"), QVariantMap{});
            if (k % 7 == 0) r.insert(QStringLiteral("danger"), 1 + k % 3);
        }
        t.append(p);
    }
    rinumera_waypoints(t);
    return t;
}

void BM_RaceCheck2000(benchmark::State &state)
{
    const Track t = raceRoadbook(2000, int(state.range(0)));
    std::size_t findings = 0;
    for (auto _ : state) {
        const QList<RaceFinding> f = race_check(t);
        findings = std::size_t(f.size());
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_RaceCheck2000)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Every note but the first is too close to the one before: the findings are walked and
// written a piece at a time, as vexa-cli check does; the list and one document for comparison.
Track crowdedRoadbook(int notes)
{
    Track t;
    t.reserve(notes + 1);
    for (int i = 0; i <= notes; ++i) {
        TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 45.0 + i * 1e-5;
        p.lon_trackpoint = 7.0;
        p.waypoint_nota = i < notes ? QVariant(i + 1) : nullValue();
        t.append(p);
    }
    return t;
}

void BM_RaceCheckStreamed200k(benchmark::State &state)
{
    const Track t = crowdedRoadbook(200000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        RaceFindingsJsonWriter writer([&bytes](const QByteArray &piece) { bytes += std::size_t(piece.size()); });
        race_check_each(t, {}, [&writer](const RaceFinding &f) { writer.add(f); });
        writer.finish();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_RaceCheckStreamed200k)->Unit(benchmark::kMillisecond);

void BM_RaceCheckWhole200k(benchmark::State &state)
{
    const Track t = crowdedRoadbook(200000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = std::size_t(race_findings_json(race_check(t)).size());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_RaceCheckWhole200k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // the finding texts come from the catalogue
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
