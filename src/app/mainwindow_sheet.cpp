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

void MainWindow::_start_edit_text(int num)
{
    sheet->_start_edit_text(num);
}

bool MainWindow::_sheet_event_filter(QObject *watched, QEvent *event)
{
    // Presses in the right-hand panel drop the OUT and junction selections (never consumed).
    if (event->type() == QEvent::MouseButtonPress)
        sheet->handle_press(watched, right);
    return false;
}

} // namespace vexa
