/*
 * Checks a layout that sets items from left to right and starts a new line when the next one does
 * not fit. Each row of wraps() compares the height computed for a width with the rectangles really
 * assigned, so measuring and placing must agree. The other test covers size hints, bad indexes and
 * taking items out.
 */
#include <QApplication>

#include "sheet/flowlayout.h"
#include "testmain.h"

#include <QSpacerItem>

using vexa::FlowLayout;

class TestFlowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wraps_data()
    {
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<QList<QRect>>("expected");
        QTest::addColumn<int>("height");
        const QSize s40(40, 20);
        // The second item starts at 6 + 40 + 6 = 52, the third would start at 98 and pass the
        // edge. It moves to y = 6 + 20 + 6 = 32, and the height is 32 + 20 + 6 = 58.
        QTest::newRow("third item wraps")
            << 6 << 100 << QList<QSize>{s40, s40, s40}
            << QList<QRect>{{6, 6, 40, 20}, {52, 6, 40, 20}, {6, 32, 40, 20}} << 58;
        // An item ending exactly one past the last column wraps; one pixel more and it fits.
        QTest::newRow("ends past the last column")
            << 6 << 98 << QList<QSize>{s40, s40} << QList<QRect>{{6, 6, 40, 20}, {6, 32, 40, 20}} << 58;
        // The limit is 99 - 6 - 1 = 92 and 52 + 40 = 92 just meets it; at width 98 the limit is
        // 91.
        QTest::newRow("ends on the last column")
            << 6 << 99 << QList<QSize>{s40, s40} << QList<QRect>{{6, 6, 40, 20}, {52, 6, 40, 20}} << 32;
        // Wrapping cannot help an item that already starts a line, so it overflows and the next
        // one goes below.
        QTest::newRow("first item wider than the area stays")
            << 6 << 50 << QList<QSize>{{200, 30}, {10, 10}} << QList<QRect>{{6, 6, 200, 30}, {6, 42, 10, 10}}
            << 58;
        // The line is 40 high, so the next starts at 6 + 40 + 2 = 48.
        QTest::newRow("tallest item sets the line, spacing 2")
            << 2 << 200 << QList<QSize>{{30, 10}, {30, 40}, {30, 20}, {150, 10}}
            << QList<QRect>{{6, 6, 30, 10}, {38, 6, 30, 40}, {70, 6, 30, 20}, {6, 48, 150, 10}} << 64;
        // Tiles 100 px wide on a 330 px page: 6 + 100 + 6 + 100 + 6 + 100 = 318 <= 323.
        const QSize tile(100, 39);
        QTest::newRow("page of 330 px holds three tiles")
            << 6 << 330 << QList<QSize>{tile, tile, tile, tile}
            << QList<QRect>{{6, 6, 100, 39}, {112, 6, 100, 39}, {218, 6, 100, 39}, {6, 51, 100, 39}} << 96;
        // Only the two margins remain: 6 + 6 = 12.
        QTest::newRow("empty") << 6 << 100 << QList<QSize>{} << QList<QRect>{} << 12;
    }
    void wraps()
    {
        QFETCH(int, spacing);
        QFETCH(int, width);
        QFETCH(QList<QSize>, sizes);
        QFETCH(QList<QRect>, expected);
        QFETCH(int, height);
        FlowLayout flow(spacing, spacing, 6);
        QList<QSpacerItem *> items;
        for (const QSize &s : sizes) {
            items << new QSpacerItem(s.width(), s.height());
            flow.addItem(items.last());
        }
        QCOMPARE(flow.heightForWidth(width), height);
        flow.setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items[i]->geometry(), expected[i]);
    }

    void measuresAndTakes()
    {
        // Four different margins, so that mixed-up sides show: 1 + 3 go to the width and 2 + 4 to
        // the height, giving 34 x 31.
        FlowLayout flow(6, 6, 1, 2, 3, 4);
        flow.addItem(new QSpacerItem(30, 10));
        flow.addItem(new QSpacerItem(10, 25));
        QVERIFY(flow.hasHeightForWidth());
        QCOMPARE(flow.expandingDirections(), Qt::Orientations());
        QCOMPARE(flow.count(), 2);
        // Largest item minimum, component-wise, plus the margins.
        QCOMPARE(flow.minimumSize(), QSize(30 + 4, 25 + 6));
        QCOMPARE(flow.sizeHint(), flow.minimumSize());
        QCOMPARE(flow.itemAt(2), nullptr);
        QCOMPARE(flow.itemAt(-1), nullptr);
        QCOMPARE(flow.takeAt(5), nullptr);
        // A taken item belongs to the caller, who has to delete it.
        delete flow.takeAt(0);
        QCOMPARE(flow.count(), 1);
        QCOMPARE(flow.itemAt(0)->sizeHint(), QSize(10, 25));
    }
};

VEXA_GUI_TEST_MAIN(TestFlowLayout)
#include "test_flowlayout.moc"
