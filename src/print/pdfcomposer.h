#pragma once

#include <QImage>
#include <QPageLayout>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

namespace vexa {

// The pictures of the sheet the PDF is made of. The editor takes them from its widgets; the
// calls come on the thread that runs compose_pdf.
class PrintSource
{
public:
    virtual ~PrintSource() = default;
    // The header (total distance, note count, logo) and the title field as shown; null: none.
    virtual QImage header_picture() = 0;
    virtual QImage title_picture() = 0;
    // Every note row's picture size in sheet order, before any is rendered (the dry run needs
    // them); an empty size is a row left out.
    virtual QVector<QSize> row_sizes() = 0;
    // Row `i` at its on-screen size, framed and marked; null: left out.
    virtual QImage row_picture(int i) = 0;
    // Row `i` as work for another thread: called in sheet order on the composing thread, it
    // returns what makes the row's picture (as row_picture would) on a worker thread, so the
    // costly rasterising runs side by side. The default makes the picture here.
    virtual std::function<QImage()> row_drawing(int i);
};

struct PdfJob
{
    QString path;
    QPageLayout layout; // paper size and orientation; margins are ignored (full page)
    int dpi = 300;
    QString title; // printed on pages 2 on unless empty or a placeholder
    QImage logo;   // the header logo at full size; null: none on pages 2 on
};

struct PdfOutcome
{
    enum class Kind
    {
        Written,
        Cancelled,  // by the progress callback; no file was left
        OpenFailed, // the target cannot be written; no file was left
        Failed,     // composing failed; no file was left, an earlier one is intact
    };
    Kind kind = Kind::Failed;
    QString error; // the reason, for OpenFailed and Failed
    int pages = 0;
};

// Called with the rows drawn so far and their total; false cancels.
using PdfProgress = std::function<bool(int done, int total)>;

// The printed roadbook: page 1 with the header and title pictures, the rows one under the
// other (at most 40 mm high, JPEG-compressed), continuation pages with logo, rule and title,
// "Pagina k di N" on every page. The file is written beside the target and renamed over it
// only when complete. Row pictures are prepared on worker threads while the calling thread
// renders the next rows.
PdfOutcome compose_pdf(const PdfJob &job, PrintSource &source, const PdfProgress &progress = {});

// The page total the composition will reach for this source and layout (the dry run).
int count_pdf_pages(const PdfJob &job, PrintSource &source);

// The print texts' font: Segoe UI where installed, else its stand-in.
QFont print_font(int pointSize);

} // namespace vexa
