// The main window's side of the command bar: it reads the bar's file next to the program,
// builds the buttons into the bar frame and passes their status texts on.
#include "app/mainwindow.h"

#include "sheet/commandbar.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace vexa {

QString MainWindow::_resolve_path(const QString &relative) const
{
    return resolve_program_path(programDir(), relative);
}

ButtonsConfig MainWindow::_load_buttons_config() const
{
    return load_buttons_config(_resolve_path(QStringLiteral("toolbar_buttons.json")));
}

void MainWindow::_make_toolbar_from_config(QHBoxLayout *row)
{
    if (!command_bar) {
        command_bar = new CommandBar(*sheet, this);
        connect(command_bar, &CommandBar::actionStatus, this, &MainWindow::aggiorna_status);
    }
    command_bar->build(row, bar_layout(_load_buttons_config(), programDir()), H_BAR);
    bar_buttons.clear();
    for (auto it = command_bar->buttons().constBegin(); it != command_bar->buttons().constEnd(); ++it)
        bar_buttons.insert(it.key(), it.value());
}

void MainWindow::_on_toolbar_click(const QString &key)
{
    if (command_bar) command_bar->_on_toolbar_click(key);
}

} // namespace vexa
