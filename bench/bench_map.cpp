// The map page at scale, with the real page in the web engine (run it under Xvfb, see
// bench/README.md). For each size it sends a generated track through the bridge, times from
// the send to the map's first 'idle' with the track drawn, then fits the whole track and
// times that too, and reads the renderer process's peak resident memory (VmHWM) from /proc.
//
//   bench_map [POINTS...]        default: 100000 1000000; one page per size, fresh renderer
#include "common/dialogs.h"
#include "map/mapbridge.h"
#include "trackgenerator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <cstdio>
#include <memory>

using namespace vexa;

namespace {

// Tiles stay offline, as in the map tests: the figures are the track's, not the network's.
class Offline : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString s = info.requestUrl().scheme();
        if (s != QLatin1String("file") && s != QLatin1String("data") && s != QLatin1String("blob"))
            info.block(true);
    }
};

QVariant js(QWebEngineView &view, const QString &script)
{
    QEventLoop loop;
    QVariant out;
    view.page()->runJavaScript(script, [&](const QVariant &v) {
        out = v;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return out;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls until the page flag is set; the time at which it was seen, or -1.
qint64 waitFlag(QWebEngineView &view, const QString &flag, const QElapsedTimer &clock, int ms = 60000)
{
    while (clock.elapsed() < ms) {
        if (js(view, flag).toBool()) return clock.elapsed();
        wait(5);
    }
    return -1;
}

long vmHwmKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

Track makeTrack(int n)
{
    gen::TrackSpec spec;
    spec.points = n;
    spec.waypoints = 0;
    const gen::GeneratedTrack g = gen::generate(spec);
    Track t;
    t.reserve(g.points.size());
    for (qsizetype i = 0; i < g.points.size(); ++i) {
        TrackPoint p;
        p.indice = int(i);
        p.lat_trackpoint = g.points[i].lat;
        p.lon_trackpoint = g.points[i].lon;
        // A note every 2,000 points, as a long recce has.
        p.waypoint_nota = i % 2000 == 0 ? QVariant(int(i / 2000 + 1)) : nullValue();
        t.append(p);
    }
    return t;
}

const QString IDLE_AFTER =
    QStringLiteral("window.__idle=false;map.once('idle',function(){window.__idle=true;})");

bool runSize(int n)
{
    QWebEngineView view;
    view.resize(1400, 900);
    view.show();
    QtDialogs dialogs;
    MapBridge::Options o;
    o.resourceDir = QCoreApplication::applicationDirPath();
    MapBridge bridge(&view, dialogs, &view, o);
    if (const auto error = bridge.loadPage()) {
        std::fprintf(stderr, "%s\n", qPrintable(*error));
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    if (waitFlag(view, QStringLiteral("!!(window.mapReady&&window.mapReady())"), clock) < 0) {
        std::fprintf(stderr, "the map did not become ready (WebGL?)\n");
        return false;
    }
    const Track track = makeTrack(n);
    // The view the load's recentre gives: the start at zoom 13.
    js(view, QStringLiteral("map.jumpTo({center:[%1,%2],zoom:13})")
                 .arg(track[0].lon_trackpoint, 0, 'g', 17)
                 .arg(track[0].lat_trackpoint, 0, 'g', 17));
    wait(500);
    const qint64 pid = view.page()->renderProcessPid();
    const long before = vmHwmKb(pid);

    clock.restart();
    bridge.invia_traccia_a_mappa(track);
    bridge.run(IDLE_AFTER);
    const qint64 drawn = waitFlag(view, QStringLiteral("window.__idle===true"), clock);
    const int got = js(view, QStringLiteral("window.sourceData('track-points').features.length")).toInt();
    const long afterDraw = vmHwmKb(pid);

    clock.restart();
    bridge.fitTrack();
    bridge.run(IDLE_AFTER);
    const qint64 fitted = waitFlag(view, QStringLiteral("window.__idle===true"), clock);
    const long afterFit = vmHwmKb(pid);

    // Close up away from the track: what the view alone costs.
    clock.restart();
    js(view, QStringLiteral("map.jumpTo({center:[%1,%2],zoom:17})")
                 .arg(track[n / 2].lon_trackpoint + 1, 0, 'g', 17)
                 .arg(track[n / 2].lat_trackpoint, 0, 'g', 17));
    bridge.run(IDLE_AFTER);
    const qint64 away = waitFlag(view, QStringLiteral("window.__idle===true"), clock);
    std::printf("away %lld ms, VmHWM %ld MB\n", away, vmHwmKb(pid) / 1024);
    // Close up, where the plain points are drawn.
    clock.restart();
    js(view, QStringLiteral("map.jumpTo({center:[%1,%2],zoom:17})")
                 .arg(track[n / 2].lon_trackpoint, 0, 'g', 17)
                 .arg(track[n / 2].lat_trackpoint, 0, 'g', 17));
    bridge.run(IDLE_AFTER);
    const qint64 close = waitFlag(view, QStringLiteral("window.__idle===true"), clock);
    wait(300);
    const long peak = vmHwmKb(pid);
    std::printf("%9d points: drawn %6lld ms | whole track fitted %6lld ms | zoom 17 %5lld ms | "
                "renderer VmHWM %5ld MB (before the send %ld, drawn %ld, fitted %ld)%s\n",
                n, drawn, fitted, close, peak / 1024, before / 1024, afterDraw / 1024, afterFit / 1024,
                got == n ? "" : " | TRACK INCOMPLETE");
    std::fflush(stdout);
    return drawn >= 0 && got == n;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(new Offline);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (const int n = QString::fromLocal8Bit(argv[i]).toInt(); n > 0) sizes << n;
    if (sizes.isEmpty()) sizes = {100000, 1000000};
    bool ok = true;
    for (int n : sizes)
        ok = runSize(n) && ok;
    return ok ? 0 : 1;
}
