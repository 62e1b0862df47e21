// Building the icon tabs from the shipped library on the offscreen platform: the terrain tab
// is built at start-up, the others when first shown.
#include <QApplication>

#include "sheet/flowlayout.h"
#include "sheet/icontabs.h"
#include "sheet/sheet.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QWidget>

#include <memory>

using namespace vexa;

namespace {

// The shipped icons are laid out in the program folder next to this benchmark.
IconLibrary shippedLibrary()
{
    return IconLibrary::fromFolders(
        {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Icons"))});
}

void BM_ListTab(benchmark::State &state)
{
    const IconLibrary lib = shippedLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(lib.tab_files(QLatin1Char('t')));
}
BENCHMARK(BM_ListTab)->Unit(benchmark::kMicrosecond);

// One tab's tiles, from listing the folders to the laid-out page.
void BM_LoadTab(benchmark::State &state)
{
    const QChar prefix = QStringLiteral("taips").at(int(state.range(0)));
    Track track;
    Sheet sheet(track);
    int tiles = 0;
    for (auto _ : state) {
        IconTabs tabs(sheet);
        tabs.set_library(shippedLibrary());
        QWidget page;
        auto *flow = new FlowLayout(6, 6, 6);
        page.setLayout(flow);
        page.resize(600, 160);
        tabs.add_page(prefix, &page, flow);
        tabs._load_tab_icons(prefix);
        flow->activate();
        tiles = int(tabs.tiles(prefix).size());
    }
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_LoadTab)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
