#include <QApplication>

#include "sheet/iconimagecache.h"
#include "sheet/vectorcanvas.h"
#include "testmain.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexa;

namespace {

// Distinct colours so a pixel says which part of the diagram covers it.
RoadStyle style(const char *color, double thickness)
{
    RoadStyle s;
    s.color = QString::fromLatin1(color);
    s.thickness = thickness;
    return s;
}
const QRgb kIn = qRgb(0xff, 0x00, 0x00);
const QRgb kOut = qRgb(0x00, 0x00, 0xff);

struct Canvas
{
    VectorCanvas widget;
    Canvas() { widget.resize(220, 159); } // the row's canvas size; centre at (110, 79.5)
    QImage image()
    {
        // Without the window background, so unpainted pixels stay transparent.
        QImage img(widget.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        widget.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    }
};

bool near(QRgb a, QRgb b, int tol = 40)
{
    return qAlpha(a) > 200 && std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
           std::abs(qBlue(a) - qBlue(b)) <= tol;
}

bool empty(QRgb a)
{
    return qAlpha(a) == 0;
}

QString writeImage(const QTemporaryDir &dir, const QString &name, QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::green);
    const QString path = dir.filePath(name);
    img.save(path);
    return path;
}

} // namespace

class TestTulipCanvas : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void widgetSettings()
    {
        VectorCanvas c;
        QCOMPARE(c.objectName(), QStringLiteral("VectorCanvas"));
        QCOMPARE(c.styleSheet(), QStringLiteral("background: transparent;"));
        QCOMPARE(c.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(c.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(c.state().style_in.color, QStringLiteral("#dcdcdc"));
        QCOMPARE(c.state().style_in.thickness, 2.0);
    }

    void noBearingsDrawNothing()
    {
        Canvas c;
        c.widget.set_bivio(BivioForm::List, {Junction{{0, 0}, {-40, -20}, 4.0, 3}});
        const QImage img = c.image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                QVERIFY2(empty(img.pixel(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    // Pixels relative to the centre (110, 79): where the OUT vector must be and must not be.
    void outDirection_data()
    {
        QTest::addColumn<double>("bIn");
        QTest::addColumn<double>("bOut");
        QTest::addColumn<QPoint>("outAt");   // on the OUT vector, away from the IN vector
        QTest::addColumn<QPoint>("emptyAt"); // where another direction would have drawn it
        QTest::newRow("first/last note straight") << 180.0 << 0.0 << QPoint(0, -30) << QPoint(30, 0);
        QTest::newRow("+90 right") << 350.0 << 80.0 << QPoint(30, 0) << QPoint(0, -30);
        QTest::newRow("-90 left") << 80.0 << 350.0 << QPoint(-30, 0) << QPoint(30, 0);
        QTest::newRow("reversal over IN") << 10.0 << 190.0 << QPoint(0, 30) << QPoint(0, -30);
        QTest::newRow("raw -180 over IN") << 190.0 << 10.0 << QPoint(0, 30) << QPoint(0, -30);
    }
    void outDirection()
    {
        QFETCH(double, bIn);
        QFETCH(double, bOut);
        QFETCH(QPoint, outAt);
        QFETCH(QPoint, emptyAt);
        Canvas c;
        c.widget.set_bearings(bIn, bOut, style("#ff0000", 5), style("#0000ff", 5));
        const QImage img = c.image();
        const QPoint o(110, 79);
        QVERIFY(near(img.pixel(o + outAt), kOut));
        QVERIFY(empty(img.pixel(o + emptyAt)));
        QVERIFY(near(img.pixel(o), qRgb(255, 255, 255), 10));                 // centre dot over everything
        if (outAt.y() <= 0) QVERIFY(near(img.pixel(o + QPoint(0, 30)), kIn)); // IN from the bottom
    }

    // Arrowhead at the tip: wider than the 1 px vector, pointing the way of travel.
    void arrowhead_data()
    {
        QTest::addColumn<double>("bIn");
        QTest::addColumn<double>("bOut");
        QTest::addColumn<QPoint>("side"); // beside the vector near the tip, inside the head
        QTest::addColumn<QPoint>("base"); // beside the vector well before the head
        QTest::newRow("up") << 180.0 << 0.0 << QPoint(2, -52) << QPoint(2, -40);
        QTest::newRow("down over IN") << 10.0 << 190.0 << QPoint(2, 52) << QPoint(2, 40);
    }
    void arrowhead()
    {
        QFETCH(double, bIn);
        QFETCH(double, bOut);
        QFETCH(QPoint, side);
        QFETCH(QPoint, base);
        Canvas c;
        c.widget.set_bearings(bIn, bOut, style("#ff0000", 1), style("#0000ff", 1));
        const QImage img = c.image();
        const QPoint o(110, 79);
        QVERIFY(near(img.pixel(o + side), kOut, 60));
        QVERIFY(!near(img.pixel(o + base), kOut, 60));
    }

    // A junction to the left of the centre, 50 px long, 12 px wide. Without `rt` the width
    // picks the motorway's white centre line, but the stored `rt` picks the tick size.
    void junctionCentreLineAndTicks_data()
    {
        QTest::addColumn<int>("rt"); // -1: absent
        QTest::addColumn<bool>("whiteCentre");
        QTest::addColumn<bool>("bigTicks");
        QTest::newRow("rt absent, th 12") << -1 << true << false;
        QTest::newRow("rt 1") << 1 << true << true;
        QTest::newRow("rt 4 never dashed or coloured") << 4 << false << false;
    }
    void junctionCentreLineAndTicks()
    {
        QFETCH(int, rt);
        QFETCH(bool, whiteCentre);
        QFETCH(bool, bigTicks);
        Canvas c;
        Junction j{{0, 0}, {-50, 0}, 12.0, rt < 0 ? std::nullopt : std::optional<int>(rt)};
        c.widget.set_bearings(180.0, 0.0);
        c.widget.set_bivio(BivioForm::Single, {j});
        const QImage img = c.image();
        const QRgb grey = qRgb(0x9e, 0x9e, 0x9e);
        // On the axis, half way: white centre or plain grey; solid all along (no dashes).
        for (int x = 110 - 35; x <= 110 - 15; ++x)
            QVERIFY(near(img.pixel(x, 79), whiteCentre ? qRgb(255, 255, 255) : grey, 20));
        QVERIFY(near(img.pixel(110 - 25, 79 + 4), grey, 20));
        // Second tick (8 px back from the tip, x = 68): 8 px half-length plus round cap
        // reaches y ± 9.5; the big one (11 px) reaches ± 12.5.
        QVERIFY(near(img.pixel(68, 79 + 8), grey, 30));
        QCOMPARE(empty(img.pixel(68, 79 + 11)), !bigTicks);
        QVERIFY(empty(img.pixel(68, 79 + 14)));
    }

    void selectedJunctionCircles()
    {
        Canvas c;
        c.widget.set_bearings(180.0, 0.0);
        c.widget.set_bivio(BivioForm::List,
                           {Junction{{-60, 40}, {-60, 40}, 2.0, 3}, Junction{{-20, 0}, {-80, 0}, 2.0, 3}});
        c.widget.set_bivio_selected(true);
        const QImage img = c.image();
        // Current junction (the last): tip circle red outline, pivot circle blue outline.
        QVERIFY(near(img.pixel(110 - 80 + 5, 79), qRgb(0xB7, 0x1C, 0x1C), 60));
        QVERIFY(near(img.pixel(110 - 20 - 5, 79), qRgb(0x19, 0x76, 0xD2), 60));
        // A zero-length junction draws neither ticks nor circles.
        QVERIFY(empty(img.pixel(110 - 60 + 8, 79 + 40)));
    }

    // Icon sizes on the standard canvas: 28 px, 34 px for a square sign, 17 px for the railway.
    void iconSizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("alert square") << "a1_x.png" << QSize(30, 30) << QSize(28, 28);
        QTest::newRow("sign square") << "s1_x.png" << QSize(30, 30) << QSize(34, 34);
        QTest::newRow("sign nearly square") << "S12.png" << QSize(32, 30) << QSize(36, 34);
        QTest::newRow("sign not square") << "s2_x.png" << QSize(40, 30) << QSize(37, 28);
        QTest::newRow("railway") << "P06_ferrovia.png" << QSize(30, 30) << QSize(17, 17);
        QTest::newRow("wide scaled by shorter side") << "a2_x.png" << QSize(60, 30) << QSize(56, 28);
    }
    void iconSizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, natural);
        QFETCH(QSize, shown);
        QTemporaryDir dir;
        IconRecord icon;
        icon.file = writeImage(dir, name, natural);
        icon.pos = QPointF(-100, -70); // widget (10, 9.5)
        Canvas c;
        c.widget.set_bearings(180.0, 0.0);
        c.widget.set_icons({icon});
        const QImage img = c.image();
        QCOMPARE(c.widget.hits().icon_rects.size(), 1);
        QCOMPARE(c.widget.hits().icon_rects[0].size(), shown);
        QVERIFY(near(img.pixel(10 + shown.width() - 2, 14), qRgb(0, 255, 0)));
        QVERIFY(empty(img.pixel(10 + shown.width() + 1, 14)));
    }

    void iconDefaultPositionAndHandles()
    {
        QTemporaryDir dir;
        IconRecord plain;
        plain.file = writeImage(dir, "t1_x.png", QSize(30, 30));
        IconRecord missing;
        missing.file = dir.filePath("t2_missing.png");
        IconRecord mirrored = plain;
        mirrored.flipX = true;
        mirrored.pos = QPointF(20, 20); // widget (130, 99.5)
        Canvas c;
        c.widget.set_bearings(180.0, 0.0);
        c.widget.set_icons({plain, missing, mirrored});
        c.widget.set_icon_selected(2);
        const QImage img = c.image();
        // No `pos`: top-left corner 8 px in from the widget's corner.
        QVERIFY(near(img.pixel(9, 9), qRgb(0, 255, 0)));
        QVERIFY(near(img.pixel(34, 34), qRgb(0, 255, 0)));
        QVERIFY(empty(img.pixel(6, 6)));
        QVERIFY(empty(img.pixel(38, 38)));
        const TulipHits &h = c.widget.hits();
        QCOMPARE(h.icon_rects.size(), 3);
        QCOMPARE(h.icon_rects[0], QRect(8, 8, 28, 28));
        QVERIFY(h.icon_rects[1].isEmpty()); // missing file: drawn nowhere, clickable nowhere
        QVERIFY(h.icon_handles[0].isEmpty());
        // Mirrored: the rotation handle sits on the box origin, the rotation pivot.
        QCOMPARE(h.icon_handles[2].topLeft(), QPoint(130 - 5, 95)); // centred on (130, 99.5)
        QCOMPARE(h.icon_handles[2].size(), QSize(10, 10));
        c.widget.state().icons[2].flipX = false;
        c.image();
        QCOMPARE(c.widget.hits().icon_handles[2].topLeft(), QPoint(130 + 28 - 5, 95));
    }

    // Repainting many canvases decodes each icon file once.
    void repaintsDoNotDecodeAgain()
    {
        QTemporaryDir dir;
        IconRecord icon;
        icon.file = writeImage(dir, "i3_x.png", QSize(30, 30));
        Canvas c;
        c.widget.set_bearings(180.0, 0.0);
        c.widget.set_icons({icon, icon});
        c.image();
        const int decodes = IconImageCache::shared().decodeCount();
        for (int i = 0; i < 20; ++i)
            c.image();
        QCOMPARE(IconImageCache::shared().decodeCount(), decodes);
    }
};

VEXA_GUI_TEST_MAIN(TestTulipCanvas)
#include "test_tulipcanvas.moc"
