/*
 * Drives the real main window through one point move and its undo, using mouse and key events on
 * the map and the menu bar. A small generated GPX is loaded through the fixture, and the edit is
 * followed in the track, the undo stack and the action texts. Each step starts from the state left
 * by the one before, and waits are needed because the map page answers asynchronously.
 */
#include <QApplication>

#include "editorfixture.h"
#include "testmain.h"
#include "track/edithistory.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWebEngineView>
#include <QtTest>

using namespace vexa;

// A point moved on the real map page, then the Edit points menu opened from the menu bar: the
// screen is saved to build/screenshots/undo_menu_after_move.png for a look by eye.
class TestUndoMenuScreenshot : public QObject
{
    Q_OBJECT

    test::EditorFixture m_f;
    // Lives as long as the test object, so the GPX stays on disk throughout the test.
    QTemporaryDir m_dir;

    // Returns an empty string when the file cannot be opened or written. On success the QFile
    // closes on return, which flushes the data before the path is used.
    QString writeGpx()
    {
        QString body = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
            "<trk><name>undo</name><trkseg>\n");
        // Latitude climbs steadily while longitude cycles through three values, so the line
        // zigzags. Point 5 gets 45.003000 and, with 5 % 3 = 2, 7.000800.
        for (int i = 0; i < 12; ++i)
            body += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"/>\n")
                        .arg(45.0 + i * 0.0006, 0, 'f', 6)
                        .arg(7.0 + (i % 3) * 0.0004, 0, 'f', 6);
        body += QStringLiteral("</trkseg></trk></gpx>\n");
        const QString path = m_dir.filePath(QStringLiteral("undo.gpx"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(body.toUtf8()) < 0) return QString();
        return path;
    }

private Q_SLOTS:
    void menuAfterAMove()
    {
        QString why;
        QVERIFY2(m_f.start(&why), qPrintable(why));
        MainWindow &w = *m_f.w;
        // The action texts compared below are the Italian ones.
        w.set_language(QStringLiteral("it"));
        const QString gpx = writeGpx();
        QVERIFY(!gpx.isEmpty());
        QVERIFY2(m_f.loadGpx(gpx, &why), qPrintable(why));
        QVERIFY(!w.act_undo->isEnabled());

        // Select point 5, press M, click the new place on the map.
        const int i = 5;
        const double lat = w.database_traccia[i].lat_trackpoint;
        QVERIFY(m_f.clickPoint(i));
        QTRY_COMPARE(m_f.mapSelection(), std::optional<int>(i));
        w.muovi_punto();
        QTRY_VERIFY(w._move_mode_active());
        // The pixel is given in the web view's coordinates and has to be mapped to the widget that
        // receives the input. The target lies 60 pixels right and 40 up, as y grows downwards.
        const QPoint target = m_f.mapInput()->mapFrom(w.web, m_f.pixelOf(i)) + QPoint(60, -40);
        // Waits out the double-click interval, or the click that places the point could be joined
        // with the earlier one that selected it.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
        QTest::mouseMove(m_f.mapInput(), target);
        QTest::mouseClick(m_f.mapInput(), Qt::LeftButton, {}, target);
        QTRY_VERIFY_WITH_TIMEOUT(w.edit_history->stack().count() == 1, 30000);
        QVERIFY(w.database_traccia[i].lat_trackpoint != lat);
        QVERIFY(!w._move_mode_active());
        QVERIFY(w.file_modificato_flag);
        QCOMPARE(w.act_undo->text(), QStringLiteral("Annulla spostamento punto"));

        // The menu as the user opens it: a click on its title in the menu bar.
        QMenuBar *bar = w.menuBar();
        const QRect title = bar->actionGeometry(w.menu_edit_points->menuAction());
        QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
        QTRY_VERIFY(w.menu_edit_points->isVisible());
        QTest::qWait(300);
        QCOMPARE(w.menu_edit_points->actions().value(0), w.act_undo);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
        QDir().mkpath(dir);
        QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("undo_menu_after_move.png"))));
        // The menu's own picture too, at full size.
        QVERIFY(w.menu_edit_points->grab().save(QDir(dir).filePath(QStringLiteral("undo_menu.png"))));
        // An open popup takes the keyboard, so it must be gone before the shortcut is tried.
        w.menu_edit_points->close();
        QTRY_VERIFY(!w.menu_edit_points->isVisible());

        // Ctrl+Z while the map has the keyboard undoes the move too.
        w.activateWindow();
        // Shortcuts are delivered only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&w, 30000));
        m_f.mapInput()->setFocus();
        QTest::keyClick(m_f.mapInput(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(w.database_traccia[i].lat_trackpoint, lat);
        QVERIFY(!w.file_modificato_flag);
        QCOMPARE(w.act_redo->text(), QStringLiteral("Ripeti spostamento punto"));
    }
};

VEXA_GUI_TEST_MAIN(TestUndoMenuScreenshot)
#include "test_undo_menu_screenshot.moc"
