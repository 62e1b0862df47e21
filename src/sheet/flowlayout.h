#pragma once

#include <QLayout>
#include <QList>

namespace vexa {

// Lays its items out left to right in insertion order, wrapping to a new line when the next
// item would pass the right edge. The first item of a line never wraps, however wide.
class FlowLayout : public QLayout
{
public:
    FlowLayout(int hSpacing = 6, int vSpacing = 6, int margin = 0);
    FlowLayout(int hSpacing, int vSpacing, int left, int top, int right, int bottom);
    ~FlowLayout() override;

    int horizontalSpacing() const { return m_hSpace; }
    int verticalSpacing() const { return m_vSpace; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    // Places the items in rect (only measures when testOnly); returns the height used.
    int doLayout(const QRect &rect, bool testOnly) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};

} // namespace vexa
