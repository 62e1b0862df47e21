#pragma once

#include "print/pdfcomposer.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace vexa {

// The printed roadbook's pictures taken from the sheet's own widgets: the header and the title
// field rendered from the right panel, each row rendered at its on-screen size, shown
// unselected and framed. A row deleted meanwhile (a rebuild during the composition) is left out.
class SheetPrintSource : public PrintSource
{
public:
    SheetPrintSource(QWidget *right, QWidget *upperHeader, QWidget *titleField, const QList<QWidget *> &rows);

    QImage header_picture() override;
    QImage title_picture() override;
    QVector<QSize> row_sizes() override;
    QImage row_picture(int i) override;

    // The style a row widget without its own unselected look gets.
    static const QString PLAIN_ROW_STYLE;

private:
    // `area` grown by `grow` px on every side, in the right panel's coordinates.
    QImage renderFromRight(QWidget *area, int grow) const;

    QPointer<QWidget> m_right;
    QPointer<QWidget> m_upperHeader;
    QPointer<QWidget> m_titleField;
    QList<QPointer<QWidget>> m_rows;
};

} // namespace vexa
