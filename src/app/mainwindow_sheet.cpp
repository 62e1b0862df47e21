// The main window's side of the roadbook sheet: it hands the note list to the Sheet and
// passes the refresh hooks, the status texts and the modified flag through.
#include "app/mainwindow.h"

#include <QEvent>
#include <QStatusBar>

namespace vexa {

void MainWindow::_connect_sheet()
{
    connect(sheet.get(), &Sheet::statusMessage, this,
            [this](const QString &text, int timeoutMs) { show_status(text, timeoutMs); });
    connect(sheet.get(), &Sheet::modified, this, [this] { file_modificato_flag = true; });
    connect(sheet.get(), &Sheet::actionStatus, this, &MainWindow::aggiorna_status);
}

void MainWindow::_attach_sheet()
{
    if (!sheet->attached() && note_root && note_v && note_scroll)
        sheet->attach(note_root, note_v, note_scroll);
}

void MainWindow::rebuild_notes_from_db()
{
    _attach_sheet();
    sheet->rebuild_notes_from_db();
}

void MainWindow::_refresh_notes(std::optional<int> idx)
{
    _attach_sheet();
    sheet->_refresh_notes(idx);
}

void MainWindow::highlight_note_by_selected_point()
{
    sheet->highlight_note_by_selected_point();
}

void MainWindow::_ensure_note_visible(int num, bool highlight)
{
    sheet->_ensure_note_visible(num, highlight);
}

void MainWindow::_clear_note_selection()
{
    sheet->_clear_note_selection();
}

void MainWindow::clear_vector_selection()
{
    sheet->clear_vector_selection();
}

void MainWindow::clear_bivio_selection()
{
    sheet->clear_bivio_selection();
}

void MainWindow::_refresh_rows_from_idx(int idx)
{
    sheet->_refresh_rows_from_idx(idx);
}

void MainWindow::_propagate_in_from(int idx)
{
    sheet->_propagate_in_from(idx);
}

void MainWindow::apply_road_type_out(const RoadStyle &style)
{
    sheet->apply_road_type_out(style);
}

void MainWindow::_save_icons_for_note(int num, const QList<IconRecord> &icons)
{
    sheet->_save_icons_for_note(num, icons);
}

void MainWindow::_start_edit_text(int num)
{
    sheet->_start_edit_text(num);
}

bool MainWindow::_sheet_event_filter(QObject *watched, QEvent *event)
{
    // Presses in the right-hand panel drop the OUT and junction selections (never consumed).
    if (event->type() == QEvent::MouseButtonPress) sheet->handle_press(watched, right);
    return false;
}

} // namespace vexa
