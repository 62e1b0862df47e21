/*
 * Exercises the bridge between the program and the map page, in both directions, against the real
 * page and renderer. Most tests share one fixture: they send a track through the bridge, click or
 * drag at pixels worked out by the map itself, then read the page's sources and its hand-over
 * functions back with scripts. Because the page lives on between tests, its selection, layers and
 * running modes carry over, so a test sets up what it needs and puts back what it hides. Tests of
 * the token, of a page without its library and of load failures build separate pages.
 */
#include <QApplication>

#include "map/mapwebpage.h"
#include "mapfixture.h"
#include "testmain.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace vexa;
using vexa::test::MapFixture;

namespace {

// A null nota makes an ordinary point; another value makes it a note. The index is left for the
// caller to set.
TrackPoint pt(double lat, double lon, QVariant nota = nullValue())
{
    TrackPoint p;
    p.lat_trackpoint = lat;
    p.lon_trackpoint = lon;
    p.waypoint_nota = nota;
    return p;
}


// 30 points about 100 m apart heading east; every 10th a note.
Track straightTrack()
{
    Track t;
    for (int k = 0; k < 30; ++k) {
        TrackPoint p = pt(46.0, 11.0 + k * 0.0013, k % 10 == 0 ? QVariant(k / 10 + 1) : nullValue());
        p.indice = k;
        t.append(p);
    }
    return t;
}

// Text that is not a JSON object, including the empty text of a null answer, gives an empty
// object, so callers can test for missing keys without a separate check.
QJsonObject parseObject(const QVariant &v)
{
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

QString screenshotDir()
{
    const QString d = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(d);
    return QDir(d).absolutePath();
}

} // namespace

// The slots run in the order they are declared, and some lean on it: remoteRequestsHttpsOnly()
// reads the requests gathered by the tests before it, and storedTokenUsed(), which empties that
// list, comes later.
class TestMapBridge : public QObject
{
    Q_OBJECT
private:
    // cleanupTestCase() drops the fixture by hand, because m_tmp, declared after it, would
    // otherwise be removed first while the bridge still has its settings path in there.
    std::unique_ptr<MapFixture> f;
    QTemporaryDir m_tmp;

    // Sends the straight track and frames it so neighbouring points lie ~20 px apart.
    void showStraightTrack()
    {
        f->bridge->invia_traccia_a_mappa(straightTrack());
        // 11.01885 is 11.0 + 14.5 × 0.0013, halfway between points 14 and 15, the middle of the
        // track. The camera is set at once and is the same for every test that uses this, so
        // pixels can be compared between steps.
        f->js(QStringLiteral("map.jumpTo({center:[11.01885,46.0],zoom:15})"));
        QVERIFY(f->waitIdle());
    }
    // Repeats the spacing used in straightTrack(); the two must change together. The answer holds
    // for the present camera only, so ask again after the map has moved.
    QPointF pixelOf(int k) { return f->project(11.0 + k * 0.0013, 46.0); }
    QVariant selected()
    {
        // The text "pending" marks an answer that has not come, since a null answer is a valid
        // result here and means that nothing is selected. On a time-out the marker itself is
        // returned and fails the caller's comparison.
        QVariant out = QStringLiteral("pending");
        f->bridge->_get_selected_index_from_map([&](const QVariant &v) { out = v; });
        QElapsedTimer t;
        t.start();
        while (out == QVariant(QStringLiteral("pending")) && t.elapsed() < 30000)
            QTest::qWait(10);
        return out;
    }
    // Reads the stage through the same call that hands out the finished result. That result is
    // given once, so do not call this between Apply or Cancel and reading the outcome: it would
    // use it up. Empty text means that no stage was reported.
    QString stage()
    {
        return parseObject(f->js(QStringLiteral("window.takeTrackCorrection()")))
            .value(QStringLiteral("stage"))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The settings path is inside the temporary directory and no test writes a token to that
        // file, so this page runs without one; labelsAndOutdoor() counts on it.
        f = std::make_unique<MapFixture>(test::resourceDir(), m_tmp.filePath(QStringLiteral("settings.ini")));
        QString error;
        QVERIFY2(f->load(&error), qPrintable(error));
        // These tests need the real renderer: without WebGL they fail, never skip.
        QVERIFY2(test::hasWebGl(*f),
                 "no WebGL in the web engine (run under Xvfb with --ignore-gpu-blocklist)");
        // On failure the message gathers what the page knows: whether the library is there,
        // whether the map exists and has loaded, its source and its marker picture.
        QVERIFY2(f->waitReady(),
                 qPrintable(QStringLiteral("the map did not become ready: ") +
                            f->js(QStringLiteral(
                                      "typeof maplibregl + ' ' + (map ? 'map ' + map.loaded() : 'no map') + "
                                      "' ' + (function(){try{var s=map.getSource('track-points');return 'src "
                                      "'+typeof s + ' ' + map.hasImage('audio-wpt') + ' ' + "
                                      "window.mapReady();}catch(e){return 'ERR '+e;}})()"))
                                .toString()));
    }
    void cleanupTestCase() { f.reset(); }

    void markerIconSentAfterLoad()
    {
        // The shipped picture (48 px wide) replaces the page's drawn marker.
        QVERIFY(f->waitFor([&] {
            // The width reads as 0 while there is no picture and differs from 48 while the drawn
            // one is in place, so polling ends only when the shipped picture has arrived.
            return f->js(QStringLiteral(
                             "map.hasImage('audio-wpt') ? map.getImage('audio-wpt').data.width : 0"))
                       .toInt() == 48;
        }));
    }

