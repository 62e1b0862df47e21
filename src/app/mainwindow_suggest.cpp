// Suggested notes: Track ▸ Suggest notes finds the turns of the track from its shape, shows them
// as hollow markers on the map and in a dock, and turns the accepted ones into notes as W does,
// each accept (or accept all) one undo step. Suggestions live only in the window.
#include "app/mainwindow.h"

#include "app/suggestdock.h"
#include "common/catalogue.h"
#include "map/mapbridge.h"
#include "map/pointedit.h"
#include "track/notesuggest.h"
#include "track/trackmath.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>

#include <cmath>

namespace vexa {

namespace {

// A rejected suggestion stays rejected while a recomputation finds the same turn this close.
constexpr double REJECT_MATCH_M = 20.0;

} // namespace

void MainWindow::_connect_suggest()
{
    if (!menu_track) return;
    menu_track->addSeparator();
    act_suggerisci_note = menu_track->addAction(QString());
    act_suggerisci_note->setEnabled(database_traccia.size() >= 3);
    connect(act_suggerisci_note, &QAction::triggered, this, &MainWindow::suggerisci_note);
    _retranslate_suggest();
}

void MainWindow::_retranslate_suggest()
{
    if (act_suggerisci_note) act_suggerisci_note->setText(t(QStringLiteral("action.suggest_notes")));
    if (!suggest_dock) return;
    suggest_dock->retranslate();
    // The draft captions speak the interface language.
    if (suggest_dock->isVisible()) _suggest_recompute();
}

void MainWindow::suggerisci_note()
{
    if (!suggest_dock) {
        suggest_dock = new SuggestDock(this);
        addDockWidget(Qt::LeftDockWidgetArea, suggest_dock);
        connect(suggest_dock, &SuggestDock::settingsChanged, this, &MainWindow::_suggest_recompute);
        connect(suggest_dock, &SuggestDock::selected, this, &MainWindow::_suggest_select);
        connect(suggest_dock, &SuggestDock::acceptRequested, this, &MainWindow::_suggest_accept);
        connect(suggest_dock, &SuggestDock::rejectRequested, this, &MainWindow::_suggest_reject);
        connect(suggest_dock, &SuggestDock::acceptAllRequested, this, &MainWindow::_suggest_accept_all);
        connect(suggest_dock, &SuggestDock::rejectAllRequested, this, &MainWindow::_suggest_reject_all);
        // A map page rebuilt after its renderer died has lost the markers.
        if (_map_bridge)
            connect(_map_bridge, &MapBridge::rendererRestarted, this, [this] { _suggest_send_markers(); });
        // Closing the dock takes the markers off the map; showing it again brings them back.
        connect(suggest_dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
            if (visible)
                _suggest_recompute();
            else
                _suggest_send_markers();
        });
    }
    suggest_dock->show();
    suggest_dock->raise();
    _suggest_recompute();
}

void MainWindow::_suggest_recompute()
{
    if (!suggest_dock) return;
    SuggestOptions options;
    options.minAngleDeg = suggest_dock->minAngle();
    options.minGapM = suggest_dock->minGap();
    QList<NoteSuggestion> found = suggest_notes(database_traccia, options);
    if (!_suggest_rejected.isEmpty()) {
        found.removeIf([this](const NoteSuggestion &s) {
            // The same place on the same pass: near in position and in distance along the track
            // (a switchback's other leg may pass close by).
            const TrackPoint &p = database_traccia[s.idx];
            for (const auto &[r, km] : _suggest_rejected)
                if (std::abs(s.km_prog - km) * 1000.0 < REJECT_MATCH_M &&
                    haversine_m(p.lat_trackpoint, p.lon_trackpoint, r.lat, r.lon) < REJECT_MATCH_M)
                    return true;
            return false;
        });
    }
    suggest_dock->setSuggestions(found);
    _suggest_send_markers();
}

void MainWindow::_suggest_send_markers()
{
    if (!_map_bridge) return;
    QJsonArray list;
    if (suggest_dock && suggest_dock->isVisible()) {
        for (const NoteSuggestion &s : suggest_dock->suggestions()) {
            if (s.idx < 0 || s.idx >= database_traccia.size()) continue;
            const TrackPoint &p = database_traccia[s.idx];
            list.append(QJsonObject{{QStringLiteral("idx"), s.idx},
                                    {QStringLiteral("lon"), p.lon_trackpoint},
                                    {QStringLiteral("lat"), p.lat_trackpoint},
                                    {QStringLiteral("turn"), s.turn_deg},
                                    {QStringLiteral("caption"), s.caption}});
        }
    }
    _map_bridge->call(QStringLiteral("setSuggestedNotes"), QJsonArray{list});
    const int selected = suggest_dock ? suggest_dock->selectedIdx() : -1;
    if (selected >= 0) _map_bridge->call(QStringLiteral("selectSuggestedNote"), QJsonArray{selected});
}

