// The printed roadbook from the editor window on the offscreen platform: the rows of a sheet of
// N notes (with captions) rendered, framed, JPEG-compressed and written as an A4 PDF.
#include <QApplication>

#include "app/mainwindow.h"
#include "common/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageLayout>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
        }
        track.append(p);
    }
    return track;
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
    for (auto _ : state) {
        const vexa::PdfOutcome r = w._compose_pdf(dir.filePath(QStringLiteral("bench.pdf")), a4);
        if (r.kind != vexa::PdfOutcome::Kind::Written) state.SkipWithError("PDF not written");
        pages = r.pages;
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = QFileInfo(dir.filePath(QStringLiteral("bench.pdf"))).size() / 1e6;
}
BENCHMARK(BM_CreatePdf)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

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
