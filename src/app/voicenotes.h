#pragma once

#include "recorder/audiomarkers.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

class QAudioOutput;
class QMediaPlayer;
class QSoundEffect;
class QTimer;

namespace vexa {

class MainWindow;
class MapPage;
class VoiceNotePanel;
class VoicePlayer;

// The window's voice-note player: the audio-click watch over the map, the panel of the clicked
// marker, playback and the markers' visibility. The voice-note lists stay the window's.
class VoiceNotes : public QObject
{
    Q_OBJECT

public:
    explicit VoiceNotes(MainWindow &window);
    ~VoiceNotes() override;

    // Starts the audio-click watch (every 200 ms, until exit).
    void start_watch();
    // One poll of the page for a clicked marker; at most one script call outstanding.
    void controlla_click();
    void ricevi_click(const QVariant &answer);
    std::optional<AudioMarkerRef> trova_marcatore(const QString &id) const;
    void mostra_pannello(const QString &id);
    void riproduci_selezionato();
    void cambia_stato(bool checked);
    void cambia_visibilita(bool hide);
    void mostra_indicatori(bool show);
    // Hides the panel and stops playback (the track it showed is gone).
    void chiudi_pannello();
    void retranslate();
    // The WAV of the last playback; empty before the first.
    QString temp_path() const;

    VoiceNotePanel *panel() const;
    QVariant shown_id() const { return m_shownId; } // null: no marker shown
    bool poll_busy() const { return m_pollBusy; }
    VoicePlayer *player() const { return m_player; }
    QSoundEffect *effect() const { return m_effect; }
    QTimer *click_watch() const { return m_clickWatch; }
    // The page the watch and the marker visibility talk to: the map bridge unless set.
    void set_map_page(MapPage *page) { m_mapPage = page; }

private:
    MapPage *page() const;
    AudioMarkers markers() const;

    MainWindow &m_window;
    QPointer<VoiceNotePanel> m_panel;
    QVariant m_shownId;
    bool m_pollBusy = false;
    QMediaPlayer *m_media = nullptr;
    QAudioOutput *m_output = nullptr;
    QSoundEffect *m_effect = nullptr;
    VoicePlayer *m_player = nullptr;
    MapPage *m_mapPage = nullptr;
    QTimer *m_clickWatch = nullptr;
};

} // namespace vexa
