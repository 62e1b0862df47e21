/*
 * Carries out the point commands of the map: each asks the page for a selection or position, and
 * the answer arrives in a later callback that edits the track through pointedit and reports by
 * signals. Move mode and section correction are longer exchanges, each driven by a timer that
 * polls the page, with a session or serial number to tell a late answer from a current one.
 * Commands that edit points first call termina_muovi_punto, which ends both exchanges. The
 * right-click menu takes a third path, from a remembered view position to an outside viewer or the
 * clipboard.
 */
#include "map/pointcommands.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "map/mappage.h"
#include "map/outsideviewers.h"
#include "map/trackcorrection.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace vexa {

namespace {

// Shared by the move poll and the correction poll.
constexpr int POLL_MS = 150;
constexpr int COPY_STATUS_MS = 3000;

const QString MOVE_MODE_TEXT =
    QStringLiteral("Modalità Muovi punto attiva — clicca nuova posizione o premi Invio per annullare.");

// The target comes back as JSON text, or null while there is none, which the poll takes as a
// reason to ask again.
const QString READ_MOVE_TARGET =
    QStringLiteral("(function(){var t=window.readMoveTarget();return t?JSON.stringify(t):null})()");
const QString MOVE_MODE_STOP = QStringLiteral("window.moveModeStop && window.moveModeStop()");
// Empties the source instead of removing it, so later selections can still fill it.
const QString CLEAR_SELECTED_POINT =
    QStringLiteral("(()=>{const s=map.getSource('selected-point'); "
                   "if(s){s.setData({type:'FeatureCollection',features:[]});}})()");
const QString READ_CURSOR =
    QStringLiteral("(function(){ try{return window.readCursorLngLat? window.readCursorLngLat(): null;}"
                   "catch(e){return null;} })()");

// Puts feature i of 'track-points' alone into 'selected-point' (the moved point stays selected)
// and forgets the move target. The page's own record of a source is preferred over the map
// library's internal copy, which newer library versions no longer keep. Only an integer the
// program computed goes into the text.
QString reselectScript(int i)
{
    return QStringLiteral("(function(i){try{var d=window.sourceData?window.sourceData('track-points')"
                          ":(map.getSource('track-points')||{})._data;"
                          "var f=d&&d.features&&d.features[i];var sel=map.getSource('selected-point');"
                          "if(f&&sel){sel.setData({type:'FeatureCollection',features:[f]});}}catch(e){}"
                          "if(window.clearMoveTarget){window.clearMoveTarget();}})(%1)")
        .arg(i);
}

// With a position, the page converts those view pixels; a page without readLngLatAt falls back to
// the cursor position. A script error also gives null, so the caller has just one failure case to
// handle.
QString positionScript(const std::optional<QPoint> &at)
{
    if (!at)
        return QStringLiteral("(function(){try{return window.readCursorLngLat?"
                              "window.readCursorLngLat():null;}catch(e){return null;}})()");
    return QStringLiteral("(function(){try{return window.readLngLatAt?window.readLngLatAt(%1,%2):"
                          "(window.readCursorLngLat?window.readCursorLngLat():null);}"
                          "catch(e){return null;}})()")
        .arg(at->x())
        .arg(at->y());
}

QMessageBox::Icon boxIcon(pointedit::Notice::Icon icon)
{
    switch (icon) {
    case pointedit::Notice::Icon::Warning:
        return QMessageBox::Warning;
    case pointedit::Notice::Icon::Question:
        return QMessageBox::Question;
    case pointedit::Notice::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

PointCommands::PointCommands(Track &track, MapPage &page, Dialogs &dialogs, QWidget *window, QObject *parent)
    : QObject(parent), m_track(track), m_page(page), m_dialogs(dialogs), m_window(window),
      m_open([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

PointCommands::~PointCommands()
{
    // The shortcut is a child of the window, not of this object, so it would otherwise outlive it.
    delete m_moveExit.data();
}

bool PointCommands::inTrack(std::optional<int> i) const
{
    return i && *i >= 0 && *i < m_track.size();
}

void PointCommands::showNotice(const pointedit::Notice &notice)
{
    m_dialogs.message(m_window, boxIcon(notice.icon), notice.title, notice.text, QMessageBox::Ok);
}

// Common end of the edits. An unchanged outcome gives at most a notice and a status, and no
// trackEdited. A changed one announces a new note before trackEdited and the status last; a scroll
// target of -1 stands for none.
void PointCommands::finish(const pointedit::EditOutcome &out, Edit kind)
{
    if (out.notice) showNotice(*out.notice);
    if (!out.changed) {
        if (!out.status.isEmpty()) Q_EMIT actionStatus(out.status);
        return;
    }
    if (out.noteNumber) Q_EMIT noteAdded(*out.noteNumber);
    Q_EMIT trackEdited(kind, out.scrollTarget.value_or(-1));
    Q_EMIT actionStatus(out.status);
}

// --- waypoints -------------------------------------------------------------------------------

void PointCommands::aggiungi_waypoint()
{
    Q_EMIT vectorSelectionClearRequested();
    termina_muovi_punto();
    if (m_track.isEmpty()) return;
    // The answer may come after this object is gone, so the callback holds a guarded pointer and
    // tests it first. The other page callbacks do the same.
    QPointer<PointCommands> self(this);
    m_page.selectedIndex([self](std::optional<int> i) {
        if (!self) return;
        // Emitted before the edit, while the track still holds its old state, and also when the
        // edit then changes nothing.
        Q_EMIT self->editStarting(Command::AddWaypoint);
        self->finish(pointedit::aggiungi_waypoint(self->m_track, i), Edit::Notes);
    });
}

void PointCommands::trasforma_waypoint_in_trackpoint()
{
    termina_muovi_punto();
    if (m_track.isEmpty()) return;
    QPointer<PointCommands> self(this);
    m_page.selectedIndex([self](std::optional<int> i) {
        if (!self) return;
        // The question appears only when drawn_note_for_t gives a number, which is also shown in
        // its text; otherwise the change goes ahead unasked.
        if (const std::optional<int> drawn = pointedit::drawn_note_for_t(self->m_track, i)) {
            const auto answer = self->m_dialogs.message(
                self->m_window, QMessageBox::Question, t(QStringLiteral("question.wp_to_tp_drawn_title")),
                t(QStringLiteral("question.wp_to_tp_drawn"), {{QStringLiteral("n"), *drawn}}),
                QMessageBox::Yes | QMessageBox::No);
            // This object may be destroyed while the question is open, so self is tested again
            // before the edit.
            if (!self || answer != QMessageBox::Yes) return;
        }
        Q_EMIT self->editStarting(Command::WaypointToTrackpoint);
        self->finish(pointedit::trasforma_waypoint_in_trackpoint(self->m_track, i), Edit::Notes);
    });
}

void PointCommands::cancella_punto()
{
    termina_muovi_punto();
    // Refusals that need only the track are settled here, without asking the page.
    if (const auto refusal = pointedit::cancella_punto_precheck(m_track)) {
        Q_EMIT actionStatus(*refusal);
        return;
    }
    QPointer<PointCommands> self(this);
    m_page.selectedIndex([self](std::optional<int> i) {
        if (!self) return;
        // The dereference of i further down relies on this refusal covering a missing selection.
        if (const auto refusal = pointedit::cancella_punto_refusal(self->m_track, i)) {
            Q_EMIT self->actionStatus(*refusal);
            return;
        }
        const pointedit::Notice q = pointedit::cancella_punto_question();
        const auto answer = self->m_dialogs.message(self->m_window, boxIcon(q.icon), q.title, q.text,
                                                    QMessageBox::Yes | QMessageBox::No);
        if (!self || answer != QMessageBox::Yes) return;
        Q_EMIT self->editStarting(Command::DeletePoint);
        self->finish(pointedit::cancella_punto(self->m_track, *i), Edit::Points);
    });
}

// --- move mode -------------------------------------------------------------------------------

void PointCommands::muovi_punto()
{
    // While a correction runs, the command goes to its guide on the page, and neither the
    // correction nor the move state changes.
    if (correctionRunning()) {
        m_page.call(QStringLiteral("moveTrackCorrectionGuide"));
        return;
    }
    QPointer<PointCommands> self(this);
    m_page.selectedIndex([self](std::optional<int> i) {
        if (!self) return;
        // Only checks that a point is selected: the point that moves is the one selected when
        // the target arrives, and its range is checked then.
        if (!i) {
            self->m_dialogs.message(
                self->m_window, QMessageBox::Information, QStringLiteral("Seleziona un punto"),
                QStringLiteral("Clicca un punto sulla mappa (giallo) e riprova M."), QMessageBox::Ok);
            return;
        }
        self->startMoveMode();
    });
}

void PointCommands::startMoveMode()
{
    m_moveActive = true;
    m_moveBusy = false;
    // A new number makes answers to reads begun in an earlier move mode fail their comparison.
    ++m_moveSession;

    // Starting again while the mode is active must not leave a second shortcut: two with the same
    // key in one window are ambiguous, and Qt then activates neither normally.
    delete m_moveExit.data();
    if (m_window) {
        m_moveExit = new QShortcut(QKeySequence(Qt::Key_Return), m_window);
        connect(m_moveExit, &QShortcut::activated, this, [this] { termina_muovi_punto(); });
    }
    Q_EMIT plainStatus(MOVE_MODE_TEXT, 0);
    m_page.call(QStringLiteral("moveModeStart"));

    // The old timer goes first for the same reason: two timers would both poll the page.
    delete m_moveTimer;
    m_moveTimer = new QTimer(this);
    m_moveTimer->setInterval(POLL_MS);
    connect(m_moveTimer, &QTimer::timeout, this, &PointCommands::_move_poll);
    m_moveTimer->start();
}

void PointCommands::_move_poll()
{
    // One read at a time: a page slower than the 150 ms tick would otherwise pile up requests, and
    // two answers could move the point twice. The flag stays set through the selection read as
    // well, until that read fails or the mode ends.
    if (m_moveBusy || !m_moveActive) return;
    m_moveBusy = true;
    QPointer<PointCommands> self(this);
    const quint64 session = m_moveSession;
    m_page.run(READ_MOVE_TARGET, [self, session](const QVariant &result) {
        if (self && self->m_moveActive && self->m_moveSession == session) self->_on_move_target_json(result);
    });
}

void PointCommands::_on_move_target_json(const QVariant &result)
{
    const std::optional<pointedit::LonLat> target = pointedit::parse_lon_lat(result);
    if (!target) {
        m_moveBusy = false; // nothing clicked yet, or unreadable: the next tick asks again
        return;
    }
    QPointer<PointCommands> self(this);
    const quint64 session = m_moveSession;
    // The selection is read only now, with up to 5 retries 60 ms apart. That can take 300 ms, or
    // two ticks, which the busy flag makes idle.
    m_page.selectedIndex([self, session, target](std::optional<int> i) {
        // A move that was ended while the selection was read moves nothing.
        if (!self || !self->m_moveActive || self->m_moveSession != session) return;
        if (!self->inTrack(i)) {
            // The target stays set in the page: later ticks retry until a point is selected.
            self->m_moveBusy = false;
            return;
        }
        Q_EMIT self->editStarting(Command::MovePoint);
        const pointedit::EditOutcome out = pointedit::muovi_punto_a(self->m_track, i, *target);
        // The receivers run before the next line, and one of them may destroy this object, hence
        // the second test of self.
        Q_EMIT self->trackEdited(Edit::Points, *i);
        if (!self) return;
        // Issued after the track was sent, so the page already holds the moved point.
        self->m_page.run(reselectScript(*i));
        // True keeps the selected point on the map; the default would clear what the script just
        // put there.
        self->termina_muovi_punto(true);
        Q_EMIT self->actionStatus(out.status);
    });
}

// Ends a correction even when no move mode is active, then returns early if there is nothing more
// to end. That makes it cheap to call at the start of other commands.
void PointCommands::termina_muovi_punto(bool mantieni_selezione)
{
    _stop_track_correction();
    if (!m_moveActive) return;
    // The flag and the session change before any signal or page call, so a nested call returns
    // early and pending answers are dropped.
    m_moveActive = false;
    ++m_moveSession;
    if (m_moveTimer) {
        m_moveTimer->stop();
        m_moveTimer->deleteLater();
        m_moveTimer = nullptr;
    }
    m_moveBusy = false;
    if (m_moveExit) {
        // The call may come from this shortcut's own activated signal, so deletion waits for the
        // event loop.
        m_moveExit->deleteLater();
        m_moveExit = nullptr;
    }
    Q_EMIT plainStatus(QString(), 0);
    m_page.run(MOVE_MODE_STOP);
    if (!mantieni_selezione) m_page.run(CLEAR_SELECTED_POINT);
}

// --- insertions ------------------------------------------------------------------------------

void PointCommands::aggiungi_punto_intermedio()
{
    termina_muovi_punto();
    if (m_track.isEmpty()) return;
    QPointer<PointCommands> self(this);
    m_page.selectedIndex([self](std::optional<int> i) {
        if (!self) return;
        Q_EMIT self->editStarting(Command::AddIntermediatePoint);
        self->finish(pointedit::aggiungi_punto_intermedio(self->m_track, i), Edit::Points);
    });
}

void PointCommands::aggiungi_punto_su_linea()
{
    Q_EMIT actionStatus(QStringLiteral("Ctrl+L: lettura cursore…"));
    termina_muovi_punto();
    // A line needs two points, so the cursor is not read for a shorter track.
    if (m_track.size() < 2) return;
    QPointer<PointCommands> self(this);
    // This command works from the cursor, not from a selection, and hands the raw answer on for
    // pointedit to interpret.
    m_page.run(READ_CURSOR, [self](const QVariant &cursor) {
        if (!self) return;
        Q_EMIT self->editStarting(Command::AddPointOnLine);
        self->finish(pointedit::aggiungi_punto_su_linea(self->m_track, cursor), Edit::Points);
    });
}

// --- map menu and outside viewers ------------------------------------------------------------

void PointCommands::setMapView(QWidget *view)
{
    m_mapView = view;
    // The filter sits on the application because mouse events may go to child widgets of the view.
    // One installation is enough, as each event is compared with the current m_mapView.
    if (!m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filterInstalled = true;
    }
}

// Watches right clicks on the map view and its children. The press is noted and passed on; a
// release close to it opens the menu and is swallowed, while every other event continues as usual.
bool PointCommands::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!m_mapView || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease))
        return QObject::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (!widget || mouse->button() != Qt::RightButton ||
        (widget != m_mapView && !m_mapView->isAncestorOf(widget)))
        return QObject::eventFilter(watched, event);

    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        m_rightPress = global; // seen again as it bubbles up to the parents: same position
        return QObject::eventFilter(watched, event);
    }
    // Taking the press out clears it, so a release without a press of its own opens nothing.
    const std::optional<QPoint> press = std::exchange(m_rightPress, std::nullopt);
    if (!press || !isMenuClick(*press, global))
        return QObject::eventFilter(watched, event); // a right drag pans or tilts the map
    _menu_mappa(m_mapView->mapFromGlobal(global));
    return true;
}

bool PointCommands::isMenuClick(const QPoint &press, const QPoint &release)
{
    const QPoint d = release - press;
    // Compares squared lengths, so 16 means 4 pixels: an offset of (3, 2) gives 13 and opens the
    // menu, (4, 1) gives 17 and counts as a drag.
    return d.x() * d.x() + d.y() * d.y() <= 16;
}

// Builds a fresh menu each time, so its texts and the enabled state match the moment it opens. The
// second string of each entry is the key that _on_ext_coords compares; a new entry needs a branch
// there, or choosing it does nothing.
QMenu *PointCommands::buildMapMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const struct
    {
        const char *key;
        const char *what;
    } viewers[] = {{"map.open_earth", "earth"},
                   {"map.open_wayback", "wayback"},
                   {"map.open_gmaps", "gmaps"},
                   {"map.copy_coords", "copy"}};
    for (const auto &v : viewers) {
        QAction *a = menu->addAction(t(QString::fromLatin1(v.key)));
        const QString what = QString::fromLatin1(v.what);
        connect(a, &QAction::triggered, this, [this, what] { _open_external(what); });
    }
    QAction *correction =
        menu->addAction(Catalogue::instance().trackCorrectionText().value(QStringLiteral("start")));
    correction->setEnabled(m_track.size() >= 3);
    connect(correction, &QAction::triggered, this, &PointCommands::_start_track_correction);
    return menu;
}

