#pragma once

#include "print/pdfcomposer.h"
#include "sheet/noterow.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace vexa {

// The printed roadbook's pictures taken from the sheet's own widgets: the header rendered from
// the right panel, the title field on white, each row shown unselected and framed, without
// the recent-note mark or a hover look. The header and title are rendered `scale` times their
// on-screen size, the rows `rowScale` times (0: `scale`), so each picture is made at the print
// resolution rather than enlarged from a screen picture. A row deleted
// meanwhile (a rebuild during the composition) is left out.
class SheetPrintSource : public PrintSource
{
public:
    SheetPrintSource(QWidget *right, QWidget *upperHeader, QWidget *titleField, const QList<QWidget *> &rows,
                     double scale = 1.0, double rowScale = 0.0, const NoteFonts &fonts = {},
                     const NoteSizes &sizes = {});
    ~SheetPrintSource() override;

    QImage header_picture() override;
    QImage title_picture() override;
    QVector<QSize> row_sizes() override;
    QImage row_picture(int i) override;
    // The row recorded here and rasterised at the print resolution wherever the result runs:
    // the same picture as row_picture() within antialiasing, for a fraction of this thread's time.
    std::function<QImage()> row_drawing(int i) override;

    // The style a row widget without its own unselected look gets.
    static const QString PLAIN_ROW_STYLE;

private:
    // `area` grown by `grow` px on every side, in the right panel's coordinates.
    QImage renderFromRight(QWidget *area, int grow) const;
    // A widget rendered at the print scale onto white, `grow` px of white around it.
    QImage renderOnWhite(QWidget *w, int grow) const;
    // The row widget shown as printed (unselected; a row of the sheet through its copy), and
    // the flags to render it with; null when there is nothing to render.
    QWidget *printedRow(int i, QWidget::RenderFlags *flags);
    // The row's column separators' centres in its picture's pixels.
    QList<int> separatorCentres(int i) const;
    static void renderScaled(QWidget *w, QImage &picture, double scale, const QPoint &offset,
                             const QRegion &region, QWidget::RenderFlags flags);

    QPointer<QWidget> m_right;
    QPointer<QWidget> m_upperHeader;
    QPointer<QWidget> m_titleField;
    NoteRow *copyOf(const NoteRow &real);

    QList<QPointer<QWidget>> m_rows;
    NoteFonts m_fonts;
    NoteSizes m_sizes;
    std::unique_ptr<NoteRow> m_copy;
    double m_scale = 1.0;
    double m_rowScale = 1.0;
};

} // namespace vexa
