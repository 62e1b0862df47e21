/*
 * Checks that a sheet of note rows keeps the map's selected point, the highlighted row, the scroll
 * position and the OUT and junction selections in step, and that canvas edits reach the note
 * records. Tests work on a freshly built, shown sheet: they set the page's selected index and run
 * the highlight step, call the click handlers, or emit canvas signals, then compare the sheet's
 * numbers with the marks on rows and canvases. The page speaks in track indices from 0 and the
 * rows in note numbers from 1, and one point without a note shifts the relation between them
 * partway along the track.
 */
#include <QApplication>

#include "sheet/vectorcanvas.h"
#include "sheetfixture.h"
#include "testmain.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace vexa;
using vexa::test::SheetFixture;

namespace {

// Collects from the rows' own flags, not from the sheet's current note number, so a stale
// highlight left on a second row shows up as an extra entry.
QList<int> highlighted(const Sheet &sheet)
{
    QList<int> out;
    for (auto it = sheet._note_widgets_by_num.constBegin(); it != sheet._note_widgets_by_num.constEnd(); ++it)
        if (it.value()->is_selected()) out.append(it.key());
    return out;
}

// Expected centring of row n: its middle at the middle of the viewport, held in range.
int centred(const SheetFixture &f, int n)
{
    // For a row at y 1600, 160 tall, in a viewport 500 high: 1600 + 80 - 250 = 1430. Row 1 gives a
    // negative value, held at 0; the last row is held at the scroll bar's maximum.
    const NoteRow *r = f.sheet->row(n);
    const int want = int(r->y() + r->height() / 2.0 - f.scroll->viewport()->height() / 2.0);
    return std::clamp(want, 0, f.scroll->verticalScrollBar()->maximum());
}

} // namespace

