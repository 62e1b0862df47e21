// A web engine without WebGL: the map area says why instead of staying blank, and the
// page's functions keep answering, so the rest of the editor works.
#include "mapfixture.h"
#include "testmain.h"

#include "common/catalogue.h"
#include "map/trackpayload.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineSettings>
#include <QtTest>

using namespace vexa;

// Loads the map page with WebGL switched off, once per interface language, and follows the failure
// from the bridge's signal to the text shown in the page. It then sends a track through the same
// bridge and reads it back with page scripts, which shows that track data and selection do not
// depend on a live map object.
class TestMapNoWebGl : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;

private Q_SLOTS:
    void messageInsteadOfBlankMap_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("it") << "it";
        QTest::newRow("en") << "en";
    }
    void messageInsteadOfBlankMap()
    {
        QFETCH(QString, lang);
        Catalogue::instance().setLang(lang);
        test::MapFixture f(test::resourceDir(), m_tmp.filePath(QStringLiteral("settings.ini")));
        // Must come before the load, because the page tries to create its map while loading. The
        // spy is also attached first so that an early signal is not missed.
        f.view.page()->settings()->setAttribute(QWebEngineSettings::WebGLEnabled, false);
        QSignalSpy unavailable(f.bridge.get(), &MapBridge::mapUnavailable);
        QString error;
        QVERIFY2(f.load(&error), qPrintable(error));
        QTRY_COMPARE(unavailable.size(), 1);
        QCOMPARE(unavailable.at(0).at(0).toString(), QStringLiteral("webgl"));
        QCOMPARE(f.bridge->mapProblem(), QStringLiteral("webgl"));
        const QString shown = t(QStringLiteral("map.no_webgl"));
        QVERIFY(shown.contains(QStringLiteral("WebGL")));
        QTRY_COMPARE(f.js(QStringLiteral("document.getElementById('map-message').textContent")).toString(),
                     shown);
        QCOMPARE(f.js(QStringLiteral("getComputedStyle(document.getElementById('map-message')).display"))
                     .toString(),
                 QStringLiteral("block"));
        QVERIFY(f.js(QStringLiteral("map === null")).toBool());
        // One row is enough for the picture, as both would write the same file name.
        if (lang == QLatin1String("en")) {
            const QString dir =
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
            QDir().mkpath(dir);
            QTest::qWait(200);
            QVERIFY(f.view.grab().save(QDir(dir).filePath(QStringLiteral("map_no_webgl.png"))));
        }
        // A language switch shows it in the new language.
        Catalogue::instance().setLang(QStringLiteral("es"));
        f.bridge->retranslate();
        QTRY_COMPARE(f.js(QStringLiteral("document.getElementById('map-message').textContent")).toString(),
                     t(QStringLiteral("map.no_webgl")));
        // Without this, identical Spanish text would let the comparison above pass on a message
        // that never changed.
        QVERIFY(t(QStringLiteral("map.no_webgl")) != shown);
        Catalogue::instance().setLang(lang);

        // The track still goes in and reads back whole.
        Track track;
        for (int i = 0; i < 5; ++i) {
            TrackPoint p;
            p.lat_trackpoint = 45 + i * 1e-4;
            p.lon_trackpoint = 7.25;
            // Only index 2 carries a note, so the flag check on features[2] below must find it
            // true. Latitudes run from 45.0000 to 45.0004, which keeps the five points distinct.
            p.waypoint_nota = i == 2 ? QVariant(1) : nullValue();
            track.append(p);
        }
        f.bridge->invia_traccia_a_mappa(track);
        QCOMPARE(f.js(QStringLiteral("window.sourceData('track-points').features.length")).toInt(), 5);
        QVERIFY(
            f.js(QStringLiteral("window.sourceData('track-points').features[2].properties.flag")).toBool());
        QVERIFY(f.js(QStringLiteral("window.selectPoint(3)")).toBool());
        // The reply arrives through a callback, and an empty optional is a possible answer, so a
        // separate flag records that it came at all.
        std::optional<int> got;
        bool answered = false;
        f.bridge->selectedIndex([&](std::optional<int> v) {
            got = v;
            answered = true;
        });
        QTRY_VERIFY(answered);
        QCOMPARE(got, std::optional<int>(3));
        // With no map there is no view to move, so the call reports false even though five points
        // are loaded.
        QVERIFY(!f.js(QStringLiteral("window.fitTrack()")).toBool());
    }
};

VEXA_GUI_TEST_MAIN(TestMapNoWebGl)
#include "test_mapnowebgl.moc"
