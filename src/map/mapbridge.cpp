/*
 * Drives the map page inside a web view: it loads the HTML with the map token filled in, sends
 * commands as JavaScript and hands the answers back through callbacks. loadPage starts a load,
 * onLoadFinished goes on from there, and call and run carry the later traffic. Answers arrive
 * asynchronously, so a page generation number and the loaded and restoring flags decide whether a
 * selection report still counts. When the render process dies, the page is loaded again and its
 * contents and selection are restored, up to a limit of restarts.
 */
#include "map/mapbridge.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "map/jsonascii.h"
#include "map/maptoken.h"
#include "map/maptokendialog.h"
#include "map/mapwebpage.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>
#include <cstdio>
#include <limits>

#ifndef VEXA_MAP_BASE_URL
#define VEXA_MAP_BASE_URL ""
#endif

namespace vexa {

// Recentring waits for the map's next idle event, and does nothing if the page has no
// recenterFirst by then.
const QString MapBridge::RECENTER_SCRIPT =
    QStringLiteral("map && map.once('idle', ()=> window.recenterFirst && window.recenterFirst())");

namespace {

// The first selected feature's id, else idx, else i, as a finite number; null otherwise,
// script errors included. Reads the page's record of the source, not library internals.
const QString SELECTED_INDEX_SCRIPT = QStringLiteral(
    "(function(){try{"
    "var d=window.sourceData?window.sourceData('selected-point'):null;"
    "var f=d&&d.features&&d.features[0];if(!f)return null;"
    "var p=f.properties||{};"
    "var v=(p.id!==null&&p.id!==undefined)?p.id:((p.idx!==null&&p.idx!==undefined)?p.idx:p.i);"
    "if(typeof v==='string'){if(!/\\S/.test(v))return null;}else if(typeof v!=='number')return null;"
    "var n=Number(v);return isFinite(n)?n:null;"
    "}catch(e){return null;}})()");

// Accepts finite numeric types alone, so null, text and booleans from the page count as no answer.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(v.toDouble());
    default:
        return false;
    }
}

} // namespace

MapBridge::MapBridge(QWebEngineView *view, Dialogs &dialogs, QWidget *dialogParent, Options options,
                     QObject *parent)
    : QObject(parent), m_view(view), m_dialogs(dialogs), m_dialogParent(dialogParent),
      m_resourceDir(options.resourceDir.isEmpty() ? program_data_dir()
                                                  : options.resourceDir),
      m_settingsFile(options.settingsFile)
{
    // A valid address from the options comes first, then the one set at build time, then the
    // resource folder. The folder needs its closing slash: relative to `/opt/app` a link `x.js`
    // would resolve to `/opt/x.js`, relative to `/opt/app/` to `/opt/app/x.js`.
    if (options.baseUrl.isValid())
        m_baseUrl = options.baseUrl;
    else if (QString(QStringLiteral(VEXA_MAP_BASE_URL)).isEmpty())
        m_baseUrl = QUrl::fromLocalFile(QDir(m_resourceDir).absolutePath() + QLatin1Char('/'));
    else
        m_baseUrl = QUrl(QStringLiteral(VEXA_MAP_BASE_URL));

    m_page = new MapWebPage(m_view);
    m_view->setPage(m_page);
    // The local page fetches remote tiles; nothing else is loosened.
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // The program's own map menu replaces the web view's.
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_page, &QWebEnginePage::loadFinished, this, &MapBridge::onLoadFinished);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                onRenderProcessTerminated(int(status), exitCode);
            });
}

MapBridge::~MapBridge() = default;

