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
    edit_history = new EditHistory(database_traccia, this);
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
    connect(edit_history, &EditHistory::stepApplied, this, &MainWindow::_on_undo_step);
    // Every note edit of the sheet ends with modified(), once per user action.
    connect(sheet.get(), &Sheet::modified, this, [this] {
        if (edit_history->recordNoteEdit()) _undo_sync_flag();
    });
    _retranslate_undo();
}

void MainWindow::_connect_undo_to_points()
{
    if (!point_commands || !edit_history) return;
    connect(point_commands, &PointCommands::editStarting, this,
            [this](PointCommands::Command command) { _undo_begin(commandNameKey(command), false); });
    // After the window's own handler: the track is edited and the views refreshed.
    connect(point_commands, &PointCommands::trackEdited, this, [this] { _undo_commit(); });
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
    edit_history->stack().undo();
    _undo_sync_flag();
    aggiorna_status(text);
}

void MainWindow::ripeti()
{
    termina_muovi_punto();
    _undo_end_typing();
    if (!edit_history || !edit_history->stack().canRedo()) return;
    const QString text = act_redo ? act_redo->text() : QString();
    edit_history->stack().redo();
    _undo_sync_flag();
    aggiorna_status(text);
}

void MainWindow::_on_undo_step(EditHistory::Refresh refresh, int focusIndex)
{
    const std::optional<int> focus = focusIndex >= 0 ? std::optional<int>(focusIndex) : std::nullopt;
    switch (refresh) {
    case EditHistory::Refresh::PointEdit:
        refresh_after_track_change(RefreshKind::PointEdit, focus);
        break;
    case EditHistory::Refresh::WholeTrack:
        // Thinning and inversion refresh as a load does.
        refresh_after_track_change(RefreshKind::Load);
        break;
    case EditHistory::Refresh::Note:
        _refresh_notes(focus);
        break;
    }
}

void MainWindow::_undo_sync_flag()
{
    if (!edit_history) return;
    // The stack's clean state is the document as last loaded, opened or saved.
    file_modificato_flag = !edit_history->stack().isClean();
    update_menu_traccia();
}

void MainWindow::_undo_begin(const QString &nameKey, bool wholeTrack)
{
    if (edit_history)
        edit_history->begin(nameKey,
                            wholeTrack ? EditHistory::Refresh::WholeTrack : EditHistory::Refresh::PointEdit);
}

void MainWindow::_undo_commit()
{
    if (edit_history && edit_history->commit()) _undo_sync_flag();
}

void MainWindow::_undo_cancel()
{
    if (edit_history) edit_history->cancel();
}

void MainWindow::_undo_track_replaced()
{
    // A load or open: its track is the new base. Thinning and inversion, and undo and redo
    // themselves, replace the track inside a step and keep the history.
    if (!edit_history || edit_history->recording() || edit_history->applying()) return;
    edit_history->reset(!file_modificato_flag);
}

void MainWindow::_undo_saved()
{
    // A save is a mark in the history, not its end: work before it can still be undone.
    if (edit_history) edit_history->markSaved();
}

} // namespace vexa
