#include <QApplication>

#include "editorfixture.h"
#include "map/pointcommands.h"
#include "sheet/vectorcanvas.h"
#include "testmain.h"
#include "track/trackmath.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

#include <algorithm>

using namespace vexa;
using vexa::test::EditorFixture;

namespace {

// A GPX file with a few dozen waypoints, so the sheet scrolls.
const QString GPX = QStringLiteral("togeojson__blue_hills.gpx");

// The watch runs every 250 ms; the read and the page's answer add a little, a busy machine more.
constexpr int WATCH_MS = 2000;

} // namespace

// The roadbook sheet and the real map page following each other inside the editor window.
class TestEditorMapSync : public QObject
{
    Q_OBJECT

    EditorFixture m_f;

    MainWindow &w() { return *m_f.w; }
    QScrollBar *sheetBar() { return w().note_scroll->verticalScrollBar(); }

    QList<int> highlighted()
    {
        QList<int> out;
        for (auto it = w()._note_widgets_by_num.cbegin(); it != w()._note_widgets_by_num.cend(); ++it)
            if (it.value()->is_selected()) out << it.key();
        return out;
    }

    // The scroll value that puts row n in the middle of the sheet, held in range.
    int centred(int n)
    {
        const NoteRow *r = w()._note_widgets_by_num.value(n);
        const int want = int(r->y() + r->height() / 2.0 - w().note_scroll->viewport()->height() / 2.0);
        return std::clamp(want, 0, sheetBar()->maximum());
    }

    // Selects note n's point with a click on the map and waits for its row to light up.
    bool selectNoteOnMap(int n)
    {
        const int idx = w()._note_idx_by_num.value(n, -1);
        return idx >= 0 && m_f.clickPoint(idx) && waitMapSelection(idx) &&
               QTest::qWaitFor([&] { return w()._current_note_num == n; }, WATCH_MS);
    }

    // The page's input runs on its own: the click lands a little later.
    bool waitMapSelection(int idx)
    {
        return QTest::qWaitFor([&] { return m_f.mapSelection() == idx; }, 30000);
    }

