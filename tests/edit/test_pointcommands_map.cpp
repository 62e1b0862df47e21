/*
 * Drives the point commands through a live web map: a test sends a track to the page, clicks at
 * projected pixels, runs a command and then checks both the track in memory and what the page
 * holds. The page answers asynchronously, so results that depend on it are awaited with the QTRY
 * macros, while plain checks mark what must already be true when a call returns. One fixture, one
 * track and one command object are shared by the tests, and showTrack must come first in a test
 * because it resets the track, the camera, the selection and the recorded messages.
 */
#include <QApplication>

#include "common/catalogue.h"
#include "edittrack.h"
#include "map/pointcommands.h"
#include "mapfixture.h"
#include "testmain.h"

#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vexa;
using vexa::test::makeTrack;
using vexa::test::MapFixture;

// The point commands against the real map page: clicks on the map select and place points,
// the commands read them back through the bridge, and their scripts act on the page's sources.
class TestPointCommandsMap : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Declared before m_cmds, which is built on this fixture's bridge, dialogs and view and so has
    // to go first.
    std::unique_ptr<MapFixture> f;
    Track m_track;
    std::unique_ptr<PointCommands> m_cmds;
    QStringList m_actions;
    QList<QPair<QString, int>> m_plain;
    // Counts trackEdited signals since the last showTrack; a refused command must leave it at 0.
    int m_edits = 0;

    // Uses the camera as it stands now, so the pixel is valid only after showTrack has positioned
    // the map.
    QPointF pixelOf(int k) { return f->project(m_track[k].lon_trackpoint, m_track[k].lat_trackpoint); }

    // The id of the feature in 'selected-point', -1 for none, from the page's record of it.
    int selectedOnPage()
    {
        return f
            ->js(QStringLiteral("(function(){var d=window.sourceData('selected-point');"
                                "var f=d&&d.features&&d.features[0];return f?f.properties.id:-1;})()"))
            .toInt();
    }

    // A fresh track on the page, shown around its points, nothing selected.
    void showTrack(const QString &layout)
    {
        // Assigns into the same Track object the commands were built with, so they work on the new
        // layout without being rebuilt.
        m_track = makeTrack(layout);
        f->bridge->invia_traccia_a_mappa(m_track);
        f->js(QStringLiteral("window.clearSelection();map.jumpTo({center:[7,45.0015],zoom:16});true"));
        QVERIFY(f->waitIdle());
        // Cleared after the track was sent, because sending stops a running correction and that
        // reports a status of its own.
        m_actions.clear();
        m_plain.clear();
        m_edits = 0;
        f->dialogs.clear();
    }