    // A real track: the three sources match the track at once, feature i carrying id i.
    void sourcesMatchTrack()
    {
        Track track = test::readGpxTrack(
            test::realGpx(QStringLiteral("commons-dost__Ennstalerhuette_und_Tamischbachturm.gpx")));
        QVERIFY(track.size() > 100);
        // Notes are points 0, 40, 80 and so on, numbered 1, 2, 3.
        for (int k = 0; k < track.size(); k += 40)
            track[k].waypoint_nota = k / 40 + 1;
        int hookRuns = 0;
        // The hook captures a local by reference, so it is cleared again before this test ends;
        // the bridge outlives the counter.
        f->bridge->setBeforeTrackSent([&] { ++hookRuns; });
        QSignalSpy sent(f->bridge.get(), &MapBridge::trackSent);
        f->bridge->invia_traccia_a_mappa(track);
        // As after a load: the recentre waits for the map to draw the new track.
        f->bridge->recenter();
        f->bridge->setBeforeTrackSent({});
        QCOMPARE(hookRuns, 1);
        QCOMPARE(sent.size(), 1);

        // Collects everything in one script, so the three sources are compared as they stood at
        // the same moment.
        const QJsonObject got = parseObject(f->js(
            QStringLiteral("JSON.stringify({pts: window.sourceData('track-points').features.map(function(x){"
                           "  return [x.properties.id, x.geometry.coordinates[0], x.geometry.coordinates[1], "
                           "x.properties.flag];}),"
                           " line: window.sourceData('track-line').geometry.coordinates,"
                           " sel: window.sourceData('selected-point').features.length})")));
        const QJsonArray pts = got.value(QStringLiteral("pts")).toArray();
        const QJsonArray line = got.value(QStringLiteral("line")).toArray();
        QCOMPARE(pts.size(), track.size());
        QCOMPARE(line.size(), track.size());
        for (int i = 0; i < track.size(); ++i) {
            const QJsonArray p = pts.at(i).toArray();
            // The id must equal the position in the track, because a click hands that number back
            // as the selected index.
            QCOMPARE(p.at(0).toInt(), i);
            // Coordinates are in GeoJSON order, longitude first. QCOMPARE on doubles allows a
            // relative difference of about 1e-12, so a position rounded to a few decimals on its
            // way to the page would fail.
            QCOMPARE(p.at(1).toDouble(), track[i].lon_trackpoint);
            QCOMPARE(p.at(2).toDouble(), track[i].lat_trackpoint);
            QCOMPARE(p.at(3).toBool(), track[i].isNote());
            QCOMPARE(line.at(i).toArray().at(0).toDouble(), track[i].lon_trackpoint);
            QCOMPARE(line.at(i).toArray().at(1).toDouble(), track[i].lat_trackpoint);
        }
        QCOMPARE(got.value(QStringLiteral("sel")).toInt(), 0);

        // Once drawn, the start is in the middle of the view.
        const QPointF centre(f->view.width() / 2.0, f->view.height() / 2.0);
        // project() rounds to whole pixels and the view's middle may fall on a half, so a distance
        // under 2 pixels counts as centred.
        QVERIFY(f->waitFor([&] {
            return QLineF(f->project(track[0].lon_trackpoint, track[0].lat_trackpoint), centre).length() <
                   2.0;
        }));
        QVERIFY(f->waitIdle());
        // Fit the whole track for the picture, then grab one event-loop turn after the answer.
        f->js(QStringLiteral(
            "(function(){var c=window.sourceData('track-line').geometry.coordinates;"
            "var b=c.reduce(function(b,p){return b.extend(p);},new maplibregl.LngLatBounds(c[0],c[0]));"
            "map.fitBounds(b,{padding:40,duration:0});})()"));
        // Even with duration 0 the new camera needs its tiles settled and a frame drawn before the
        // grab.
        QVERIFY(f->waitIdle());
        QTest::qWait(0);
        QCoreApplication::processEvents();
        const QImage shot = f->view.grab().toImage();
        QVERIFY(shot.save(screenshotDir() + QStringLiteral("/map_track.png")));
        // The orange track line shows in the picture.
        int orange = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                // Counts pixels in the colour range of the line: strong red, middling green,
                // little blue. More than 500 of them means a drawn line, not a few stray pixels of
                // the same shade.
                const QColor c = shot.pixelColor(x, y);
                orange += c.red() > 200 && c.green() > 80 && c.green() < 150 && c.blue() < 60;
            }
        QVERIFY2(orange > 500, qPrintable(QString::number(orange)));
    }

    // Sending an empty track still runs the hook but emits no trackSent and leaves the page as it
    // was: the 30 points sent first are still there.
    void emptyTrackSendsNothing()
    {
        f->bridge->invia_traccia_a_mappa(straightTrack());
        int hookRuns = 0;
        f->bridge->setBeforeTrackSent([&] { ++hookRuns; });
        QSignalSpy sent(f->bridge.get(), &MapBridge::trackSent);
        f->bridge->invia_traccia_a_mappa(Track{});
        f->bridge->setBeforeTrackSent({});
        QCOMPARE(hookRuns, 1); // a correction still ends
        QCOMPARE(sent.size(), 0);
        QCOMPARE(f->js(QStringLiteral("window.sourceData('track-points').features.length")).toInt(), 30);
    }

