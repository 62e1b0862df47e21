// Voice-note placement on the input that used to cost notes × nearby points: 200,000 track
// points at one spot (a receiver left standing) and 4,000 voice notes around it, then the same
// notes over a 200,000-point drive. Timed: import_voice_notes from a list file (read, parse,
// placement, records). The counter is the process's peak memory.
#include "recorder/voicenoteimport.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>

#include <sys/resource.h>

using namespace vexa;

namespace {

constexpr int POINTS = 200000;
constexpr int NOTES = 4000;

Track track(bool standing)
{
    Track t;
    t.reserve(POINTS);
    QRandomGenerator rng(42);
    double lat = 45.0, lon = 7.0, heading = 0.3;
    for (int i = 0; i < POINTS; ++i) {
        TrackPoint p;
        p.indice = i;
        if (!standing) {
            heading += (rng.generateDouble() - 0.5) * 0.2;
            lat += 4.5e-5 * std::cos(heading);
            lon += 4.5e-5 * std::sin(heading) / std::cos(lat * M_PI / 180);
        }
        p.lat_trackpoint = lat;
        p.lon_trackpoint = lon;
        p.waypoint_nota = nullValue();
        t.append(p);
    }
    return t;
}

// Notes within about 15 m of the track's points.
QString notesFile(const QTemporaryDir &dir, const Track &t)
{
    QJsonArray notes;
    QRandomGenerator rng(7);
    for (int k = 0; k < NOTES; ++k) {
        const TrackPoint &p = t[rng.bounded(int(t.size()))];
        QJsonObject n;
        n.insert(QStringLiteral("numero"), k + 1);
        n.insert(QStringLiteral("latitudine"), p.lat_trackpoint + (rng.generateDouble() - 0.5) * 2.7e-4);
        n.insert(QStringLiteral("longitudine"), p.lon_trackpoint + (rng.generateDouble() - 0.5) * 3.8e-4);
        n.insert(QStringLiteral("timestamp_inizio"), k);
        notes.append(n);
    }
    QJsonObject root;
    root.insert(QStringLiteral("formato"), QStringLiteral("Vexa Recorder Audio Notes"));
    root.insert(QStringLiteral("note"), notes);
    const QString path = dir.filePath(QStringLiteral("bench_audio_notes.json"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    return path;
}

void run(benchmark::State &state, bool standing)
{
    const Track t = track(standing);
    QTemporaryDir dir;
    const QString path = notesFile(dir, t);
    qsizetype placed = 0;
    for (auto _ : state) {
        const VoiceNoteImportResult r = import_voice_notes(t, path);
        placed = r.placed.size();
        benchmark::DoNotOptimize(placed);
    }
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    state.counters["placed"] = double(placed);
    state.counters["peak_MB"] = double(u.ru_maxrss) / 1024.0;
}

void BM_PlaceStandingStill(benchmark::State &state)
{
    run(state, true);
}
void BM_PlaceDrive(benchmark::State &state)
{
    run(state, false);
}

} // namespace

BENCHMARK(BM_PlaceStandingStill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlaceDrive)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
