/*
 * Drives the command bar with simulated mouse events on a sheet that stands alone, without the
 * main window. A click runs a command on the current note or on the selected icon, junction or OUT
 * vector, and the tests then compare the note's record in the track with the state its canvas
 * draws from. Messages arrive by two routes: `f.status` receives the sheet's status texts, while
 * `action` collects the `actionStatus` texts of both the sheet and the bar. `f.modified` counts
 * edits, so a refused command has to leave it unchanged.
 */
#include <QApplication>

#include "sheet/commandbar.h"
#include "sheet/vectorcanvas.h"
#include "sheetfixture.h"
#include "testmain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <cmath>

using namespace vexa;
using vexa::test::SheetFixture;

namespace {

// The expected keys are written out here instead of being taken from the program, so a reordered
// or renamed default button makes the comparison fail.
const QStringList kStandard{"porta_sotto_push_button", "delete_push_button",   "highway_road_type",
                            "asphalt_road_type",       "dirt_track_road_type", "off_road_type",
                            "bivio_push_button",       "cap_push_button",      "text_push_button",
                            "reset_arrows_push_button"};

// Distance from pivot to tip in canvas frame units; the sign of the y axis has no effect on it.
double length(const Junction &j)
{
    return std::hypot(j.punta.x() - j.pivot.x(), j.punta.y() - j.pivot.y());
}

// A sheet of `notes` notes 1 km apart northwards, shown, with the command bar under it.
struct BarFixture
{
    SheetFixture f;
    // Parent of the layout `row`, so Qt frees the layout with this widget and the raw pointer
    // needs no delete.
    QWidget barWidget;
    QHBoxLayout *row = nullptr;
    // Declared after the sheet fixture and the widget, so it is destroyed before both of them.
    std::unique_ptr<CommandBar> bar;
    QStringList action; // action-form texts, from the sheet and the bar

    // The order matters: the track gets its notes first, the sheet then makes rows and canvases
    // from them, and only then is the bar built on that sheet. With the default arguments the bar
    // has its standard buttons; 40 is the button height the tests expect.
    explicit BarFixture(int notes = 5, const ButtonsConfig &config = {}, const QString &dir = QString())
    {
        f.buildNotes(notes);
        f.sheet->rebuild_notes_from_db();
        f.show();
        row = new QHBoxLayout(&barWidget);
        bar = std::make_unique<CommandBar>(*f.sheet);
        bar->build(row, bar_layout(config, dir), 40);
        barWidget.show();
        // Both signals feed one list, which keeps the texts in order of arrival but does not tell
        // which object sent them. The lambdas capture `this`, so the fixture has to stay at one
        // address.
        QObject::connect(f.sheet.get(), &Sheet::actionStatus, [this](const QString &t) { action << t; });
        QObject::connect(bar.get(), &CommandBar::actionStatus, [this](const QString &t) { action << t; });
    }
    // An unknown key gives a null pointer, so `click` needs a key that the layout contains.
    QToolButton *button(const QString &key) const { return bar->buttons().value(key); }
    void click(const QString &key) { QTest::mouseClick(button(key), Qt::LeftButton); }
    VectorCanvas *canvas(int num) const { return f.sheet->canvas(num); }
    // Goes through `track_index` because a note number is not a track index: notes count from 1
    // and plain points may lie between them. The number has to exist in the sheet, since the
    // optional is dereferenced unchecked.
    NoteContent &note(int num) { return f.track[*f.sheet->track_index(num)].note(); }
    // Gives note `num` these junctions, shown on its canvas with entry `current` selected.
    void junctions(int num, const QList<Junction> &list, int current)
    {
        // Record and canvas get the same list, because the commands edit one and the screen shows
        // the other. The list goes in before the index that points into it, and `on_click_bivio`
        // comes last so that the sheet too knows which note holds the selection.
        note(num).bivio_form = BivioForm::List;
        note(num).bivio = list;
        canvas(num)->set_bivio(BivioForm::List, list);
        canvas(num)->set_current_junction(current);
        canvas(num)->state().bivio_selected_idx = current;
        f.sheet->on_click_bivio(num);
    }
    // Turns frame coordinates, with the origin at the canvas centre and y growing downwards, into
    // widget pixels. The offset is half of a 220 x 159 canvas; (-14, 0) becomes (96, 79.5) and
    // rounds to (96, 80).
    static QPoint at(QPointF frame) { return (frame + QPointF(110, 79.5)).toPoint(); }
};

QColor centreColour(const QToolButton *b)
{
    // The middle is worked out from the image's real size, which may exceed 88 x 34 on a scaled
    // display. A button without an icon gives an invalid colour, which equals neither red nor
    // blue.
    const QImage img = b->icon().pixmap(QSize(88, 34)).toImage();
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

} // namespace

// Each test builds its own BarFixture, so edit counts start at zero and no selection carries over
// from one test to the next.
class TestCommandBar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void standardButtonsInOrder()
    {
        BarFixture b;
        QCOMPARE(b.bar->keys(), kStandard);
        for (int i = 0; i < kStandard.size(); ++i) {
            // Checks that the layout holds the same widgets, in the same order, as the bar's
            // lookup by key.
            auto *button = qobject_cast<QToolButton *>(b.row->itemAt(i)->widget());
            QCOMPARE(button, b.button(kStandard[i]));
            QCOMPARE(button->height(), 40);
            QCOMPARE(button->iconSize(), QSize(88, 34));
            QVERIFY(button->autoRaise());
            QVERIFY(!button->isCheckable());
            QCOMPARE(button->styleSheet(), QStringLiteral("QToolButton { border:0; padding:0 4px; }"));
        }
        QCOMPARE(b.button("cap_push_button")->toolTip(), QStringLiteral("Inserisci CAP"));
    }