void PointCommands::_menu_mappa(const QPoint &pos)
{
    // Kept in view coordinates because the chosen action runs later, when the mouse has moved on
    // to the menu.
    m_lastCtxPos = pos;
    QWidget *anchor = m_mapView ? m_mapView.data() : m_window.data();
    QMenu *menu = buildMapMenu(m_window ? m_window.data() : anchor);
    // popup() returns at once, so the menu cannot be deleted here and frees itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(anchor ? anchor->mapToGlobal(pos) : pos);
}

void PointCommands::_open_external(const QString &what)
{
    QPointer<PointCommands> self(this);
    m_page.run(positionScript(m_lastCtxPos), [self, what](const QVariant &answer) {
        if (self) self->_on_ext_coords(answer, what);
    });
}

void PointCommands::_on_ext_coords(const QVariant &answer, const QString &what)
{
    const std::optional<pointedit::LonLat> at = pointedit::parse_lon_lat(answer);
    // Without a readable position the request ends silently.
    if (!at) return;
    // Read for each request, so a changed address works without a restart.
    const auto addresses = outsideviewers::ViewerAddresses::fromSettings();
    if (what == QLatin1String("wayback")) {
        m_open(outsideviewers::waybackUrl(addresses.wayback, at->lon, at->lat));
    } else if (what == QLatin1String("gmaps")) {
        m_open(outsideviewers::gmapsUrl(addresses.gmaps, at->lon, at->lat));
    } else if (what == QLatin1String("earth")) {
        QString error;
        const QString path = outsideviewers::writeCursorKml(at->lon, at->lat, &error);
        if (path.isEmpty()) {
            Q_EMIT plainStatus(QStringLiteral("File KML non scritto: %1").arg(error), 5000);
            return;
        }
        m_open(QUrl::fromLocalFile(path));
    } else if (what == QLatin1String("copy")) {
        const QString text = outsideviewers::copyText(at->lon, at->lat);
        if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
        Q_EMIT plainStatus(QStringLiteral("Coordinate copiate: %1").arg(text), COPY_STATUS_MS);
    }
}

