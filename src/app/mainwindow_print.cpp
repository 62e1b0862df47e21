// Print PDF and Print race roadbook: the window hands them to its PrintFlow; what stays here
// is what the rest of the window and its users call.
#include "app/mainwindow.h"

#include "app/printflow.h"

namespace vexa {

PrintFlow &MainWindow::_printing()
{
    if (!print_flow) print_flow = new PrintFlow(*this);
    return *print_flow;
}

void MainWindow::_connect_print()
{
    _printing().connect_actions();
}

void MainWindow::crea_pdf()
{
    _printing().crea_pdf();
}

void MainWindow::print_race_roadbook()
{
    _printing().print_race_roadbook();
}

void MainWindow::_deselect_all_for_print()
{
    _printing()._deselect_all_for_print();
}

PdfOutcome MainWindow::_compose_pdf(const QString &path, const QPageLayout &layout,
                                    const PdfProgress &progress)
{
    return _printing()._compose_pdf(path, layout, progress);
}

std::unique_ptr<PrintSource> MainWindow::_print_source()
{
    return _printing()._sheet_print_source();
}

} // namespace vexa