    // The `on` picture while held; the command runs on release, also when dragged off.
    void pressedPictureAndRelease()
    {
        // The folder is deleted with this object, which is declared before the bar and so outlives
        // it. Plain colours let a single centre pixel tell which picture is showing.
        QTemporaryDir dir;
        QImage red(88, 34, QImage::Format_ARGB32), blue(88, 34, QImage::Format_ARGB32);
        red.fill(Qt::red);
        blue.fill(Qt::blue);
        red.save(dir.filePath("off.png"));
        blue.save(dir.filePath("on.png"));
        // No tooltip is configured, so the button makes one from its key with the underscore
        // turned into a space.
        const ButtonsConfig config = parse_buttons_config(
            QStringLiteral(R"({"my_key": {"order": 1, "off": "off.png", "on": "on.png"}})").toUtf8());
        BarFixture b(3, config, dir.path());
        QToolButton *button = b.button("my_key");
        QCOMPARE(button->toolTip(), QStringLiteral("my key"));
        QCOMPARE(centreColour(button), QColor(Qt::red));
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(centreColour(button), QColor(Qt::blue));
        QVERIFY(b.action.isEmpty());
        QTest::mouseRelease(button, Qt::LeftButton);
        QCOMPARE(centreColour(button), QColor(Qt::red));
        QCOMPARE(b.action, QStringList{"my_key"}); // no command: the key itself

        QTest::mousePress(button, Qt::LeftButton);
        const QPointF away(button->width() + 50, 5);
        // Built by hand so that it reports the left button as held while the position is 50 px
        // beyond the right edge. No release event follows: the move alone lifts the button, which
        // takes `action` from one entry to two and brings the `off` picture back.
        QMouseEvent move(QEvent::MouseMove, away, button->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(button, &move);
        QCOMPARE(b.action.size(), 2);
        QCOMPARE(centreColour(button), QColor(Qt::red));
    }

    void missingPictureLeavesAWorkingButton()
    {
        BarFixture b(3, {}, QStringLiteral("/nonexistent"));
        QVERIFY(b.button("cap_push_button")->icon().isNull());
        // Note 3 is the last of three, so the command has no next waypoint. Its refusal text
        // proves that the click reached the command although the button has no picture.
        b.f.sheet->_current_note_num = 3;
        b.click("cap_push_button");
        QCOMPARE(b.action, QStringList{"Nessun waypoint successivo."});
    }

    void flipIcon()
    {
        BarFixture b;
        b.click("porta_sotto_push_button");
        QCOMPARE(b.f.status.last(), QStringLiteral("Select an icon to flip."));
        IconRecord icon;
        icon.file = QStringLiteral("/x/t01_a.png");
        // Two identical records, so only the index can tell which one was flipped. They are put on
        // the canvas alone; finding them in the note afterwards shows that the flip stores the
        // canvas list in the record.
        b.canvas(3)->set_icons({icon, icon});
        b.canvas(3)->set_icon_selected(1);
        b.click("porta_sotto_push_button");
        QCOMPARE(b.f.status.last(), QStringLiteral("Icon flipped (Flip H)."));
        QVERIFY(b.note(3).icone->at(1).flipX);
        QVERIFY(!b.note(3).icone->at(0).flipX);
        // One edit after two clicks: the first, with no icon selected, changed nothing.
        QCOMPARE(b.f.modified, 1);
    }

    // An icon is deleted before any junction, in whichever note each is selected.
    void deleteIconFirst()
    {
        BarFixture b;
        // The junction is selected in note 2 and the icon in note 4, so the choice between them
        // cannot depend on both being in one note.
        b.junctions(2, {Junction{{0, 0}, {20, -20}, 2.0, 3}}, 0);
        IconRecord icon;
        icon.file = QStringLiteral("/x/t01_a.png");
        b.canvas(4)->set_icons({icon});
        b.canvas(4)->set_icon_selected(0);
        b.click("delete_push_button");
        QCOMPARE(b.f.status.last(), QStringLiteral("Icon deleted."));
        // The icon list stays in the record, emptied.
        QVERIFY(b.note(4).icone->isEmpty());
        QVERIFY(!b.canvas(4)->icon_selected_idx());
        QCOMPARE(b.note(2).bivio.size(), 1);
        QCOMPARE(b.f.modified, 1);
    }

    // Deleting the middle of three leaves the one that followed it selected; the last, the new
    // last; the only one removes the key.
    void deleteJunctions()
    {
        BarFixture b;
        // Three different tips identify the entries after each deletion: [j0, j1, j2] with 1
        // selected becomes [j0, j2] with 1, then [j0] with 0, then no junction at all.
        const Junction j0{{0, 0}, {20, -20}, 2.0, 3}, j1{{0, 0}, {-20, -20}, 2.0, 1},
            j2{{0, 0}, {30, 0}, 2.0, 4};
        b.junctions(3, {j0, j1, j2}, 1);
        b.click("delete_push_button");
        QCOMPARE(b.f.status.last(), QStringLiteral("Bivio eliminato."));
        QCOMPARE(b.note(3).bivio.size(), 2);
        QCOMPARE(b.note(3).bivio[1].punta, j2.punta);
        // A reference to the canvas's live state, taken once: the checks after the later clicks
        // read the updated values through it.
        const TulipState &s = b.canvas(3)->state();
        QCOMPARE(s.bivio->punta, j2.punta);
        QCOMPARE(s.bivio_selected_idx, std::optional<int>(1));
        QVERIFY(s.bivio_selected);

        b.click("delete_push_button"); // the last one: the new last is selected
        QCOMPARE(b.note(3).bivio.size(), 1);
        QCOMPARE(s.bivio->punta, j0.punta);
        QCOMPARE(s.bivio_selected_idx, std::optional<int>(0));

        b.click("delete_push_button");
        QCOMPARE(b.note(3).bivio_form, BivioForm::Absent);
        QVERIFY(!s.bivio && !s.bivio_selected && !s.bivio_selected_idx);
        QCOMPARE(b.f.modified, 3);

        b.click("delete_push_button"); // nothing selected: the key itself
        QCOMPARE(b.action.last(), QStringLiteral("delete_push_button"));
        QCOMPARE(b.f.modified, 3);
    }

    // Types 3 and 4 share the thickness 3.5, so only the stored `rt` tells them apart.
    void roadTypeOnAJunction_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("th");
        QTest::addColumn<QString>("name");
        QTest::newRow("highway") << "highway_road_type" << 1 << 12.0 << "Autostrada";
        QTest::newRow("asphalt") << "asphalt_road_type" << 2 << 8.0 << "Strada asfaltata";
        QTest::newRow("dirt") << "dirt_track_road_type" << 3 << 3.5 << "Pista";
        QTest::newRow("off-road") << "off_road_type" << 4 << 3.5 << "Fuoripista";
    }
    // Only the branch changes: not the OUT vector, not the pen style.
    void roadTypeOnAJunction()
    {
        QFETCH(QString, key);
        QFETCH(int, type);
        QFETCH(double, th);
        QFETCH(QString, name);
        BarFixture b;
        b.junctions(2, {Junction{{0, 0}, {20, -20}, 2.0, 0}, Junction{{0, 0}, {-20, -20}, 2.0, 0}}, 1);
        // Set by hand so that an OUT vector and a junction are selected together; the junction has
        // to win.
        b.f.sheet->_selected_vector_num = 2;
        b.canvas(2)->set_selected(true);
        b.click(key);
        QCOMPARE(b.note(2).bivio[1].th, th);
        QCOMPARE(b.note(2).bivio[1].rt, std::optional<int>(type));
        QCOMPARE(b.note(2).bivio[0].rt, std::optional<int>(0));
        QCOMPARE(b.canvas(2)->state().bivio->rt, std::optional<int>(type));
        // The canvas holds the branch twice, as the selected junction and as a list entry, and
        // both copies have to follow the record.
        QCOMPARE(b.canvas(2)->state().bivi_lista->at(1).th, th);
        // Note 2 sits at track index 1, as the default track has no plain points.
        QCOMPARE(b.f.track[1].road_type_out, 0);
        QCOMPARE(b.f.sheet->current_pen_style().type, std::optional<int>(0));
        QCOMPARE(b.f.status.last(), QStringLiteral("Spessore bivio: ") + name);
        QCOMPARE(b.f.modified, 1);
    }