    // The selection as the program's scripts write it, read back through the bridge.
    void selectedIndex_data()
    {
        // `properties` is JavaScript source for the selected feature's properties. The rows fix
        // the order of choice, id, then idx, then i, with null passed over: {id:4, idx:9} gives 4
        // and {id:null, idx:2} gives 2. Zero is a real index and must not be taken for a missing
        // one, while numeric text is converted.
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("id") << "{id:4, idx:9}" << QVariant(4.0);
        QTest::newRow("idx only") << "{idx:7}" << QVariant(7.0);
        QTest::newRow("null id, idx") << "{id:null, idx:2}" << QVariant(2.0);
        QTest::newRow("i last") << "{i:5}" << QVariant(5.0);
        QTest::newRow("zero") << "{id:0}" << QVariant(0.0);
        QTest::newRow("numeric text") << "{id:'12'}" << QVariant(12.0);
        QTest::newRow("not numeric") << "{id:'abc'}" << QVariant();
        QTest::newRow("blank text") << "{id:' '}" << QVariant();
        QTest::newRow("boolean") << "{id:true}" << QVariant();
        QTest::newRow("no keys") << "{}" << QVariant();
        // Empty text stands for no feature at all, unlike "{}", which is a selected feature
        // without any of the keys.
        QTest::newRow("nothing selected") << "" << QVariant();
    }
    void selectedIndex()
    {
        QFETCH(QString, properties);
        QFETCH(QVariant, expected);
        const QString features =
            properties.isEmpty()
                ? QString()
                : QStringLiteral("{type:'Feature',properties:%1,geometry:{type:'Point',coordinates:[11,46]}}")
                      .arg(properties);
        // Writes the selection directly and wraps sourceData() to count the reads. The original is
        // kept in __sd the first time only, so later rows wrap it again and not an earlier
        // wrapper, which would count twice.
        f->js(QStringLiteral(
                  "map.getSource('selected-point').setData({type:'FeatureCollection',features:[%1]});"
                  "window.__reads=0;var __sd=window.__sd||window.sourceData;window.__sd=__sd;"
                  "window.sourceData=function(n){window.__reads++;return __sd(n);};")
                  .arg(features));
        QElapsedTimer t;
        t.start();
        const QVariant got = selected();
        const qint64 ms = t.elapsed();
        // Puts the page's own function back before the checks, since a failed check returns at
        // once and would leave the counter in place for later tests.
        f->js(QStringLiteral("window.sourceData=window.__sd;"));
        QCOMPARE(got, expected);
        const int reads = f->js(QStringLiteral("window.__reads")).toInt();
        if (expected.isValid()) {
            // A usable index ends the search on the first read, with no wait.
            QCOMPARE(reads, 1);
        } else {
            // Five retries 60 ms apart before giving up.
            QCOMPARE(reads, 6);
            QVERIFY2(ms >= 280, qPrintable(QString::number(ms)));
        }
    }

    // A click on a track point selects it; the page keeps the feature of the track.
    void clickSelectsPoint()
    {
        showStraightTrack();
        // Sending a track keeps the selected index, so a selection left by an earlier test would
        // survive showStraightTrack() and could hide a click that did nothing.
        f->js(QStringLiteral("window.clearSelection()"));
        // A few pixels off the point on purpose: a click near it must be enough.
        f->click(pixelOf(7) + QPointF(3, -2));
        QCOMPARE(selected(), QVariant(7.0));
        std::optional<int> idx;
        bool answered = false;
        // The same selection through the typed call, which answers with an optional int where
        // selected() gets the page's raw value.
        f->bridge->selectedIndex([&](std::optional<int> v) {
            idx = v;
            answered = true;
        });
        QTRY_VERIFY(answered);
        QCOMPARE(idx, std::optional<int>(7));
        // A click far from the line leaves the selection alone.
        f->click(pixelOf(7) + QPointF(0, 80));
        QCOMPARE(selected(), QVariant(7.0));
        // A new track keeps the index selected and shows that point where it now lies; an
        // index the new track lacks is dropped.
        Track moved = straightTrack();
        // 0.001° of latitude is about 111 m. Only point 7 moves, so the selected feature must take
        // its place from the new track and not keep the clicked one.
        moved[7].lat_trackpoint = 46.001;
        f->bridge->invia_traccia_a_mappa(moved);
        QCOMPARE(selected(), QVariant(7.0));
        QCOMPARE(
            f->js(QStringLiteral("window.sourceData('selected-point').features[0].geometry.coordinates[1]"))
                .toDouble(),
            46.001);
        // Keeps points 0 to 4, so index 7 no longer exists and the selection must go.
        f->bridge->invia_traccia_a_mappa(moved.mid(0, 5));
        QCOMPARE(f->js(QStringLiteral("window.sourceData('selected-point').features.length")).toInt(), 0);
        showStraightTrack();
        f->click(pixelOf(7));
        f->js(QStringLiteral("window.clearSelection()"));
        QCOMPARE(selected(), QVariant());
    }