// Returns an error text when the page cannot be prepared. An empty result means only that loading
// has started; whether it succeeded is known in onLoadFinished.
std::optional<QString> MapBridge::loadPage()
{
    // A stored token of the wrong form counts as none.
    m_mapboxToken = MapTokenDialog::storedToken(m_settingsFile);

    const QString path = QDir(m_resourceDir).filePath(QStringLiteral("mappa.html"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("mappa.html: cannot be read (%1): %2").arg(path, file.errorString());
    const QString html = QString::fromUtf8(file.readAll());

    const QString token = token_mapbox_effettivo(m_mapboxToken);
    QString prepared;
    try {
        prepared = prepara_html_mapbox(html, token);
    } catch (const MapTokenError &e) {
        return QString::fromUtf8(e.what());
    }
    m_page->setSecret(token);
    // Cleared before the new load begins, so that noteSelection ignores selection answers until
    // the page has loaded.
    m_loaded = false;
    m_view->setHtml(prepared, m_baseUrl);
    return std::nullopt;
}

void MapBridge::onLoadFinished(bool ok)
{
    m_loaded = ok;
    if (ok) {
        sendAudioIcon();
        checkMapProblem();
    }
    // Listeners hear of the load before the restore runs, so after a restart pageLoaded precedes
    // rendererRestarted(true).
    Q_EMIT pageLoaded(ok);
    if (ok && m_restoring) restoreAfterRestart();
}

void MapBridge::checkMapProblem()
{
    QPointer<MapBridge> self(this);
    // The answer comes later, perhaps after this object is gone, hence the guarded pointer.
    // Anything but text, including the null that call gives for a missing function, counts as no
    // problem and clears an earlier one.
    call(QStringLiteral("mapProblem"), {}, [self](const QVariant &answer) {
        if (!self) return;
        const QString problem = answer.typeId() == QMetaType::QString ? answer.toString() : QString();
        self->m_problem = problem;
        if (problem.isEmpty()) return;
        // Never a silently blank map: the map area says why and what to do.
        self->retranslate();
        Q_EMIT self->mapUnavailable(problem);
    });
}

// Builds the message again from the stored problem code, so it can be repeated when the language
// changes. Any code other than `webgl` shows the missing-library text.
void MapBridge::retranslate()
{
    if (m_problem.isEmpty()) return;
    const QString text = t(m_problem == QLatin1String("webgl") ? QStringLiteral("map.no_webgl")
                                                               : QStringLiteral("map.no_library"));
    call(QStringLiteral("showMapMessage"), QJsonArray{text});
}

void MapBridge::onRenderProcessTerminated(int status, int exitCode)
{
    Q_UNUSED(exitCode)
    if (status == QWebEnginePage::NormalTerminationStatus || !m_view) return;
    // Selection queries still pending carry the old number, so noteSelection drops their answers.
    ++m_pageGeneration;
    m_loaded = false;
    // The selection lived in the dead page: the last one it reported comes back.
    if (!m_restoring) m_restoreSelection = m_lastSelection;
    // A page that keeps dying (a track too big for the machine) is not reloaded for ever.
    if (m_deathClock.isValid() && m_deathClock.elapsed() > 60000) m_restarts = 0;
    m_deathClock.restart();
    // The clock restarts at every death, so the pause since the previous one is what matters.
    // Deaths 20 s and then 55 s apart go on counting, while one 65 s after the last starts again
    // at 1.
    if (++m_restarts > MAX_RENDERER_RESTARTS) {
        m_restoring = false;
        Q_EMIT rendererRestarted(false);
        return;
    }
    // Must be set before loadPage, because onLoadFinished reads it to decide whether to restore.
    // Success is reported from restoreAfterRestart, not from here.
    m_restoring = true;
    if (loadPage()) {
        m_restoring = false;
        Q_EMIT rendererRestarted(false);
    }
}

void MapBridge::restoreAfterRestart()
{
    // Cleared first, so that selection answers count again from here on. m_resend then runs before
    // the selection is sent, as a point can be selected only once the page has its data back.
    m_restoring = false;
    if (m_resend) m_resend();
    if (m_restoreSelection) {
        const int i = *m_restoreSelection;
        call(QStringLiteral("selectPoint"), QJsonArray{i});
        // The call above asks for no answer, so the selection is recorded here; another death
        // before the next query can then still restore it.
        m_lastSelection = i;
        run(QStringLiteral("map && map.once('idle', ()=> window.centerOnPoint && window.centerOnPoint(%1))")
                .arg(i));
    } else {
        recenter();
    }
    Q_EMIT rendererRestarted(true);
}

void MapBridge::noteSelection(quint64 pageGeneration, const QVariant &answer)
{
    // An answer from a page that has died since says nothing of the selection.
    if (pageGeneration != m_pageGeneration || !m_loaded || m_restoring) return;
    if (!answer.isValid() || answer.isNull()) {
        m_lastSelection.reset();
        return;
    }
    // The range is checked on the double, before the cast, because converting an out-of-range
    // double to int is undefined. 3.7 is kept as 3; -2 clears the selection.
    const double d = std::trunc(answer.toDouble());
    if (d >= 0 && d <= double(std::numeric_limits<int>::max()))
        m_lastSelection = int(d);
    else
        m_lastSelection.reset();
}

void MapBridge::sendAudioIcon()
{
    const QString path = QDir(m_resourceDir).filePath(QStringLiteral("audio_wpt.png"));
    QFile file(path);
    // A missing icon is not fatal: a line goes to standard output, flushed at once, and the page
    // gets no icon call.
    if (!QFileInfo::exists(path) || !file.open(QIODevice::ReadOnly)) {
        std::printf("Icona audio non trovata: %s\n", qPrintable(QDir::toNativeSeparators(path)));
        std::fflush(stdout);
        return;
    }
    // The image travels inside the script as a data URL, so the page need not fetch a file.
    const QString url =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(file.readAll().toBase64());
    run(QStringLiteral("window.setAudioWptIcon(") + jsonAsciiString(url) + QLatin1Char(')'));
}

void MapBridge::call(const QString &function, const QJsonArray &args, Callback done)
{
    // The name must be one plain identifier: `selectPoint` passes, `a.b` does not. \z, unlike $,
    // also refuses a trailing line break.
    static const QRegularExpression name(QStringLiteral("\\A[A-Za-z_$][A-Za-z0-9_$]*\\z"));
    if (!name.match(function).hasMatch()) {
        // The callback runs even for a refused name, but from the event loop, so a caller finds it
        // asynchronous here as with a real answer.
        if (done) QTimer::singleShot(0, this, [done] { done(QVariant()); });
        return;
    }
    // A missing function or a page error answers null: the page may lack any of them.
    const QString script = QStringLiteral("(function(){try{var f=window[") + jsonAsciiString(function) +
                           QStringLiteral("];return typeof f==='function'?f.apply(window,") +
                           jsonAsciiValue(args.toVariantList()) +
                           QStringLiteral("):null;}catch(e){return null;}})()");
    // The argument array becomes the parameter list through apply: `selectPoint` with [5] runs as
    // selectPoint(5).
    run(script, std::move(done));
}

void MapBridge::run(const QString &script, Callback done)
{
    if (!m_view) {
        // With `this` as the timer's context, the pending callback is dropped if the bridge is
        // destroyed first.
        if (done) QTimer::singleShot(0, this, [done] { done(QVariant()); });
        return;
    }
    if (!done) {
        m_view->page()->runJavaScript(script);
        return;
    }
    QPointer<MapBridge> self(this);
    m_view->page()->runJavaScript(script, [self, done](const QVariant &result) {
        if (self) done(result);
    });
}

// Asks the page for the selected index and, while the answer is not a number, asks again after
// interval_ms. With retries = 3 there are at most four queries, then an invalid value is passed
// on. Without a view or page, cb runs at once, inside this call.
void MapBridge::_get_selected_index_from_map(std::function<void(const QVariant &)> cb, int retries,
                                             int interval_ms)
{
    if (!m_view || !m_view->page()) {
        cb(QVariant());
        return;
    }
    // Taken anew at each attempt, so a retry made after a page restart is judged against the new
    // page.
    const quint64 generation = m_pageGeneration;
    run(SELECTED_INDEX_SCRIPT, [this, cb, retries, interval_ms, generation](const QVariant &result) {
        if (isNumber(result) || retries <= 0) {
            const QVariant answer = isNumber(result) ? QVariant(result.toDouble()) : QVariant();
            // Recorded before cb runs, so the callback already sees the updated selection. A final
            // non-answer clears it.
            noteSelection(generation, answer);
            cb(answer);
            return;
        }
        QTimer::singleShot(interval_ms, this, [this, cb, retries, interval_ms] {
            _get_selected_index_from_map(cb, retries - 1, interval_ms);
        });
    });
}

void MapBridge::selectedIndex(std::function<void(std::optional<int>)> done)
{
    _get_selected_index_from_map([done](const QVariant &v) {
        if (!v.isValid() || v.isNull()) {
            done(std::nullopt);
            return;
        }
        // Drops the fraction and refuses what does not fit an int. Negative values pass here,
        // while noteSelection treats them as no selection.
        const double d = std::trunc(v.toDouble());
        if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max())) {
            done(std::nullopt);
            return;
        }
        done(int(d));
    });
}

