#pragma once

#include "print/pdfcomposer.h"
#include "track/trackpoint.h"

#include <QImage>
#include <QPageLayout>
#include <QSize>

#include <memory>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace vexa {

class RoadbookDocument;
class Sheet;
class SheetHeader;
class SheetPrintSource;

// How much sharper than the screen the sheet's pictures are made: the header fills the usable
// width and a row its size on paper, each at the print resolution (between 1 and 8 times).
// `headerWidth` is the header's on-screen width, `rowSize` the first row's (empty: no rows).
struct PrintScales
{
    double header = 1.0;
    double row = 1.0;
};
PrintScales print_scales(const QPageLayout &layout, int dpi, int headerWidth, const QSize &rowSize);

// The printed roadbook of a document, without the editor's window: the editor's right panel
// is built afresh off screen (its header block with the distance, note count and logo, the
// title field, and a note row for every note, made by the sheet as the editor makes them) at
// the size it has in the window the editor opens with, and its pictures are taken as Create
// PDF takes them. No map page is involved. The document is copied, so it may change or go
// while the pictures are taken.
class DocumentPrintSource : public PrintSource
{
public:
    // The editor window's size at start-up, which the panel's heights follow.
    static constexpr int WINDOW_W = 1400;
    static constexpr int WINDOW_H = 900;

    // `logo` is the header logo at full size (null: none); the pictures are made for `layout`
    // at `dpi`.
    DocumentPrintSource(const RoadbookDocument &document, const QImage &logo, const QPageLayout &layout,
                        int dpi = 300);
    ~DocumentPrintSource() override;

    // What Create PDF writes to `path` for this document: its paper, title and logo.
    PdfJob job(const QString &path) const;
    // Rows are built this many at a time, whatever the note count.
    static constexpr int STRETCH_ROWS = 64;
    // Note rows printed, in sheet order.
    int row_count() const;

    QImage header_picture() override;
    QImage title_picture() override;
    QVector<QSize> row_sizes() override;
    QImage row_picture(int i) override;
    // Recorded here, drawn where the composition asks, as Create PDF's rows are.
    std::function<QImage()> row_drawing(int i) override;

private:
    // Builds the rows of stretch `stretch` (the sheet's rows are refilled, not made again).
    void showStretch(int stretch);
    // Row i's index among the rows built, its stretch built first; -1 outside the sheet.
    int localRow(int i);

    Track m_track;
    int m_rowCount = 0;
    int m_stretch = -1;
    QSize m_rowSize;
    PrintScales m_scales;
    QString m_title;
    QImage m_logo;
    QPageLayout m_layout;
    int m_dpi = 300;
    std::unique_ptr<QWidget> m_panel;
    SheetHeader *m_header = nullptr;
    QScrollArea *m_noteScroll = nullptr;
    QWidget *m_noteRoot = nullptr;
    QVBoxLayout *m_noteV = nullptr;
    std::unique_ptr<Sheet> m_sheet;
    std::unique_ptr<SheetPrintSource> m_pictures;
};

} // namespace vexa
