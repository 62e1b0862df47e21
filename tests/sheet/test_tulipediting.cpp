#include <QApplication>

#include "sheet/vectorcanvas.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace vexa;

namespace {

// The row's canvas, centre (110, 79.5); points are given in the canvas frame.
struct Canvas
{
    VectorCanvas w;
    QSignalSpy clicked{&w, &VectorCanvas::on_clicked};
    QSignalSpy blank{&w, &VectorCanvas::on_blank_clicked};
    QSignalSpy bivio{&w, &VectorCanvas::on_bivio_clicked};
    QSignalSpy bivioChanged{&w, &VectorCanvas::on_bivio_changed};
    QSignalSpy iconChanged{&w, &VectorCanvas::on_icon_changed};

    Canvas()
    {
        w.resize(220, 159);
        w.set_bearings(180.0, 0.0);
    }
    static QPoint at(QPointF frame) { return (frame + QPointF(110, 79.5)).toPoint(); }
    void press(QPointF frame) { QTest::mousePress(&w, Qt::LeftButton, {}, at(frame)); }
    void drag(QPointF from, QPointF to)
    {
        press(from);
        QMouseEvent move(QEvent::MouseMove, QPointF(at(to)), w.mapToGlobal(QPointF(at(to))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        QTest::mouseRelease(&w, Qt::LeftButton, {}, at(to));
    }
    void paint()
    {
        QImage img(w.size(), QImage::Format_ARGB32);
        w.render(&img);
    }
};

double length(const Junction &j)
{
    return std::hypot(j.punta.x() - j.pivot.x(), j.punta.y() - j.pivot.y());
}

} // namespace

class TestTulipEditing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A junction from the centre (tip 70 px left, move handle 31.5 px back from the tip):
    // which press does what.
    void pressRules_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("expected"); // "out", "bivio", "blank"
        QTest::newRow("centre selects the OUT vector") << QPointF(0, -8) << "out";
        QTest::newRow("12-16 px from the centre: junction, no drag") << QPointF(14, 0) << "bivio";
        QTest::newRow("outer half of the branch") << QPointF(-55, 6) << "bivio";
        QTest::newRow("inner half away from the ends") << QPointF(-22, -8) << "blank";
        QTest::newRow("empty space") << QPointF(80, 60) << "blank";
    }
    void pressRules()
    {
        QFETCH(QPointF, at);
        QFETCH(QString, expected);
        Canvas c;
        c.w.set_bivio(BivioForm::Single, {Junction{{0, 0}, {-70, 0}, 2.0, 3}});
        c.w.set_bivio_selected(false);
        c.press(at);
        QCOMPARE(c.clicked.count(), expected == "out" ? 1 : 0);
        QCOMPARE(c.bivio.count(), expected == "bivio" ? 1 : 0);
        QCOMPARE(c.blank.count(), expected == "bivio" ? 0 : 1); // the centre also sends blank first
        QTest::mouseRelease(&c.w, Qt::LeftButton, {}, Canvas::at(at));
        QCOMPARE(c.bivioChanged.count(), 0); // none of these starts a drag
    }

    void tipDragTurnsAndKeepsLength()
    {
        Canvas c;
        c.w.set_bivio(BivioForm::List, {Junction{{0, 0}, {0, -51.5}, 2.0, 3}});
        c.w.set_bivio_selected(true);
        c.drag({0, -51.5}, {70, 40});
        QCOMPARE(c.bivioChanged.count(), 1);
        const Junction j = c.bivioChanged.first().first().value<Junction>();
        QCOMPARE(j.pivot, QPointF(0, 0));
        QVERIFY(std::abs(length(j) - 51.5) < 1e-9);
        QVERIFY(j.punta.x() > 0 && j.punta.y() > 0);
        QCOMPARE(c.w.state().bivi_lista->first().punta, j.punta); // the list entry moved too
    }

    void handleDragShiftsBothEnds()
    {
        Canvas c;
        c.w.set_bivio(BivioForm::List, {Junction{{0, 0}, {0, -51.5}, 2.0, 3}});
        // The move handle lies 25 px back from the tip.
        c.drag({0, -51.5 + 25.025}, {30, -51.5 + 25.025 + 10});
        const Junction j = c.bivioChanged.first().first().value<Junction>();
        const QPointF shift = j.pivot;
        QVERIFY(std::abs(shift.x() - 30) <= 1.0 && std::abs(shift.y() - 10) <= 1.0);
        QCOMPARE(j.punta, QPointF(0, -51.5) + shift);
        QCOMPARE(c.bivio.count(), 1); // not shown as selected: grabbing it selects it
    }

