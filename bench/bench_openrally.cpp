// The OpenRally GPX export and import of roadbooks of N notes (captions, junctions, race data),
// streamed to a file on the offscreen platform. Counters: the resident memory the run added
// (MB) and the file size (MB); the memory must not grow with the note count.
#include "files/openrallyexport.h"
#include "files/openrallyimport.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds four points per note and makes every fourth point the note, so 1,000 notes give 4,000
// points with notes at indices 0, 4 up to 3,996. Latitude grows steadily while longitude repeats
// every nine points, which makes a sawtooth line.
vexa::Track roadbook(int notes)
{
    vexa::Track track;
    for (int i = 0; i < notes * 4; ++i) {
        vexa::TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 44.5 + 0.0006 * i;
        p.lon_trackpoint = 8.0 + 0.0004 * (i % 9);
        p.waypoint_nota = vexa::nullValue();
        if (i % 4 == 0) {
            // Notes are numbered from 1 in track order: point 0 is note 1 and point 8 is note 3.
            p.waypoint_nota = i / 4 + 1;
            vexa::NoteContent &n = p.note();
            n.testo = QStringLiteral("DX DOPO PONTE %1, PISTA SASSOSA").arg(i / 4 + 1);
            // The remainder keeps the heading within 0 to 359 degrees: point 4 gives 28, and point
            // 52 gives 364, which wraps to 4.
            n.cap_hdr = double((i * 7) % 360);
            n.bivio_form = vexa::BivioForm::List;
            n.bivio = {vexa::Junction{{0, 0}, {40, -30}, 3.0, 3}};
            // Only multiples of 4 get here, so this picks every other note: 1, 3, 5 and so on.
            if (i % 8 == 0) n.openrally = {{QStringLiteral("dz"), QVariantMap{}}, {QStringLiteral("speed"), 50}};
        }
        track.append(p);
    }
    return track;
}

// Resident memory now, MB.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    // The second field of statm is the resident size in pages, counted here as 4,096 bytes each:
    // 25,600 pages read as 100 MB. An unreadable file gives 0.
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

void BM_OpenRallyExport(benchmark::State &state)
{
    const vexa::Track track = roadbook(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.gpx"));
    // Read after the track is built, so the roadbook's own memory stays out of the difference.
    const double before = residentMb();
    for (auto _ : state) {
        // A result that tests true is the failure here, the reverse of the ok flag the import
        // returns.
        if (vexa::write_openrally_gpx(path, track, QStringLiteral("bench"))) state.SkipWithError("write failed");
    }
    state.counters["rss_added_MB"] = residentMb() - before;
    state.counters["file_MB"] = QFileInfo(path).size() / (1024.0 * 1024.0);
}
BENCHMARK(BM_OpenRallyExport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenRallyImport(benchmark::State &state)
{
    const vexa::Track track = roadbook(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.gpx"));
    // The input is written before the loop, so only the import is timed. An error set here also
    // keeps the loop from running.
    if (vexa::write_openrally_gpx(path, track, QStringLiteral("bench"))) state.SkipWithError("write failed");
    for (auto _ : state) {
        const vexa::OpenRallyImportResult r = vexa::import_openrally_file(path);
        if (!r.ok) state.SkipWithError("import refused");
        benchmark::DoNotOptimize(r.notes);
    }
}
BENCHMARK(BM_OpenRallyImport)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the application object, which picks its platform plugin when constructed.
    // A value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