    // With no target the road type only changes the pen style, so the edit count stays at 0. The
    // text for type 4 is "Off-road" here, while on a junction it is "Fuoripista".
    void roadTypeWithNothingSelected()
    {
        BarFixture b;
        b.click("dirt_track_road_type");
        QCOMPARE(b.action, QStringList{"Tipo strada: Pista"});
        QCOMPARE(b.f.sheet->current_pen_style().type, std::optional<int>(3));
        QCOMPARE(b.f.modified, 0);
        b.click("off_road_type");
        QCOMPARE(b.action.last(), QStringLiteral("Tipo strada: Off-road"));
        QCOMPARE(b.f.sheet->current_pen_style().type, std::optional<int>(4));
    }

    // Pressing a note's centre selects its OUT vector; a road type then goes to it and to
    // the plain point after it, and the next note's IN follows.
    void roadTypeOnTheOutVectorWithTheMouse()
    {
        BarFixture b(1);
        // Four points with notes at indices 0, 2 and 3, which leaves index 1 as a plain point
        // between notes 1 and 2.
        b.f.build({0, 1, 1, 1}, {0, 2, 3});
        b.f.sheet->rebuild_notes_from_db();
        // Lets the queued layout events of the rebuilt rows run before a click is aimed at a pixel
        // position.
        QApplication::processEvents();
        // Five pixels above the centre, as negative y is up.
        QTest::mouseClick(b.canvas(1), Qt::LeftButton, {}, BarFixture::at({0, -5}));
        QCOMPARE(b.f.sheet->_selected_vector_num, std::optional<int>(1));
        b.click("highway_road_type");
        QCOMPARE(b.f.track[0].road_type_out, 1);
        QCOMPARE(b.f.track[1].road_type_in, 1); // a plain point
        QCOMPARE(b.f.track[2].road_type_in, 1);
        QCOMPARE(b.canvas(2)->state().style_in.type, std::optional<int>(1));
        QCOMPARE(b.action.last(), QStringLiteral("Tipo strada: Autostrada"));
        QCOMPARE(b.f.modified, 1);
        QCOMPARE(b.f.sheet->_selected_vector_num, std::optional<int>(1)); // ready for another type
    }