    // While move mode is on, a click stores a target position and leaves the selection alone;
    // after moveModeStop() clicks select again. Point 3 is selected first so that a changed
    // selection would show.
    void moveModeTarget()
    {
        showStraightTrack();
        f->click(pixelOf(3));
        QCOMPARE(selected(), QVariant(3.0));
        f->js(QStringLiteral("window.moveModeStart()"));
        // Starting the mode must not leave a target from before; an unset target reads as false.
        QVERIFY(!f->js(QStringLiteral("window.readMoveTarget()")).toBool());
        const QPointF at = pixelOf(12) + QPointF(0, 40);
        f->click(at);
        const QVariantList target = f->js(QStringLiteral("window.readMoveTarget()")).toList();
        QCOMPARE(target.size(), 2);
        // readLngLatAt() answers with JSON text while readMoveTarget() gives a list, hence the
        // parsing on this side only. Both are compared to 1e-6 of a degree.
        const QVariantList expected =
            QJsonDocument::fromJson(
                f->js(QStringLiteral("window.readLngLatAt(%1,%2)").arg(at.x()).arg(at.y()))
                    .toString()
                    .toUtf8())
                .array()
                .toVariantList();
        QCOMPARE(expected.size(), 2);
        QVERIFY(std::abs(target[0].toDouble() - expected[0].toDouble()) < 1e-6);
        QVERIFY(std::abs(target[1].toDouble() - expected[1].toDouble()) < 1e-6);
        // The click set the target, not the selection.
        QCOMPARE(selected(), QVariant(3.0));
        f->js(QStringLiteral("window.clearMoveTarget()"));
        QVERIFY(!f->js(QStringLiteral("window.readMoveTarget()")).toBool());
        f->js(QStringLiteral("window.moveModeStop()"));
        // A click after the mode has ended must select point 9 and must not set a target.
        f->click(pixelOf(9));
        QVERIFY(!f->js(QStringLiteral("window.readMoveTarget()")).toBool());
        QCOMPARE(selected(), QVariant(9.0));
        // The pointer's last position, as JSON text, is there for the line insertion.
        f->hover(at);
        // Both functions give text, so they are compared as text: the same pixel must produce
        // exactly the same digits.
        QCOMPARE(f->js(QStringLiteral("window.readCursorLngLat()")),
                 f->js(QStringLiteral("window.readLngLatAt(%1,%2)").arg(at.x()).arg(at.y())));
    }

    // First and second fixed points, a guide, a drag, the blue preview, Apply: the result
    // moves only the points in between, smoothly, with the guide where it was dropped.
    void correctionDragAndApply()
    {
        // Takes the page through its stages in order: first, last, guide, ready, dragging,
        // preview. A refused click leaves the stage unchanged, which is how the two refusals are
        // recognised.
        showStraightTrack();
        const QString labels = QStringLiteral(
            "{start:'S',first:'F1',last:'L1',guide:'G1',ready:'R1',dragging:'D1',target:'T1',preview:'P1',"
            "apply:'Applica',cancel:'Annulla',done:'ok',error:'err'}");
        QVERIFY(f->js(QStringLiteral("window.startTrackCorrection(%1)").arg(labels)).toBool());
        QCOMPARE(stage(), QStringLiteral("first"));
        f->click(pixelOf(5));
        QCOMPARE(stage(), QStringLiteral("last"));
        // Points 5 and 6 are neighbours, so nothing would be left to correct between them.
        f->click(pixelOf(6)); // no point left in between: refused
        QCOMPARE(stage(), QStringLiteral("last"));
        f->click(pixelOf(17));
        QCOMPARE(stage(), QStringLiteral("guide"));
        // The guide must lie between the fixed points 5 and 17; 20 is beyond the second one.
        f->click(pixelOf(20)); // outside the stretch: refused
        QCOMPARE(stage(), QStringLiteral("guide"));
        f->click(pixelOf(11));
        QCOMPARE(stage(), QStringLiteral("ready"));
        QCOMPARE(f->js(QStringLiteral("document.getElementById('corr-text').textContent")).toString(),
                 QStringLiteral("R1"));

        const QPointF from = pixelOf(11);
        // Screen y grows downwards, so -60 drags the guide north; the shifts checked at the end
        // must therefore be positive.
        const QPointF to = from + QPointF(0, -60);
        // Sends the press alone, where MapFixture::drag() would send the whole gesture, so that
        // the "dragging" stage can be seen before the release.
        f->js(QStringLiteral(
                  "(function(){var c=map.getCanvas(),r=c.getBoundingClientRect();"
                  "c.dispatchEvent(new MouseEvent('mousedown',{bubbles:true,cancelable:true,view:window,"
                  "clientX:r.left+%1,clientY:r.top+%2,button:0,buttons:1}));})()")
                  .arg(from.x())
                  .arg(from.y()));
        QCOMPARE(stage(), QStringLiteral("dragging"));
        f->js(QStringLiteral(
                  "(function(){var c=map.getCanvas(),r=c.getBoundingClientRect();"
                  "c.dispatchEvent(new MouseEvent('mousemove',{bubbles:true,cancelable:true,view:window,"
                  "clientX:r.left+%1,clientY:r.top+%2,button:0,buttons:1}));"
                  "c.dispatchEvent(new MouseEvent('mouseup',{bubbles:true,cancelable:true,view:window,"
                  "clientX:r.left+%1,clientY:r.top+%2,button:0,buttons:0}));})()")
                  .arg(to.x())
                  .arg(to.y()));
        QCOMPARE(stage(), QStringLiteral("preview"));
        // The map did not pan under the drag.
        QCOMPARE(pixelOf(11), from);

        const QJsonObject ui = parseObject(f->js(QStringLiteral(
            "JSON.stringify({shown:getComputedStyle(document.getElementById('corr-buttons')).display,"
            " apply:document.getElementById('corr-apply').textContent,"
            " cancel:document.getElementById('corr-cancel').textContent,"
            " preview:window.sourceData('correction-preview').geometry.coordinates.length,"
            " colour:map.getPaintProperty('correction-preview-layer','line-color')})")));
        QCOMPARE(ui.value(QStringLiteral("shown")).toString(), QStringLiteral("block"));
        QCOMPARE(ui.value(QStringLiteral("apply")).toString(), QStringLiteral("Applica"));
        QCOMPARE(ui.value(QStringLiteral("cancel")).toString(), QStringLiteral("Annulla"));
        // The preview runs from one fixed point to the other inclusive: 17 - 5 + 1 = 13 positions.
        QCOMPARE(ui.value(QStringLiteral("preview")).toInt(), 13);
        QCOMPARE(ui.value(QStringLiteral("colour")).toString(), QStringLiteral("#1e88e5"));
        QVERIFY(f->waitIdle());
        QTest::qWait(0);
        f->view.grab().save(screenshotDir() + QStringLiteral("/map_correction.png"));

        // From here the page holds the finished result for one reading, so it is taken whole and
        // stage() is not used again.
        f->js(QStringLiteral("document.getElementById('corr-apply').click()"));
        const QJsonObject result = parseObject(f->js(QStringLiteral("window.takeTrackCorrection()")));
        QCOMPARE(result.value(QStringLiteral("start")).toInt(), 5);
        QCOMPARE(result.value(QStringLiteral("guide")).toInt(), 11);
        const QJsonArray points = result.value(QStringLiteral("points")).toArray();
        // The result leaves out both fixed points: points 6 to 16 are 11 positions, and the end
        // follows from the start and this count.
        QCOMPARE(points.size(), 11); // end = 5 + 11 + 1 = 17
        const QVariantList dropped =
            QJsonDocument::fromJson(
                f->js(QStringLiteral("window.readLngLatAt(%1,%2)").arg(to.x()).arg(to.y()))
                    .toString()
                    .toUtf8())
                .array()
                .toVariantList();
        // The first returned position belongs to track point 6, so guide 11 is at 11 - 6 = 5.
        const QJsonArray guide = points.at(11 - 6).toArray();
        QVERIFY(std::abs(guide.at(0).toDouble() - dropped[0].toDouble()) < 1e-7);
        QVERIFY(std::abs(guide.at(1).toDouble() - dropped[1].toDouble()) < 1e-7);
        // North shift grows towards the guide and shrinks after it; every inner point moves.
        double prev = 0.0;
        // The straight track lies at latitude 46.0, so what is above that is the shift. `prev`
        // starts at 0; up to point 11 a shift may not be smaller than the one before it, from
        // point 12 on it may not be larger.
        for (int k = 6; k <= 16; ++k) {
            const double shift = points.at(k - 6).toArray().at(1).toDouble() - 46.0;
            QVERIFY2(shift > 0.0, qPrintable(QString::number(k)));
            if (k <= 11)
                QVERIFY(shift >= prev);
            else
                QVERIFY(shift <= prev);
            prev = shift;
        }
        // Handed out once; then the correction is over and the preview gone.
        const QJsonObject after = parseObject(f->js(QStringLiteral("window.takeTrackCorrection()")));
        // A second reading must bring neither a stage nor points, so the same correction cannot be
        // applied twice.
        QVERIFY(!after.contains(QStringLiteral("stage")) && !after.contains(QStringLiteral("points")));
        QCOMPARE(f->js(QStringLiteral("window.sourceData('correction-preview').geometry.coordinates.length"))
                     .toInt(),
                 0);
    }

