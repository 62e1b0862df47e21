/*
 * Brings up the real main window with its map page and drives it from a test through page scripts
 * and synthetic mouse events. start() has to succeed before anything else is called, and loadGpx()
 * before the methods that take a point index. The page answers asynchronously, so js() and
 * mapSelection() turn its callbacks into plain return values by running the event loop while they
 * wait. The methods that place the camera, find a pixel or test for rest are built on js(), and a
 * click combines them.
 */
#include "editorfixture.h"

#include "mapfixture.h"
#include "testmain.h"
#include "track/trackmath.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <cmath>
#include <limits>
#include <memory>

namespace vexa::test {

EditorFixture::EditorFixture() = default;

EditorFixture::~EditorFixture()
{
    // The window was given a pointer to dialogs, so it has to go first. The explicit reset keeps
    // that order even if the members are rearranged.
    w.reset();
}

bool EditorFixture::start(QString *why)
{
    MapFixture::interceptor(); // offline: tiles fail, as they may for a user
    MainWindowOptions options;
    options.programDir = resourceDir();
    // An opener that does nothing keeps a test run from starting a browser.
    options.openUrl = [](const QUrl &) {};
    w = std::make_unique<MainWindow>(&dialogs, nullptr, options);
    if (!w->startup_error.isEmpty()) {
        *why = w->startup_error;
        return false;
    }
    w->resize(1400, 900);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) {
        *why = QStringLiteral("window not exposed");
        return false;
    }
    w->activateWindow();
    QElapsedTimer t;
    t.start();
    // Before the page's script has run, mapReady does not exist; the guard and the double negation
    // make that a plain false. The limit is tested only after an answer, so one slow script call
    // can stretch the wait past 60 s.
    while (!js(QStringLiteral("!!(window.mapReady && window.mapReady())")).toBool()) {
        if (t.elapsed() > 60000) {
            *why = QStringLiteral("map page not ready");
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

bool EditorFixture::loadGpx(const QString &path, QString *why)
{
    // Both answers are queued before the call because carica_gpx asks its questions while it runs.
    dialogs.answer(path);
    dialogs.answerButton(QMessageBox::No); // no thinning
    w->carica_gpx();
    if (w->database_traccia.isEmpty()) {
        *why = QStringLiteral("nothing loaded from ") + path;
        return false;
    }
    const int n = int(w->database_traccia.size());
    if (!QTest::qWaitFor(
            [&] {
                return js(QStringLiteral("window.sourceData('track-points').features.length")).toInt() == n;
            },
            30000)) {
        *why = QStringLiteral("the page did not get the track");
        return false;
    }
    // Holding the data is not the same as having drawn it, so the wait for rest comes after the
    // count matches.
    if (!waitIdle()) {
        *why = QStringLiteral("the map did not settle");
        return false;
    }
    return true;
}

bool EditorFixture::centredOn(double lat, double lon)
{
    const QVariantList c =
        js(QStringLiteral("(function(){var c=map.getCenter();return [c.lng,c.lat];})()")).toList();
    // The page returns longitude first. The size test guards the indexing when no answer came.
    // 1e-7 degrees of latitude is about 1 cm.
    return c.size() == 2 && std::abs(c[0].toDouble() - lon) < 1e-7 && std::abs(c[1].toDouble() - lat) < 1e-7;
}

QVariant EditorFixture::js(const QString &script, int ms)
{
    // An answer that comes after the time-out must find live state, not this frame.
    struct Answer
    {
        QEventLoop loop;
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    w->web->page()->runJavaScript(script, [answer](const QVariant &v) {
        answer->value = v;
        answer->done = true;
        answer->loop.quit();
    });
    // On a time-out the value stays an invalid QVariant, which callers read as false, 0 or an
    // empty list. With the loop as context, the timer is dropped if the answer is destroyed first.
    QTimer::singleShot(ms, &answer->loop, &QEventLoop::quit);
    // If the callback has already run, its quit() came before exec() and has no effect, so
    // entering the loop would wait for the whole time-out.
    if (!answer->done) answer->loop.exec();
    return answer->value;
}

bool EditorFixture::waitIdle(int ms)
{
    const QString probe = QStringLiteral("!!(map && map.loaded() && !map.isMoving())");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (js(probe).toBool()) {
            // The map can look at rest for a moment before it starts on new data, so one good
            // probe is not enough and a second must agree 100 ms later.
            QTest::qWait(100);
            if (js(probe).toBool()) return true;
        }
        QTest::qWait(50);
    }
    return false;
}

std::optional<int> EditorFixture::mapSelection()
{
    // Shared with the callback: an answer that comes after the wait gave up must not write
    // into a finished call.
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    w->_get_selected_index_from_map([answer](const QVariant &v) {
        answer->value = v;
        answer->done = true;
    });
    // A time-out and a page with nothing selected both come back as no value.
    if (!QTest::qWaitFor([&] { return answer->done; }, 30000) || !answer->value.isValid() ||
        answer->value.isNull())
        return std::nullopt;
    return int(answer->value.toDouble());
}

bool EditorFixture::showPoint(int i, double zoom)
{
    // The index must lie within the track. Seventeen significant digits carry a double into the
    // script without loss.
    const TrackPoint &p = w->database_traccia.at(i);
    // The camera moves at once; what the pointer hits depends on it, not on the tiles drawn.
    return js(QStringLiteral("(function(){map.jumpTo({center:[%1,%2],zoom:%3});return !map.isMoving();})()")
                  .arg(p.lon_trackpoint, 0, 'g', 17)
                  .arg(p.lat_trackpoint, 0, 'g', 17)
                  .arg(zoom))
        .toBool();
}

// The result holds for the current camera only; ask again after the map has moved.
QPoint EditorFixture::pixelOf(int i)
{
    const TrackPoint &p = w->database_traccia.at(i);
    const QVariantList xy = js(QStringLiteral("(function(){var p=map.project([%1,%2]);return [p.x,p.y];})()")
                                   .arg(p.lon_trackpoint, 0, 'g', 17)
                                   .arg(p.lat_trackpoint, 0, 'g', 17))
                                .toList();
    if (xy.size() != 2) return QPoint(-1, -1);
    return QPoint(int(std::lround(xy[0].toDouble())), int(std::lround(xy[1].toDouble())));
}

QWidget *EditorFixture::mapInput() const
{
    // The web view takes its input through a child widget, its focus proxy; mouse events sent to
    // the view itself would not reach the page.
    return w->web->focusProxy() ? w->web->focusProxy() : w->web;
}

bool EditorFixture::clickPoint(int i)
{
    if (!showPoint(i)) return false;
    // The pixel is in the view's coordinates and has to be converted to those of the widget that
    // gets the event.
    const QPoint at = mapInput()->mapFrom(w->web, pixelOf(i));
    // The point is always brought to the middle of the map: two clicks there within the
    // double-click time would make one double click, which selects nothing.
    const int gap = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
    // With an interval of 400 ms the gap is 500, so a click 120 ms after the last one waits 380.
    // Only clicks made here are timed; a test that clicks on mapInput() directly must keep its own
    // distance.
    if (m_lastClick.isValid() && m_lastClick.elapsed() < gap) QTest::qWait(int(gap - m_lastClick.elapsed()));
    QTest::mouseMove(mapInput(), at);
    QTest::mouseClick(mapInput(), Qt::LeftButton, {}, at);
    m_lastClick.start();
    // True means the click was sent. The selection follows later, so callers have to poll for it.
    return true;
}

// Finds each candidate's distance to its nearest neighbour and keeps the largest: gaps of 4, 9 and
// 6 m pick the second. Ties keep the earlier candidate, and an empty list gives -1. The whole
// track is scanned for each candidate, so keep the list short on long tracks.
int loneliestPoint(const Track &track, const QList<int> &candidates)
{
    int best = -1;
    double bestGap = -1;
    for (int i : candidates) {
        double gap = std::numeric_limits<double>::max();
        for (int j = 0; j < track.size(); ++j)
            if (j != i)
                gap = std::min(gap, haversine_m(track[i].lat_trackpoint, track[i].lon_trackpoint,
                                                track[j].lat_trackpoint, track[j].lon_trackpoint));
        if (gap > bestGap) {
            bestGap = gap;
            best = i;
        }
    }
    return best;
}

} // namespace vexa::test
