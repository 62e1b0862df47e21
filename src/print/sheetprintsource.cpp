#include "print/sheetprintsource.h"

#include "print/rowpicture.h"
#include "sheet/noterow.h"

#include <QPixmap>

namespace vexa {

const QString SheetPrintSource::PLAIN_ROW_STYLE =
    QStringLiteral("#note-row { border-bottom:1px solid #bdbdbd; }");

SheetPrintSource::SheetPrintSource(QWidget *right, QWidget *upperHeader, QWidget *titleField,
                                   const QList<QWidget *> &rows)
    : m_right(right), m_upperHeader(upperHeader), m_titleField(titleField)
{
    m_rows.reserve(rows.size());
    for (QWidget *w : rows)
        m_rows.append(w);
}

QImage SheetPrintSource::renderFromRight(QWidget *area, int grow) const
{
    if (!m_right || !area || area->size().isEmpty()) return {};
    const QRect r =
        QRect(area->mapTo(m_right, QPoint(0, 0)), area->size()).adjusted(-grow, -grow, grow, grow);
    const QImage picture = m_right->grab(r).toImage();
    return picture.isNull() || picture.size().isEmpty() ? QImage() : picture;
}

QImage SheetPrintSource::header_picture()
{
    return renderFromRight(m_upperHeader, 4);
}

QImage SheetPrintSource::title_picture()
{
    return renderFromRight(m_titleField, 2);
}

QVector<QSize> SheetPrintSource::row_sizes()
{
    QVector<QSize> sizes;
    sizes.reserve(m_rows.size());
    for (const auto &w : m_rows)
        sizes.append(w ? w->size() : QSize());
    return sizes;
}

QImage SheetPrintSource::row_picture(int i)
{
    QWidget *w = i >= 0 && i < m_rows.size() ? m_rows[i].data() : nullptr;
    if (!w || w->size().isEmpty()) return {};
    auto *row = qobject_cast<NoteRow *>(w);
    if (row)
        row->set_selected(false);
    else if (w->styleSheet() != PLAIN_ROW_STYLE)
        w->setStyleSheet(PLAIN_ROW_STYLE);
    w->update();

    // The row over the panel's white, as it shows on screen (its own background is clear).
    QImage picture(w->size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    w->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);

    QList<int> separators;
    if (row) {
        for (const QWidget *sep : {static_cast<QWidget *>(row->sep1), static_cast<QWidget *>(row->sep2)})
            if (sep) separators.append(sep->x() + sep->width() / 2);
    }
    try {
        mark_row_picture(picture, separators);
    } catch (...) {
        // An unmarked row still prints.
    }
    return picture;
}

} // namespace vexa
