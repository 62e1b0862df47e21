// The editor with a generated 1,000,000-point GPX on its real page: the whole track fitted,
// a click at a high zoom selecting the point's index in the whole track, column A, a move
// and a correction reading back exact indices, and a renderer that dies coming back with the
// track and the selection. Writes screenshots of the whole track and of a close-up.
#include "editorfixture.h"
#include "mapfixture.h"
#include "testmain.h"

#include "app/mainwindow.h"
#include "common/catalogue.h"
#include "map/mapbridge.h"
#include "map/pointcommands.h"
#include "sheet/noterow.h"
#include "trackgenerator.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <sys/types.h>

using namespace vexa;

namespace {

constexpr int POINTS = 1000000;

QString screenshotDir()
{
    const QString dir =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// Metres between two points, flat-earth (close points only).
double flatMetres(const TrackPoint &a, const TrackPoint &b)
{
    const double k = std::cos(a.lat_trackpoint * M_PI / 180.0);
    const double dx = (a.lon_trackpoint - b.lon_trackpoint) * k, dy = a.lat_trackpoint - b.lat_trackpoint;
    return std::sqrt(dx * dx + dy * dy) * 111195.0;
}

// Whether no other point of the track lies within `metres` of point i, so a click on it
// picks it and no other.
bool lonely(const Track &t, int i, double metres)
{
    const double dLat = metres / 111195.0 * 1.01;
    for (int j = 0; j < t.size(); ++j) {
        if (j == i || std::abs(t[j].lat_trackpoint - t[i].lat_trackpoint) > dLat) continue;
        if (flatMetres(t[i], t[j]) < metres) return false;
    }
    return true;
}

} // namespace

class TestEditorBigTrack : public QObject
{
    Q_OBJECT

    test::EditorFixture m_f;
    QTemporaryDir m_tmp;

    MainWindow &w() { return *m_f.w; }
    const Track &track() { return w().database_traccia; }

    // A start index a such that a, a+3 and a+6 can each be clicked alone at zoom 18.
    int clickableRun(int from)
    {
        for (int a = from; a < track().size() - 7; a += 7919)
            if (lonely(track(), a, 2) && lonely(track(), a + 3, 2) && lonely(track(), a + 6, 2)) return a;
        return -1;
    }

    bool click(int i)
    {
        if (!m_f.showPoint(i, 18) || !m_f.waitIdle(20000)) return false;
        return m_f.clickPoint(i);
    }