void MapBridge::invia_traccia_a_mappa(const Track &track, const VoiceNoteRecords &wpt_audio,
                                      const VoiceNoteRecords &wpt_audio_non_collocati)
{
    // Runs even for an empty track, for which nothing is sent and trackSent is not emitted.
    if (m_beforeTrackSent) m_beforeTrackSent();
    if (track.isEmpty()) return;
    // The compact form: a million points must not become a million objects in the page.
    run(QStringLiteral("window.loadTrackColumns(") +
        build_track_columns(track, wpt_audio, wpt_audio_non_collocati) + QLatin1Char(')'));
    // Says that the script was handed over, not that the page has finished drawing.
    Q_EMIT trackSent();
}

void MapBridge::recenter()
{
    run(RECENTER_SCRIPT);
}

void MapBridge::fitTrack()
{
    run(QStringLiteral("window.fitTrack && window.fitTrack()"));
}

bool MapBridge::_richiedi_token_mapbox()
{
    const std::optional<QString> token =
        MapTokenDialog(m_dialogs, m_dialogParent, m_settingsFile)._richiedi_token_mapbox();
    // A cancelled dialog keeps the present token. A new one is only stored here: the page already
    // loaded is not reloaded.
    if (token) m_mapboxToken = *token;
    return token.has_value();
}

void MapBridge::configura_token_mapbox()
{
    const std::optional<QString> token =
        MapTokenDialog(m_dialogs, m_dialogParent, m_settingsFile).configura_token_mapbox();
    if (token) m_mapboxToken = *token;
}

void MapBridge::toggle_etichetta(bool checked)
{
    run(checked ? QStringLiteral("window.toggleLabels(true)") : QStringLiteral("window.toggleLabels(false)"));
}

void MapBridge::mappa_outdoor(QAction *labelsAction)
{
    if (labelsAction) {
        // Ticks the labels action without its signals, so nothing connected to it reacts; the
        // block ends with these braces, before the script is sent.
        const QSignalBlocker block(labelsAction);
        labelsAction->setChecked(true);
    }
    run(QStringLiteral("window.setOutdoor && window.setOutdoor()"));
}

} // namespace vexa
