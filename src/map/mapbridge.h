#pragma once

#include "map/mappage.h"
#include "map/trackpayload.h"
#include "track/trackpoint.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QWidget;

namespace vexa {

class Dialogs;
class MapWebPage;

// The program's side of the map page: loads it into the web view with the token in place,
// sends it the track and the marker icon, reads the selection back, and carries the Map
// menu's token dialog, labels switch and outdoor style. Script results arrive later, on the
// GUI thread; callbacks never outlive the bridge.
class MapBridge : public QObject, public MapPage
{
    Q_OBJECT
public:
    struct Options
    {
        QString resourceDir;  // folder of mappa.html and audio_wpt.png; default: the program's
        QUrl baseUrl;         // base of the page's relative references; default: resourceDir
        QString settingsFile; // an INI file instead of the user's settings store (tests)
    };

    static const QString RECENTER_SCRIPT;

    // The view is the caller's; the bridge gives it its page and settings. Boxes open over
    // dialogParent.
    MapBridge(QWebEngineView *view, Dialogs &dialogs, QWidget *dialogParent, Options options = {},
              QObject *parent = nullptr);
    ~MapBridge() override;

    // Reads the stored token, prepares mappa.html and starts loading it. An error text means
    // the page cannot be shown and start-up must stop; pageLoaded() follows a started load.
    std::optional<QString> loadPage();
    bool isLoaded() const { return m_loaded; }
    QString resourceDir() const { return m_resourceDir; }
    QUrl baseUrl() const { return m_baseUrl; }
    QWebEngineView *view() const { return m_view; }

    // The normalised personal token, or empty (`mapbox_token`).
    QString mapbox_token() const { return m_mapboxToken; }

    // MapPage
    void call(const QString &function, const QJsonArray &args = {}, Callback done = {}) override;
    void run(const QString &script, Callback done = {}) override;
    void selectedIndex(std::function<void(std::optional<int>)> done) override;

    // Calls cb with the selected index as a number, or with a null QVariant once `retries`
    // further reads 60 ms apart found none.
    void _get_selected_index_from_map(std::function<void(const QVariant &)> cb, int retries = 5,
                                      int interval_ms = 60);

    // Ends a correction through the hook, then sends the whole track (nothing when empty).
    void invia_traccia_a_mappa(const Track &track, const VoiceNoteRecords &wpt_audio = {},
                               const VoiceNoteRecords &wpt_audio_non_collocati = {});
    // Recentres on the track start once the map has drawn it.
    void recenter();
    // Run first by every send; the correction owner ends a correction in progress here.
    void setBeforeTrackSent(std::function<void()> hook) { m_beforeTrackSent = std::move(hook); }

    // The token dialog (MapTokenDialog); true when a value was stored. The new token takes
    // effect at the next start: the page is not reloaded.
    bool _richiedi_token_mapbox();
    // The dialog from the Map menu, with the saved box on success.
    void configura_token_mapbox();
    void toggle_etichetta(bool checked);
    // Marks labelsAction checked without running its handler, then the outdoor style.
    void mappa_outdoor(QAction *labelsAction = nullptr);

Q_SIGNALS:
    void pageLoaded(bool ok);
    void trackSent();

private:
    void onLoadFinished(bool ok);
    void sendAudioIcon();

    QPointer<QWebEngineView> m_view;
    MapWebPage *m_page = nullptr;
    Dialogs &m_dialogs;
    QPointer<QWidget> m_dialogParent;
    QString m_resourceDir;
    QUrl m_baseUrl;
    QString m_settingsFile;
    QString m_mapboxToken;
    bool m_loaded = false;
    std::function<void()> m_beforeTrackSent;
};

} // namespace vexa