    void closeMapMenus()
    {
        for (QMenu *menu : w().findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
            menu->close();
        QTRY_VERIFY(w().findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        QVERIFY2(m_f.start(&why), qPrintable(why));
        QVERIFY2(m_f.loadGpx(test::realGpx(GPX), &why), qPrintable(why));
        QVERIFY(count_notes(w().database_traccia) > 20);
        QCOMPARE(w()._note_widgets_by_num.size(), count_notes(w().database_traccia));
        QTRY_VERIFY(sheetBar()->maximum() > 0);
        QVERIFY(w()._sel_watch->isActive());
        QCOMPARE(w()._sel_watch->interval(), 250);
    }

    // A click on the map selects the point; the watch highlights its note's row alone and
    // centres it, held at the top for the first note and at the bottom for the last.
    void mapClickHighlightsAndCentresRow_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("first note, held at the top") << "first";
        QTest::newRow("a note mid-sheet") << "middle";
        QTest::newRow("last note, held at the bottom") << "last";
    }
    void mapClickHighlightsAndCentresRow()
    {
        QFETCH(QString, which);
        const int notes = int(w()._note_idx_by_num.size());
        int n = which == QLatin1String("first") ? 1 : notes;
        if (which == QLatin1String("middle")) {
            QList<int> candidates;
            for (int k = notes / 3; k <= 2 * notes / 3; ++k)
                candidates << w()._note_idx_by_num.value(k);
            n = w()._note_idx_by_num.key(test::loneliestPoint(w().database_traccia, candidates));
        }
        // Another note is current and the sheet is scrolled elsewhere.
        QVERIFY(selectNoteOnMap(n == 1 ? notes / 2 : 1));
        sheetBar()->setValue(n == notes ? 0 : sheetBar()->maximum());

        QVERIFY(m_f.clickPoint(w()._note_idx_by_num.value(n)));
        QVERIFY(waitMapSelection(w()._note_idx_by_num.value(n)));
        QTRY_COMPARE_WITH_TIMEOUT(w()._current_note_num, std::optional<int>(n), WATCH_MS);
        QCOMPARE(highlighted(), QList<int>{n});
        QTRY_COMPARE(sheetBar()->value(), centred(n));
        if (n == 1) QCOMPARE(sheetBar()->value(), 0);
        if (n == notes) QCOMPARE(sheetBar()->value(), sheetBar()->maximum());
        QVERIFY(centred(n) > 0 || n == 1);
    }

    // Selections that leave the sheet as it is: a plain track point, and the current note's
    // point again after the user scrolled the sheet away from it.
    void selectionKeepsSheet_data()
    {
        QTest::addColumn<bool>("plainPoint");
        QTest::newRow("plain track point") << true;
        QTest::newRow("current note again, scrolled away") << false;
    }
    void selectionKeepsSheet()
    {
        QFETCH(bool, plainPoint);
        const int n = int(w()._note_idx_by_num.size()) / 2;
        QVERIFY(selectNoteOnMap(1));
        QVERIFY(selectNoteOnMap(n));
        QTRY_COMPARE(sheetBar()->value(), centred(n));
        sheetBar()->setValue(0);

        int idx = w()._note_idx_by_num.value(n);
        if (plainPoint) {
            QList<int> between;
            for (int i = idx + 1; i < w()._note_idx_by_num.value(n + 1); ++i)
                between << i;
            QVERIFY(!between.isEmpty());
            idx = test::loneliestPoint(w().database_traccia, between);
            QVERIFY(!w().database_traccia[idx].isNote());
        }
        QVERIFY(m_f.clickPoint(idx));
        QVERIFY(waitMapSelection(idx));
        QTest::qWait(3 * 250); // several runs of the watch
        QCOMPARE(w()._current_note_num, std::optional<int>(n));
        QCOMPARE(highlighted(), QList<int>{n});
        QCOMPARE(sheetBar()->value(), 0);
    }

    // A press on column A drops the OUT selection, eases the map to the note's point and
    // selects it there; the row lights up with the next run of the watch, not at the press.
    void columnAPressMovesMapSelection()
    {
        QVERIFY(selectNoteOnMap(1));
        const int n = int(w()._note_idx_by_num.size()) - 2;
        const int idx = w()._note_idx_by_num.value(n);
        NoteRow *row = w()._note_widgets_by_num.value(n);
        w().sheet->on_click_vector_out(n);
        QVERIFY(row->canvasB->is_selected());
        w().note_scroll->ensureWidgetVisible(row);
        QApplication::processEvents();

        QTest::mousePress(row->lbl_prog, Qt::LeftButton);
        QTest::mouseRelease(row->lbl_prog, Qt::LeftButton);
        QCOMPARE(w()._selected_vector_num, std::optional<int>());
        QVERIFY(!row->canvasB->is_selected());
        QVERIFY(!row->is_selected());

        QTRY_COMPARE(m_f.mapSelection(), std::optional<int>(idx));
        const TrackPoint &p = w().database_traccia[idx];
        QTRY_VERIFY_WITH_TIMEOUT(m_f.centredOn(p.lat_trackpoint, p.lon_trackpoint), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w()._current_note_num, std::optional<int>(n), WATCH_MS);
        QCOMPARE(highlighted(), QList<int>{n});
    }

    // While a point is being moved the sheet does not follow the map's selection; once the
    // move ends with the selection kept, the next run of the watch catches up.
    void sheetIdleWhileMovingAPoint()
    {
        QVERIFY(selectNoteOnMap(1));
        w().muovi_punto();
        QTRY_VERIFY(w()._move_mode_active());
        const int n = int(w()._note_idx_by_num.size()) / 2;
        w().sheet->on_click_column_A(n);
        QVERIFY(waitMapSelection(w()._note_idx_by_num.value(n)));
        QTest::qWait(3 * 250);
        QCOMPARE(w()._current_note_num, std::optional<int>(1));
        QCOMPARE(highlighted(), QList<int>{1});

        w().termina_muovi_punto(true);
        QVERIFY(!w()._move_mode_active());
        QTRY_COMPARE_WITH_TIMEOUT(w()._current_note_num, std::optional<int>(n), WATCH_MS);
        QCOMPARE(highlighted(), QList<int>{n});
    }

    // A right press and release over the map open the map menu when they lie within 4 px
    // (squared distance at most 16), at the release, in the web view's coordinates.
    void rightClickOpensMapMenu_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("opens");
        QTest::newRow("same place") << QPoint(0, 0) << true;
        QTest::newRow("4 px right") << QPoint(4, 0) << true;
        QTest::newRow("4 px up") << QPoint(0, -4) << true;
        QTest::newRow("5 px right") << QPoint(5, 0) << false;
        QTest::newRow("5 px down") << QPoint(0, 5) << false;
        QTest::newRow("3 px each way, 4.2 px") << QPoint(3, 3) << false;
    }
    void rightClickOpensMapMenu()
    {
        QFETCH(QPoint, move);
        QFETCH(bool, opens);
        closeMapMenus();
        QWidget *input = m_f.mapInput();
        const QPoint at(300, 250);
        QTest::mousePress(input, Qt::RightButton, {}, at);
        QTest::mouseRelease(input, Qt::RightButton, {}, at + move);
        if (opens) {
            QTRY_COMPARE(w().findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
            QCOMPARE(w().point_commands->lastContextPos(),
                     std::optional<QPoint>(input->mapTo(w().web, at + move)));
        } else {
            QTest::qWait(200);
            QVERIFY(w().findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        }
        closeMapMenus();
    }

    // Presses anywhere in the right-hand panel drop the OUT and junction selections (the
    // canvases' and the command bar's own presses aside); presses on the map keep them.
    void panelPressClearsSelections_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("clears");
        QTest::newRow("column A") << "columnA" << true;
        QTest::newRow("note text") << "text" << true;
        QTest::newRow("header distance") << "km" << true;
        QTest::newRow("header logo") << "logo" << true;
        QTest::newRow("roadbook title") << "title" << true;
        QTest::newRow("icon tab bar") << "tabs" << true;
        QTest::newRow("sheet scroll bar") << "scrollbar" << true;
        QTest::newRow("map") << "map" << false;
    }
    void panelPressClearsSelections()
    {
        QFETCH(QString, target);
        QFETCH(bool, clears);
        NoteRow *row = w()._note_widgets_by_num.value(3);
        w().note_scroll->ensureWidgetVisible(row);
        const QMap<QString, QWidget *> targets{
            {"columnA", row->colA},    {"text", row->desc_edit->viewport()},
            {"km", w().lbl_km},        {"logo", w().logo},
            {"title", w().title_edit}, {"tabs", w().tabs->tabBar()},
            {"scrollbar", sheetBar()}, {"map", m_f.mapInput()}};
        w().sheet->on_click_vector_out(2);
        w().sheet->on_click_bivio(3);
        m_f.dialogs.clear(); // the logo's file dialog is cancelled
        QWidget *widget = targets.value(target);
        QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(!w()._selected_vector_num, clears);
        QCOMPARE(!w()._selected_bivio, clears);
        QCOMPARE(!w()._note_widgets_by_num.value(2)->canvasB->is_selected(), clears);
        QCOMPARE(!w()._note_widgets_by_num.value(3)->canvasB->bivio_selected(), clears);
        if (target == QLatin1String("logo"))
            QCOMPARE(m_f.dialogs.last().title, QStringLiteral("Scegli logo"));
        w().clear_vector_selection();
        w().clear_bivio_selection();
    }

    // W on a plain point selected on the map: the point becomes the note after the one before
    // it, the notes after it move up one, the sheet gains its row, lit and marked recent, and
    // the map draws it as a note.
    void waypointKeyAddsRow()
    {
        const int notes = count_notes(w().database_traccia);
        const int before = notes / 2;
        QList<int> between;
        for (int i = w()._note_idx_by_num.value(before) + 1; i < w()._note_idx_by_num.value(before + 1); ++i)
            between << i;
        const int idx = test::loneliestPoint(w().database_traccia, between);
        const int lastIdx = w()._note_idx_by_num.value(notes);
        QVERIFY(m_f.clickPoint(idx));
        QVERIFY(waitMapSelection(idx));
        w().file_modificato_flag = false;

        w().setFocus();
        QTest::keyClick(&w(), Qt::Key_W);
        QTRY_VERIFY(w().database_traccia[idx].isNote());
        QCOMPARE(w().database_traccia[idx].waypoint_nota.toInt(), before + 1);
        QVERIFY(w().file_modificato_flag);
        QCOMPARE(w().lbl_note->text(), QString::number(notes + 1));
        QCOMPARE(w().statusBar()->currentMessage().contains(QStringLiteral(" punti — ")), true);

        QTRY_COMPARE(w()._note_widgets_by_num.size(), notes + 1);
        QCOMPARE(w()._note_idx_by_num.value(before + 1), idx);
        QCOMPARE(w()._note_idx_by_num.value(notes + 1), lastIdx);
        NoteRow *row = w()._note_widgets_by_num.value(before + 1);
        QCOMPARE(row->box_num->text(), QString::number(before + 1));
        QTRY_VERIFY(row->is_selected());
        QVERIFY(row->is_recent());
        QCOMPARE(highlighted(), QList<int>{before + 1});
        QTRY_COMPARE(sheetBar()->value(), centred(before + 1));
        QTRY_VERIFY(
            m_f.js(QStringLiteral("window.sourceData('track-points').features[%1].properties.flag").arg(idx))
                .toBool());
        // The point stays selected, so the next run of the watch finds its note already current.
        QCOMPARE(m_f.mapSelection(), std::optional<int>(idx));
        QTest::qWait(3 * 250);
        QCOMPARE(w()._current_note_num, std::optional<int>(before + 1));
    }
};

VEXA_GUI_TEST_MAIN(TestEditorMapSync)
#include "test_editor_map_sync.moc"
