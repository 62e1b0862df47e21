// Print PDF: the window's side of the printed roadbook. The composition (geometry, dry run,
// pages, JPEG rows, atomic writing) is the core's (print/); this side clears the selections,
// asks the questions, takes the pictures from the sheet's widgets and reports the outcome.
#include "app/mainwindow.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "map/mapbridge.h"
#include "print/pagegeometry.h"
#include "print/pdfnames.h"
#include "print/sheetprintsource.h"
#include "sheet/noterow.h"
#include "sheet/sheet.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace vexa {

namespace {

// Runs one clearing step; a failure in one must not stop the others.
template <typename Step> void independently(Step &&step)
{
    try {
        step();
    } catch (...) {
    }
}

const QString kClearSelectionScript =
    QStringLiteral("(typeof window.clearSelection === 'function') ? window.clearSelection() : false");

} // namespace

void MainWindow::_connect_print()
{
    connect(act_crea_pdf, &QAction::triggered, this, [this] { crea_pdf(); });
    _connect_race_print();
}

void MainWindow::_deselect_all_for_print()
{
    independently([&] { _current_note_num.reset(); });
    independently([&] {
        termina_muovi_punto();
        clear_vector_selection();
        clear_bivio_selection();
    });
    independently([&] {
        for (QAbstractButton *tile : std::as_const(_tab_selected))
            if (tile) tile->setStyleSheet(QStringLiteral("QToolButton { border: 0; padding: 0 2px; }"));
        _tab_selected.clear();
    });
    independently([&] {
        for (QWidget *w : _iter_note_widgets()) {
            if (auto *row = qobject_cast<NoteRow *>(w)) row->set_selected(false);
            w->setProperty("selected", false);
            w->style()->unpolish(w);
            w->style()->polish(w);
            w->update();
        }
    });
    independently([&] {
        if (QWidget *focused = QApplication::focusWidget()) focused->clearFocus();
        setFocus(Qt::OtherFocusReason);
    });
    independently([&] {
        if (_map_bridge) _map_bridge->run(kClearSelectionScript);
    });
}

QList<QWidget *> MainWindow::_iter_note_widgets() const
{
    QList<QWidget *> rows;
    if (!note_v) return rows;
    for (int i = 0; i < note_v->count(); ++i) {
        QWidget *w = note_v->itemAt(i)->widget();
        if (w && !w->isHidden()) rows.append(w);
    }
    return rows;
}

QImage MainWindow::_grab_header_image()
{
    return SheetPrintSource(right, upper_header, nullptr, {}).header_picture();
}

QImage MainWindow::_grab_title_image()
{
    return SheetPrintSource(right, nullptr, titolo_roadbook, {}).title_picture();
}

std::unique_ptr<PrintSource> MainWindow::_print_source()
{
    return std::make_unique<SheetPrintSource>(right, upper_header, titolo_roadbook, _iter_note_widgets(),
                                              _print_scale, _print_row_scale,
                                              sheet ? sheet->fonts() : NoteFonts());
}

void MainWindow::_prepare_sheet_for_print()
{
    if (right && right->layout()) right->layout()->activate();
    if (note_v) note_v->activate();
    if (right) right->repaint();
    if (note_root) note_root->repaint();
    QCoreApplication::processEvents();
}

PdfOutcome MainWindow::_compose_pdf(const QString &path, const QPageLayout &layout,
                                    const PdfProgress &progress)
{
    _prepare_sheet_for_print();
    // Pictures as sharp as the paper: the header fills the usable width and a row its size on
    // paper, each at the print resolution.
    {
        const PageGeometry g = PageGeometry::for_layout(layout, 300);
        const int headerW = upper_header ? upper_header->width() + 8 : 0;
        _print_scale = headerW > 0 ? std::clamp(double(g.W) / headerW, 1.0, 8.0) : 1.0;
        const QList<QWidget *> rows = _iter_note_widgets();
        const QSize row = rows.isEmpty() ? QSize() : rows.first()->size();
        const QSize paper = row_paper_size(row, g);
        _print_row_scale =
            row.isEmpty() ? _print_scale : std::clamp(double(paper.width()) / row.width(), 1.0, 8.0);
    }
    const std::unique_ptr<PrintSource> source = _print_source();
    PdfJob job;
    job.path = path;
    job.layout = layout;
    job.dpi = 300;
    job.title = titolo_roadbook ? titolo_roadbook->text().trimmed() : QString();
    job.logo = logo_pix.toImage();
    return compose_pdf(job, *source, progress);
}

