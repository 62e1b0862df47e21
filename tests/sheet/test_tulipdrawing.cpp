#include <QApplication>

#include "common/catalogue.h"
#include "files/openrallyexport.h"
#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "sheet/iconmime.h"
#include "sheet/tulippainter.h"
#include "sheet/vectorcanvas.h"
#include "sheetfixture.h"
#include "testmain.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace vexa;
using vexa::test::SheetFixture;

// Drawing on the sheet's tulips with the mouse and keys: arrows turned by hand, icons dropped,
// cascaded, resized, nudged and deleted.
class TestTulipDrawing : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QString m_icon;

    // The window's one-key point commands, as shortcuts of the sheet's window.
    struct Keys
    {
        QAction w, t, a, del;
        int fired = 0;
        explicit Keys(QWidget *window)
        {
            for (auto [act, key] : {std::pair{&w, "W"}, std::pair{&t, "T"}, std::pair{&a, "A"},
                                    std::pair{&del, "Del"}}) {
                act->setShortcut(QKeySequence(QString::fromLatin1(key)));
                window->addAction(act);
                QObject::connect(act, &QAction::triggered, [this] { ++fired; });
            }
        }
    };

    // North for two points 111 m apart, then east: note 2 is a right turn of 90°.
    static void rightTurn(SheetFixture &f)
    {
        const double d = 0.001;
        const QList<QPointF> lonLat{{0, 0}, {0, d}, {0, 2 * d}, {d, 2 * d}, {2 * d, 2 * d}};
        f.track.clear();
        for (int i = 0; i < lonLat.size(); ++i) {
            TrackPoint p;
            p.indice = i;
            p.lon_trackpoint = lonLat[i].x();
            p.lat_trackpoint = lonLat[i].y();
            p.waypoint_nota = (i == 0 || i == 2 || i == 4) ? QVariant(0) : nullValue();
            f.track.append(p);
        }
        rinumera_waypoints(f.track);
    }

    static bool activate(SheetFixture &f)
    {
        f.show();
        QApplication::setActiveWindow(&f.right);
        if (!QTest::qWaitForWindowActive(&f.right)) return false;
        f.sheet->rebuild_notes_from_db();
        QApplication::processEvents();
        return true;
    }

    static QPointF centre(const VectorCanvas *c) { return {c->width() / 2.0, c->height() / 2.0}; }
    static double len(const VectorCanvas *c) { return TulipPainter::vector_length(c->width(), c->height()); }

    // A mouse drag on the canvas: press and release through the test mouse, moves in steps
    // carrying `mods` (the test mouse's moves carry none).
    static void drag(VectorCanvas *c, QPointF from, QPointF to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(c, Qt::LeftButton, mods, from.toPoint());
        for (int k = 1; k <= 6; ++k) {
            const QPointF at = from + (to - from) * (k / 6.0);
            QMouseEvent move(QEvent::MouseMove, at, c->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, mods);
            QApplication::sendEvent(c, &move);
        }
        QTest::mouseRelease(c, Qt::LeftButton, mods, to.toPoint());
    }

    static QJsonObject savedNote(const Track &track, int pos)
    {
        const QByteArray doc = roadbook_document(track, RoadbookMeta{}, IconLibrary::fromFolders({}));
        return QJsonDocument::fromJson(doc).object().value(QStringLiteral("notes")).toArray().at(pos).toObject();
    }

    static QList<IconRecord> icons(const SheetFixture &f, int pos)
    {
        return f.track[pos].noteView().icone.value_or(QList<IconRecord>());
    }

    // Selects icon k of the canvas by a click on its middle.
    static void clickIcon(VectorCanvas *c, int k)
    {
        c->repaint();
        QTest::mouseClick(c, Qt::LeftButton, {}, c->hits().icon_rects.at(k).center());
        QCOMPARE(c->icon_selected_idx(), std::optional<int>(k));
        c->repaint();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(QColor(0x19, 0x76, 0xd2));
        m_icon = m_tmp.filePath(QStringLiteral("T01_test.png"));
        QVERIFY(picture.save(m_icon));
    }

    // The OUT tip and the IN tail turn with the mouse (Shift snaps to 5°); each drag is one
    // edit; the saved bearings are the drawn ones and the angles come back on open; the reset
    // gives the track's bearings and an unchanged document back.
    void arrowsTurnedByHand()
    {
        SheetFixture f(900, 600);
        rightTurn(f);
        QVERIFY(activate(f));
        const QJsonObject before = savedNote(f.track, 1);
        QVERIFY(std::abs(before.value(QStringLiteral("bearing_out")).toDouble() - 90.0) < 1e-3);
        QVERIFY(!before.contains(QStringLiteral("frecce")));
        const QByteArray rallyBefore = openrally_gpx(f.track, QStringLiteral("t"));
        VectorCanvas *c = f.sheet->canvas(2);
        QVERIFY(c);
        const QPointF o = centre(c);

        int modified = f.modified;
        drag(c, o + TulipPainter::along(90.0, len(c)), o + TulipPainter::along(301.5, 40.0),
             Qt::ShiftModifier);
        QCOMPARE(f.track[2].noteView().freccia_out, std::optional<double>(300.0));
        QCOMPARE(f.modified, modified + 1);
        QCOMPARE(c->state().arrow_out, std::optional<double>(300.0));

        modified = f.modified;
        drag(c, o + TulipPainter::along(180.0, len(c)), o + TulipPainter::along(203.0, 40.0));
        const double in = f.track[2].noteView().freccia_in.value_or(-1);
        QVERIFY2(std::abs(in - 203.0) < 1.0, qPrintable(QString::number(in)));
        QCOMPARE(f.modified, modified + 1);

        // Without Shift the angle is free; with it, on the 5° grid.
        drag(c, o + TulipPainter::along(in, len(c)), o + TulipPainter::along(199.0, 40.0), Qt::ShiftModifier);
        QCOMPARE(f.track[2].noteView().freccia_in, std::optional<double>(200.0));

        const QJsonObject drawn = savedNote(f.track, 1);
        QCOMPARE(drawn.value(QStringLiteral("bearing_in")).toDouble(), 20.0);
        QCOMPARE(drawn.value(QStringLiteral("bearing_out")).toDouble(), 300.0);
        QCOMPARE(drawn.value(QStringLiteral("frecce")).toObject(),
                 QJsonObject({{QStringLiteral("in"), 200.0}, {QStringLiteral("out"), 300.0}}));

        // The OpenRally export pictures the tulip as drawn.
        QVERIFY(openrally_gpx(f.track, QStringLiteral("t")) != rallyBefore);

        // Save, open, save again: the same document.
        const QByteArray doc = roadbook_document(f.track, RoadbookMeta{}, IconLibrary::fromFolders({}));
        const OpenedRoadbook opened = read_roadbook(doc, m_tmp.filePath(QStringLiteral("a.json")),
                                                    IconLibrary::fromFolders({}));
        QCOMPARE(int(opened.outcome), int(OpenedRoadbook::Outcome::Opened));
        QCOMPARE(opened.track[2].noteView().freccia_out, std::optional<double>(300.0));
        QCOMPARE(opened.track[2].noteView().freccia_in, std::optional<double>(200.0));
        QCOMPARE(roadbook_document(opened.track, RoadbookMeta{}, IconLibrary::fromFolders({})), doc);

        // The reset, on the note to act on.
        f.sheet->_current_note_num = 2;
        modified = f.modified;
        f.sheet->reset_arrows();
        QCOMPARE(f.modified, modified + 1);
        QVERIFY(!f.track[2].noteView().freccia_in && !f.track[2].noteView().freccia_out);
        QVERIFY(!c->state().arrow_in && !c->state().arrow_out);
        QCOMPARE(savedNote(f.track, 1), before);
        QCOMPARE(openrally_gpx(f.track, QStringLiteral("t")), rallyBefore);
        f.sheet->reset_arrows(); // nothing left to reset: no edit
        QCOMPARE(f.modified, modified + 1);
    }

    // The tulip's context menu offers the reset while an arrow is turned.
    void contextMenuResetsTheArrows()
    {
        SheetFixture f(900, 600);
        rightTurn(f);
        QVERIFY(activate(f));
        VectorCanvas *c = f.sheet->canvas(2);
        const QPointF o = centre(c);
        drag(c, o + TulipPainter::along(90.0, len(c)), o + TulipPainter::along(45.0, 40.0), Qt::ShiftModifier);
        QCOMPARE(f.track[2].noteView().freccia_out, std::optional<double>(45.0));
        auto menuAction = [&]() -> QAction * {
            QContextMenuEvent e(QContextMenuEvent::Mouse, o.toPoint(), c->mapToGlobal(o.toPoint()));
            QApplication::sendEvent(c, &e);
            QMenu *menu = c->findChild<QMenu *>(QStringLiteral("tulip-menu"));
            if (!menu || menu->actions().size() != 1) return nullptr;
            return menu->actions().first();
        };
        QAction *reset = menuAction();
        QVERIFY(reset);
        QCOMPARE(reset->text(), t(QStringLiteral("tulip.reset_arrows")));
        QVERIFY(reset->isEnabled());
        const int modified = f.modified;
        reset->trigger();
        QCOMPARE(f.modified, modified + 1);
        QVERIFY(!f.track[2].noteView().freccia_out);
        QVERIFY(!c->state().arrow_out);
        c->findChild<QMenu *>(QStringLiteral("tulip-menu"))->close();
        QTRY_VERIFY(!c->findChild<QMenu *>(QStringLiteral("tulip-menu")));
        QAction *again = menuAction();
        QVERIFY(again);
        QVERIFY(!again->isEnabled()); // nothing turned: nothing to reset
        c->findChild<QMenu *>(QStringLiteral("tulip-menu"))->close();
    }

    // A press on the OUT tip that does not move changes nothing and is no blank click.
    void stillPressOnTheTipIsNoEdit()
    {
        SheetFixture f(900, 600);
        rightTurn(f);
        QVERIFY(activate(f));
        VectorCanvas *c = f.sheet->canvas(2);
        QSignalSpy blank(c, &VectorCanvas::on_blank_clicked);
        const int modified = f.modified;
        QTest::mouseClick(c, Qt::LeftButton, {}, (centre(c) + TulipPainter::along(90.0, len(c))).toPoint());
        QCOMPARE(f.modified, modified);
        QCOMPARE(blank.size(), 0);
        QVERIFY(!f.track[2].noteView().freccia_out);
    }

    // A tile dropped on a tulip lands on that note, centred where it was dropped, whatever
    // note was current.
    void tileDroppedAtThePoint()
    {
        SheetFixture f(900, 600);
        rightTurn(f);
        QVERIFY(activate(f));
        f.sheet->_current_note_num = 1;
        VectorCanvas *c = f.sheet->canvas(3);
        const QPoint at(150, 40);
        std::unique_ptr<QMimeData> mime(icon_tile_mime({m_icon, QStringLiteral("prova")}));
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(c, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(c, &drop);
        QVERIFY(drop.isAccepted());

        QVERIFY(icons(f, 0).isEmpty());
        const QList<IconRecord> placed = icons(f, 4);
        QCOMPARE(placed.size(), 1);
        QCOMPARE(placed[0].file, m_icon);
        QVERIFY(placed[0].pos);
        const QPointF mid = *placed[0].pos + QPointF(ICON_SIZE_DEFAULT / 2.0, ICON_SIZE_DEFAULT / 2.0);
        QCOMPARE(mid + centre(c), QPointF(at));
        // Anything else dragged over the tulip is refused.
        QMimeData text;
        text.setText(QStringLiteral("x"));
        QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(c, &other);
        QVERIFY(!other.isAccepted());
    }

    // Three clicks on a tile: three icons at three free spots, the first where it always was.
    void clicksCascade()
    {
        SheetFixture f(900, 600);
        rightTurn(f);
        QVERIFY(activate(f));
        f.sheet->_current_note_num = 2;
        for (int k = 0; k < 3; ++k)
            f.sheet->_place_icon(m_icon, QStringLiteral("prova"));
        const QList<IconRecord> placed = icons(f, 2);
        QCOMPARE(placed.size(), 3);
        QVERIFY(!placed[0].pos);
        VectorCanvas *c = f.sheet->canvas(2);
        c->repaint();
        const QList<QRect> rects = c->hits().icon_rects;
        QCOMPARE(rects.size(), 3);
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                QVERIFY2(!rects[a].intersects(rects[b]), qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
    }

    // The wheel over the selected icon and its corner handle resize it, within 50–300 %.
    void wheelAndHandleResize()
    {
        SheetFixture f(900, 600);
        rightTurn(f);
        QVERIFY(activate(f));
        f.sheet->_current_note_num = 2;
        f.sheet->_place_icon(m_icon, QStringLiteral("prova"));
        VectorCanvas *c = f.sheet->canvas(2);
        clickIcon(c, 0);
        const int side = c->hits().icon_rects[0].width();

        const QPointF over = c->hits().icon_rects[0].center();
        auto wheel = [&](int notches) {
            QWheelEvent e(over, c->mapToGlobal(over), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(c, &e);
            return e.isAccepted();
        };
        int modified = f.modified;
        QVERIFY(wheel(2));
        QCOMPARE(icons(f, 2)[0].size, ICON_SIZE_DEFAULT + 4);
        QCOMPARE(f.modified, modified + 1);
        QVERIFY(wheel(100));
        QCOMPARE(icons(f, 2)[0].size, ICON_SIZE_MAX);
        QVERIFY(wheel(-200));
        QCOMPARE(icons(f, 2)[0].size, ICON_SIZE_MIN);
        c->repaint();
        QVERIFY(c->hits().icon_rects[0].width() < side);

        // The handle: dragged out to about twice the distance from the anchor, twice the size.
        c->repaint();
        const QPointF handle = c->hits().icon_size_handles.at(0).center();
        const QPointF anchor = *c->state().icons[0].pos + centre(c);
        modified = f.modified;
        drag(c, handle, anchor + 2.0 * (handle - anchor));
        QCOMPARE(f.modified, modified + 1);
        const int grown = icons(f, 2)[0].size;
        QVERIFY2(std::abs(grown - 2 * ICON_SIZE_MIN) <= 1, qPrintable(QString::number(grown)));
        QVERIFY(savedNote(f.track, 1).value(QStringLiteral("icons")).toArray().at(0).toObject().value(
                    QStringLiteral("size")) == grown);

        // The wheel off the icon scrolls the sheet instead.
        const QPointF away = centre(c) + QPointF(0, 30);
        QWheelEvent e(away, c->mapToGlobal(away), QPoint(), QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(c, &e);
        QCOMPARE(icons(f, 2)[0].size, grown);
    }

    // Arrow keys nudge the selected icon; Del removes only it, never the point.
    void keysOnTheSelectedIcon()
    {
        SheetFixture f(900, 600);
        rightTurn(f);
        QVERIFY(activate(f));
        Keys keys(&f.right);
        f.sheet->_current_note_num = 2;
        f.sheet->_place_icon(m_icon, QStringLiteral("uno"));
        f.sheet->_place_icon(m_icon, QStringLiteral("due"));
        VectorCanvas *c = f.sheet->canvas(2);
        clickIcon(c, 1);
        const QPointF start = *c->state().icons[1].pos;
        QTest::keyClick(c, Qt::Key_Right);
        QTest::keyClick(c, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(*icons(f, 2)[1].pos, start + QPointF(1, 10));
        QTest::keyClick(c, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(c, Qt::Key_Up);
        QCOMPARE(*icons(f, 2)[1].pos, start + QPointF(-9, 9));

        const int notes = count_notes(f.track);
        QTest::keyClick(c, Qt::Key_Delete);
        QCOMPARE(keys.fired, 0);
        QCOMPARE(icons(f, 2).size(), 1);
        QCOMPARE(count_notes(f.track), notes);
        // Nothing selected: Del is the window's point command again.
        QVERIFY(!c->icon_selected_idx());
        QTest::keyClick(c, Qt::Key_Delete);
        QCOMPARE(keys.fired, 1);
        QCOMPARE(icons(f, 2).size(), 1);
    }

    // Del on a selected junction branch removes the branch.
    void delOnTheSelectedJunction()
    {
        SheetFixture f(900, 600);
        rightTurn(f);
        QVERIFY(activate(f));
        Keys keys(&f.right);
        f.sheet->_current_note_num = 2;
        f.sheet->add_junction();
        QCOMPARE(f.track[2].noteView().bivio.size(), 1);
        VectorCanvas *c = f.sheet->canvas(2);
        QVERIFY(c->bivio_selected());
        QTRY_VERIFY(c->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(keys.fired, 0);
        QVERIFY(f.track[2].noteView().bivio.isEmpty());
    }
};

VEXA_GUI_TEST_MAIN(TestTulipDrawing)
#include "test_tulipdrawing.moc"