    // After M the next click places the guide; Cancel ends without points.
    void correctionTargetAndCancel()
    {
        showStraightTrack();
        // With no correction running the call must answer false; this relies on the test before
        // having ended its own.
        QVERIFY(!f->js(QStringLiteral("window.moveTrackCorrectionGuide()")).toBool()); // none running
        // Without labels the page falls back to its built-in texts, which is why the button reads
        // "Apply" further down.
        f->js(QStringLiteral("window.startTrackCorrection({})"));
        f->click(pixelOf(20));
        // Clicking 20 and then 10 gives the stretch from 10 to 20, and guide 14 is inside it.
        f->click(pixelOf(10)); // the second point may lie before the first
        f->click(pixelOf(14));
        QCOMPARE(stage(), QStringLiteral("ready"));
        QVERIFY(f->js(QStringLiteral("window.moveTrackCorrectionGuide()")).toBool());
        QCOMPARE(stage(), QStringLiteral("target"));
        // In the "target" stage a plain click puts the guide 50 pixels below its point and leads
        // to the preview, with no drag.
        f->click(pixelOf(14) + QPointF(0, 50));
        QCOMPARE(stage(), QStringLiteral("preview"));
        QCOMPARE(f->js(QStringLiteral("document.getElementById('corr-apply').textContent")).toString(),
                 QStringLiteral("Apply"));
        f->js(QStringLiteral("document.getElementById('corr-cancel').click()"));
        const QJsonObject r = parseObject(f->js(QStringLiteral("window.takeTrackCorrection()")));
        // A cancelled correction still gives an object, without stage or points. That tells the
        // program that it is over, where a null answer is what a page gives when it has nothing to
        // say.
        QVERIFY(!r.isEmpty());
        QVERIFY(!r.contains(QStringLiteral("stage")) && !r.contains(QStringLiteral("points")));

        // Stopping from the program ends one under way at once.
        f->js(QStringLiteral("window.startTrackCorrection({})"));
        QCOMPARE(stage(), QStringLiteral("first"));
        // Unlike Cancel this needs no button on the page, so the program can end a correction at
        // whatever stage it is.
        f->js(QStringLiteral("window.stopTrackCorrection()"));
        QVERIFY(!parseObject(f->js(QStringLiteral("window.takeTrackCorrection()")))
                     .contains(QStringLiteral("stage")));
        // With the correction over, clicks select again.
        f->click(pixelOf(4));
        QCOMPARE(selected(), QVariant(4.0));
    }