class TestSheetSelection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Notes 1..30 on every point but 10 (a plain point at index 10).
    void init()
    {
        m_f = std::make_unique<SheetFixture>(700, 500);
        QList<double> km(31, 1.0);
        km[0] = 0;
        QList<int> notes;
        // Leaving out index 10 makes indices 0..9 notes 1..10, while from index 11 on the index
        // equals the note number. Expected values on both sides of the gap depend on this.
        for (int i = 0; i <= 30; ++i)
            if (i != 10) notes.append(i);
        m_f->build(km, notes);
        m_f->show();
        m_f->sheet->rebuild_notes_from_db();
        QApplication::processEvents();
        // The range is known only once the rows are laid out. With a maximum still at 0, centred()
        // would give 0 for any row and setValue() could not move the bar.
        QTRY_VERIFY(m_f->scroll->verticalScrollBar()->maximum() > 0);
    }
    // Runs after each data row as well, so no selection or stored edit carries over. Assigning in
    // init() alone would build the new fixture before destroying the old one, leaving two alive at
    // once.
    void cleanup() { m_f.reset(); }

    void mapSelectionHighlightsAndCentres_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("note");
        QTest::newRow("middle") << 15 << 15;
        QTest::newRow("first held at the top") << 0 << 1;
        QTest::newRow("last held at the bottom") << 30 << 30;
    }
    void mapSelectionHighlightsAndCentres()
    {
        QFETCH(int, index);
        QFETCH(int, note);
        SheetFixture &f = *m_f;
        // Starts away from the top; otherwise the bar would already be at 0 and the first-note
        // case would pass without any scrolling.
        f.scroll->verticalScrollBar()->setValue(200);
        f.page.selected = index;
        f.sheet->highlight_note_by_selected_point();
        QCOMPARE(f.sheet->_current_note_num, std::optional<int>(note));
        QCOMPARE(highlighted(*f.sheet), QList<int>{note});
        QTRY_COMPARE(f.scroll->verticalScrollBar()->value(), centred(f, note));
        // These two cases must really reach the ends of the range, which the comparison with
        // centred() does not show by itself.
        if (note == 1) QCOMPARE(f.scroll->verticalScrollBar()->value(), 0);
        if (note == 30)
            QCOMPARE(f.scroll->verticalScrollBar()->value(), f.scroll->verticalScrollBar()->maximum());
    }

    void unchangedSelectionKeepsSheet_data()
    {
        // Each case starts from note 20 and must leave it current: index 10 has no note, 99 lies
        // beyond the 31 points, and 20 is the note already current, which must not be centred
        // again.
        QTest::addColumn<std::optional<int>>("second");
        QTest::newRow("plain track point") << std::optional<int>(10);
        QTest::newRow("nothing selected") << std::optional<int>();
        QTest::newRow("same note, scrolled away") << std::optional<int>(20);
        QTest::newRow("index past the track") << std::optional<int>(99);
    }
    void unchangedSelectionKeepsSheet()
    {
        QFETCH(std::optional<int>, second);
        SheetFixture &f = *m_f;
        f.page.selected = 20;
        f.sheet->highlight_note_by_selected_point();
        // Waits for the first centring to finish, so that a late scroll cannot be mistaken for a
        // reaction to the second selection.
        QTRY_COMPARE(f.scroll->verticalScrollBar()->value(), centred(f, 20));
        f.scroll->verticalScrollBar()->setValue(0);
        f.page.selected = second;
        f.sheet->highlight_note_by_selected_point();
        // A plain wait, since the bar is already at 0 and a retrying comparison would succeed at
        // once, before an unwanted scroll had time to happen.
        QTest::qWait(20);
        QCOMPARE(highlighted(*f.sheet), QList<int>{20});
        QCOMPARE(f.sheet->_current_note_num, std::optional<int>(20));
        QCOMPARE(f.scroll->verticalScrollBar()->value(), 0);
    }

    void idleWhileMovingAPoint()
    {
        SheetFixture &f = *m_f;
        bool moving = true;
        f.sheet->set_move_mode_probe([&moving] { return moving; });
        f.page.selected = 5;
        // An unchanged read count shows that the step stops before it even asks the page for its
        // selection, not merely that it ignores the answer.
        const int reads = f.page.selectionReads;
        f.sheet->highlight_note_by_selected_point();
        QCOMPARE(f.page.selectionReads, reads);
        QVERIFY(highlighted(*f.sheet).isEmpty());
        // The probe captured this variable by reference, so the sheet sees the change without a
        // new probe.
        moving = false;
        f.sheet->highlight_note_by_selected_point();
        QCOMPARE(highlighted(*f.sheet), QList<int>{6}); // indices 0..9 are notes 1..10
    }

    // The rebuilt rows start plain; the current note stays current, so its row is not
    // highlighted again until the selection changes.
    void rebuildKeepsCurrentNote()
    {
        SheetFixture &f = *m_f;
        f.page.selected = 5;
        f.sheet->highlight_note_by_selected_point();
        f.sheet->rebuild_notes_from_db();
        QVERIFY(highlighted(*f.sheet).isEmpty());
        // Index 7 lies before the plain point, so the row to light is note 8, although
        // page.selected still holds 5.
        f.sheet->_refresh_notes(7);
        QCOMPARE(highlighted(*f.sheet), QList<int>{8});
    }

    // A press on column A asks the page to ease to the point and select it; the row lights up
    // only with the next highlight step, once the page's selection has moved.
    void columnAPressMovesMapSelection()
    {
        SheetFixture &f = *m_f;
        f.sheet->_selected_vector_num = 3;
        f.sheet->canvas(3)->set_selected(true);
        NoteRow *r = f.sheet->row(13); // past the plain point, index = note
        // The press goes to a label inside the column and uses the right button, so neither the
        // child widget nor the button may keep it from the page.
        QTest::mousePress(r->lbl_prog, Qt::RightButton);
        QCOMPARE(f.page.scripts.size(), 1);
        const QString script = f.page.scripts.first();
        // The script needs the track index. Taking the note number minus one would give 12 here,
        // because of the plain point before it.
        QVERIFY(script.contains(QStringLiteral("const i=13;")));
        QVERIFY(script.contains(QStringLiteral("easeTo({center:c[i],duration:400,essential:true})")));
        QVERIFY(script.contains(QStringLiteral("'selected-point'")));
        QVERIFY(script.contains(QStringLiteral("catch(e)")));
        QVERIFY(highlighted(*f.sheet).isEmpty());
        // The test moves the selection itself, in place of the script's effect on the map.
        f.page.selected = 13;
        f.sheet->highlight_note_by_selected_point();
        QCOMPARE(highlighted(*f.sheet), QList<int>{13});
    }

    void outAndJunctionSelection()
    {
        SheetFixture &f = *m_f;
        f.sheet->on_click_bivio(4);
        QCOMPARE(f.status.last(), QStringLiteral("Bivio selezionato su nota 4"));
        QVERIFY(f.sheet->canvas(4)->bivio_selected());
        f.sheet->on_click_bivio(6);
        QVERIFY(!f.sheet->canvas(4)->bivio_selected());
        QVERIFY(f.sheet->canvas(6)->bivio_selected());

        // The two clicks are not symmetric: choosing an OUT vector drops the junction selection,
        // while choosing a junction keeps the OUT vector.
        f.sheet->on_click_vector_out(2);
        QCOMPARE(f.status.last(), QStringLiteral("OUT su nota=2  (bivio deselezionato)"));
        QCOMPARE(f.sheet->_selected_vector_num, std::optional<int>(2));
        QCOMPARE(f.sheet->_selected_bivio, std::optional<int>());
        QVERIFY(!f.sheet->canvas(6)->bivio_selected());
        QVERIFY(f.sheet->canvas(2)->is_selected());

        // A junction may be selected next to the OUT vector.
        f.sheet->on_click_bivio(8);
        QCOMPARE(f.sheet->_selected_vector_num, std::optional<int>(2));
        f.sheet->on_click_vector_out(5);
        QVERIFY(!f.sheet->canvas(2)->is_selected());
        QVERIFY(f.sheet->canvas(5)->is_selected());

        // Set directly because the blank click reports the current note in its status text and
        // must leave it alone while clearing the other two.
        f.sheet->_current_note_num = 9;
        // The OUT click on note 5 dropped the junction, so it is selected again to give the blank
        // click both selections to clear.
        f.sheet->on_click_bivio(8);
        f.sheet->on_blank_canvas_click();
        QCOMPARE(f.status.last(), QStringLiteral("nota=9  out=None  bivio=None"));
        QVERIFY(!f.sheet->canvas(5)->is_selected());
        QVERIFY(!f.sheet->canvas(8)->bivio_selected());
    }

    // Presses in the right-hand panel clear both selections, except on command buttons and
    // on the tulip canvases; presses elsewhere leave them.
    void panelPressClears_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("clears");
        QTest::newRow("column A label") << "label" << true;
        QTest::newRow("note text") << "text" << true;
        QTest::newRow("tool button in the panel") << "button" << false;
        QTest::newRow("inside a tool button") << "buttonChild" << false;
        QTest::newRow("tulip canvas") << "canvas" << false;
        QTest::newRow("outside the panel") << "outside" << false;
    }
    void panelPressClears()
    {
        QFETCH(QString, target);
        QFETCH(bool, clears);
        SheetFixture &f = *m_f;
        auto *button = new QToolButton(&f.right);
        // Nested in the button, so the press target is not itself a tool button and its parents
        // have to be considered.
        auto *buttonChild = new QLabel(button);
        // Has no parent, so it is not a descendant of the panel passed to handle_press().
        QWidget outside;
        QMap<QString, QObject *> targets{{"label", f.sheet->row(3)->lbl_prog},
                                         {"text", f.sheet->row(3)->desc_edit->viewport()},
                                         {"button", button},
                                         {"buttonChild", buttonChild},
                                         {"canvas", f.sheet->canvas(3)},
                                         {"outside", &outside}};
        // The OUT vector has to come first: clicked second, it would clear the junction and leave
        // only one selection to test.
        f.sheet->on_click_vector_out(2);
        f.sheet->on_click_bivio(4);
        f.sheet->handle_press(targets.value(target), &f.right);
        // An empty optional means nothing is selected, so its negation must equal the expected
        // clearing. The canvas marks are checked too, as they are held apart from the sheet's
        // numbers.
        QCOMPARE(!f.sheet->_selected_vector_num, clears);
        QCOMPARE(!f.sheet->_selected_bivio, clears);
        QCOMPARE(!f.sheet->canvas(2)->is_selected(), clears);
        QCOMPARE(!f.sheet->canvas(4)->bivio_selected(), clears);
    }

    // Junction and icon edits reported by a canvas land in the note's record.
    void canvasNoticesStoreIntoTheNote()
    {
        SheetFixture &f = *m_f;
        const int idx = *f.sheet->track_index(4);
        const Junction dragged{{5, 5}, {40, -10}, 2.0, 3};
        Q_EMIT f.sheet->canvas(4)->on_bivio_changed(dragged);
        // No junction stored before: a copy in single form.
        QCOMPARE(f.track[idx].noteView().bivio_form, BivioForm::Single);
        QCOMPARE(f.track[idx].noteView().bivio.first().punta, QPointF(40, -10));

        NoteContent &n = f.track[idx].note();
        n.bivio_form = BivioForm::List;
        n.bivio = {Junction{{0, 0}, {10, 10}, 2.0, 3}, Junction{{0, 0}, {-10, 10}, 2.0, 1}};
        // The record was changed directly, so the canvas is given the same list by hand instead of
        // through a rebuild.
        f.sheet->canvas(4)->set_bivio(BivioForm::List, n.bivio);
        // Makes the first junction current, so the reported change must replace entry 0 and leave
        // the second at (-10, 10).
        f.sheet->canvas(4)->set_current_junction(0);
        Q_EMIT f.sheet->canvas(4)->on_bivio_changed(Junction{{1, 1}, {20, 20}, 6.0, std::nullopt});
        QCOMPARE(n.bivio_form, BivioForm::List);
        QCOMPARE(n.bivio.size(), 2);
        QCOMPARE(n.bivio[0].punta, QPointF(20, 20));
        QCOMPARE(n.bivio[0].rt, std::optional<int>(3)); // keys the drag did not carry stay
        QCOMPARE(n.bivio[1].punta, QPointF(-10, 10));
        // Storing the change must not cost the user the selection: the canvas still marks entry 0
        // as the chosen junction.
        QVERIFY(f.sheet->canvas(4)->bivio_selected());
        QCOMPARE(f.sheet->canvas(4)->state().bivio_selected_idx, std::optional<int>(0));

        IconRecord icon;
        icon.file = QStringLiteral("/x/t1.png");
        icon.pos = QPointF(3, 4);
        // Taken after the junction edits, so the difference counts the icon change alone, which
        // must register as exactly one modification.
        const int before = f.modified;
        Q_EMIT f.sheet->canvas(4)->on_icon_changed({icon});
        QCOMPARE(f.track[idx].noteView().icone->size(), 1);
        QCOMPARE(f.modified, before + 1);
    }

private:
    std::unique_ptr<SheetFixture> m_f;
};

VEXA_GUI_TEST_MAIN(TestSheetSelection)
#include "test_sheetselection.moc"