    void addJunctionRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("OUT vector selected")
            << "out"
            << "Deseleziona il vettore OUT (clic vuoto nel canvas) prima di aggiungere un bivio.";
        QTest::newRow("no note") << "none"
                                 << "Seleziona una nota (colonna A) prima di aggiungere il bivio.";
        QTest::newRow("note without index") << "gone"
                                            << "Nota non trovata.";
        QTest::newRow("no bearings") << "nopos"
                                     << "Impossibile calcolare il Δ OUT per questa nota.";
    }
    void addJunctionRefused()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        BarFixture b;
        // Starts from a valid note, so that each case below spoils just one condition.
        b.f.sheet->_current_note_num = 3;
        // The vector is selected on note 2 while note 3 is current: a selected OUT vector blocks
        // the command even when it belongs to another note.
        if (setup == "out") b.f.sheet->on_click_vector_out(2);
        if (setup == "none") b.f.sheet->_current_note_num.reset();
        if (setup == "gone") b.f.sheet->_current_note_num = 42;
        // Index 3 is note 4, the next point after note 3; without its latitude there is no bearing
        // out of note 3.
        if (setup == "nopos") b.f.track[3].lat_trackpoint = std::nan("");
        b.click("bivio_push_button");
        QCOMPARE(b.action, QStringList{message});
        QCOMPARE(b.f.modified, 0);
        QCOMPARE(b.note(3).bivio_form, BivioForm::Absent);
    }

    // The new branch starts at the centre, 0.9 L long, 45° clockwise past the OUT vector; on
    // the first note the bearings 180 and 0 make it point down and to the left.
    void addJunction_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<double>("degrees");
        QTest::newRow("inner note, straight on") << 3 << 45.0;
        QTest::newRow("first note") << 1 << -135.0;
        QTest::newRow("last note") << 5 << -135.0;
    }
    void addJunction()
    {
        QFETCH(int, num);
        QFETCH(double, degrees);
        BarFixture b;
        // The expected lengths belong to this canvas size: L is 57.24, and 0.9 x 57.24 = 51.516.
        QCOMPARE(b.canvas(num)->size(), QSize(220, 159));
        b.f.sheet->_recent_note_num = num; // no current note: the recent one
        b.click("bivio_push_button");
        QCOMPARE(b.action, QStringList{"Bivio aggiunto"});
        const NoteContent &n = b.note(num);
        QCOMPARE(n.bivio_form, BivioForm::List);
        QCOMPARE(n.bivio.size(), 1);
        const Junction &j = n.bivio.first();
        QCOMPARE(j.pivot, QPointF(0, 0));
        QVERIFY(std::abs(length(j) - 0.9 * 57.24) < 1e-9);
        const double d = degrees * M_PI / 180.0;
        // Angles run clockwise from straight up, hence sine for x and minus cosine for y. At 45°
        // the tip is about (36.43, -36.43), up and to the right; at -135° it is (-36.43, 36.43),
        // down and to the left.
        QVERIFY(std::abs(j.punta.x() - 51.516 * std::sin(d)) < 1e-9);
        QVERIFY(std::abs(j.punta.y() + 51.516 * std::cos(d)) < 1e-9);
        // A new branch has road type 3 but thickness 2.0; the button for type 3 would give it 3.5.
        QCOMPARE(j.th, 2.0);
        QCOMPARE(j.rt, std::optional<int>(3));
        const TulipState &s = b.canvas(num)->state();
        QVERIFY(s.bivio_selected);
        QCOMPARE(s.bivio_selected_idx, std::optional<int>(0));
        QCOMPARE(s.bivio->punta, j.punta);
        QCOMPARE(b.f.modified, 1);
    }

    // An existing list gets the branch appended; a single record becomes a two-entry list.
    void addJunctionToExistingOnes()
    {
        BarFixture b;
        b.f.sheet->_current_note_num = 2;
        // Only the record is filled in, not the canvas, so the command has to start from the
        // record and bring the canvas up to date itself.
        b.note(2).bivio_form = BivioForm::Single;
        b.note(2).bivio = {Junction{{0, 0}, {-20, -20}, 2.0, 1}};
        b.click("bivio_push_button");
        QCOMPARE(b.note(2).bivio_form, BivioForm::List);
        QCOMPARE(b.note(2).bivio.size(), 2);
        QCOMPARE(b.note(2).bivio[0].punta, QPointF(-20, -20));
        // Drops the selection but not the current note: the next branch still goes to note 2.
        b.f.sheet->on_blank_canvas_click();
        b.click("bivio_push_button");
        QCOMPARE(b.note(2).bivio.size(), 3);
        QCOMPARE(b.canvas(2)->state().bivio_selected_idx, std::optional<int>(2));
        QCOMPARE(b.canvas(2)->state().bivi_lista->size(), 3);
    }

    // A just-added junction with real presses: near the centre the OUT vector, 12-16 px out
    // the junction without a drag; its tip drags at a kept 51.5 px into the note's record.
    void newJunctionWithTheMouse()
    {
        BarFixture b;
        b.f.sheet->_current_note_num = 3;
        b.click("bivio_push_button");
        VectorCanvas *c = b.canvas(3);
        // Adding a junction leaves it selected, so the selection is cleared first; otherwise the
        // press below would prove nothing.
        b.f.sheet->on_blank_canvas_click();
        QVERIFY(!c->bivio_selected());
        // The add has already counted as an edit, so later counts are compared with this value.
        const int before = b.f.modified;

        // 14 px to the left of the centre, inside the ring that picks the junction, although the
        // branch itself points up and to the right.
        QTest::mousePress(c, Qt::LeftButton, {}, BarFixture::at({-14, 0}));
        QTest::mouseRelease(c, Qt::LeftButton, {}, BarFixture::at({-14, 0}));
        QVERIFY(c->bivio_selected());
        QCOMPARE(b.f.sheet->_selected_bivio, std::optional<int>(3));
        QCOMPARE(b.f.modified, before); // selected, not dragged

        // Copied by value, as the drag below rewrites the record. The tip lies near pixel (146,
        // 43).
        const QPointF tip = b.note(3).bivio.first().punta;
        QTest::mousePress(c, Qt::LeftButton, {}, BarFixture::at(tip));
        // This point is about 72 px from the centre, well beyond the branch's length, so the later
        // length check shows that the drag only turns the branch.
        const QPoint to = BarFixture::at({-60, 40});
        QMouseEvent move(QEvent::MouseMove, QPointF(to), c->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c, &move);
        QCOMPARE(b.f.modified, before); // nothing stored while the button is held
        QTest::mouseRelease(c, Qt::LeftButton, {}, to);
        const Junction &j = b.note(3).bivio.first();
        QCOMPARE(j.pivot, QPointF(0, 0));
        QVERIFY(std::abs(length(j) - 51.516) < 1e-9);
        // Only the quadrant is checked, because positions rounded to whole pixels do not give an
        // exact angle.
        QVERIFY(j.punta.x() < 0 && j.punta.y() > 0);
        QCOMPARE(b.f.modified, before + 1);
    }

    void capOnAndOff()
    {
        BarFixture b;
        b.f.sheet->_current_note_num = 2;
        // The same row pointer serves both clicks: the command updates the row in place and does
        // not rebuild it.
        NoteRow *r = b.f.sheet->row(2);
        b.click("cap_push_button");
        const NoteContent &n = b.note(2);
        // Due north may come out just above 0 or just below 360 through rounding; the header shows
        // 0º for both.
        QVERIFY(std::abs(*n.cap_hdr - 0.0) < 1e-6 || std::abs(*n.cap_hdr - 360.0) < 1e-6);
        QVERIFY(std::abs(*n.cap_km - 1.0) < 1e-6);
        QVERIFY(n.hide_cap_btm);
        QCOMPARE(r->cap_hdr->text(), QStringLiteral("CAP 0º  km 1.00"));
        // `isHidden` reports the widget's own flag, whatever the visibility of its parents. The
        // header CAP and the small one take turns: showing one hides the other.
        QVERIFY(!r->cap_hdr->isHidden());
        QVERIFY(r->cap_small->isHidden());
        b.click("cap_push_button");
        QVERIFY(!n.cap_hdr && !n.cap_km && !n.hide_cap_btm);
        QVERIFY(r->cap_hdr->isHidden());
        QVERIFY(r->cap_hdr->text().isEmpty());
        QVERIFY(!r->cap_small->isHidden());
        QCOMPARE(b.f.modified, 2);
        // A successful toggle sends no action text; only refusals do.
        QVERIFY(b.action.isEmpty());
    }

    // An empty optional stands for no current note, and 9 is a number that the five-note sheet
    // lacks.
    void capRefused_data()
    {
        QTest::addColumn<std::optional<int>>("note");
        QTest::addColumn<QString>("message");
        QTest::newRow("last note") << std::optional<int>(5) << "Nessun waypoint successivo.";
        QTest::newRow("no note") << std::optional<int>() << "Seleziona una nota (colonna A).";
        QTest::newRow("unknown note") << std::optional<int>(9) << "Nota non trovata.";
    }
    void capRefused()
    {
        QFETCH(std::optional<int>, note);
        QFETCH(QString, message);
        BarFixture b;
        b.f.sheet->_current_note_num = note;
        b.click("cap_push_button");
        QCOMPARE(b.action, QStringList{message});
        QCOMPARE(b.f.modified, 0);
    }

    void textButtonOpensTheCaption()
    {
        BarFixture b;
        b.click("text_push_button");
        QCOMPARE(b.action, QStringList{"Seleziona una nota (colonna A)."});
        b.f.sheet->_current_note_num = 4;
        // Set in the record and in the editor alike, so that the two agree before the caption is
        // opened.
        b.note(4).testo = QStringLiteral("OLD");
        b.f.sheet->row(4)->desc_edit->setPlainText("OLD");
        // A widget has keyboard focus only in the active window, so without activation the
        // `hasFocus` check would fail.
        b.f.right.activateWindow();
        QApplication::setActiveWindow(&b.f.right);
        b.click("text_push_button");
        QTextEdit *editor = b.f.sheet->row(4)->desc_edit;
        QVERIFY(!editor->isReadOnly());
        QVERIFY(editor->hasFocus());
        // The old caption is selected as a whole, so the first key typed replaces it.
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("OLD"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// at the end, after the definition.
VEXA_GUI_TEST_MAIN(TestCommandBar)
#include "test_commandbar.moc"
