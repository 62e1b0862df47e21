// The main window's side of the icon tabs: it gives IconTabs the library, the dialogs and the
// status line; the tiles and their files are IconTabs' own.
#include "app/mainwindow.h"

#include "sheet/iconlibrary.h"

namespace vexa {

void MainWindow::_connect_icon_tabs()
{
    icon_tabs->set_library(IconLibrary(programDir()));
    icon_tabs->set_dialogs(&dialogs(), this);
    connect(icon_tabs.get(), &IconTabs::statusMessage, this,
            [this](const QString &text, int timeoutMs) { show_status(text, timeoutMs); });
}

void MainWindow::_load_tab_icons(QChar prefix)
{
    icon_tabs->_load_tab_icons(prefix);
}

void MainWindow::_init_tab_shortcuts(QChar prefix, QWidget *content)
{
    icon_tabs->_init_tab_shortcuts(prefix, content);
}

void MainWindow::_on_tab_icon_click(QChar prefix, QAbstractButton *tile)
{
    icon_tabs->_on_tab_icon_click(prefix, tile);
}

void MainWindow::_select_tab_icon(QChar prefix, QAbstractButton *tile)
{
    icon_tabs->_select_tab_icon(prefix, tile);
}

void MainWindow::_on_tab_paste(QChar prefix)
{
    icon_tabs->_on_tab_paste(prefix);
}

void MainWindow::_on_tab_rename(QChar prefix)
{
    icon_tabs->_on_tab_rename(prefix);
}

void MainWindow::_on_tab_delete(QChar prefix)
{
    icon_tabs->_on_tab_delete(prefix);
}

} // namespace vexa