// --- track section correction ----------------------------------------------------------------

void PointCommands::_start_track_correction()
{
    if (m_track.size() < 3) return;
    // This also stops a correction already running, so the timer created below never replaces a
    // live one.
    termina_muovi_punto();

    m_correctionLabels = Catalogue::instance().trackCorrectionText();
    m_correctionTimer = new QTimer(this);
    m_correctionTimer->setInterval(POLL_MS);
    connect(m_correctionTimer, &QTimer::timeout, this, &PointCommands::correctionTick);
    // The serial tells one correction from the next; the generation recorded after it ties this
    // one to the present track state.
    ++m_correctionSerial;
    m_correctionGeneration = generation();
    m_correctionPolling = false;
    m_lastStage.clear();

    QJsonObject labels;
    for (auto it = m_correctionLabels.cbegin(); it != m_correctionLabels.cend(); ++it)
        labels.insert(it.key(), it.value());
    // Called before the timer starts, so the page is asked to begin before it is first asked for a
    // result.
    m_page.call(QStringLiteral("startTrackCorrection"), QJsonArray{labels});
    m_correctionTimer->start();
}

void PointCommands::correctionTick()
{
    // A different generation means the track is no longer the one the correction began on, so it
    // ends without a result.
    if (generation() != m_correctionGeneration) {
        _stop_track_correction();
        return;
    }
    // As in move mode, a new question waits until the last one is answered.
    if (m_correctionPolling) return;
    m_correctionPolling = true;
    QPointer<PointCommands> self(this);
    const quint64 serial = m_correctionSerial;
    m_page.call(QStringLiteral("takeTrackCorrection"), {}, [self, serial](const QVariant &answer) {
        if (self) self->correctionAnswer(serial, answer);
    });
}