    // Each clicked marker's audio_id is handed out once.
    void audioClickOnce()
    {
        Track t = straightTrack();
        // Point 8 carries its audio as note information inside the track, while the other marker
        // travels in a separate list because it has no place on the track.
        t[8].note().info.insert(QStringLiteral("ha_audio"), true);
        t[8].note().info.insert(QStringLiteral("audio_id"), QStringLiteral("audio_001_5"));
        const QVariantMap unplaced{{QStringLiteral("lat"), 46.003},
                                   {QStringLiteral("lon"), 11.02},
                                   {QStringLiteral("flag"), false},
                                   {QStringLiteral("wpt_tipo"), QStringLiteral("audio")},
                                   {QStringLiteral("audio_stato"), QStringLiteral("da_collocare")},
                                   {QStringLiteral("audio_id"), QStringLiteral("audio_002_9")},
                                   {QStringLiteral("in_traccia"), false},
                                   {QStringLiteral("numero"), 2},
                                   {QStringLiteral("nome"), QStringLiteral("Guado")}};
        f->bridge->invia_traccia_a_mappa(t, {}, QVariantList{unplaced});
        f->js(QStringLiteral("map.jumpTo({center:[11.01885,46.0],zoom:15})"));
        QVERIFY(f->waitIdle());
        // This source holds just the unplaced marker; the one on point 8 is not counted here.
        QCOMPARE(f->js(QStringLiteral("window.sourceData('audio-markers').features.length")).toInt(), 1);
        // Must be empty before the first click, or an id left over would shift the order checked
        // next.
        QVERIFY(f->js(QStringLiteral("window.takeAudioClick()")).isNull());
        f->click(f->project(11.02, 46.003));
        f->click(pixelOf(8));
        // Ids come out in the order of the clicks, first the unplaced marker and then point 8.
        // Both clicks were made before the first reading, so the page has to queue them and not
        // keep just the last.
        QCOMPARE(f->js(QStringLiteral("window.takeAudioClick()")).toString(), QStringLiteral("audio_002_9"));
        QCOMPARE(f->js(QStringLiteral("window.takeAudioClick()")).toString(), QStringLiteral("audio_001_5"));
        QVERIFY(!f->js(QStringLiteral("window.takeAudioClick()")).toBool());
        // Hidden markers take no clicks.
        f->js(QStringLiteral(
            "['audio-points-layer','audio-unplaced-layer','audio-unplaced-label','audio-wpt-icon-layer']"
            ".forEach(function(l){map.setLayoutProperty(l,'visibility','none');})"));
        f->click(f->project(11.02, 46.003));
        QVERIFY(!f->js(QStringLiteral("window.takeAudioClick()")).toBool());
        // The page is shared with the tests that follow, so the layers are shown again.
        f->js(QStringLiteral(
            "['audio-points-layer','audio-unplaced-layer','audio-unplaced-label','audio-wpt-icon-layer']"
            ".forEach(function(l){map.setLayoutProperty(l,'visibility','visible');})"));
    }

    void labelsAndOutdoor()
    {
        // Drops errors collected by earlier tests; the last check is about the layer changes made
        // here.
        f->consoleErrors.clear();
        // One digit per layer in the order listed: imagery, labels, outdoor map. 1 means not
        // hidden, so "110" is labels over imagery.
        const QString vis =
            QStringLiteral("['img-sat-layer','img-sat-labels-layer','img-outdoor-layer'].map(function(l){"
                           "return map.getLayoutProperty(l,'visibility')==='none'?0:1;}).join('')");
        // Without a token the labels lie over the plain imagery.
        QCOMPARE(f->js(vis).toString(), QStringLiteral("110"));
        f->bridge->toggle_etichetta(false);
        QCOMPARE(f->js(vis).toString(), QStringLiteral("100"));
        // Stands in for the menu entry. The outdoor map ticks it without emitting toggled(): a
        // slot that passed the signal on to toggle_etichetta(true) would switch straight back to
        // "110", as the call below shows.
        QAction labels;
        labels.setCheckable(true);
        labels.setChecked(false);
        QSignalSpy toggled(&labels, &QAction::toggled);
        f->bridge->mappa_outdoor(&labels);
        QCOMPARE(f->js(vis).toString(), QStringLiteral("001"));
        QVERIFY(labels.isChecked());
        QCOMPARE(toggled.size(), 0);
        f->bridge->toggle_etichetta(true);
        QCOMPARE(f->js(vis).toString(), QStringLiteral("110"));
        QVERIFY(f->waitIdle());
        QCOMPARE(f->consoleErrors, QStringList());
    }

    // Offline every tile fails; the page keeps working, and only https was ever asked.
    void remoteRequestsHttpsOnly()
    {
        const QStringList remote = test::MapFixture::interceptor().remote();
        // An empty list would let the loop pass without checking anything, so at least one request
        // must have been made.
        QVERIFY(!remote.isEmpty());
        for (const QString &u : remote)
            QVERIFY2(u.startsWith(QLatin1String("https://")), qPrintable(u));
        QVERIFY(f->js(QStringLiteral("window.loadTrack([])")).toBool());
    }

