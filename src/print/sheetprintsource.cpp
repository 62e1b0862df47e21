#include "print/sheetprintsource.h"

#include "print/rowpicture.h"
#include "sheet/noterow.h"
#include "sheet/vectorcanvas.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace vexa {

const QString SheetPrintSource::PLAIN_ROW_STYLE =
    QStringLiteral("#note-row { border-bottom:1px solid #bdbdbd; }");

SheetPrintSource::SheetPrintSource(QWidget *right, QWidget *upperHeader, QWidget *titleField,
                                   const QList<QWidget *> &rows, double scale, double rowScale,
                                   const NoteFonts &fonts, const NoteSizes &sizes)
    : m_right(right), m_upperHeader(upperHeader), m_titleField(titleField), m_fonts(fonts), m_sizes(sizes),
      m_scale(std::clamp(scale, 1.0, 8.0)),
      m_rowScale(rowScale > 0 ? std::clamp(rowScale, 1.0, 8.0) : m_scale)
{
    m_rows.reserve(rows.size());
    for (QWidget *w : rows)
        m_rows.append(w);
}

SheetPrintSource::~SheetPrintSource() = default;

QImage SheetPrintSource::renderFromRight(QWidget *area, int grow) const
{
    if (!m_right || !area || area->size().isEmpty()) return {};
    const QRect r =
        QRect(area->mapTo(m_right, QPoint(0, 0)), area->size()).adjusted(-grow, -grow, grow, grow);
    QImage picture((QSizeF(r.size()) * m_scale).toSize(), QImage::Format_RGB32);
    if (picture.isNull()) return {};
    picture.fill(Qt::white);
    renderScaled(m_right, picture, m_scale, QPoint(), QRegion(r),
                 QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

namespace {

void copyLabel(const QLabel *from, QLabel *to)
{
    if (!from || !to) return;
    to->setFont(from->font());
    to->setText(from->text());
    to->setVisible(!from->isHidden());
}

} // namespace

NoteRow *SheetPrintSource::copyOf(const NoteRow &real)
{
    if (!m_copy) {
        m_copy = std::make_unique<NoteRow>(real.num(), 0.0, 0.0, m_fonts, m_sizes, NoteRow::ClickHandler());
        m_copy->setAttribute(Qt::WA_DontShowOnScreen);
    }
    NoteRow &c = *m_copy;
    // What the row inherits from the note list on screen.
    c.setPalette(real.palette());
    c.setFont(real.font());
    c.setFixedHeight(real.height());
    c.resize(real.size());
    copyLabel(real.lbl_prog, c.lbl_prog);
    copyLabel(real.lbl_parz, c.lbl_parz);
    copyLabel(real.box_num, c.box_num);
    copyLabel(real.cap_hdr, c.cap_hdr);
    copyLabel(real.cap_small, c.cap_small);
    copyLabel(real.coord_lbl, c.coord_lbl);
    {
        const QSignalBlocker quiet(c.desc_edit);
        c.desc_edit->setFont(real.desc_edit->font());
        c.desc_edit->document()->setDefaultFont(real.desc_edit->document()->defaultFont());
        if (c.desc_edit->toPlainText() != real.desc_edit->toPlainText())
            c.desc_edit->setPlainText(real.desc_edit->toPlainText());
    }
    c.set_short(real.is_short());
    c.set_selected(false);
    c.set_recent(false);
    // The tulip as drawn, without the editing marks.
    TulipState state = real.canvasB->state();
    state.is_selected = false;
    state.bivio_selected = false;
    state.icon_selected_idx.reset();
    c.canvasB->state() = state;
    c.canvasB->update();
    return &c;
}

void SheetPrintSource::renderScaled(QWidget *w, QImage &picture, double scale, const QPoint &offset,
                                    const QRegion &region, QWidget::RenderFlags flags)
{
    // Through a scaled painter, so texts and lines are drawn at the picture's resolution.
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.scale(scale, scale);
    w->render(&p, offset, region, flags);
}

QImage SheetPrintSource::renderOnWhite(QWidget *w, int grow) const
{
    if (!w || w->size().isEmpty()) return {};
    const QSize logical = w->size() + QSize(2 * grow, 2 * grow);
    QImage picture((QSizeF(logical) * m_scale).toSize(), QImage::Format_RGB32);
    if (picture.isNull()) return {};
    picture.fill(Qt::white);
    renderScaled(w, picture, m_scale, QPoint(grow, grow), QRegion(), QWidget::DrawChildren);
    return picture;
}

QImage SheetPrintSource::header_picture()
{
    return renderFromRight(m_upperHeader, 4);
}

QImage SheetPrintSource::title_picture()
{
    // The field alone: its grown rectangle in the panel could catch the sheet below it.
    return renderOnWhite(m_titleField, 2);
}

QVector<QSize> SheetPrintSource::row_sizes()
{
    QVector<QSize> sizes;
    sizes.reserve(m_rows.size());
    for (const auto &w : m_rows)
        sizes.append(w ? w->size() : QSize());
    return sizes;
}

QWidget *SheetPrintSource::printedRow(int i, QWidget::RenderFlags *flags)
{
    QWidget *w = i >= 0 && i < m_rows.size() ? m_rows[i].data() : nullptr;
    if (!w || w->size().isEmpty()) return nullptr;
    auto *row = qobject_cast<NoteRow *>(w);
    if (row)
        row->set_selected(false);
    else if (w->styleSheet() != PLAIN_ROW_STYLE)
        w->setStyleSheet(PLAIN_ROW_STYLE);
    // A row of the window is drawn through a copy standing alone: rendering a widget of the
    // window walks every widget of the window first, which made the composition grow with the
    // square of the rows. The copy shows the same texts, fonts and tulip without the screen-only
    // looks (the recent note's orange box, hover, selections).
    QWidget *shown = row ? static_cast<QWidget *>(copyOf(*row)) : w;
    // The copy is a window of its own: its window background would not be the panel's white.
    *flags = shown == w ? QWidget::DrawWindowBackground | QWidget::DrawChildren
                        : QWidget::RenderFlags(QWidget::DrawChildren);
    return shown;
}

namespace {

// The render laid the copy out itself: the layout requests its filling posted would only pile
// up while no event loop turns (vexa-cli), one set per row.
void dropPostedEvents(QWidget *copy)
{
    QCoreApplication::removePostedEvents(copy);
    for (QObject *child : copy->findChildren<QObject *>())
        QCoreApplication::removePostedEvents(child);
}

} // namespace

QList<int> SheetPrintSource::separatorCentres(int i) const
{
    QList<int> separators;
    const auto *row = i >= 0 && i < m_rows.size() ? qobject_cast<const NoteRow *>(m_rows[i].data()) : nullptr;
    if (row) {
        for (const QWidget *sep : {static_cast<QWidget *>(row->sep1), static_cast<QWidget *>(row->sep2)})
            if (sep) separators.append(int(std::lround((sep->x() + sep->width() / 2) * m_rowScale)));
    }
    return separators;
}

QImage SheetPrintSource::row_picture(int i)
{
    QWidget::RenderFlags flags;
    QWidget *shown = printedRow(i, &flags);
    if (!shown) return {};
    QImage picture((QSizeF(m_rows[i]->size()) * m_rowScale).toSize(), QImage::Format_RGB32);
    if (picture.isNull()) return {};
    picture.fill(Qt::white);
    renderScaled(shown, picture, m_rowScale, QPoint(), QRegion(), flags);
    if (shown != m_rows[i].data()) dropPostedEvents(shown);
    // The marks in the picture's own pixels, as wide on paper as on a screen-sized picture.
    try {
        mark_row_picture(picture, separatorCentres(i), int(std::lround(6 * m_rowScale)));
    } catch (...) {
        // An unmarked row still prints.
    }
    return picture;
}

std::function<QImage()> SheetPrintSource::row_drawing(int i)
{
    QWidget::RenderFlags flags;
    QWidget *shown = printedRow(i, &flags);
    if (!shown) return [] { return QImage(); };
    // Recording keeps the drawing as commands (texts as texts, lines as lines); rasterising them
    // at the print resolution, most of all the large glyphs, is the costly part and is left to
    // the caller's thread. The replay goes through a scaled painter on a picture of the
    // screen's resolution, as the direct rendering does, so fonts keep their sizes.
    auto recording = std::make_shared<QPicture>();
    {
        QPainter p(recording.get());
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        shown->render(&p, QPoint(), QRegion(), flags);
    }
    if (shown != m_rows[i].data()) dropPostedEvents(shown);
    const QSize size = (QSizeF(m_rows[i]->size()) * m_rowScale).toSize();
    const double scale = m_rowScale;
    const QList<int> separators = separatorCentres(i);
    return [recording = std::move(recording), size, scale, separators]() -> QImage {
        QImage picture(size, QImage::Format_RGB32);
        if (picture.isNull()) return {};
        picture.fill(Qt::white);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.scale(scale, scale);
            p.drawPicture(QPoint(0, 0), *recording);
        }
        try {
            mark_row_picture(picture, separators, int(std::lround(6 * scale)));
        } catch (...) {
            // An unmarked row still prints.
        }
        return picture;
    };
}

} // namespace vexa