void PointCommands::correctionAnswer(quint64 serial, const QVariant &answer)
{
    // Both tests are needed: the null timer catches an answer after the end, the serial one that
    // arrives when a newer correction already runs.
    if (!m_correctionTimer || serial != m_correctionSerial)
        return; // a late answer of a correction that has ended
    m_correctionPolling = false;

    using trackcorrection::Answer;
    const Answer a = trackcorrection::classify(answer, m_correctionLabels.keys());
    switch (a.kind) {
    case Answer::Kind::Unusable:
        // Stopping clears the status line, so the error text has to follow it.
        _stop_track_correction();
        Q_EMIT plainStatus(m_correctionLabels.value(QStringLiteral("error")), 0);
        return;
    case Answer::Kind::Stage:
        // The same stage can come back on every poll; only a change is shown, so the status line
        // is not rewritten each tick.
        if (a.stage != m_lastStage) {
            m_lastStage = a.stage;
            Q_EMIT plainStatus(m_correctionLabels.value(a.stage), 0);
        }
        return;
    case Answer::Kind::Result: {
        // The track may have changed between question and answer. The correction ends either way,
        // but a result for another generation is not applied.
        const bool sameTrack = generation() == m_correctionGeneration;
        _stop_track_correction();
        if (sameTrack) _apply_track_correction(a.object);
        return;
    }
    case Answer::Kind::Ended:
        _stop_track_correction();
        return;
    }
}