void MainWindow::crea_pdf()
{
    _deselect_all_for_print();

    // Only the dialog's page layout (paper, orientation) is used.
    QPrinter dialogPrinter(QPrinter::HighResolution);
    dialogPrinter.setOutputFormat(QPrinter::NativeFormat);
    dialogPrinter.setColorMode(QPrinter::Color);
    dialogPrinter.setFullPage(true);
    dialogPrinter.setResolution(300);
    if (!dialogs().pageSetup(this, &dialogPrinter)) return;

    const QString title = titolo_roadbook ? titolo_roadbook->text() : QString();
    if (is_placeholder_title(title))
        dialogs().message(this, QMessageBox::Information, t(QStringLiteral("msg.title.info")),
                          t(QStringLiteral("info.save_before_print")));

    // Undone on every way out below.
    const bool actionWasEnabled = act_crea_pdf->isEnabled();
    act_crea_pdf->setEnabled(false);
    const auto restore = [&] {
        QApplication::restoreOverrideCursor();
        statusBar()->clearMessage();
        act_crea_pdf->setEnabled(actionWasEnabled);
    };

    const QString path = _ask_pdf_path(proposed_pdf_path(title.trimmed(), nome_file_gpx, last_roadbook_path));
    if (path.isEmpty()) {
        statusBar()->clearMessage();
        act_crea_pdf->setEnabled(actionWasEnabled);
        return;
    }
    // Composing starts only now: the wait cursor and the time hint, not while a file is chosen.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    show_status(t(QStringLiteral("status.pdf_working")));

    QPageLayout layout = dialogPrinter.pageLayout();
    if (!layout.isValid())
        layout = QPageLayout(QPageSize(dialogPrinter.pageLayout().pageSize()),
                             dialogPrinter.pageLayout().orientation(), QMarginsF());

    const PdfOutcome r = _compose_with_progress(t(QStringLiteral("action.create_pdf")),
                                                [&](const PdfProgress &progress) {
                                                    return _compose_pdf(path, layout, progress);
                                                });
    restore();
    _report_pdf_outcome(r, path);
}

QString MainWindow::_ask_pdf_path(const QString &proposed)
{
    const QString path =
        dialogs().saveFileName(this, QStringLiteral("Salva come PDF"), proposed, QStringLiteral("PDF (*.pdf)"));
    return path.isEmpty() ? QString() : with_pdf_extension(path);
}

PdfOutcome MainWindow::_compose_with_progress(const QString &title,
                                              const std::function<PdfOutcome(const PdfProgress &)> &compose)
{
    try {
        std::unique_ptr<Dialogs::Progress> box = dialogs().progress(this, title, 500);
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

void MainWindow::_report_pdf_outcome(const PdfOutcome &r, const QString &path)
{
    switch (r.kind) {
    case PdfOutcome::Kind::Written: {
        const QString text = t(QStringLiteral("status.pdf_saved"), {{QStringLiteral("path"), path}});
        show_status(text, 5000);
        dialogs().message(this, QMessageBox::Information, QStringLiteral("Info"), text);
        return;
    }
    case PdfOutcome::Kind::Cancelled:
        show_status(t(QStringLiteral("status.pdf_cancelled")), 5000);
        return;
    case PdfOutcome::Kind::OpenFailed:
        dialogs().message(this, QMessageBox::Warning, t(QStringLiteral("msg.title.error")),
                          t(QStringLiteral("error.pdf_open"),
                            {{QStringLiteral("path"), path}, {QStringLiteral("err"), r.error}}));
        return;
    case PdfOutcome::Kind::Failed:
        dialogs().message(this, QMessageBox::Critical, t(QStringLiteral("msg.title.error")),
                          t(QStringLiteral("error.pdf_compose"), {{QStringLiteral("err"), r.error}}));
        return;
    }
}

} // namespace vexa
