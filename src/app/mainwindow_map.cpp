// The map side of the main window: the page load at start-up, the Map menu and the calls
// the rest of the window makes to the page. The logic lives in MapBridge and MapTokenDialog.
#include "app/mainwindow.h"
#include "common/catalogue.h"
#include "common/dialogs.h"
#include "map/mapbridge.h"
#include "map/maptokendialog.h"

#include <QAction>
#include <QSignalBlocker>
#include <QWebEngineView>

namespace vexa {

void MainWindow::_load_map_page()
{
    MapBridge::Options options;
    options.resourceDir = programDir();
    _map_bridge = new MapBridge(web, dialogs(), this, options, this);
    if (const std::optional<QString> error = _map_bridge->loadPage()) {
        // Without its page the editor cannot work: start-up stops here.
        startup_error = *error;
        dialogs().message(this, QMessageBox::Critical, QStringLiteral("Vexa Editor"), *error);
        return;
    }
    mapbox_token = _map_bridge->mapbox_token();
    // The sheet follows the page's selection and moves it on a column A press. Until the page
    // has loaded, its reads answer nothing and the sheet stays as it is.
    sheet->set_map_page(_map_bridge);
    // The point commands work on the page; every track sent ends a correction in progress.
    _connect_points_to_map(*_map_bridge, web);
    _map_bridge->setBeforeTrackSent([this] { _stop_track_correction(); });
    // A renderer that died takes the page with it: the bridge rebuilds the page and the
    // window resends what it shows.
    _map_bridge->setTrackResender([this] { invia_traccia_a_mappa(); });
    connect(_map_bridge, &MapBridge::rendererRestarted, this, [this](bool restored) {
        // The new page starts with labels on; the menu's state applies again.
        if (restored && act_toggle_etichetta) toggle_etichetta(act_toggle_etichetta->isChecked());
        // So do hidden voice-note markers (the markers came back with the track).
        if (restored && act_mostra_audio && !act_mostra_audio->isChecked()) _cambia_visibilita_audio(true);
        show_status(
            t(restored ? QStringLiteral("map.renderer_restarted") : QStringLiteral("map.renderer_lost")));
    });
}

void MainWindow::_connect_map()
{
    connect(act_mapbox_token, &QAction::triggered, this, [this] { configura_token_mapbox(); });
    connect(act_toggle_etichetta, &QAction::triggered, this,
            [this](bool checked) { toggle_etichetta(checked); });
    connect(act_map_outdoor, &QAction::triggered, this, [this] { mappa_outdoor(); });
    connect(act_fit_track, &QAction::triggered, this, [this] { adatta_alla_traccia(); });
}

void MainWindow::invia_traccia_a_mappa()
{
    if (_map_bridge) _map_bridge->invia_traccia_a_mappa(database_traccia, wpt_audio, wpt_audio_non_collocati);
}

void MainWindow::_recentre_map()
{
    if (_map_bridge) _map_bridge->recenter();
}

void MainWindow::adatta_alla_traccia()
{
    if (_map_bridge) _map_bridge->fitTrack();
}

void MainWindow::_get_selected_index_from_map(std::function<void(const QVariant &)> cb, int retries,
                                              int interval_ms)
{
    if (!_map_bridge) {
        cb(QVariant());
        return;
    }
    _map_bridge->_get_selected_index_from_map(std::move(cb), retries, interval_ms);
}

bool MainWindow::_richiedi_token_mapbox()
{
    const std::optional<QString> token = MapTokenDialog(dialogs(), this)._richiedi_token_mapbox();
    if (token) mapbox_token = *token;
    return token.has_value();
}

void MainWindow::configura_token_mapbox()
{
    // The page keeps the token it was loaded with; the new one applies at the next start.
    if (_richiedi_token_mapbox())
        dialogs().message(this, QMessageBox::Information, t(QStringLiteral("mapbox.title")),
                          t(QStringLiteral("mapbox.saved")));
}

void MainWindow::toggle_etichetta(bool checked)
{
    if (_map_bridge) _map_bridge->toggle_etichetta(checked);
}

void MainWindow::mappa_outdoor()
{
    if (_map_bridge) {
        _map_bridge->mappa_outdoor(act_toggle_etichetta);
        return;
    }
    const QSignalBlocker block(act_toggle_etichetta);
    act_toggle_etichetta->setChecked(true);
}

} // namespace vexa
