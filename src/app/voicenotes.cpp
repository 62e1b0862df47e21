/*
 * Polls the map page for a clicked audio marker and shows that marker in a panel, from which it
 * can be played, flagged or hidden. A timer tick asks the page through a script, the answer comes
 * back later in ricevi_click(), and a known id opens the panel. The panel's signals return here
 * and act on m_shownId, which is looked up again each time in the window's lists. Polling begins
 * with start_watch(), not with construction.
 */
#include "app/voicenotes.h"

#include "app/mainwindow.h"
#include "map/mapbridge.h"
#include "recorder/voicenotepanel.h"
#include "recorder/voiceplayer.h"

#include <QAction>
#include <QAudioOutput>
#include <QJsonArray>
#include <QMediaPlayer>
#include <QSignalBlocker>
#include <QSoundEffect>
#include <QTimer>

namespace vexa {

namespace {

// The function is tested first, so a page that has not defined it answers null instead of raising
// a script error.
const QString TAKE_AUDIO_CLICK = QStringLiteral("window.takeAudioClick ? window.takeAudioClick() : null");

QString trimmedText(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}

} // namespace

VoiceNotes::VoiceNotes(MainWindow &window) : m_window(window), m_shownId(nullValue())
{
    m_media = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_output->setVolume(1.0f);
    m_media->setAudioOutput(m_output);
    m_effect = new QSoundEffect(this);
    m_effect->setVolume(1.0);
    // The player is handed both outputs, so they must exist before it. All of these are children
    // of this object, which deletes them.
    m_player = new VoicePlayer(m_effect, m_media, window.programDir(), this);
    m_clickWatch = new QTimer(this);
    m_clickWatch->setInterval(200);
    connect(m_clickWatch, &QTimer::timeout, this, &VoiceNotes::controlla_click);
}

VoiceNotes::~VoiceNotes() = default;

void VoiceNotes::start_watch()
{
    m_clickWatch->start();
}

VoiceNotePanel *VoiceNotes::panel() const
{
    return m_panel.data();
}

MapPage *VoiceNotes::page() const
{
    // Read at each call, so a bridge replaced later is picked up. The result may be null, and
    // callers test it.
    return m_mapPage ? m_mapPage : static_cast<MapPage *>(m_window._map_bridge);
}

AudioMarkers VoiceNotes::markers() const
{
    // Built anew for each use from the window's current lists, so no marker view is kept between
    // calls.
    return AudioMarkers{m_window.database_traccia, m_window.wpt_audio, m_window.wpt_audio_non_collocati};
}

void VoiceNotes::controlla_click()
{
    MapPage *p = page();
    // A slow page is not asked again while an answer is pending: the tick is skipped and the next
    // one tries again.
    if (m_pollBusy || !p) return;
    // Set before run(), since an answer delivered during the call would otherwise clear the flag
    // too early and leave it stuck on.
    m_pollBusy = true;
    // The page may answer while its view is deleted, after this object has gone.
    p->run(TAKE_AUDIO_CLICK, [self = QPointer<VoiceNotes>(this)](const QVariant &answer) {
        if (self) self->ricevi_click(answer);
    });
}

void VoiceNotes::ricevi_click(const QVariant &answer)
{
    // Cleared before the early returns, or an answer without a click would end the polling.
    m_pollBusy = false;
    if (!answer.isValid() || answer.isNull()) return;
    // A plain false means no click; without this test it would become the text "false" and be
    // looked up as an id.
    if (answer.typeId() == QMetaType::Bool && !answer.toBool()) return;
    const QString id = answer.toString();
    if (id.isEmpty()) return;
    mostra_pannello(id);
}

std::optional<AudioMarkerRef> VoiceNotes::trova_marcatore(const QString &id) const
{
    return markers().find(id);
}

void VoiceNotes::mostra_pannello(const QString &id)
{
    const auto ref = trova_marcatore(id);
    // An unknown id leaves the panel and the shown marker as they were.
    if (!ref) return;
    // The QPointer turns null if the panel is deleted elsewhere, and the next click builds and
    // connects a new one. Otherwise the same panel is reused where the user left it.
    VoiceNotePanel *p = m_panel.data();
    if (!p) {
        // A tool window of the main window, so it stays beside it.
        p = new VoiceNotePanel(&m_window);
        m_panel = p;
        connect(p, &VoiceNotePanel::playRequested, this, &VoiceNotes::riproduci_selezionato);
        connect(p, &VoiceNotePanel::stopRequested, this, [this] { m_player->stop(); });
        connect(p, &VoiceNotePanel::implementedChanged, this, &VoiceNotes::cambia_stato);
        connect(p, &VoiceNotePanel::hideChanged, this, &VoiceNotes::cambia_visibilita);
        // Over the right of the window, clear of the map the user clicks on.
        const QRect frame = m_window.frameGeometry();
        // With a frame 1200 wide starting at x 100 and y 50, right() is 1299, so the panel goes to
        // 959, 130.
        p->move(frame.right() - 340, frame.top() + 80);
    }
    m_shownId = id;
    const QVariantMap fields = markers().fields(*ref);
    const QVariant numero = fields.value(QStringLiteral("numero"));
    // A null of any type is passed as an invalid QVariant, so the panel sees one form of "no
    // number".
    p->showMarker(numero.isNull() ? QVariant() : numero,
                  trimmedText(fields.value(QStringLiteral("file_audio"))),
                  fields.value(QStringLiteral("audio_implementato")).toBool());
    p->show();
    p->raise();
    p->activateWindow();
}

void VoiceNotes::cambia_stato(bool checked)
{
    if (m_shownId.isNull() || !m_shownId.isValid()) return;
    // The marker is found again by id because the lists may have changed since the panel was
    // filled.
    const auto ref = trova_marcatore(m_shownId.toString());
    if (!ref) return;
    markers().setImplemented(*ref, checked);
    // Carries the new state to the map; the roadbook is not marked modified.
    m_window.invia_traccia_a_mappa();
}

void VoiceNotes::riproduci_selezionato()
{
    if (m_shownId.isNull() || !m_shownId.isValid()) return;
    const auto ref = trova_marcatore(m_shownId.toString());
    if (!ref) return;
    const QVariantMap fields = markers().fields(*ref);
    const auto failure = m_player->play(trimmedText(fields.value(QStringLiteral("file_audio"))),
                                        trimmedText(fields.value(QStringLiteral("origine_zip"))));
    // play() returns a value on failure alone, and it is shown to the user.
    if (failure) m_window._show_box(*failure);
}

QString VoiceNotes::temp_path() const
{
    return m_player->tempWavPath();
}

void VoiceNotes::cambia_visibilita(bool hide)
{
    // The page expects visibility, the opposite of hide: hiding sends [false].
    if (MapPage *p = page()) p->call(QStringLiteral("setAudioVisible"), QJsonArray{!hide});
    if (QAction *entry = m_window.act_mostra_audio) {
        // The menu entry follows the panel here; unblocked, its signals would report this as a new
        // user action.
        const QSignalBlocker block(entry);
        entry->setChecked(!hide);
    }
}

void VoiceNotes::mostra_indicatori(bool show)
{
    if (m_panel) m_panel->setHideChecked(!show);
    // Called directly so the map and menu entry are updated even when no panel exists yet.
    cambia_visibilita(!show);
}

void VoiceNotes::chiudi_pannello()
{
    // The panel names a marker of the track being replaced: its Play would find nothing.
    m_player->stop();
    // With no id, a late play or state change from the panel returns early. The panel is hidden,
    // not deleted, and serves the next click.
    m_shownId = nullValue();
    if (m_panel) m_panel->hide();
}

void VoiceNotes::retranslate()
{
    if (m_panel) m_panel->retranslate();
}

} // namespace vexa
