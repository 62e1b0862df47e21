// The Edit points menu, the map menu and the track section correction of the main window:
// thin forwarding to PointCommands, which holds the logic and the move/correction state.
#include "app/mainwindow.h"

#include "map/pointcommands.h"

#include <QAction>

namespace vexa {

// Connects the point-editing actions and the map page to one PointCommands object, and forwards
// the window's point calls to it. The menu actions are connected to the window's own methods,
// which check point_commands on each call, so they do nothing until _connect_points_to_map has
// created it. Signals come back the other way: status text is shown, an edit is committed to the
// undo history, and a new note becomes the current one.
void MainWindow::_connect_points()
{
    const std::pair<QAction *, void (MainWindow::*)()> entries[] = {
        {act_aggiungi_waypoint, &MainWindow::aggiungi_waypoint},
        {act_muovi_punto, &MainWindow::muovi_punto},
        {act_aggiungi_intermedio, &MainWindow::aggiungi_punto_intermedio},
        {act_aggiungi_su_linea, &MainWindow::aggiungi_punto_su_linea},
        {act_wp_to_tp, &MainWindow::trasforma_waypoint_in_trackpoint},
        {act_cancella_punto, &MainWindow::cancella_punto},
    };
    for (const auto &[action, slot] : entries)
        if (action) connect(action, &QAction::triggered, this, slot);
    // The sheet's selection watch stands still while a point is being moved.
    sheet->set_move_mode_probe([this] { return _move_mode_active(); });
}

void MainWindow::_connect_points_to_map(MapPage &page, QWidget *view)
{
    // A second call replaces the object: deleting the old one drops its signal connections, so no
    // edit is committed twice. On a null pointer the delete does nothing.
    delete point_commands;
    point_commands = new PointCommands(database_traccia, page, dialogs(), this, this);
    // The lambda reads track_generation when it is called, so PointCommands gets the present
    // value, not the one at connection time.
    point_commands->setTrackGeneration([this] { return track_generation; });
    point_commands->setOpener([this](const QUrl &url) { return openUrl(url); });
    if (view) point_commands->setMapView(view);

    connect(point_commands, &PointCommands::actionStatus, this, &MainWindow::aggiorna_status);
    connect(point_commands, &PointCommands::plainStatus, this,
            [this](const QString &text, int timeoutMs) { show_status(text, timeoutMs); });
    // The edit is recorded and the document tells the views.
    connect(point_commands, &PointCommands::trackEdited, this, [this](PointCommands::Edit, int scroll) {
        // A negative scroll means no scroll target. Zero is a real one: -1 gives nullopt, 0 gives
        // optional 0.
        _undo_commit(scroll >= 0 ? std::optional<int>(scroll) : std::nullopt);
    });
    connect(point_commands, &PointCommands::noteAdded, this, [this](int noteNumber) {
        sheet->set_recent_note(noteNumber);
        // The Race menu is filled for _current_note_num, so its next opening acts on the note just
        // added.
        _current_note_num = noteNumber;
    });
    connect(point_commands, &PointCommands::vectorSelectionClearRequested, this,
            &MainWindow::clear_vector_selection);
    _connect_undo_to_points();
}

void MainWindow::aggiungi_waypoint()
{
    if (point_commands) point_commands->aggiungi_waypoint();
}

void MainWindow::trasforma_waypoint_in_trackpoint()
{
    if (point_commands) point_commands->trasforma_waypoint_in_trackpoint();
}

void MainWindow::cancella_punto()
{
    if (point_commands) point_commands->cancella_punto();
}

void MainWindow::muovi_punto()
{
    if (point_commands) point_commands->muovi_punto();
}

void MainWindow::aggiungi_punto_intermedio()
{
    if (point_commands) point_commands->aggiungi_punto_intermedio();
}

void MainWindow::aggiungi_punto_su_linea()
{
    if (point_commands) point_commands->aggiungi_punto_su_linea();
}

void MainWindow::termina_muovi_punto(bool mantieni_selezione)
{
    if (point_commands) point_commands->termina_muovi_punto(mantieni_selezione);
}

bool MainWindow::_move_mode_active() const
{
    // Answers false while point_commands is null, so the sheet's probe can be called before the
    // map is connected.
    return point_commands && point_commands->moveModeActive();
}

void MainWindow::_menu_mappa(const QPoint &pos)
{
    if (point_commands) point_commands->_menu_mappa(pos);
}

void MainWindow::_start_track_correction()
{
    if (point_commands) point_commands->_start_track_correction();
}

void MainWindow::_stop_track_correction()
{
    if (point_commands) point_commands->_stop_track_correction();
}

} // namespace vexa