    QJsonArray jsArray(const QString &script)
    {
        return QJsonDocument::fromJson(m_f.js(script).toString().toUtf8()).array();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        gen::TrackSpec spec;
        spec.points = POINTS;
        spec.waypoints = 300;
        const QString gpx = m_tmp.filePath(QStringLiteral("million.gpx"));
        QVERIFY(gen::writeGpx(gen::generate(spec), gpx));
        QString why;
        QVERIFY2(m_f.start(&why), qPrintable(why));
        // The file is read off the GUI thread: the event loop keeps running and a busy
        // indication shows while it lasts.
        int ticks = 0;
        bool busyShown = false;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            ++ticks;
            for (QProgressDialog *p : w().findChildren<QProgressDialog *>())
                busyShown = busyShown || p->isVisible();
        });
        tick.start(20);
        QVERIFY2(m_f.loadGpx(gpx, &why), qPrintable(why));
        tick.stop();
        QVERIFY2(ticks > 20, qPrintable(QString::number(ticks)));
        QVERIFY(busyShown);
        QFile::remove(gpx);
        QCOMPARE(int(track().size()), POINTS);
        QVERIFY(w()._note_idx_by_num.size() > 100);
    }

    // "Fit to track" shows the whole track; then a close-up draws the plain points near the view.
    void fitAndCloseUp()
    {
        QCOMPARE(w().act_fit_track->text(), t(QStringLiteral("action.fit_track")));
        QCOMPARE(w().act_fit_track->shortcut(), QKeySequence(QStringLiteral("Ctrl+2")));
        QVERIFY(w().menu_map->actions().contains(w().act_fit_track));
        w().act_fit_track->trigger();
        QVERIFY(m_f.waitIdle(30000));
        double w0 = 1e9, e0 = -1e9, s0 = 1e9, n0 = -1e9;
        for (const TrackPoint &p : track()) {
            w0 = std::min(w0, p.lon_trackpoint);
            e0 = std::max(e0, p.lon_trackpoint);
            s0 = std::min(s0, p.lat_trackpoint);
            n0 = std::max(n0, p.lat_trackpoint);
        }
        const QVariantList b =
            m_f.js(QStringLiteral("(function(){var b=map.getBounds();"
                                  "return [b.getWest(),b.getSouth(),b.getEast(),b.getNorth()];})()"))
                .toList();
        QCOMPARE(b.size(), 4);
        QVERIFY(b[0].toDouble() < w0 && b[1].toDouble() < s0 && b[2].toDouble() > e0 && b[3].toDouble() > n0);
        // With a margin, and not zoomed out further than needed.
        QVERIFY((b[2].toDouble() - b[0].toDouble()) < 2 * (e0 - w0) ||
                (b[3].toDouble() - b[1].toDouble()) < 2 * (n0 - s0));
        QTest::qWait(0);
        QVERIFY(w().web->grab().save(screenshotDir() + QStringLiteral("/bigtrack_whole.png")));

        const int i = POINTS / 3;
        QVERIFY(m_f.showPoint(i, 18));
        QVERIFY(m_f.waitIdle(30000));
        const int drawn =
            m_f.js(QStringLiteral("map.queryRenderedFeatures({layers:['track-points-layer']}).length"))
                .toInt();
        QVERIFY2(drawn > 5 && drawn <= 20000 + w()._note_idx_by_num.size(),
                 qPrintable(QString::number(drawn)));
        // What the program reads back is still the whole track.
        QCOMPARE(m_f.js(QStringLiteral("window.sourceData('track-points').features.length")).toInt(), POINTS);
        QCOMPARE(
            m_f.js(QStringLiteral("window.sourceData('track-line').geometry.coordinates.length")).toInt(),
            POINTS);
        QVERIFY(w().web->grab().save(screenshotDir() + QStringLiteral("/bigtrack_zoom18.png")));
    }

    void clickSelectsWholeTrackIndex()
    {
        const int a = clickableRun(POINTS * 3 / 4);
        QVERIFY(a > 0);
        QVERIFY(click(a + 3));
        QTRY_COMPARE(m_f.mapSelection(), std::optional<int>(a + 3));
        const QJsonArray c = jsArray(QStringLiteral(
            "JSON.stringify(window.sourceData('selected-point').features[0].geometry.coordinates)"));
        QCOMPARE(c.at(0).toDouble(), track()[a + 3].lon_trackpoint);
        QCOMPARE(c.at(1).toDouble(), track()[a + 3].lat_trackpoint);
    }

    void columnAEasesToNote()
    {
        const int n = int(w()._note_idx_by_num.size()) - 3;
        const int idx = w()._note_idx_by_num.value(n);
        NoteRow *row = w()._note_widgets_by_num.value(n);
        QVERIFY(row);
        w().note_scroll->ensureWidgetVisible(row);
        QApplication::processEvents();
        QTest::mousePress(row->lbl_prog, Qt::LeftButton);
        QTest::mouseRelease(row->lbl_prog, Qt::LeftButton);
        QTRY_COMPARE(m_f.mapSelection(), std::optional<int>(idx));
        const TrackPoint &p = track()[idx];
        QTRY_VERIFY_WITH_TIMEOUT(m_f.centredOn(p.lat_trackpoint, p.lon_trackpoint), 10000);
    }

    // M moves the point of the whole-track index and keeps it selected.
    void moveKeepsExactIndex()
    {
        const int a = clickableRun(POINTS / 2);
        QVERIFY(a > 0);
        QVERIFY(click(a + 3));
        QTRY_COMPARE(m_f.mapSelection(), std::optional<int>(a + 3));
        const TrackPoint before = track()[a + 2];
        w().muovi_punto();
        QTRY_VERIFY(w().point_commands->moveModeActive());
        const QPoint target = m_f.pixelOf(a + 3) + QPoint(25, 0);
        const QJsonArray want =
            jsArray(QStringLiteral("window.readLngLatAt(%1,%2)").arg(target.x()).arg(target.y()));
        QTest::qWait(600);
        QTest::mouseClick(m_f.mapInput(), Qt::LeftButton, {}, m_f.mapInput()->mapFrom(w().web, target));
        QTRY_VERIFY_WITH_TIMEOUT(!w().point_commands->moveModeActive(), 10000);
        QCOMPARE(int(track().size()), POINTS);
        QVERIFY(std::abs(track()[a + 3].lon_trackpoint - want.at(0).toDouble()) < 1e-6);
        QCOMPARE(track()[a + 2].lon_trackpoint, before.lon_trackpoint);
        QTRY_COMPARE(m_f.mapSelection(), std::optional<int>(a + 3));
        QTRY_COMPARE(
            m_f.js(QStringLiteral("window.sourceData('track-points').features[%1].geometry.coordinates[0]")
                       .arg(a + 3))
                .toDouble(),
            track()[a + 3].lon_trackpoint);
    }

    // A correction from a to a+6 around the guide a+3 moves only the points between them.
    void correctionUsesExactIndices()
    {
        const int a = clickableRun(POINTS / 5);
        QVERIFY(a > 0);
        const Track before = track();
        w()._start_track_correction();
        QVERIFY(w().point_commands->correctionRunning());
        const auto stage = [&] {
            return QJsonDocument::fromJson(
                       m_f.js(QStringLiteral("window.takeTrackCorrection()")).toString().toUtf8())
                .object()
                .value(QStringLiteral("stage"))
                .toString();
        };
        QVERIFY(click(a));
        QTRY_COMPARE(stage(), QStringLiteral("last"));
        QVERIFY(click(a + 6));
        QTRY_COMPARE(stage(), QStringLiteral("guide"));
        QVERIFY(click(a + 3));
        QTRY_COMPARE(stage(), QStringLiteral("ready"));
        QVERIFY(m_f.js(QStringLiteral("window.moveTrackCorrectionGuide()")).toBool());
        const QPoint target = m_f.pixelOf(a + 3) + QPoint(0, 30);
        QTest::qWait(600);
        QTest::mouseClick(m_f.mapInput(), Qt::LeftButton, {}, m_f.mapInput()->mapFrom(w().web, target));
        QTRY_COMPARE(stage(), QStringLiteral("preview"));
        QVERIFY(m_f.js(QStringLiteral("window.applyTrackCorrection()")).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!w().point_commands->correctionRunning(), 10000);
        QCOMPARE(int(track().size()), POINTS);
        for (int i : {a - 1, a, a + 6, a + 7, 0, POINTS - 1}) {
            QCOMPARE(track()[i].lat_trackpoint, before[i].lat_trackpoint);
            QCOMPARE(track()[i].lon_trackpoint, before[i].lon_trackpoint);
        }
        QVERIFY(track()[a + 3].lat_trackpoint < before[a + 3].lat_trackpoint); // moved south, as dropped
        QVERIFY(track()[a + 1].lat_trackpoint != before[a + 1].lat_trackpoint);
        // The page shows the program's track again, point for point.
        QTRY_COMPARE(
            m_f.js(QStringLiteral("window.sourceData('track-line').geometry.coordinates[%1][1]").arg(a + 3))
                .toDouble(),
            track()[a + 3].lat_trackpoint);
    }

    // The renderer is killed: the page comes back with the whole track and the selection, and
    // the status line says so.
    void killedRendererRecovers()
    {
        const int a = clickableRun(POINTS / 7);
        QVERIFY(a > 0);
        QVERIFY(click(a + 3));
        QTRY_COMPARE(m_f.mapSelection(), std::optional<int>(a + 3));
        QTRY_COMPARE(w()._map_bridge->lastSelection(), std::optional<int>(a + 3));
        const qint64 pid = w().web->page()->renderProcessPid();
        QVERIFY(pid > 0);
        QSignalSpy restarted(w()._map_bridge, &MapBridge::rendererRestarted);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(restarted.size(), 1, 30000);
        QCOMPARE(restarted.at(0).at(0).toBool(), true);
        QCOMPARE(w().statusBar()->currentMessage(), t(QStringLiteral("map.renderer_restarted")));
        QVERIFY(w().web->page()->renderProcessPid() != pid);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_f.js(QStringLiteral("!!(window.mapReady&&window.mapReady())&&window.sourceData('track-points')"
                                  ".features.length===%1")
                       .arg(POINTS))
                .toBool(),
            30000);
        QTRY_COMPARE(m_f.mapSelection(), std::optional<int>(a + 3));
        QCOMPARE(m_f.js(QStringLiteral("window.sourceData('track-line').geometry.coordinates[%1][0]")
                            .arg(POINTS - 1))
                     .toDouble(),
                 track()[POINTS - 1].lon_trackpoint);
        QVERIFY(m_f.waitIdle(30000));
    }
};

VEXA_GUI_TEST_MAIN(TestEditorBigTrack)
#include "test_editor_bigtrack.moc"