private Q_SLOTS:
    void initTestCase()
    {
        f = std::make_unique<MapFixture>(test::resourceDir(), m_tmp.filePath(QStringLiteral("settings.ini")));
        QString error;
        QVERIFY2(f->load(&error), qPrintable(error));
        // Checked before waiting for the map to be ready, so that missing WebGL fails with its own
        // message.
        QVERIFY2(test::hasWebGl(*f),
                 "no WebGL in the web engine (run under Xvfb with --ignore-gpu-blocklist)");
        QVERIFY(f->waitReady());

        m_cmds = std::make_unique<PointCommands>(m_track, *f->bridge, f->dialogs, &f->view);
        m_cmds->setMapView(&f->view);
        // Runs before a track goes to the page, so a correction never continues on a track that
        // has been replaced. correctionStagesFromThePage relies on this hook.
        f->bridge->setBeforeTrackSent([this] { m_cmds->_stop_track_correction(); });
        // Stands in for the owner of the track: an edit changes m_track, and this sends the result
        // back so that the page shows it.
        connect(m_cmds.get(), &PointCommands::trackEdited, this, [this](PointCommands::Edit, int) {
            ++m_edits;
            f->bridge->invia_traccia_a_mappa(m_track);
        });
        connect(m_cmds.get(), &PointCommands::actionStatus, this,
                [this](const QString &s) { m_actions << s; });
        connect(m_cmds.get(), &PointCommands::plainStatus, this, [this](const QString &s, int ms) {
            m_plain.append({s, ms});
        });
    }

    void cleanupTestCase()
    {
        // The commands go before the fixture whose bridge and view they use.
        m_cmds.reset();
        f.reset();
    }

    void waypointOnClickedPoint()
    {
        showTrack(QStringLiteral("n0:3 p p n"));
        f->click(pixelOf(2));
        // The click takes effect in the page, so the selection has to be there before the command
        // asks for it.
        QTRY_COMPARE(selectedOnPage(), 2);
        m_cmds->aggiungi_waypoint();
        QTRY_COMPARE(m_actions, QStringList{"Aggiunto waypoint sul punto 2"});
        QCOMPARE(vexa::test::notesOf(m_track), QStringLiteral("1 . 2 3"));
        // Each pair is IN:OUT. The new note at 2 had 0:0 and takes OUT 3 from note 0 for both,
        // then passes 3 on as the IN of the last note; plain point 1 stays 0:0.
        QCOMPARE(vexa::test::roadsOf(m_track), QStringLiteral("0:3 0:0 3:3 3:0"));
        // The page shows the new note.
        QTRY_VERIFY(
            f->js(QStringLiteral("window.sourceData('track-points').features[2].properties.flag")).toBool());
    }

    void refusalsWithNothingSelected()
    {
        showTrack(QStringLiteral("n p p n"));
        m_cmds->aggiungi_waypoint();
        // The refusal comes after the selection has been read from the page, hence the wait.
        // Adding a waypoint refuses with a dialog, deleting with a status text.
        QTRY_COMPARE(f->dialogs.shown.size(), 1);
        QCOMPARE(f->dialogs.last().title, QStringLiteral("Selezione mancante"));

        m_cmds->cancella_punto();
        // Comparing the whole list also proves that the refused waypoint above wrote no action
        // status.
        QTRY_COMPARE(m_actions, QStringList{"Seleziona un punto (giallo) e riprova: Del"});
        QCOMPARE(m_edits, 0);
    }

    // M, then a click where the point goes: it moves there and stays selected.
    void moveByClicking()
    {
        showTrack(QStringLiteral("n p p n"));
        f->click(pixelOf(1));
        QTRY_COMPARE(selectedOnPage(), 1);
        m_cmds->muovi_punto();
        // The mode starts once the selection has been read back; a click before that would select
        // instead of giving the target.
        QTRY_VERIFY(m_cmds->moveModeActive());
        f->click(f->project(7.0015, 45.0012));
        QTRY_VERIFY_WITH_TIMEOUT(!m_cmds->moveModeActive(), 30000);
        QCOMPARE(m_actions.last(), QStringLiteral("Spostato punto 1"));
        QCOMPARE(m_edits, 1);
        // The click passes through screen pixels, so the point lands near the target: 2e-5 degrees
        // of latitude is about 2.2 m.
        QVERIFY2(std::abs(m_track[1].lon_trackpoint - 7.0015) < 2e-5,
                 qPrintable(QString::number(m_track[1].lon_trackpoint, 'f', 7)));
        QVERIFY(std::abs(m_track[1].lat_trackpoint - 45.0012) < 2e-5);
        QTRY_COMPARE(selectedOnPage(), 1);
        const QJsonArray shown =
            QJsonDocument::fromJson(f->js(QStringLiteral("JSON.stringify(window.sourceData('selected-point')"
                                                         ".features[0].geometry.coordinates)"))
                                        .toString()
                                        .toUtf8())
                .array();
        // Coordinates are longitude first, and the page must hold the stored value itself, not the
        // one asked for above.
        QCOMPARE(shown.at(0).toDouble(), m_track[1].lon_trackpoint);
        // The target was used once: later clicks select again.
        QVERIFY(f->js(QStringLiteral("!window.readMoveTarget()")).toBool());
    }

    void returnEndsMoveAndEmptiesSelection()
    {
        showTrack(QStringLiteral("n p p n"));
        f->click(pixelOf(2));
        QTRY_COMPARE(selectedOnPage(), 2);
        m_cmds->muovi_punto();
        QTRY_VERIFY(m_cmds->moveModeActive());
        const QStringList before = vexa::test::recordsOf(m_track);
        f->view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->view));
        QTest::keyClick(&f->view, Qt::Key_Return);
        // Checked without waiting: the key press ends the mode before keyClick returns, while the
        // page empties its selection later.
        QVERIFY(!m_cmds->moveModeActive());
        QTRY_COMPARE(selectedOnPage(), -1);
        QCOMPARE(vexa::test::recordsOf(m_track), before);
        QCOMPARE(m_edits, 0);
    }

    void correctionStagesFromThePage()
    {
        showTrack(QStringLiteral("n p p p n"));
        m_cmds->_start_track_correction();
        const auto labels = Catalogue::instance().trackCorrectionText();
        QTRY_VERIFY(m_plain.contains(qMakePair(labels.value("first"), 0)));
        f->click(pixelOf(0));
        QTRY_VERIFY(m_plain.contains(qMakePair(labels.value("last"), 0)));
        // Sending the track ends it, and tells the page.
        f->bridge->invia_traccia_a_mappa(m_track);
        // No wait here either, as the hook set in initTestCase stops the correction inside the
        // send.
        QVERIFY(!m_cmds->correctionRunning());
        QCOMPARE(m_plain.last(), qMakePair(QString(), 0));
        // Leaves time for a stage already on its way from the page to show up, which the next
        // check would catch.
        QTest::qWait(400);
        QCOMPARE(m_plain.last(), qMakePair(QString(), 0)); // no stage arrives after the end
        QVERIFY(
            f->js(QStringLiteral("JSON.parse(window.takeTrackCorrection()).stage === undefined")).toBool());
    }

    void copyPositionUnderMenu()
    {
        showTrack(QStringLiteral("n p n"));
        // Opening the menu at point 1 sets the position that the copy below uses; the menus
        // themselves are closed at once.
        m_cmds->_menu_mappa(pixelOf(1).toPoint());
        for (QMenu *menu : f->view.findChildren<QMenu *>())
            menu->close();
        // Emptied first, so that the wait below cannot be satisfied by older text.
        QGuiApplication::clipboard()->clear();
        m_cmds->_open_external(QStringLiteral("copy"));
        QTRY_VERIFY(!QGuiApplication::clipboard()->text().isEmpty());
        const QString text = QGuiApplication::clipboard()->text();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^-?\\d+\\.\\d{6},-?\\d+\\.\\d{6}$")).match(text).hasMatch(),
            qPrintable(text));
        // The copied text is latitude first, the reverse of the page's coordinate order.
        const QStringList parts = text.split(QLatin1Char(','));
        QVERIFY2(std::abs(parts[0].toDouble() - m_track[1].lat_trackpoint) < 2e-5, qPrintable(text));
        QVERIFY2(std::abs(parts[1].toDouble() - m_track[1].lon_trackpoint) < 2e-5, qPrintable(text));
    }
};

VEXA_GUI_TEST_MAIN(TestPointCommandsMap)
#include "test_pointcommands_map.moc"