void MainWindow::_suggest_track_changed(RefreshKind kind)
{
    // Indices of an old track mean nothing on a new one; a rejection of a place on the old
    // track neither.
    if (kind == RefreshKind::Load) _suggest_rejected.clear();
    if (suggest_dock && suggest_dock->isVisible()) _suggest_recompute();
}

void MainWindow::_suggest_select(int idx)
{
    if (!_map_bridge || idx < 0 || idx >= database_traccia.size()) return;
    _map_bridge->call(QStringLiteral("selectSuggestedNote"), QJsonArray{idx});
    // The point itself is selected too, so W or the map menu act on it.
    _map_bridge->call(QStringLiteral("selectPoint"), QJsonArray{idx});
}

bool MainWindow::_suggest_make_note(const NoteSuggestion &s, QString *status)
{
    if (s.idx < 0 || s.idx >= database_traccia.size()) return false;
    const pointedit::EditOutcome out = pointedit::aggiungi_waypoint(database_traccia, s.idx);
    if (!out.changed) return false;
    NoteContent &note = database_traccia[s.idx].note();
    // A text the point kept from an earlier life as a note is the organiser's: it stays.
    if (!note.testo || note.testo->isEmpty()) note.testo = s.caption.left(TEXT_MAX_LEN);
    if (out.noteNumber) {
        sheet->set_recent_note(*out.noteNumber);
        _current_note_num = *out.noteNumber;
    }
    if (status) *status = out.status;
    return true;
}

void MainWindow::_suggest_accept(int idx)
{
    if (!suggest_dock) return;
    const int row = suggest_dock->rowOf(idx);
    if (row < 0) return;
    const NoteSuggestion s = suggest_dock->suggestions().at(row);
    clear_vector_selection();
    termina_muovi_punto();
    _undo_begin(QStringLiteral("undo.accept_suggestion"), false);
    QString status;
    if (!_suggest_make_note(s, &status)) {
        _undo_cancel();
        return;
    }
    _undo_commit(s.idx);
    aggiorna_status(status);
    // The review goes on with the next suggestion down the track.
    suggest_dock->selectRow(std::min<int>(row, suggest_dock->suggestions().size() - 1));
}

void MainWindow::_suggest_accept_all()
{
    if (!suggest_dock || suggest_dock->suggestions().isEmpty()) return;
    const QList<NoteSuggestion> all = suggest_dock->suggestions();
    clear_vector_selection();
    termina_muovi_punto();
    _undo_begin(QStringLiteral("undo.accept_all_suggestions"), false);
    int made = 0;
    for (const NoteSuggestion &s : all)
        if (_suggest_make_note(s, nullptr)) ++made;
    if (!made) {
        _undo_cancel();
        return;
    }
    _undo_commit(all.first().idx);
    aggiorna_status(t(QStringLiteral("suggest.accepted_all"), {{QStringLiteral("n"), made}}));
}

void MainWindow::_suggest_reject(int idx)
{
    if (!suggest_dock || idx < 0 || idx >= database_traccia.size()) return;
    const int row = suggest_dock->rowOf(idx);
    if (row < 0) return;
    const TrackPoint &p = database_traccia[idx];
    _suggest_rejected.append({GeoPos{p.lat_trackpoint, p.lon_trackpoint}, suggest_dock->suggestions().at(row).km_prog});
    _suggest_recompute();
    suggest_dock->selectRow(std::min<int>(row, suggest_dock->suggestions().size() - 1));
}

void MainWindow::_suggest_reject_all()
{
    if (!suggest_dock) return;
    for (const NoteSuggestion &s : suggest_dock->suggestions()) {
        if (s.idx < 0 || s.idx >= database_traccia.size()) continue;
        const TrackPoint &p = database_traccia[s.idx];
        _suggest_rejected.append({GeoPos{p.lat_trackpoint, p.lon_trackpoint}, s.km_prog});
    }
    _suggest_recompute();
}

} // namespace vexa
