#pragma once

#include "map/mappage.h"
#include "map/trackpayload.h"
#include "track/trackpoint.h"

#include <QElapsedTimer>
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
    // Fits the whole track in the view with a margin.
    void fitTrack();
    // Sends the current track again after the page was rebuilt (a renderer that died); the
    // owner of the track sets it, normally to its own send.
    void setTrackResender(std::function<void()> resend) { m_resend = std::move(resend); }
    // Why the page shows no map ("webgl", "library"), empty while it shows one.
    QString mapProblem() const { return m_problem; }
    // Shows the map area's message again in the current language (after a language switch).
    void retranslate();
    // The last selection the page reported (read by selectedIndex and the retried read).
    std::optional<int> lastSelection() const { return m_lastSelection; }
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

    // After this many renderer deaths, each within a minute of the last, the bridge stops
    // reloading the page.
    static constexpr int MAX_RENDERER_RESTARTS = 3;

Q_SIGNALS:
    void pageLoaded(bool ok);
    void trackSent();
    // The page loaded but cannot show a map; the map area already says why.
    void mapUnavailable(const QString &reason);
    // The renderer died and the page was rebuilt with the track and selection (restored
    // true), or it died too often and was left (restored false).
    void rendererRestarted(bool restored);

private:
    void onLoadFinished(bool ok);
    void onRenderProcessTerminated(int status, int exitCode);
    void checkMapProblem();
    void restoreAfterRestart();
    void noteSelection(quint64 pageGeneration, const QVariant &answer);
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
    std::function<void()> m_resend;
    QString m_problem;
    std::optional<int> m_lastSelection;
    quint64 m_pageGeneration = 0; // changes whenever the page is rebuilt
    bool m_restoring = false;     // the page is being rebuilt after its renderer died
    std::optional<int> m_restoreSelection;
    int m_restarts = 0; // renderer deaths within a minute of each other
    QElapsedTimer m_deathClock;
};

} // namespace vexa