// Does nothing when no correction runs. The timer pointer is cleared before the signal and the
// page call, so a nested call from either returns at the first line.
void PointCommands::_stop_track_correction()
{
    if (!m_correctionTimer) return;
    m_correctionTimer->stop();
    m_correctionTimer->deleteLater(); // may be called from its own tick
    m_correctionTimer = nullptr;
    m_correctionPolling = false;
    Q_EMIT plainStatus(QString(), 0);
    m_page.call(QStringLiteral("stopTrackCorrection"));
}

void PointCommands::_apply_track_correction(const QJsonObject &result)
{
    Q_EMIT editStarting(Command::Correction);
    const trackcorrection::Applied applied = trackcorrection::apply(m_track, result);
    // A result that changes nothing leaves without trackEdited or a status, though editStarting
    // has already gone out.
    if (!applied.changed) return;
    Q_EMIT trackEdited(Edit::Points, applied.scrollTarget.value_or(-1));
    // Uses the labels taken when the correction began, and the catalogue only when they lack this
    // entry.
    const QString done = m_correctionLabels.contains(QStringLiteral("done"))
                             ? m_correctionLabels.value(QStringLiteral("done"))
                             : Catalogue::instance().trackCorrectionText().value(QStringLiteral("done"));
    Q_EMIT actionStatus(done);
}

} // namespace vexa
