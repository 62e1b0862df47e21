/*
 * A Qt layout that places items in rows and wraps them at the right edge. Measuring and placing
 * share doLayout(): heightForWidth() runs it without moving anything, setGeometry() runs it for
 * real, so the height promised to Qt matches the rows drawn.
 */
#include "sheet/flowlayout.h"

#include <QWidget>

namespace vexa {

FlowLayout::FlowLayout(int hSpacing, int vSpacing, int margin)
    : FlowLayout(hSpacing, vSpacing, margin, margin, margin, margin)
{
}

FlowLayout::FlowLayout(int hSpacing, int vSpacing, int left, int top, int right, int bottom)
    : m_hSpace(hSpacing), m_vSpace(vSpacing)
{
    setContentsMargins(left, top, right, bottom);
}

// takeAt(0) returns null once the list is empty, which ends the loop. The layout owns its items,
// and Qt's base class does not delete them.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// The item leaves the list and now belongs to the caller.
QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    // The base class stores the rectangle, so geometry() stays right.
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

// Wide enough for the widest item and tall enough for the tallest. Items of 80x20 and 30x40 with
// margins of 6 give 92x52.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    const int lastColumn = area.x() + area.width() - 1;

    for (QLayoutItem *item : m_items) {
        const QSize hint = item->sizeHint();
        // In an area 100 wide starting at 0, `lastColumn` is 99: an item at x 56 stays with width
        // 43 and wraps with 44. A `lineHeight` of 0 marks the start of a line.
        if (x + hint.width() > lastColumn && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + m_vSpace;
            lineHeight = 0;
        }
        if (!testOnly) item->setGeometry(QRect(QPoint(x, y), hint));
        x = x + hint.width() + m_hSpace;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // Three 40x20 items in a width of 100, with spacing 6 and no margins, take two rows and return
    // 26 + 20 = 46. Without items the result is just the top and bottom margins.
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace vexa
