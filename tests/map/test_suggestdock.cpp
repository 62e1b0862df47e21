/*
 * Runs the main window with its web map and checks that the dock's list of suggested notes, the
 * track and the map markers stay in step. A GPX track is loaded once in initTestCase, and the
 * tests then run in the order of their declaration on that same window. Each therefore starts from
 * the state its predecessor left, and several put settings, language or track back before they
 * end. The page works asynchronously, so checks on it are repeated until they hold or time out,
 * while checks on the dock and the track follow directly.
 */
#include <QApplication>

#include "app/mainwindow.h"
#include "app/suggestdock.h"
#include "common/catalogue.h"
#include "mapfixture.h"
#include "testmain.h"
#include "track/edithistory.h"
#include "track/trackmath.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

#include <cmath>

using namespace vexa;
using vexa::test::ScriptedDialogs;

namespace {

// Waits at most 5 seconds for the script's result. Conditions given to waitFor call this on each
// round, so one slow page answer can use up a good part of their time.
QVariant js(QWebEngineView *view, const QString &script)
{
    return test::runJs(view, script, 5000);
}

bool waitFor(const std::function<bool()> &cond, int ms = 30000)
{
    return test::pollUntil(cond, ms);
}

} // namespace

// Track > Suggest notes through the real dock and the real map page: markers, selection,
// accepting one and all as single undo steps, rejecting, and the threshold recomputing the list.
class TestSuggestDock : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;

    // The pointer is read from the window at each use, and showsMarkersAndList checks it for null
    // after the first trigger. Later tests rely on that one having run.
    SuggestDock *dock() const { return m_window->suggest_dock; }
    int mapCount() { return js(m_window->web, QStringLiteral("window.suggestedNotesData().count")).toInt(); }
    // The map shows exactly the dock's list.
    bool mapMatchesDock()
    {
        // Compares by position, so order counts as well as content. The sizes are compared first,
        // which keeps list[k] within range, and the page must also report that it has drawn the
        // features. The property idx is the point's index in the track, not the row number.
        const QVariantMap d = js(m_window->web, QStringLiteral("window.suggestedNotesData()")).toMap();
        const QVariantList f = d.value(QStringLiteral("features")).toList();
        const auto &list = dock()->suggestions();
        if (f.size() != list.size() || !d.value(QStringLiteral("drawn")).toBool()) return false;
        for (int k = 0; k < f.size(); ++k)
            if (f[k].toMap()[QStringLiteral("properties")].toMap()[QStringLiteral("idx")].toInt() != list[k].idx)
                return false;
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::MapFixture::interceptor(); // offline
        // The language is set in the catalogue before the window is built and on the window
        // afterwards, because the texts checked below are Italian ones.
        Catalogue::instance().setLang(QStringLiteral("it"));
        m_dialogs = std::make_unique<ScriptedDialogs>();
        MainWindowOptions options;
        options.programDir = test::resourceDir();
        m_window = std::make_unique<MainWindow>(m_dialogs.get(), nullptr, options);
        QVERIFY2(m_window->startup_error.isEmpty(), qPrintable(m_window->startup_error));
        m_window->set_language(QStringLiteral("it"));
        m_window->resize(1500, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The page loads in the background and may not have defined mapReady yet. The guard makes
        // the script yield false in that case instead of throwing, and the double negation turns
        // the result into a plain boolean.
        QVERIFY(waitFor([&] {
            return js(m_window->web, QStringLiteral("!!(window.mapReady && window.mapReady())")).toBool();
        }));
        QVERIFY(m_window->act_suggerisci_note);
        // Without a track there is nothing to suggest for, so the entry starts disabled. The check
        // after the load below expects it enabled.
        QVERIFY(!m_window->act_suggerisci_note->isEnabled());
        QCOMPARE(m_window->act_suggerisci_note->text(), QStringLiteral("Suggerisci note"));

        Track track = test::readGpxTrack(
            test::realGpx(QStringLiteral("commons-dost__Ennstalerhuette_und_Tamischbachturm.gpx")));
        QVERIFY(track.size() > 100);
        // The two end points become notes so that the track already has some before suggestions
        // are accepted. Later tests compare with the count they find, not with a fixed number.
        track.first().waypoint_nota = 1;
        track.last().waypoint_nota = 2;
        rinumera_waypoints(track);
        // The track is put straight into the window's field, so refresh_after_track_change has to
        // follow for the actions and the views to take notice of it.
        m_window->database_traccia = track;
        m_window->nome_file_gpx = QStringLiteral("Ennstalerhuette");
        m_window->refresh_after_track_change(RefreshKind::Load);
        QVERIFY(m_window->act_suggerisci_note->isEnabled());
    }
    void cleanupTestCase()
    {
        // The window was given a raw pointer to the dialogs object, so it has to go first. The
        // reverse order would leave it with a dangling pointer while it shuts down.
        m_window.reset();
        m_dialogs.reset();
    }

    void showsMarkersAndList()
    {
        m_window->act_suggerisci_note->trigger();
        QVERIFY(dock() && dock()->isVisible());
        const auto &list = dock()->suggestions();
        // The later tests take rows from the middle and the front of this list and thin it out,
        // which needs a handful of suggestions to work with.
        QVERIFY2(list.size() >= 5, qPrintable(QString::number(list.size())));
        QCOMPARE(dock()->list()->topLevelItemCount(), list.size());
        // Strictly rising indices rule out two suggestions for one track point, and give the order
        // that mapMatchesDock() expects of the page.
        for (int k = 1; k < list.size(); ++k) QVERIFY(list[k - 1].idx < list[k].idx);
        // Caption, angle and km in the row.
        const QTreeWidgetItem *row = dock()->list()->topLevelItem(0);
        QCOMPARE(row->text(0), list[0].caption);
        QCOMPARE(row->text(2), QString::number(list[0].km_prog, 'f', 2));
        QVERIFY(waitFor([&] { return mapMatchesDock(); }));
    }

    void selectingCentresTheMap()
    {
        const auto &list = dock()->suggestions();
        const int row = list.size() / 2;
        const int idx = list[row].idx;
        dock()->list()->setCurrentItem(dock()->list()->topLevelItem(row));
        const TrackPoint &p = m_window->database_traccia[idx];
        // The map may still be moving when the selection returns, so the centre is polled. The
        // tolerance of 1e-6 degrees is about 0.1 m in latitude.
        QVERIFY(waitFor([&] {
            const QVariantList c =
                js(m_window->web, QStringLiteral("(function(){var c=map.getCenter();return [c.lng,c.lat];})()"))
                    .toList();
            return c.size() == 2 && std::abs(c[0].toDouble() - p.lon_trackpoint) < 1e-6 &&
                   std::abs(c[1].toDouble() - p.lat_trackpoint) < 1e-6;
        }));
        // The page reports the selection as a track index, so it is compared with idx and not with
        // row.
        QCOMPARE(js(m_window->web, QStringLiteral("window.suggestedNotesData().selected")).toInt(), idx);
    }

    void acceptOneAcceptAllUndo()
    {
        QUndoStack &stack = m_window->edit_history->stack();
        const int stepsBefore = stack.count();
        const int notesBefore = count_notes(m_window->database_traccia);
        // These are copies. Accepting changes the dock's own list, and the old captions and sizes
        // are still needed after that and after the undo.
        const QList<NoteSuggestion> before = dock()->suggestions();
        const NoteSuggestion first = before.first();

        // The accept button works on the current row, so the row is selected before the click.
        dock()->list()->setCurrentItem(dock()->list()->topLevelItem(0));
        QTest::mouseClick(dock()->acceptButton(), Qt::LeftButton);
        // The reference is taken after the click and used before the next edit, because an edit
        // may replace points of the track.
        const TrackPoint &p = m_window->database_traccia[first.idx];
        QVERIFY(p.isNote());
        QCOMPARE(p.noteView().testo.value_or(QString()), first.caption);
        QCOMPARE(count_notes(m_window->database_traccia), notesBefore + 1);
        QCOMPARE(stack.count(), stepsBefore + 1);
        QVERIFY(m_window->file_modificato_flag);
        QCOMPARE(dock()->suggestions().size(), before.size() - 1);
        QCOMPARE(dock()->rowOf(first.idx), -1);
        // The note's row shows the caption.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->_note_idx_by_num.values().contains(first.idx), 30000);
        QVERIFY(waitFor([&] { return mapMatchesDock(); }));

        const QList<NoteSuggestion> rest = dock()->suggestions();
        // Accepting all adds one undo step, however many notes it makes. With 8 suggestions at the
        // start, the single accept leaves 7; this click then brings the notes to 8 above the
        // start, but the stack to 2.
        QTest::mouseClick(dock()->acceptAllButton(), Qt::LeftButton);
        QCOMPARE(stack.count(), stepsBefore + 2);
        QVERIFY(m_window->statusBar()->currentMessage().endsWith(
            QStringLiteral("Accettate %1 note suggerite").arg(rest.size())));
        for (const NoteSuggestion &s : rest) {
            QVERIFY(m_window->database_traccia[s.idx].isNote());
            QCOMPARE(m_window->database_traccia[s.idx].noteView().testo.value_or(QString()), s.caption);
        }
        QCOMPARE(count_notes(m_window->database_traccia), notesBefore + 1 + rest.size());
        QVERIFY(dock()->suggestions().isEmpty());
        QVERIFY(waitFor([&] { return mapCount() == 0; }));

        // One undo takes all of accept-all back, the next the single accept.
        m_window->annulla();
        QCOMPARE(count_notes(m_window->database_traccia), notesBefore + 1);
        QCOMPARE(dock()->suggestions().size(), rest.size());
        m_window->annulla();
        QCOMPARE(count_notes(m_window->database_traccia), notesBefore);
        QVERIFY(!m_window->database_traccia[first.idx].isNote());
        QCOMPARE(dock()->suggestions().size(), before.size());
        // With both steps undone the track is back at its loaded state, so the window no longer
        // counts the file as modified.
        QVERIFY(!m_window->file_modificato_flag);
        QVERIFY(waitFor([&] { return mapMatchesDock(); }));
    }

    void rejectAndThreshold()
    {
        const QList<NoteSuggestion> all = dock()->suggestions();
        // Row 1 is rejected below, and the thresholds must still be able to shorten what remains.
        QVERIFY(all.size() >= 3);
        const NoteSuggestion gone = all[1];
        dock()->list()->setCurrentItem(dock()->list()->topLevelItem(1));
        QTest::mouseClick(dock()->rejectButton(), Qt::LeftButton);
        QCOMPARE(dock()->suggestions().size(), all.size() - 1);
        QCOMPARE(dock()->rowOf(gone.idx), -1);
        // Rejecting drops the suggestion but leaves the track point alone, unlike accepting.
        QVERIFY(!m_window->database_traccia[gone.idx].isNote());
        QVERIFY(waitFor([&] { return mapMatchesDock(); }));

        // A higher threshold keeps the sharper turns only, at once; the rejected one stays away.
        dock()->angleBox()->setValue(90);
        // Turns carry a sign for their direction, so the threshold is compared with the absolute
        // value: both -95 and 95 pass at 90.
        for (const NoteSuggestion &s : dock()->suggestions()) QVERIFY(std::abs(s.turn_deg) >= 90.0);
        QVERIFY(dock()->suggestions().size() < all.size() - 1);
        QVERIFY(waitFor([&] { return mapMatchesDock(); }));
        // Back at 30, the list has to regain its length without the rejected entry. From 8
        // suggestions, 7 remain after the rejection, fewer at 90 and 7 again here.
        dock()->angleBox()->setValue(30);
        QCOMPARE(dock()->suggestions().size(), all.size() - 1);
        QCOMPARE(dock()->rowOf(gone.idx), -1);
        // A wider spacing thins the list.
        dock()->gapBox()->setValue(400);
        QVERIFY(dock()->suggestions().size() < all.size() - 1);
        // The spacing goes back to 50, and the map has to follow, so that the next tests find a
        // full list again.
        dock()->gapBox()->setValue(50);
        QVERIFY(waitFor([&] { return mapMatchesDock(); }));
    }

    void screenshot()
    {
        // The view is fitted and left to settle, then fitted again and left to settle again, so
        // the picture isn't taken in mid-movement.
        m_window->adatta_alla_traccia();
        dock()->list()->setCurrentItem(nullptr);
        QVERIFY(waitFor([&] { return js(m_window->web, QStringLiteral("map.loaded() && !map.isMoving()")).toBool(); }));
        m_window->adatta_alla_traccia();
        QVERIFY(waitFor([&] { return js(m_window->web, QStringLiteral("map.loaded() && !map.isMoving()")).toBool(); }));
        // The hollow markers' violet rings are on the map once the page has drawn them.
        const QRect area =
            m_window->web->geometry().translated(m_window->web->parentWidget()->mapTo(m_window.get(), QPoint()));
        QImage shot;
        int violet = 0;
        // Each round takes a new picture and counts from zero, since page content reaches the
        // window some time after the script reports it. The last picture taken is the one saved.
        QVERIFY(waitFor([&] {
            QCoreApplication::processEvents();
            shot = m_window->grab().toImage();
            violet = 0;
            // QRect's bottom() and right() are the last row and column inside the rectangle, hence
            // the <= in both loops.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // The boolean adds 1 for a pixel that fits. A colour of (200, 80, 230) counts,
                    // while (180, 80, 230) doesn't, as the limits themselves are excluded.
                    violet += c.red() > 180 && c.green() < 110 && c.blue() > 200;
                }
            return violet > 100;
        }));
        const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
        // Saving doesn't create missing folders, so the path is made first.
        QDir().mkpath(dir);
        QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("suggest_notes.png"))));
    }

    // The dock, the entry and the draft captions follow the interface language.
    void languageSwitch()
    {
        m_window->set_language(QStringLiteral("en"));
        QCOMPARE(m_window->act_suggerisci_note->text(), QStringLiteral("Suggest notes"));
        QCOMPARE(dock()->windowTitle(), QStringLiteral("Suggested notes"));
        QCOMPARE(dock()->acceptAllButton()->text(), QStringLiteral("Accept all"));
        const auto &list = dock()->suggestions();
        QVERIFY(!list.isEmpty());
        // Fits captions such as "L", "R 45°" and "HAIRPIN L". The angle is written without a sign,
        // as the letter already gives the direction.
        for (const NoteSuggestion &s : list)
            QVERIFY2(QRegularExpression(QStringLiteral("^(L|R)( \\d+°)?$|^HAIRPIN [LR]$")).match(s.caption).hasMatch(),
                     qPrintable(s.caption));
        m_window->set_language(QStringLiteral("es"));
        QCOMPARE(m_window->act_suggerisci_note->text(), QStringLiteral("Sugerir notas"));
        QVERIFY(dock()->suggestions().first().caption.startsWith(QStringLiteral("IZQ")) ||
                dock()->suggestions().first().caption.startsWith(QStringLiteral("DER")) ||
                dock()->suggestions().first().caption.startsWith(QStringLiteral("HORQUILLA")));
        // Returns to Italian, the language set up in initTestCase, so this test leaves the window
        // as it found it.
        m_window->set_language(QStringLiteral("it"));
    }

    // Closing the dock takes the markers off the map.
    void closingHidesMarkers()
    {
        dock()->close();
        QVERIFY(waitFor([&] { return mapCount() == 0; }));
        m_window->act_suggerisci_note->trigger();
        // The count must also be above zero. Otherwise an empty dock and an empty map would agree,
        // and the check would pass with no marker shown.
        QVERIFY(waitFor([&] { return mapCount() == dock()->suggestions().size() && mapCount() > 0; }));
    }
};

VEXA_GUI_TEST_MAIN(TestSuggestDock)
#include "test_suggestdock.moc"