    // A stored personal token reaches the tile addresses and nowhere else.
    void storedTokenUsed()
    {
        const QString settings = m_tmp.filePath(QStringLiteral("token.ini"));
        {
            // The inner block ends the QSettings object, whose destructor writes the file, before
            // the fixture reads it. The blanks and quotes around the token must be stripped on
            // reading.
            QSettings s(settings, QSettings::IniFormat);
            s.setValue(QStringLiteral("mapbox/token"), QStringLiteral(" 'pk.testTOKEN.abc_1' "));
        }
        // The list belongs to the process and still holds the addresses asked for by other pages
        // without this token.
        test::MapFixture::interceptor().clear();
        MapFixture g(test::resourceDir(), settings);
        QStringList console;
        QObject::connect(qobject_cast<MapWebPage *>(g.view.page()), &MapWebPage::consoleMessage,
                         [&](int, const QString &m, int) { console << m; });
        QVERIFY(g.load());
        QCOMPARE(g.bridge->mapbox_token(), QStringLiteral("pk.testTOKEN.abc_1"));
        QVERIFY(g.waitReady());
        // Makes the page print an address with the token in it, so that the check on console
        // messages has a message to examine; the token must not appear in what consoleMessage
        // passes on.
        g.js(QStringLiteral(
            "console.error('tile https://api.example/x?access_token=pk.testTOKEN.abc_1&a=1')"));
        QTRY_VERIFY_WITH_TIMEOUT(!g.interceptor().remote().isEmpty(), 30000);
        bool tokenTile = false;
        for (const QString &u : g.interceptor().remote()) {
            QVERIFY2(u.startsWith(QLatin1String("https://")), qPrintable(u));
            // Other addresses may lack the token; one that carries it is enough.
            tokenTile |= u.contains(QLatin1String("access_token=pk.testTOKEN.abc_1"));
        }
        QVERIFY(tokenTile);
        QTRY_VERIFY(!console.isEmpty());
        for (const QString &m : console)
            QVERIFY2(!m.contains(QLatin1String("testTOKEN")), qPrintable(m));
    }

    // Without its map library the page still answers every call softly.
    // The entry array (loadTrack, for the page's other callers) and the compact form the bridge
    // sends give the page the same sources, read back the same way.
    void entriesAndColumnsAgree()
    {
        // Covers the cases where the two forms could differ: notes, a point with audio, a point
        // with another type and a marker off the track.
        Track track = straightTrack();
        track[5].note().info.insert(QStringLiteral("ha_audio"), true);
        track[5].note().info.insert(QStringLiteral("audio_id"), QStringLiteral("audio_1_5"));
        track[5].note().info.insert(QStringLiteral("audio_stato"), QStringLiteral("collocata"));
        track[20].note().info.insert(QStringLiteral("wpt_tipo"), QStringLiteral("posizione"));
        const QVariantList markers{
            QVariantMap{{QStringLiteral("lat"), 46.001},
                        {QStringLiteral("lon"), 11.002},
                        {QStringLiteral("in_traccia"), false},
                        {QStringLiteral("audio_stato"), QStringLiteral("da_collocare")},
                        {QStringLiteral("audio_id"), QStringLiteral("audio_2_0")},
                        {QStringLiteral("numero"), 2}}};
        // The order of this list matters: positions 2 and 3 of the result are checked further down
        // as audio-track and audio-markers.
        const QString read = QStringLiteral(
            "JSON.stringify(['track-points','track-line','audio-track','audio-markers'].map(function(n){"
            "return window.sourceData(n);}))");
        QVERIFY(
            f->js(QStringLiteral("window.loadTrack(%1)").arg(build_track_payload(track, markers))).toBool());
        const QString fromEntries = f->js(read).toString();
        QVERIFY(f->js(QStringLiteral("window.loadTrackColumns(%1)").arg(build_track_columns(track, markers)))
                    .toBool());
        const QString fromColumns = f->js(read).toString();
        // Guards the comparison after it, since two empty answers would be equal too.
        QVERIFY(fromEntries.size() > 1000);
        QCOMPARE(fromColumns, fromEntries);
        const QJsonArray sources = QJsonDocument::fromJson(fromColumns.toUtf8()).array();
        QCOMPARE(sources.at(2).toObject().value(QStringLiteral("features")).toArray().size(), 1);
        QCOMPARE(sources.at(3).toObject().value(QStringLiteral("features")).toArray().size(), 1);
        // Columns of different length cannot describe the same points, so the page must refuse
        // them with false.
        QVERIFY(!f->js(QStringLiteral("window.loadTrackColumns({lon:'AAAA',lat:''})")).toBool());
    }

