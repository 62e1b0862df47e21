// Sheet rebuild and repaint on the offscreen platform: every track change rebuilds all rows.
#include <QApplication>

#include "sheet/iconimagecache.h"
#include "sheet/sheet.h"
#include "track/trackmath.h"

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace vexa;

namespace {

struct Panel
{
    QWidget right;
    QScrollArea *scroll;
    QWidget *root;
    QVBoxLayout *v;
    Track track;
    std::unique_ptr<Sheet> sheet;
    QTemporaryDir icons;

    // `notes` notes, one every fourth point, each with a caption, a header CAP, a junction and
    // two icons, as a busy roadbook has them.
    // styled: the right-hand panel carries the window's style sheet, as in the editor, which
    // puts every widget of the rows under the style sheet style.
    explicit Panel(int notes, bool styled = false)
    {
        if (styled) {
            right.setObjectName(QStringLiteral("RightPanel"));
            right.setStyleSheet(QStringLiteral("QWidget#RightPanel { background: #ffffff; }"));
        }
        auto *lay = new QVBoxLayout(&right);
        scroll = new QScrollArea(&right);
        scroll->setWidgetResizable(true);
        root = new QWidget;
        v = new QVBoxLayout(root);
        v->setSpacing(0);
        scroll->setWidget(root);
        lay->addWidget(scroll);
        right.resize(700, 900);

        QStringList files;
        for (const char *name : {"t1_curva.png", "s2_stop.png", "a3_pericolo.png"}) {
            QImage img(64, 64, QImage::Format_ARGB32);
            img.fill(Qt::darkGreen);
            files.append(icons.filePath(QString::fromLatin1(name)));
            img.save(files.last());
        }
        for (int i = 0; i < notes * 4; ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 45.0 + i * 0.001;
            p.lon_trackpoint = 7.0 + std::sin(i * 0.3) * 0.001;
            p.waypoint_nota = i % 4 == 0 ? QVariant(0) : nullValue();
            if (i % 4 == 0) {
                NoteContent &n = p.note();
                n.testo = QStringLiteral("bivio a destra dopo il guado %1").arg(i);
                n.cap_hdr = (i * 7) % 360;
                n.cap_km = 1.25;
                n.bivio_form = BivioForm::List;
                n.bivio = {Junction{{0, 0}, {36, -36}, 2.0, 3}};
                IconRecord a;
                a.file = files[(i / 4) % 3];
                IconRecord b;
                b.file = files[(i / 4 + 1) % 3];
                b.pos = QPointF(40, 20);
                n.icone = QList<IconRecord>{a, b};
            }
            track.append(p);
        }
        rinumera_waypoints(track);
        sheet = std::make_unique<Sheet>(track, root, v, scroll);
        right.show();
        QApplication::processEvents();
    }

    // A rebuild as the user gets it: rows built, old rows gone, new rows shown and laid out.
    void rebuild()
    {
        sheet->rebuild_notes_from_db();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // A waypoint added or removed near the start, as a point edit does: every later note
    // moves to the next row, so every row shows another note than before.
    void toggleEarlyNote()
    {
        TrackPoint &p = track[2];
        p.waypoint_nota = p.isNote() ? nullValue() : QVariant(0);
        rinumera_waypoints(track);
    }
};

// The rebuild after every track change, the sheet already showing the track.
void BM_SheetRebuild(benchmark::State &state)
{
    Panel panel(int(state.range(0)));
    panel.rebuild();
    for (auto _ : state) {
        panel.toggleEarlyNote();
        panel.rebuild();
    }
    state.counters["rows"] = double(panel.sheet->_note_widgets_by_num.size());
}
BENCHMARK(BM_SheetRebuild)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first rebuild after a load into an empty sheet: every row is built. Argument 1: in a
// panel styled as the editor's.
void BM_SheetFirstBuild(benchmark::State &state)
{
    Panel panel(int(state.range(0)), state.range(1) != 0);
    Track loaded = panel.track;
    for (auto _ : state) {
        state.PauseTiming();
        panel.track.clear();
        panel.rebuild();
        panel.track = loaded;
        state.ResumeTiming();
        panel.rebuild();
    }
}
BENCHMARK(BM_SheetFirstBuild)
    ->Args({500, 0})
    ->Args({500, 1})
    ->ArgNames({"notes", "styled"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The same first build in the editor as it runs: the window builds spare rows in idle time
// after start-up (warm_up), so the first load fills rows instead of creating them.
void BM_SheetFirstBuildWarmedUp(benchmark::State &state)
{
    Panel panel(int(state.range(0)));
    Track loaded = panel.track;
    for (auto _ : state) {
        state.PauseTiming();
        panel.sheet.reset();
        panel.sheet = std::make_unique<Sheet>(panel.track, panel.root, panel.v, panel.scroll);
        panel.track.clear();
        panel.rebuild();
        panel.sheet->warm_up(int(state.range(0)));
        while (panel.sheet->spare_rows() < state.range(0))
            QCoreApplication::processEvents();
        panel.track = loaded;
        state.ResumeTiming();
        panel.rebuild();
    }
}
BENCHMARK(BM_SheetFirstBuildWarmedUp)->Arg(500)->ArgName("notes")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Scrolling through the whole sheet repaints every canvas; the icon files are decoded once.
void BM_SheetScrollRepaint(benchmark::State &state)
{
    Panel panel(500);
    panel.rebuild();
    QScrollBar *bar = panel.scroll->verticalScrollBar();
    QImage frame(panel.right.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y <= bar->maximum(); y += 800) {
        bar->setValue(y);
        panel.right.render(&frame);
    }
    const int decodes = IconImageCache::shared().decodeCount();
    for (auto _ : state) {
        for (int y = 0; y <= bar->maximum(); y += 800) {
            bar->setValue(y);
            panel.right.render(&frame);
        }
    }
    if (IconImageCache::shared().decodeCount() != decodes)
        state.SkipWithError("icon files decoded again while scrolling");
}
BENCHMARK(BM_SheetScrollRepaint)->Unit(benchmark::kMillisecond);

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
