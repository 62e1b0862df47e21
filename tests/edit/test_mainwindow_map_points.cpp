/*
 * Runs one main window against the real map page in its web view. The window is built once and
 * shared, so a test starts from the state the one before it left; the first begins with a
 * five-point track, loaded after the page reports itself ready. Page answers arrive
 * asynchronously, so checks that depend on them keep the event loop running until the answer or a
 * time limit. The right click is sent as mouse events to the widget that takes input for the view.
 */
#include <QApplication>

#include "app/mainwindow.h"
#include "edittrack.h"
#include "map/mapbridge.h"
#include "map/pointcommands.h"
#include "scripteddialogs.h"
#include "testmain.h"

#include <QMenu>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

using vexa::MainWindow;
using vexa::test::ScriptedDialogs;

// The main window with its real map page: the point commands sit on the page the window
// loaded, a right click on the map opens the map menu, and sending a track ends a correction.
class TestMainWindowMapPoints : public QObject
{
    Q_OBJECT

    ScriptedDialogs m_dialogs;
    // Declared after m_dialogs, whose address the window is given, so the window is destroyed
    // before the dialogs.
    std::unique_ptr<MainWindow> m_w;

    // Turns the asynchronous run into a blocking call by spinning the event loop until the
    // callback sets done. After 30 s without an answer it warns and returns an invalid QVariant,
    // which toBool() reads as false.
    QVariant js(const QString &script)
    {
        QVariant out;
        bool done = false;
        m_w->_map_bridge->run(script, [&](const QVariant &v) {
            out = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 30000))
            qWarning("no answer from the page to: %s", qPrintable(script));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        vexa::MainWindowOptions o;
        o.programDir = vexa::test::resourceDir();
        m_w = std::make_unique<MainWindow>(&m_dialogs, nullptr, o);
        QVERIFY2(m_w->startup_error.isEmpty(), qPrintable(m_w->startup_error));
        m_w->resize(1400, 900);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        QVERIFY(m_w->point_commands);
        // The script tests that mapReady exists before calling it, because early polls can reach
        // the page before its own scripts have run.
        QVERIFY(QTest::qWaitFor(
            [&] { return js(QStringLiteral("!!(window.mapReady && window.mapReady())")).toBool(); }, 30000));
        m_w->database_traccia = vexa::test::makeTrack(QStringLiteral("n p p p n"));
        m_w->refresh_after_track_change(vexa::RefreshKind::Load);
    }

    void cleanupTestCase() { m_w.reset(); }

    void sendingTheTrackEndsCorrection()
    {
        m_w->_start_track_correction();
        QVERIFY(m_w->point_commands->correctionRunning());
        m_w->invia_traccia_a_mappa();
        QVERIFY(!m_w->point_commands->correctionRunning());
    }

    void rightClickOnTheMapOpensMenu()
    {
        QWidget *target = m_w->web->focusProxy() ? m_w->web->focusProxy() : m_w->web;
        const QPoint at(200, 150);
        QTest::mousePress(target, Qt::RightButton, {}, at);
        // The release lands 3 px from the press and must still count as a click. The menu position
        // expected below is the release point, (203, 150) in target, not the press point.
        QTest::mouseRelease(target, Qt::RightButton, {}, at + QPoint(3, 0));
        QTRY_VERIFY(m_w->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly) != nullptr);
        QCOMPARE(m_w->point_commands->lastContextPos(),
                 std::optional<QPoint>(target->mapTo(m_w->web, at + QPoint(3, 0))));
        const QList<QAction *> entries =
            m_w->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly)->actions();
        QCOMPARE(entries.size(), 5);
        QVERIFY(entries.last()->isEnabled()); // five points: the correction may start
        for (QMenu *menu : m_w->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
            menu->close();
    }
};

VEXA_GUI_TEST_MAIN(TestMainWindowMapPoints)
#include "test_mainwindow_map_points.moc"
