// Undo and redo: the entries at the top of the Edit points menu and the wiring of the edit
// history (track/edithistory) to the commands that edit the track and to the sheet's note edits.
#include "app/mainwindow.h"

#include "common/catalogue.h"
#include "map/pointcommands.h"
#include "track/edithistory.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QUndoStack>

namespace vexa {

namespace {

QString commandNameKey(PointCommands::Command command)
{
    switch (command) {
    case PointCommands::Command::AddWaypoint:
        return QStringLiteral("undo.add_wp");
    case PointCommands::Command::WaypointToTrackpoint:
        return QStringLiteral("undo.wp_to_tp");
    case PointCommands::Command::DeletePoint:
        return QStringLiteral("undo.del_pt");
    case PointCommands::Command::MovePoint:
        return QStringLiteral("undo.move_pt");
    case PointCommands::Command::AddIntermediatePoint:
        return QStringLiteral("undo.add_mid_pt");
    case PointCommands::Command::AddPointOnLine:
        return QStringLiteral("undo.add_on_line");
    case PointCommands::Command::Correction:
        return QStringLiteral("undo.correction");
    }
    return QStringLiteral("undo.note_edit");
}

} // namespace

void MainWindow::_connect_undo()
{
    edit_history = &document->history;
    act_undo = new QAction(this);
    act_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    act_redo = new QAction(this);
    act_redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    if (menu_edit_points) {
        QAction *first = menu_edit_points->actions().value(0, nullptr);
        menu_edit_points->insertAction(first, act_undo);
        menu_edit_points->insertAction(first, act_redo);
        menu_edit_points->insertSeparator(first);
    }
    addAction(act_undo);
    addAction(act_redo);
    connect(act_undo, &QAction::triggered, this, &MainWindow::annulla);
    connect(act_redo, &QAction::triggered, this, &MainWindow::ripeti);

    QUndoStack &stack = edit_history->stack();
    connect(&stack, &QUndoStack::indexChanged, this, &MainWindow::_retranslate_undo);
    connect(&stack, &QUndoStack::cleanChanged, this, &MainWindow::_retranslate_undo);
    // Every note edit of the sheet ends with modified(), once per user action.
    connect(sheet.get(), &Sheet::modified, this, [this] { document->recordNoteEdit(); });
    _retranslate_undo();
}

void MainWindow::_connect_undo_to_points()
{
    if (!point_commands || !edit_history) return;
    connect(point_commands, &PointCommands::editStarting, this,
            [this](PointCommands::Command command) { _undo_begin(commandNameKey(command), false); });
}

void MainWindow::_retranslate_undo()
{
    if (!edit_history) return;
    const QUndoStack &stack = edit_history->stack();
    const auto entry = [](QAction *action, bool can, const QString &nameKey, const char *withName,
                          const char *alone) {
        if (!action) return;
        action->setEnabled(can);
        action->setText(can ? t(QString::fromLatin1(withName), {{QStringLiteral("action"), t(nameKey)}})
                            : t(QString::fromLatin1(alone)));
    };
    entry(act_undo, stack.canUndo(), stack.undoText(), "action.undo", "action.undo_none");
    entry(act_redo, stack.canRedo(), stack.redoText(), "action.redo", "action.redo_none");
}

void MainWindow::_undo_end_typing()
{
    // A caption being typed is committed first (its editor commits when the focus leaves), so
    // the step undone is that text, as the user sees it.
    QWidget *focus = QApplication::focusWidget();
    if (focus && note_root && note_root->isAncestorOf(focus)) focus->clearFocus();
}

void MainWindow::annulla()
{
    termina_muovi_punto();
    _undo_end_typing();
    if (!edit_history || !edit_history->stack().canUndo()) return;
    const QString text = act_undo ? act_undo->text() : QString();
    document->undo();
    aggiorna_status(text);
}

void MainWindow::ripeti()
{
    termina_muovi_punto();
    _undo_end_typing();
    if (!edit_history || !edit_history->stack().canRedo()) return;
    const QString text = act_redo ? act_redo->text() : QString();
    document->redo();
    aggiorna_status(text);
}

void MainWindow::_undo_begin(const QString &nameKey, bool wholeTrack)
{
    document->beginEdit(nameKey, wholeTrack ? EditHistory::Refresh::WholeTrack : EditHistory::Refresh::PointEdit);
}

void MainWindow::_undo_commit(std::optional<int> focus)
{
    // The document tells the views what the step changed; an edit the history could not tell
    // apart from the track before still marks the document and refreshes as its kind does.
    const bool wholeTrack =
        edit_history->recording() && document->editRefresh() == EditHistory::Refresh::WholeTrack;
    if (document->commitEdit(focus.value_or(-1))) return;
    document->setModified(true);
    refresh_after_track_change(wholeTrack ? RefreshKind::Load : RefreshKind::PointEdit, focus);
}

void MainWindow::_undo_cancel()
{
    document->cancelEdit();
}

} // namespace vexa
