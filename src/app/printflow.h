#pragma once

#include "print/pdfcomposer.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QPageLayout;
class QWidget;

namespace vexa {

class MainWindow;
struct RaceBook;

// The window's printing: Create PDF and Print race roadbook, from the clearing of the
// selections through the questions and the composition to the report. Owned by the window
// (a child of it); it reads the window's sheet and header and asks the window for the
// pictures' source, so a window may put another source in place.
class PrintFlow : public QObject
{
    Q_OBJECT
public:
    explicit PrintFlow(MainWindow &window);

    // Connects Create PDF and adds Print race roadbook beside it (once the menus exist).
    void connect_actions();

    // Create PDF: page-setup dialog (paper, orientation), save dialog, composition with a
    // progress box; every outcome is reported and the cursor and the action are restored.
    void crea_pdf();
    // Print race roadbook: paper choice, save dialog, the vector composition with a progress
    // box; the boxes come from the track, not from the sheet's widgets.
    void print_race_roadbook();

    // Clears every selection so no highlight is printed; each step runs even if one fails.
    void _deselect_all_for_print();
    QImage _grab_header_image();
    QImage _grab_title_image();
    // The note row widgets in sheet order (spacer items skipped).
    QList<QWidget *> _iter_note_widgets() const;
    // Lays out and repaints the right panel and the note list before their pictures are taken.
    void _prepare_sheet_for_print();
    // The composition alone onto `path` (no dialog), from the window's source.
    PdfOutcome _compose_pdf(const QString &path, const QPageLayout &layout, const PdfProgress &progress = {});
    // The pictures of the window's sheet at the print scales the last composition set.
    std::unique_ptr<PrintSource> _sheet_print_source();
    // The save dialog for a PDF proposed at `proposed`: the path with its .pdf, or empty when
    // cancelled.
    QString _ask_pdf_path(const QString &proposed);
    // Runs `compose` under a progress box titled `title`; a throw becomes a Failed outcome.
    PdfOutcome _compose_with_progress(const QString &title,
                                      const std::function<PdfOutcome(const PdfProgress &)> &compose);
    // The status line or the box for each outcome of writing `path`.
    void _report_pdf_outcome(const PdfOutcome &r, const QString &path);
    RaceBook _race_book() const;

    // Print resolution over the screen's for the sheet's pictures (set by _compose_pdf).
    double _print_scale = 1.0;
    double _print_row_scale = 1.0;

private:
    MainWindow &w;
};

} // namespace vexa
