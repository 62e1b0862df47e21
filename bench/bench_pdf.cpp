// The printed roadbook from the editor window on the offscreen platform: the rows of a sheet of
// N notes (with captions) rendered at the print resolution, framed, JPEG-compressed and written
// as an A4 PDF; the same from a document without a window; and the race roadbook of the same
// notes, drawn as vectors onto A5.
#include <QApplication>

#include "app/mainwindow.h"
#include "common/dialogs.h"
#include "print/documentprintsource.h"
#include "print/racebook.h"
#include "track/roadbookdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageLayout>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

vexa::Track sheetTrack(int notes)
{
    vexa::Track track;
    for (int i = 0; i < notes * 4; ++i) {
        vexa::TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 44.5 + 0.0006 * i;
        p.lon_trackpoint = 8.0 + 0.0004 * (i % 9);
        if (i % 4 == 0) {
            p.waypoint_nota = i / 4 + 1;
            p.note().testo = QStringLiteral("DX DOPO PONTE %1").arg(i / 4 + 1);
            p.note().cap_hdr = double((i * 7) % 360);
            if (i % 12 == 0)
                p.note().openrally = {{QStringLiteral("wpm"), QVariantMap()},
                                      {QStringLiteral("danger"), 1 + i % 3}};
        }
        track.append(p);
    }
    return track;
}

double maxRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM"); -1 where there is none.
double statusMb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Restarts the peak (VmHWM) from the current resident size, so the peak of one stage shows.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void BM_CreatePdf(benchmark::State &state)
{
    const int notes = int(state.range(0));
    vexa::QtDialogs dialogs;
    vexa::MainWindowOptions options;
    options.loadMap = false;
    vexa::MainWindow w(&dialogs, nullptr, options);
    w.show();
    w.database_traccia = sheetTrack(notes);
    w.refresh_after_track_change(vexa::RefreshKind::Load);
    w.titolo_roadbook->setText(QStringLiteral("Benchmark"));
    QApplication::processEvents();
    QTemporaryDir dir;
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    int pages = 0;
    const double before = statusMb("VmRSS");
    resetPeak();
    for (auto _ : state) {
        const vexa::PdfOutcome r = w._compose_pdf(dir.filePath(QStringLiteral("bench.pdf")), a4);
        if (r.kind != vexa::PdfOutcome::Kind::Written) state.SkipWithError("PDF not written");
        pages = r.pages;
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = QFileInfo(dir.filePath(QStringLiteral("bench.pdf"))).size() / 1e6;
    state.counters["maxrss_MB"] = maxRssMb();
    // What composing adds to the window holding the sheet: bounded, whatever the note count.
    const double peak = statusMb("VmHWM");
    if (before >= 0 && peak >= 0) state.counters["compose_extra_MB"] = peak - before;
}
// Linear in the notes: 2,000 under 8 s, 10,000 under 40 s (the last is run on request:
// --benchmark_filter=BM_CreatePdf/10000).
BENCHMARK(BM_CreatePdf)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CreatePdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Name("BM_CreatePdf_Large");

// The same sheet printed from a document, as vexa-cli pdf prints it: the header block and rows
// built off screen from the document (no window), then the same composition. Each iteration
// builds the rows afresh, as one run of the command does.
void BM_DocumentPdf(benchmark::State &state)
{
    const int notes = int(state.range(0));
    vexa::RoadbookDocument doc;
    doc.database_traccia = sheetTrack(notes);
    doc.titolo = QStringLiteral("Benchmark");
    QTemporaryDir dir;
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    int pages = 0;
    for (auto _ : state) {
        vexa::DocumentPrintSource source(doc, QImage(), a4);
        const vexa::PdfOutcome r =
            vexa::compose_pdf(source.job(dir.filePath(QStringLiteral("doc.pdf"))), source);
        if (r.kind != vexa::PdfOutcome::Kind::Written) state.SkipWithError("PDF not written");
        pages = r.pages;
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = QFileInfo(dir.filePath(QStringLiteral("doc.pdf"))).size() / 1e6;
    state.counters["maxrss_MB"] = maxRssMb();
}
BENCHMARK(BM_DocumentPdf)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The race roadbook of the same sheet: under 2 s for 500 notes, and a file under a quarter of
// Create PDF's.
void BM_RacePdf(benchmark::State &state)
{
    const int notes = int(state.range(0));
    const vexa::RaceBook book =
        vexa::race_book_from_track(sheetTrack(notes), QStringLiteral("Benchmark"), {});
    QTemporaryDir dir;
    vexa::RaceJob job;
    job.path = dir.filePath(QStringLiteral("race.pdf"));
    int pages = 0;
    for (auto _ : state) {
        const vexa::PdfOutcome r = vexa::compose_race_pdf(job, book);
        if (r.kind != vexa::PdfOutcome::Kind::Written) state.SkipWithError("PDF not written");
        pages = r.pages;
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = QFileInfo(job.path).size() / 1e6;
}
BENCHMARK(BM_RacePdf)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // no page is loaded
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
