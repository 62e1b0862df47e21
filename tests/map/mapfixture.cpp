/*
 * Drives a real web view holding the map page and turns its asynchronous answers into plain return
 * values for the tests. The constructor installs a process-wide interceptor, shows the view and
 * builds the bridge; load(), waitReady() and waitIdle() are then called in that order before the
 * map is used. Scripts go through runJs(), which spins a nested event loop until the answer or a
 * time-out arrives, and the waiting and pointer helpers are built on it. Pointer input is made of
 * DOM events sent straight to the map's canvas, at pixels that project() supplies.
 */
#include "mapfixture.h"

#include "map/mapwebpage.h"

#include <QEventLoop>
#include <QFile>
#include <QXmlStreamReader>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

#include <cmath>
#include <memory>

namespace vexa::test {

// Local schemes pass untouched and unrecorded. Anything else is noted with its full address, query
// included, so a test can look for a token in it, and is then blocked.
void OfflineInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QString scheme = info.requestUrl().scheme();
    if (scheme == QLatin1String("file") || scheme == QLatin1String("data") ||
        scheme == QLatin1String("blob") || scheme == QLatin1String("qrc"))
        return;
    QMutexLocker lock(&m_lock);
    m_remote << info.requestUrl().toString();
    info.block(true);
}

QStringList OfflineInterceptor::remote() const
{
    // Returns a copy made under the lock, so a caller can loop over it while further requests are
    // still being recorded.
    QMutexLocker lock(&m_lock);
    return m_remote;
}

void OfflineInterceptor::clear()
{
    QMutexLocker lock(&m_lock);
    m_remote.clear();
}

OfflineInterceptor &MapFixture::interceptor()
{
    // Built on the first call and set on the default profile, so it also covers views made outside
    // this fixture that use that profile. The list of requests is therefore shared by the whole
    // process until clear() is called.
    static OfflineInterceptor *i = [] {
        auto *x = new OfflineInterceptor;
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(x);
        return x;
    }();
    return *i;
}

MapFixture::MapFixture(const QString &resourceDir, const QString &settingsFile)
{
    // Must be in place before load() makes the page ask for anything.
    interceptor();
    view.resize(1000, 700);
    view.show();
    // The engine draws frames (and the map fires its events) only for an exposed view.
    if (!QTest::qWaitForWindowExposed(&view))
        qWarning("map view was not exposed; the page may not draw");
    view.activateWindow();
    MapBridge::Options o;
    o.resourceDir = resourceDir;
    o.settingsFile = settingsFile;
    bridge = std::make_unique<MapBridge>(&view, dialogs, &view, o);
    // Taken after the bridge is built, because the cast needs the view's page to be a MapWebPage
    // by then.
    auto *page = qobject_cast<MapWebPage *>(view.page());
    QObject::connect(page, &MapWebPage::consoleMessage, page, [this](int level, const QString &msg, int) {
        if (level == int(QWebEnginePage::ErrorMessageLevel)) consoleErrors << msg;
    });
}

MapFixture::~MapFixture()
{
    // Ends the bridge while consoleErrors still exists; left to member destruction, which runs in
    // reverse order of declaration, consoleErrors would go first.
    bridge.reset();
}

bool MapFixture::load(QString *error)
{
    // The spy is attached before loadPage() so that no emission can slip past it.
    QSignalSpy loaded(bridge.get(), &MapBridge::pageLoaded);
    const std::optional<QString> err = bridge->loadPage();
    if (err) {
        if (error) *error = *err;
        return false;
    }
    if (!loaded.wait(60000)) {
        if (error) *error = QStringLiteral("page did not load");
        return false;
    }
    return loaded.first().first().toBool();
}

// The limit is checked between probes, not during one: js() has its own 30 s limit, so
// waitReady(1000) on a page that never answers returns after about 30 s.
bool MapFixture::waitReady(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (js(QStringLiteral("!!(window.mapReady && window.mapReady())")).toBool()) return true;
        QTest::qWait(50);
    }
    return false;
}

bool MapFixture::waitIdle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // Settled twice in a row: no style change, no source still loading, no motion.
        const QString probe = QStringLiteral("!!(map && map.loaded() && !map.isMoving())");
        if (js(probe).toBool()) {
            QTest::qWait(100);
            if (js(probe).toBool()) return true;
        }
        QTest::qWait(50);
    }
    return false;
}

