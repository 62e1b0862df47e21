// Voice-note markers and the player: the audio-click watch, the panel, playback and the
// markers' visibility.
#include "app/mainwindow.h"

#include "common/dialogs.h"
#include "map/mapbridge.h"
#include "recorder/voicenotepanel.h"
#include "recorder/voiceplayer.h"

#include <QAction>
#include <QJsonArray>
#include <QSignalBlocker>

namespace vexa {

namespace {

const QString TAKE_AUDIO_CLICK = QStringLiteral("window.takeAudioClick ? window.takeAudioClick() : null");

VoiceNotePanel *panelOf(const QPointer<QWidget> &w)
{
    return qobject_cast<VoiceNotePanel *>(w.data());
}

QString trimmedText(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}

} // namespace

void MainWindow::_connect_voice()
{
    connect(act_importa_recorder, &QAction::triggered, this, [this] { importa_da_vexa_recorder(); });
    connect(act_importa_audio, &QAction::triggered, this, [this] { importa_note_audio(); });
    connect(act_mostra_audio, &QAction::triggered, this, &MainWindow::_mostra_indicatori_audio);
    _voice_player = new VoicePlayer(_audio_effect, _audio_player, programDir(), this);
}

void MainWindow::_retranslate_voice_notes()
{
    if (VoiceNotePanel *panel = panelOf(_audio_panel)) panel->retranslate();
}

void MainWindow::_controlla_click_audio()
{
    MapPage *page = voice_map_page ? voice_map_page : static_cast<MapPage *>(_map_bridge);
    if (_audio_poll_busy || !page) return;
    _audio_poll_busy = true;
    QPointer<MainWindow> self(this);
    page->run(TAKE_AUDIO_CLICK, [self](const QVariant &answer) {
        if (self) self->_ricevi_click_audio(answer);
    });
}

void MainWindow::_ricevi_click_audio(const QVariant &answer)
{
    _audio_poll_busy = false;
    if (!answer.isValid() || answer.isNull()) return;
    if (answer.typeId() == QMetaType::Bool && !answer.toBool()) return;
    const QString id = answer.toString();
    if (id.isEmpty()) return;
    mostra_pannello_audio(id);
}

std::optional<AudioMarkerRef> MainWindow::_trova_marcatore_audio(const QString &id)
{
    return AudioMarkers{database_traccia, wpt_audio, wpt_audio_non_collocati}.find(id);
}

void MainWindow::mostra_pannello_audio(const QString &id)
{
    const auto ref = _trova_marcatore_audio(id);
    if (!ref) return;
    VoiceNotePanel *panel = panelOf(_audio_panel);
    if (!panel) {
        panel = new VoiceNotePanel(this);
        _audio_panel = panel;
        connect(panel, &VoiceNotePanel::playRequested, this, &MainWindow::_riproduci_audio_selezionato);
        connect(panel, &VoiceNotePanel::stopRequested, this, [this] {
            if (_voice_player) _voice_player->stop();
        });
        connect(panel, &VoiceNotePanel::implementedChanged, this, &MainWindow::_cambia_stato_audio);
        connect(panel, &VoiceNotePanel::hideChanged, this, &MainWindow::_cambia_visibilita_audio);
        // Over the right of the window, clear of the map the user clicks on.
        const QRect frame = frameGeometry();
        panel->move(frame.right() - 340, frame.top() + 80);
    }
    _audio_panel_id = id;
    const QVariantMap fields =
        AudioMarkers{database_traccia, wpt_audio, wpt_audio_non_collocati}.fields(*ref);
    const QVariant numero = fields.value(QStringLiteral("numero"));
    panel->showMarker(numero.isNull() ? QVariant() : numero,
                      trimmedText(fields.value(QStringLiteral("file_audio"))),
                      fields.value(QStringLiteral("audio_implementato")).toBool());
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void MainWindow::_cambia_stato_audio(bool checked)
{
    if (_audio_panel_id.isNull() || !_audio_panel_id.isValid()) return;
    const auto ref = _trova_marcatore_audio(_audio_panel_id.toString());
    if (!ref) return;
    AudioMarkers{database_traccia, wpt_audio, wpt_audio_non_collocati}.setImplemented(*ref, checked);
    // Carries the new state to the map; the roadbook is not marked modified.
    invia_traccia_a_mappa();
}

void MainWindow::_riproduci_audio_selezionato()
{
    if (_audio_panel_id.isNull() || !_audio_panel_id.isValid() || !_voice_player) return;
    const auto ref = _trova_marcatore_audio(_audio_panel_id.toString());
    if (!ref) return;
    const QVariantMap fields =
        AudioMarkers{database_traccia, wpt_audio, wpt_audio_non_collocati}.fields(*ref);
    const auto failure = _voice_player->play(trimmedText(fields.value(QStringLiteral("file_audio"))),
                                             trimmedText(fields.value(QStringLiteral("origine_zip"))));
    if (failure) _show_box(*failure);
}

QString MainWindow::_audio_temp_path() const
{
    return _voice_player ? _voice_player->tempWavPath() : QString();
}

void MainWindow::_cambia_visibilita_audio(bool hide)
{
    MapPage *page = voice_map_page ? voice_map_page : static_cast<MapPage *>(_map_bridge);
    if (page) page->call(QStringLiteral("setAudioVisible"), QJsonArray{!hide});
    const QSignalBlocker block(act_mostra_audio);
    act_mostra_audio->setChecked(!hide);
}

void MainWindow::_mostra_indicatori_audio(bool show)
{
    if (VoiceNotePanel *panel = panelOf(_audio_panel)) panel->setHideChecked(!show);
    _cambia_visibilita_audio(!show);
}

} // namespace vexa