    // The directory holds the page alone, so the map library beside it cannot be found. The page
    // must still load, define its functions, keep the track data it is sent and answer the rest
    // with null or false.
    void pageWithoutLibrary()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QDir(test::resourceDir()).filePath(QStringLiteral("mappa.html")),
                            dir.filePath(QStringLiteral("mappa.html"))));
        MapFixture g(dir.path(), m_tmp.filePath(QStringLiteral("settings.ini")));
        QVERIFY(g.load());
        const QStringList functions{QStringLiteral("loadTrack"),
                                    QStringLiteral("recenterFirst"),
                                    QStringLiteral("setAudioWptIcon"),
                                    QStringLiteral("toggleLabels"),
                                    QStringLiteral("setOutdoor"),
                                    QStringLiteral("clearSelection"),
                                    QStringLiteral("readCursorLngLat"),
                                    QStringLiteral("readLngLatAt"),
                                    QStringLiteral("moveModeStart"),
                                    QStringLiteral("moveModeStop"),
                                    QStringLiteral("readMoveTarget"),
                                    QStringLiteral("clearMoveTarget"),
                                    QStringLiteral("startTrackCorrection"),
                                    QStringLiteral("takeTrackCorrection"),
                                    QStringLiteral("moveTrackCorrectionGuide"),
                                    QStringLiteral("stopTrackCorrection"),
                                    QStringLiteral("takeAudioClick"),
                                    QStringLiteral("sourceData")};
        for (const QString &fn : functions)
            QVERIFY2(g.js(QStringLiteral("typeof window.%1").arg(fn)).toString() == QLatin1String("function"),
                     qPrintable(fn));
        g.bridge->invia_traccia_a_mappa(straightTrack());
        // sourceData() gives the track back although there is no map to hold a source, so the page
        // keeps its own copy.
        QCOMPARE(g.js(QStringLiteral("window.sourceData('track-points').features.length")).toInt(), 30);
        // These three have no result to check; what counts is that the page still answers
        // afterwards.
        g.bridge->recenter();
        g.bridge->toggle_etichetta(false);
        g.bridge->mappa_outdoor();
        QVariant sel = QStringLiteral("pending");
        g.bridge->_get_selected_index_from_map([&](const QVariant &v) { sel = v; });
        // The marker is needed because the expected answer is itself null.
        QTRY_VERIFY(sel != QVariant(QStringLiteral("pending")));
        QVERIFY(sel.isNull());
        QVERIFY(g.js(QStringLiteral("window.takeTrackCorrection()")).isNull());
        QVERIFY(!g.js(QStringLiteral("window.readMoveTarget()")).toBool());
        QVERIFY(g.js(QStringLiteral("window.readLngLatAt(10,10)")).isNull());
        QVERIFY(!g.js(QStringLiteral("window.takeAudioClick()")).toBool());
        // A call through the bridge's function interface answers null for a missing function.
        QVariant missing = QStringLiteral("pending");
        g.bridge->call(QStringLiteral("noSuchFunction"), {}, [&](const QVariant &v) { missing = v; });
        QTRY_VERIFY(missing != QVariant(QStringLiteral("pending")));
        QVERIFY(missing.isNull());
    }

    // Arguments travel as JSON: text that looks like code stays text.
    void callPassesArgumentsAsData()
    {
        QVariant got = QStringLiteral("pending");
        // Returns the type along with the values, to show that the first argument arrives as one
        // string and is not evaluated.
        f->js(QStringLiteral("window.__echo=function(a,b){return [typeof a, a, b];}"));
        // If this were pasted into the script between quotes, it would end the string and the call
        // and then set __pwned. Arriving intact, it leaves that variable undefined.
        const QString nasty = QStringLiteral("'); window.__pwned=1; ('\u00e8</script>");
        f->bridge->call(QStringLiteral("__echo"), QJsonArray{nasty, 3}, [&](const QVariant &v) { got = v; });
        QTRY_VERIFY(got != QVariant(QStringLiteral("pending")));
        QCOMPARE(got.toList(), (QVariantList{QStringLiteral("string"), nasty, 3}));
        QVERIFY(f->js(QStringLiteral("window.__pwned")).isNull());
        QVariant bad = QStringLiteral("pending");
        // This is an expression and not a plain function name, so the bridge must answer with an
        // invalid value; it still calls back, so a caller is not left waiting.
        f->bridge->call(QStringLiteral("alert(1)//"), {}, [&](const QVariant &v) { bad = v; });
        QTRY_VERIFY(bad != QVariant(QStringLiteral("pending")));
        QVERIFY(!bad.isValid());
    }

    // A page that cannot be prepared stops start-up with its error.
    void loadFailures_data()
    {
        // A null QString means that no file is written, which is why the rows and the test use
        // isNull(): an empty but existing page would be a different case.
        QTest::addColumn<QString>("html"); // empty: no file at all
        QTest::addColumn<QString>("error");
        QTest::newRow("missing file") << QString() << "mappa.html: cannot be read";
        QTest::newRow("no placeholder") << "<html></html>"
                                        << "mappa.html: Mapbox token placeholder missing or duplicated";
        // The placeholder must occur exactly once; none and two give the same error.
        QTest::newRow("two placeholders") << "__VEXA_MAPBOX_TOKEN_JSON__ __VEXA_MAPBOX_TOKEN_JSON__"
                                          << "mappa.html: Mapbox token placeholder missing or duplicated";
    }
    void loadFailures()
    {
        QFETCH(QString, html);
        QFETCH(QString, error);
        QTemporaryDir dir;
        if (!html.isNull()) {
            QFile out(dir.filePath(QStringLiteral("mappa.html")));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(html.toUtf8());
        }
        QWebEngineView view;
        test::ScriptedDialogs dialogs;
        MapBridge::Options o;
        o.resourceDir = dir.path();
        // Uses a bare view and bridge instead of MapFixture, to read the returned error directly.
        // loadPage() reports these failures by its return value, before any page is loaded, so
        // there is nothing to wait for.
        MapBridge bridge(&view, dialogs, &view, o);
        const std::optional<QString> err = bridge.loadPage();
        QVERIFY(err.has_value());
        // Compared by its beginning, since the message may go on with a detail.
        QVERIFY2(err->startsWith(error), qPrintable(*err));
        QVERIFY(!bridge.isLoaded());
    }
};

VEXA_GUI_TEST_MAIN(TestMapBridge)
#include "test_mapbridge.moc"