    void pickTheOtherJunction()
    {
        Canvas c;
        c.w.set_bivio(BivioForm::List,
                      {Junction{{0, 0}, {-50, 0}, 2.0, 3}, Junction{{0, 0}, {50, 0}, 2.0, 3}});
        c.press({-35, 3});
        QCOMPARE(c.w.state().bivio_pos, std::optional<int>(0));
        QCOMPARE(c.w.state().bivio->punta, QPointF(-50, 0));
        QCOMPARE(c.bivio.count(), 1);
        QCOMPARE(c.bivioChanged.count(), 0);
    }

    // Two overlapping junctions pressed at equal distance: the later one wins.
    void overlappingPicksTheLater()
    {
        Canvas c;
        // Pixel centres lie at half pixels in the frame: both branches are 10 px from the press.
        c.w.set_bivio(BivioForm::List,
                      {Junction{{0, 10.5}, {-50, 10.5}, 2.0, 3}, Junction{{0, -9.5}, {-50, -9.5}, 2.0, 1},
                       Junction{{0, 40}, {50, 40}, 2.0, 3}});
        c.press({-35, 0.5});
        QCOMPARE(c.w.state().bivio_pos, std::optional<int>(1));
    }

    void iconPressDragAndMirror()
    {
        QTemporaryDir dir;
        QImage img(30, 30, QImage::Format_ARGB32);
        img.fill(Qt::red);
        IconRecord icon;
        icon.file = dir.filePath("t1_x.png");
        img.save(icon.file);
        Canvas c;
        // An icon over the junction's tip wins the press.
        c.w.set_bivio(BivioForm::List, {Junction{{0, 0}, {-90, -65}, 2.0, 3}});
        c.w.set_icons({icon});
        c.paint();
        c.press({-90, -65});
        QCOMPARE(c.w.icon_selected_idx(), std::optional<int>(0));
        QCOMPARE(c.bivio.count(), 0);
        QTest::mouseRelease(&c.w, Qt::LeftButton, {}, Canvas::at({-90, -65}));
        // Without movement it still reports, with the position it was drawn at.
        QCOMPARE(c.iconChanged.count(), 1);
        const IconRecord placed = c.iconChanged.last().first().value<QList<IconRecord>>().first();
        QCOMPARE(*placed.pos, QPointF(8, 8) - QPointF(110, 79.5));
        QTest::keyClick(&c.w, Qt::Key_H);
        QVERIFY(c.w.state().icons.first().flipX);
        QCOMPARE(c.iconChanged.count(), 2);
        c.press({80, 60}); // empty space drops the icon selection
        QTest::keyClick(&c.w, Qt::Key_H);
        QCOMPARE(c.iconChanged.count(), 2);
    }

    // Turning by the handle more than a full turn stores an angle beyond 360.
    void iconTurnAccumulates()
    {
        QTemporaryDir dir;
        QImage img(30, 30, QImage::Format_ARGB32);
        img.fill(Qt::red);
        IconRecord icon;
        icon.file = dir.filePath("t1_x.png");
        icon.pos = QPointF(0, 0);
        icon.angle = 350.0;
        img.save(icon.file);
        Canvas c;
        c.w.set_icons({icon});
        c.w.set_icon_selected(0);
        c.paint();
        // The handle is the box's top-right corner, turned by 350°.
        const double a = 350.0 * M_PI / 180.0;
        const QPointF handle(28 * std::cos(a), 28 * std::sin(a));
        const QPointF to(28 * std::cos(a + M_PI / 6), 28 * std::sin(a + M_PI / 6));
        c.drag(handle, to);
        QCOMPARE(c.iconChanged.count(), 1);
        const double angle = c.w.state().icons.first().angle;
        QVERIFY2(std::abs(angle - 380.0) < 3.0, qPrintable(QString::number(angle)));
    }
};

VEXA_GUI_TEST_MAIN(TestTulipEditing)
#include "test_tulipediting.moc"
