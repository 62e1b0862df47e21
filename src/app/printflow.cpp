// Print PDF and Print race roadbook: the window's side of the printed roadbooks. The
// compositions (geometry, dry run, pages, JPEG rows, vector boxes, atomic writing) are the
// core's (print/); this side clears the selections, asks the questions, takes the pictures from
// the sheet's widgets and reports the outcome.
#include "app/printflow.h"

#include "app/mainwindow.h"
#include "common/catalogue.h"
#include "common/dialogs.h"
#include "map/mapbridge.h"
#include "print/documentprintsource.h"
#include "print/pdfnames.h"
#include "print/racebook.h"
#include "print/sheetprintsource.h"
#include "sheet/noterow.h"
#include "sheet/sheet.h"
#include "sheet/sheetheader.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

namespace vexa {

namespace {

// Runs one clearing step; a failure in one must not stop the others.
template <typename Step> void independently(Step &&step)
{
    // The catch takes every C++ exception and drops it. What is left of the failing step is
    // skipped, but control returns normally, so the caller's next step still runs.
    try {
        step();
    } catch (...) {
    }
}

// The typeof test makes the script give false on a page that has not defined clearSelection, where
// a bare call would throw.
const QString kClearSelectionScript =
    QStringLiteral("(typeof window.clearSelection === 'function') ? window.clearSelection() : false");

// The distance under which the next note turns a box's distance cell green, in metres.
double nearThresholdM()
{
    // Text that is no number leaves ok false and gives 300. So does a value outside 0 to 100000:
    // -5 gives 300, while 0 is accepted as it stands. NaN fails both comparisons and also ends at
    // 300.
    bool ok = false;
    const double m = QSettings().value(QStringLiteral("print/race_near_m"), 300.0).toDouble(&ok);
    return ok && m >= 0.0 && m <= 100000.0 ? m : 300.0;
}

// "Roadbook.pdf" → "Roadbook_race.pdf", so the race print does not replace Create PDF's file.
QString raceFileName(const QString &proposed)
{
    // completeBaseName() cuts only the last suffix, so inner dots survive: "Day.1.pdf" keeps
    // "Day.1" before the underscore. The folder of the proposal is kept.
    const QFileInfo f(proposed);
    return f.dir().filePath(f.completeBaseName() + u'_' + t(QStringLiteral("race.file_suffix")) +
                            QStringLiteral(".pdf"));
}

} // namespace

PrintFlow::PrintFlow(MainWindow &window) : QObject(&window), w(window) {}

void PrintFlow::connect_actions()
{
    // The trigger goes through the window's crea_pdf(), not straight to the method of this class.
    connect(w.act_crea_pdf, &QAction::triggered, this, [this] { w.crea_pdf(); });
    if (!w.menu_print || !w.act_crea_pdf) return;
    w.act_print_race = new QAction(t(QStringLiteral("action.print_race")), &w);
    w.act_print_race->setEnabled(w.act_crea_pdf->isEnabled());
    // With a null "before" action, insertAction() appends, so the entry lands at the end of the
    // menu.
    w.menu_print->insertAction(nullptr, w.act_print_race);
    connect(w.act_print_race, &QAction::triggered, this, [this] { w.print_race_roadbook(); });
    // The same rule as Create PDF: a roadbook with points.
    connect(w.act_crea_pdf, &QAction::changed, w.act_print_race,
            [this] { w.act_print_race->setEnabled(w.act_crea_pdf->isEnabled()); });
}

// The steps touch separate state, and each sits in its own independently() call. Statements
// sharing one call are not shielded from each other: if termina_muovi_punto() throws, the vector
// and bivio selections stay as they are.
void PrintFlow::_deselect_all_for_print()
{
    independently([&] { w._current_note_num.reset(); });
    independently([&] {
        w.termina_muovi_punto();
        w.clear_vector_selection();
        w.clear_bivio_selection();
    });
    independently([&] {
        for (QAbstractButton *tile : std::as_const(w._tab_selected))
            if (tile) tile->setStyleSheet(QStringLiteral("QToolButton { border: 0; padding: 0 2px; }"));
        w._tab_selected.clear();
    });
    independently([&] {
        for (QWidget *row : _iter_note_widgets()) {
            // Rows that are not a NoteRow have no set_selected(), so the dynamic property below is
            // cleared for every row.
            if (auto *note = qobject_cast<NoteRow *>(row)) note->set_selected(false);
            row->setProperty("selected", false);
            // Qt does not re-evaluate style sheet rules when a dynamic property changes. Unpolish
            // and polish make it do so; without them a row could keep its highlighted look in the
            // picture.
            row->style()->unpolish(row);
            row->style()->polish(row);
            row->update();
        }
    });
    independently([&] {
        // Taking the focus away lets a caption editor commit its text before the rows are
        // pictured, and removes its cursor.
        if (QWidget *focused = QApplication::focusWidget()) focused->clearFocus();
        w.setFocus(Qt::OtherFocusReason);
    });
    independently([&] {
        if (w._map_bridge) w._map_bridge->run(kClearSelectionScript);
    });
}

QList<QWidget *> PrintFlow::_iter_note_widgets() const
{
    return shown_rows(w.note_v);
}

QImage PrintFlow::_grab_header_image()
{
    // Only the header is handed over, with no title and no rows. No scales are passed either, so
    // the last composition's _print_scale plays no part here.
    return SheetPrintSource(w.right, w.upper_header, nullptr, {}).header_picture();
}

QImage PrintFlow::_grab_title_image()
{
    return SheetPrintSource(w.right, nullptr, w.titolo_roadbook, {}).title_picture();
}

// The scales are copied in at this moment, so _compose_pdf() has to set them before it asks for
// the source. Without a sheet, default NoteFonts are used.
std::unique_ptr<PrintSource> PrintFlow::_sheet_print_source()
{
    return std::make_unique<SheetPrintSource>(w.right, w.upper_header, w.titolo_roadbook,
                                              _iter_note_widgets(), _print_scale, _print_row_scale,
                                              w.sheet ? w.sheet->fonts() : NoteFonts());
}

void PrintFlow::_prepare_sheet_for_print()
{
    // Layouts come first, so the repaints see final sizes. The order is outer panel, then note
    // list, whose width depends on the panel.
    if (w.right && w.right->layout()) w.right->layout()->activate();
    if (w.note_v) w.note_v->activate();
    if (w.right) w.right->repaint();
    if (w.note_root) w.note_root->repaint();
    // Delivers events still queued from the layout pass. User input can be delivered too, which is
    // one reason crea_pdf() disables its action before composing.
    QCoreApplication::processEvents();
}

PdfOutcome PrintFlow::_compose_pdf(const QString &path, const QPageLayout &layout,
                                   const PdfProgress &progress)
{
    _prepare_sheet_for_print();
    // Pictures as sharp as the paper: the header fills the usable width and a row its size on
    // paper, each at the print resolution.
    {
        // The first row's size stands for the rows in the scale calculation. An empty sheet passes
        // an empty QSize, and a missing header passes width 0. Measured after the layout pass,
        // since earlier sizes could be stale.
        const QList<QWidget *> rows = _iter_note_widgets();
        const PrintScales scales = print_scales(layout, 300, w.upper_header ? w.upper_header->width() : 0,
                                                rows.isEmpty() ? QSize() : rows.first()->size());
        _print_scale = scales.header;
        _print_row_scale = scales.row;
    }
    // Asked of the window, not of _sheet_print_source(), so that a window with another source is
    // honoured. It must follow the scales set above.
    const std::unique_ptr<PrintSource> source = w._print_source();
    PdfJob job;
    job.path = path;
    job.layout = layout;
    // The same 300 that print_scales() was given; change both together, or the pictures no longer
    // match the page's resolution.
    job.dpi = 300;
    job.title = w.document->titolo.trimmed();
    job.logo = w.logo_pix.toImage();
    return compose_pdf(job, *source, progress);
}

void PrintFlow::crea_pdf()
{
    // Runs before the first dialog, so the selections stay cleared even if the user then cancels.
    _deselect_all_for_print();

    // Only the dialog's page layout (paper, orientation) is used.
    QPrinter dialogPrinter(QPrinter::HighResolution);
    dialogPrinter.setOutputFormat(QPrinter::NativeFormat);
    dialogPrinter.setColorMode(QPrinter::Color);
    dialogPrinter.setFullPage(true);
    dialogPrinter.setResolution(300);
    if (!w.dialogs().pageSetup(&w, &dialogPrinter)) return;

    const QString title = w.document->titolo;
    // This only informs; printing goes on with the placeholder title.
    if (is_placeholder_title(title))
        w.dialogs().message(&w, QMessageBox::Information, t(QStringLiteral("msg.title.info")),
                            t(QStringLiteral("info.save_before_print")));

    // Undone on every way out below.
    QAction *action = w.act_crea_pdf;
    const bool actionWasEnabled = action->isEnabled();
    // Disabling Create PDF emits changed(), and the handler from connect_actions() then disables
    // the race print as well. Restoring it later brings both back.
    action->setEnabled(false);
    // Pops one override cursor, so it may run only after the wait cursor has been pushed, and
    // once. The cancelled save dialog below therefore restores the action by hand.
    const auto restore = [&] {
        QApplication::restoreOverrideCursor();
        w.statusBar()->clearMessage();
        action->setEnabled(actionWasEnabled);
    };

    const QString path =
        _ask_pdf_path(proposed_pdf_path(title.trimmed(), w.nome_file_gpx, w.last_roadbook_path));
    if (path.isEmpty()) {
        w.statusBar()->clearMessage();
        action->setEnabled(actionWasEnabled);
        return;
    }
    // Composing starts only now: the wait cursor and the time hint, not while a file is chosen.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    w.show_status(t(QStringLiteral("status.pdf_working")));

    QPageLayout layout = dialogPrinter.pageLayout();
    // An invalid layout is rebuilt from the same paper and orientation with zero margins.
    if (!layout.isValid())
        layout = QPageLayout(QPageSize(dialogPrinter.pageLayout().pageSize()),
                             dialogPrinter.pageLayout().orientation(), QMarginsF());

    const PdfOutcome r =
        _compose_with_progress(t(QStringLiteral("action.create_pdf")), [&](const PdfProgress &progress) {
            return w._compose_pdf(path, layout, progress);
        });
    // Comes before the report: the message box then opens without the wait cursor, and
    // clearMessage() cannot wipe the status text the report sets. Exceptions from composing are
    // already turned into an outcome, so this line is reached.
    restore();
    _report_pdf_outcome(r, path);
}

QString PrintFlow::_ask_pdf_path(const QString &proposed)
{
    const QString path = w.dialogs().saveFileName(&w, QStringLiteral("Salva come PDF"), proposed,
                                                  QStringLiteral("PDF (*.pdf)"));
    // Empty is passed back as it is, because both callers take it as the sign to stop.
    return path.isEmpty() ? QString() : with_pdf_extension(path);
}

PdfOutcome PrintFlow::_compose_with_progress(const QString &title,
                                             const std::function<PdfOutcome(const PdfProgress &)> &compose)
{
    try {
        std::unique_ptr<Dialogs::Progress> box = w.dialogs().progress(&w, title, 500);
        // The callback's result steers the composition: true to go on, false once the user has
        // cancelled. Without a box it keeps answering true. The box is local to the try block, so
        // it is gone before the outcome is reported, also after a throw.
        return compose([&](int done, int total) {
            if (!box) return true;
            box->update(done, total,
                        t(QStringLiteral("pdf.progress"),
                          {{QStringLiteral("n"), done}, {QStringLiteral("total"), total}}));
            return !box->cancelled();
        });
    } catch (const std::exception &e) {
        return {PdfOutcome::Kind::Failed, QString::fromLocal8Bit(e.what()), 0};
    } catch (...) {
        return {PdfOutcome::Kind::Failed, QStringLiteral("unknown failure"), 0};
    }
}

void PrintFlow::_report_pdf_outcome(const PdfOutcome &r, const QString &path)
{
    switch (r.kind) {
    case PdfOutcome::Kind::Written: {
        const QString text = t(QStringLiteral("status.pdf_saved"), {{QStringLiteral("path"), path}});
        w.show_status(text, 5000);
        w.dialogs().message(&w, QMessageBox::Information, QStringLiteral("Info"), text);
        return;
    }
    // A cancel gets only the status line, since the user asked for it; the two failures open a box
    // with the error text.
    case PdfOutcome::Kind::Cancelled:
        w.show_status(t(QStringLiteral("status.pdf_cancelled")), 5000);
        return;
    case PdfOutcome::Kind::OpenFailed:
        w.dialogs().message(&w, QMessageBox::Warning, t(QStringLiteral("msg.title.error")),
                            t(QStringLiteral("error.pdf_open"),
                              {{QStringLiteral("path"), path}, {QStringLiteral("err"), r.error}}));
        return;
    case PdfOutcome::Kind::Failed:
        w.dialogs().message(&w, QMessageBox::Critical, t(QStringLiteral("msg.title.error")),
                            t(QStringLiteral("error.pdf_compose"), {{QStringLiteral("err"), r.error}}));
        return;
    }
}

RaceBook PrintFlow::_race_book() const
{
    return race_book_from_track(*w.document, w.logo_pix.toImage());
}

// Unlike crea_pdf(), this neither clears selections nor lays out the sheet, because nothing is
// pictured from the widgets.
void PrintFlow::print_race_roadbook()
{
    const QList<Dialogs::Button> buttons{{t(QStringLiteral("race.page.a5"))},
                                         {t(QStringLiteral("race.page.a4"))},
                                         {t(QStringLiteral("race.page.roll150"))},
                                         {t(QStringLiteral("race.cancel")), QMessageBox::RejectRole}};
    const int choice = w.dialogs().custom(&w, QMessageBox::Question, t(QStringLiteral("action.print_race")),
                                          t(QStringLiteral("race.page_prompt")), buttons, 0);
    // The result is the index in the button list: 0 is A5, 1 is A4, 2 the roll. Index 3 (cancel)
    // and negative values stop here. Reordering the buttons means changing this test and the
    // mapping below.
    if (choice < 0 || choice > 2) return;
    const RacePage page = choice == 0 ? RacePage::A5 : choice == 1 ? RacePage::A4 : RacePage::Roll150;

    const QString title = w.document->titolo;
    const QString path = _ask_pdf_path(
        raceFileName(proposed_pdf_path(title.trimmed(), w.nome_file_gpx, w.last_roadbook_path)));
    if (path.isEmpty()) return;

    QAction *action = w.act_print_race;
    const bool actionWasEnabled = action->isEnabled();
    action->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PdfOutcome r =
        _compose_with_progress(t(QStringLiteral("action.print_race")), [&](const PdfProgress &progress) {
            RaceJob job;
            job.path = path;
            job.page = page;
            // Read for each print, so a changed setting counts from the next one.
            job.near_m = nearThresholdM();
            // The book is built inside the callback, so a throw while reading the track also
            // becomes a Failed outcome and the cursor and action are still restored.
            return compose_race_pdf(job, _race_book(), progress);
        });
    QApplication::restoreOverrideCursor();
    action->setEnabled(actionWasEnabled);

    _report_pdf_outcome(r, path);
}

} // namespace vexa