// Asks once more after the limit, so cond is evaluated at least once even with ms = 0, and a
// condition met during the last pause still counts.
bool pollUntil(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (cond()) return true;
        QTest::qWait(50);
    }
    return cond();
}

bool MapFixture::waitFor(const std::function<bool()> &cond, int ms)
{
    return pollUntil(cond, ms);
}

QVariant runJs(QWebEngineView *view, const QString &script, int ms)
{
    // An answer that comes after the time-out must find live state, not this frame.
    struct Answer
    {
        QEventLoop loop;
        QVariant value;
        bool done = false;
    };
    // Shared with the callback, which keeps the loop and the value alive if this function has
    // already returned on its time-out.
    const auto answer = std::make_shared<Answer>();
    view->page()->runJavaScript(script, [answer](const QVariant &v) {
        answer->value = v;
        answer->done = true;
        answer->loop.quit();
    });
    QTimer::singleShot(ms, &answer->loop, &QEventLoop::quit);
    // If the callback has already run, its quit() had no running loop to stop, and exec() would
    // then wait for the timer.
    if (!answer->done) answer->loop.exec();
    return answer->value;
}

QVariant MapFixture::js(const QString &script, int ms)
{
    return runJs(&view, script, ms);
}

QPointF MapFixture::project(double lon, double lat)
{
    // 17 significant digits carry a double through text without loss.
    const QVariantList p = js(QStringLiteral("(function(){var p=map.project([%1,%2]);return [p.x,p.y];})()")
                                  .arg(lon, 0, 'g', 17)
                                  .arg(lat, 0, 'g', 17))
                               .toList();
    // Mouse events carry whole pixels, so positions are rounded to where a click can land.
    return p.size() == 2 ? QPointF(std::round(p[0].toDouble()), std::round(p[1].toDouble()))
                         : QPointF(-1, -1);
}

namespace {

// Builds the script for one event. `at` is relative to the canvas, and its client offset is added
// in the page. `buttons` is the mask of held buttons: 1 for the left one, 0 for none.
// dispatchEvent() runs the page's handlers before it returns, so their effects are in place when
// js() answers.
QString mouse(const char *type, QPointF at, int buttons)
{
    return QStringLiteral("(function(){var c=map.getCanvas(),r=c.getBoundingClientRect();"
                          "c.dispatchEvent(new MouseEvent('%1',{bubbles:true,cancelable:true,view:window,"
                          "clientX:r.left+%2,clientY:r.top+%3,button:0,buttons:%4}));return true;})()")
        .arg(QLatin1String(type))
        .arg(at.x())
        .arg(at.y())
        .arg(buttons);
}

} // namespace

void MapFixture::click(QPointF at)
{
    js(mouse("mousedown", at, 1));
    js(mouse("mouseup", at, 0));
    js(mouse("click", at, 0));
}

void MapFixture::hover(QPointF at)
{
    js(mouse("mousemove", at, 0));
}

// With the default 8 steps, a drag from x = 0 to x = 80 moves through 10, 20 and so on up to 80,
// then releases there.
void MapFixture::drag(QPointF from, QPointF to, int steps)
{
    js(mouse("mousedown", from, 1));
    for (int k = 1; k <= steps; ++k) {
        const QPointF p = from + (to - from) * (double(k) / steps);
        js(mouse("mousemove", p, 1));
        QTest::qWait(20);
    }
    js(mouse("mouseup", to, 0));
}

bool hasWebGl(MapFixture &f)
{
    return f
        .js(QStringLiteral("(function(){var c=document.createElement('canvas');"
                           "return !!(c.getContext('webgl2')||c.getContext('webgl'));})()"))
        .toBool();
}

// A file that cannot be opened gives an empty track. The reader also counts as at its end after an
// XML error, so a broken file gives the points read before the fault. Indexes start at 0.
Track readGpxTrack(const QString &path)
{
    Track t;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return t;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("trkpt")) {
            TrackPoint p;
            p.indice = int(t.size());
            p.lat_trackpoint = xml.attributes().value(QLatin1String("lat")).toDouble();
            p.lon_trackpoint = xml.attributes().value(QLatin1String("lon")).toDouble();
            p.waypoint_nota = nullValue();
            t.append(p);
        }
    }
    return t;
}

} // namespace vexa::test
