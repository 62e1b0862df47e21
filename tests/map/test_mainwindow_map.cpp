/*
 * Runs the main window with its real map page and checks what reaches the page and the screen. One
 * window is started in initTestCase() and shared by the tests, so the track, layers and menu ticks
 * left by one are seen by the next. State is read back by scripts run in the window's web view,
 * with polling where the page answers later than the call. The start-up failure test builds a
 * window of its own, with its own dialogs.
 */
#include <QApplication>

#include "common/appsettings.h"
#include "common/catalogue.h"
#include "app/mainwindow.h"
#include "map/mapbridge.h"
#include "mapfixture.h"
#include "testmain.h"
#include "track/trackmath.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace vexa;
using vexa::test::ScriptedDialogs;

namespace {

QVariant js(QWebEngineView *view, const QString &script)
{
    return test::runJs(view, script, 30000);
}

bool waitFor(const std::function<bool()> &cond, int ms = 30000)
{
    return test::pollUntil(cond, ms);
}

} // namespace

// The editor's window with the real page: start-up, the refresh after a load, the Map menu.
class TestMainWindowMap : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;

private Q_SLOTS:
    // Order matters: the interceptor comes before the window loads its page, and the window must
    // be exposed before the map can draw and report itself ready.
    void initTestCase()
    {
        test::MapFixture::interceptor(); // offline: every remote request refused
        m_dialogs = std::make_unique<ScriptedDialogs>();
        MainWindowOptions options;
        options.programDir = test::resourceDir();
        m_window = std::make_unique<MainWindow>(m_dialogs.get(), nullptr, options);
        QVERIFY2(m_window->startup_error.isEmpty(), qPrintable(m_window->startup_error));
        QVERIFY(m_window->_map_bridge);
        m_window->resize(1400, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(waitFor([&] {
            return js(m_window->web, QStringLiteral("!!(window.mapReady && window.mapReady())")).toBool();
        }));
    }
    void cleanupTestCase()
    {
        // The window was given a raw pointer to the dialogs, so it goes first.
        m_window.reset();
        m_dialogs.reset();
    }

    // A load refreshes the map: the track is drawn and the map recentred on its start.
    void loadedTrackOnTheMap()
    {
        Track track = test::readGpxTrack(
            test::realGpx(QStringLiteral("commons-dost__Ennstalerhuette_und_Tamischbachturm.gpx")));
        QVERIFY(track.size() > 100);
        for (int k : {0, 60, 120, 180, int(track.size()) - 1})
            track[k].waypoint_nota = 1;
        rinumera_waypoints(track);
        m_window->database_traccia = track;
        m_window->nome_file_gpx = QStringLiteral("Ennstalerhuette");
        m_window->refresh_after_track_change(RefreshKind::Load);
        QWebEngineView *web = m_window->web;
        QCOMPARE(js(web, QStringLiteral("window.sourceData('track-points').features.length")).toInt(),
                 track.size());
        // The recentre finishes some time after the refresh returns, so the centre is polled. 1e-6
        // of a degree is about 0.1 m of latitude.
        QVERIFY(waitFor([&] {
            const QVariantList c =
                js(web, QStringLiteral("(function(){var c=map.getCenter();return [c.lng,c.lat];})()"))
                    .toList();
            return c.size() == 2 && std::abs(c[0].toDouble() - track[0].lon_trackpoint) < 1e-6 &&
                   std::abs(c[1].toDouble() - track[0].lat_trackpoint) < 1e-6;
        }));
        QVERIFY(waitFor([&] { return js(web, QStringLiteral("map.loaded() && !map.isMoving()")).toBool(); }));
        QTest::qWait(300);
        // Grab one event-loop turn after the page has answered.
        QCoreApplication::processEvents();
        // Grabs the whole window rather than the web view, so the picture also shows the rest of
        // the editor.
        const QImage shot = m_window->grab().toImage();
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
        QDir().mkpath(dir);
        QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("editor_track.png"))));
        // The view's geometry is relative to its parent; it is moved into window coordinates
        // because the grab is of the window.
        const QRect area = web->geometry().translated(web->parentWidget()->mapTo(m_window.get(), QPoint()));
        // Counts pixels in the colour range of the track line, to prove that it was drawn and not
        // merely sent. A pixel of (255, 120, 0) counts; (255, 160, 0) fails on green.
        int orange = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                orange += c.red() > 200 && c.green() > 80 && c.green() < 150 && c.blue() < 60;
            }
        QVERIFY2(orange > 300, qPrintable(QString::number(orange)));
    }

    void mapMenu()
    {
        QWebEngineView *web = m_window->web;
        // One digit per layer in the order listed, 1 when it is not hidden: "100" is the imagery
        // alone, "001" the outdoor map alone.
        const QString vis =
            QStringLiteral("['img-sat-layer','img-sat-labels-layer','img-outdoor-layer'].map(function(l){"
                           "return map.getLayoutProperty(l,'visibility')==='none'?0:1;}).join('')");
        m_window->act_toggle_etichetta->trigger(); // checked at start: labels off now
        QVERIFY(!m_window->act_toggle_etichetta->isChecked());
        QCOMPARE(js(web, vis).toString(), QStringLiteral("100"));
        m_window->act_map_outdoor->trigger();
        // Choosing the outdoor map ticks the labels entry again. The next trigger therefore
        // unticks it, which brings back the imagery without labels.
        QVERIFY(m_window->act_toggle_etichetta->isChecked());
        QCOMPARE(js(web, vis).toString(), QStringLiteral("001"));
        m_window->act_toggle_etichetta->trigger();
        QCOMPARE(js(web, vis).toString(), QStringLiteral("100"));

        m_dialogs->clear();
        // The scripted answer has blanks and quotes around the token; both must be gone from the
        // window's copy and from the stored one.
        m_dialogs->answer(QStringLiteral(" \"pk.fresh.token\" "));
        m_window->act_mapbox_token->trigger();
        QCOMPARE(m_window->mapbox_token, QStringLiteral("pk.fresh.token"));
        // Opens the application's own settings store, so this test replaces the token kept there
        // for the user who runs it.
        QSettings store(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
        QCOMPARE(store.value(setting::MAPBOX_TOKEN).toString(), QStringLiteral("pk.fresh.token"));
        QCOMPARE(m_dialogs->last().icon, QMessageBox::Information);
        QCOMPARE(m_dialogs->last().text, t(QStringLiteral("mapbox.saved")));
    }

    // A missing page stops start-up with its error shown.
    void missingPageStopsStartup()
    {
        // An empty program directory has no mappa.html. The window is still constructed, and the
        // failure is reported through startup_error and a critical dialog with the same text.
        QTemporaryDir empty;
        ScriptedDialogs dialogs;
        MainWindowOptions options;
        options.programDir = empty.path();
        MainWindow w(&dialogs, nullptr, options);
        QVERIFY(w.startup_error.startsWith(QLatin1String("mappa.html: cannot be read")));
        QVERIFY(!dialogs.shown.isEmpty());
        QCOMPARE(dialogs.shown.last().icon, QMessageBox::Critical);
        QCOMPARE(dialogs.shown.last().text, w.startup_error);
    }
};

VEXA_GUI_TEST_MAIN(TestMainWindowMap)
#include "test_mainwindow_map.moc"
