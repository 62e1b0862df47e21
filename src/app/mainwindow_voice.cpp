// Voice-note markers and the player: the window's entries over VoiceNotes, which holds the
// player's state.
#include "app/mainwindow.h"

#include "app/voicenotes.h"

#include <QAction>

namespace vexa {

// The two import entries go through lambdas that drop the checked flag triggered() carries. The
// marker entry is connected directly, so its checked state arrives in _mostra_indicatori_audio()
// as `show`.
void MainWindow::_connect_voice()
{
    connect(act_importa_recorder, &QAction::triggered, this, [this] { importa_da_vexa_recorder(); });
    connect(act_importa_audio, &QAction::triggered, this, [this] { importa_note_audio(); });
    connect(act_mostra_audio, &QAction::triggered, this, &MainWindow::_mostra_indicatori_audio);
}

void MainWindow::_retranslate_voice_notes()
{
    voice_notes->retranslate();
}

void MainWindow::_controlla_click_audio()
{
    voice_notes->controlla_click();
}

// The answer is handed on as the untouched QVariant; telling a hit from no hit is left to
// VoiceNotes.
void MainWindow::_ricevi_click_audio(const QVariant &answer)
{
    voice_notes->ricevi_click(answer);
}

std::optional<AudioMarkerRef> MainWindow::_trova_marcatore_audio(const QString &id)
{
    return voice_notes->trova_marcatore(id);
}

void MainWindow::mostra_pannello_audio(const QString &id)
{
    voice_notes->mostra_pannello(id);
}

void MainWindow::_cambia_stato_audio(bool checked)
{
    voice_notes->cambia_stato(checked);
}

void MainWindow::_riproduci_audio_selezionato()
{
    voice_notes->riproduci_selezionato();
}

QString MainWindow::_audio_temp_path() const
{
    return voice_notes->temp_path();
}

// Here true means hide, the opposite sense of _mostra_indicatori_audio(), where true means show.
// Swapping one call for the other needs the flag inverted.
void MainWindow::_cambia_visibilita_audio(bool hide)
{
    voice_notes->cambia_visibilita(hide);
}

void MainWindow::_mostra_indicatori_audio(bool show)
{
    voice_notes->mostra_indicatori(show);
}

void MainWindow::_close_voice_panel()
{
    voice_notes->chiudi_pannello();
}

} // namespace vexa
