#pragma once

#include "map/pointedit.h"
#include "track/trackpoint.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QShortcut>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QShortcut;
class QTimer;

namespace vexa {

class Dialogs;
class MapPage;

// The point editing commands of the map: waypoints, deleting, moving and inserting points, the
// track section correction and the map menu with the outside viewers. It reads the selection and
// positions from the page, edits the track through the pointedit/trackcorrection rules and tells
// its owner what to refresh; it never touches the sheet or the menus itself.
//
// Every answer of the page arrives later, so each command works on the track as it is then, and
// answers that belong to a move or correction that has ended are dropped.
class PointCommands : public QObject
{
    Q_OBJECT
public:
    enum class Edit
    {
        Notes, // which points are notes changed: note count, menus, track to the map
        Points // the point list or positions changed: also point count and total distance
    };
    Q_ENUM(Edit)

    // The command about to change the track (the edit history keeps the track as it was).
    enum class Command
    {
        AddWaypoint,
        WaypointToTrackpoint,
        DeletePoint,
        MovePoint,
        AddIntermediatePoint,
        AddPointOnLine,
        Correction
    };
    Q_ENUM(Command)

    // `window` receives the Return shortcut of move mode and parents the boxes and the map menu.
    PointCommands(Track &track, MapPage &page, Dialogs &dialogs, QWidget *window, QObject *parent = nullptr);
    ~PointCommands() override;

    // The owner bumps a generation whenever it replaces the track whole (load, thinning); a
    // correction started on another generation ends at its next tick.
    void setTrackGeneration(std::function<quint64()> generation) { m_generation = std::move(generation); }
    // The web view: the map menu opens on a short right click on it or any widget inside it,
    // and its positions are in its coordinates. Watches the whole application's mouse events.
    void setMapView(QWidget *view);
    // Opens an address in the browser or a file with its default program (QDesktopServices).
    void setOpener(std::function<bool(const QUrl &)> opener) { m_open = std::move(opener); }

    // The Edit points commands.
    void aggiungi_waypoint();
    void trasforma_waypoint_in_trackpoint();
    void cancella_punto();
    void muovi_punto();
    void aggiungi_punto_intermedio();
    void aggiungi_punto_su_linea();

    // Ends move mode and any correction; run first by the commands that change the track.
    void termina_muovi_punto(bool mantieni_selezione = false);
    void _move_poll();
    void _on_move_target_json(const QVariant &result);

    bool moveModeActive() const { return m_moveActive; }
    bool moveBusy() const { return m_moveBusy; }
    QTimer *moveTimer() const { return m_moveTimer; }
    QShortcut *moveExitShortcut() const { return m_moveExit; }

    // A right press and release this close together open the map menu (pixels).
    static bool isMenuClick(const QPoint &press, const QPoint &release);
    // The map menu at `pos` (web view coordinates): stores the position and pops the menu up.
    void _menu_mappa(const QPoint &pos);
    // The map menu's entries, in order, wired to their commands; the caller owns it.
    QMenu *buildMapMenu(QWidget *parent);
    std::optional<QPoint> lastContextPos() const { return m_lastCtxPos; }

    void _open_external(const QString &what);
    void _on_ext_coords(const QVariant &answer, const QString &what);

    void _start_track_correction();
    void _stop_track_correction();
    void _apply_track_correction(const QJsonObject &result);
    bool correctionRunning() const { return m_correctionTimer != nullptr; }
    QTimer *correctionTimer() const { return m_correctionTimer; }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // The status line's action form (file name — points — text).
    void actionStatus(const QString &text);
    // A plain status message; 0 keeps it until replaced, an empty text clears the line.
    void plainStatus(const QString &text, int timeoutMs);
    // The track changed: set the modified flag and refresh the header, menus and map at once
    // (sending the track ends a running correction through _stop_track_correction), then the
    // sheet after the current event, scrolled to the note of `scrollTarget` (-1: none).
    void trackEdited(vexa::PointCommands::Edit kind, int scrollTarget);
    // Emitted right before `command` may change the track; trackEdited follows when it did.
    void editStarting(vexa::PointCommands::Command command);
    // A new waypoint became note `noteNumber`: it is the recent and the current note.
    void noteAdded(int noteNumber);
    // The tulip OUT vector selection must be cleared.
    void vectorSelectionClearRequested();

private:
    bool inTrack(std::optional<int> i) const;
    void showNotice(const pointedit::Notice &notice);
    // Reports a command's outcome: the refusal, or the edit, its status and the sheet refresh.
    void finish(const pointedit::EditOutcome &out, Edit kind);
    void startMoveMode();
    void correctionTick();
    void correctionAnswer(quint64 serial, const QVariant &answer);
    quint64 generation() const { return m_generation ? m_generation() : 0; }

    Track &m_track;
    MapPage &m_page;
    Dialogs &m_dialogs;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_mapView;
    std::function<quint64()> m_generation;
    std::function<bool(const QUrl &)> m_open;

    bool m_moveActive = false;
    bool m_moveBusy = false;
    quint64 m_moveSession = 0; // changes whenever move mode starts or ends
    QTimer *m_moveTimer = nullptr;
    QPointer<QShortcut> m_moveExit; // parented by the window

    QTimer *m_correctionTimer = nullptr;
    bool m_correctionPolling = false;
    quint64 m_correctionSerial = 0; // tells a late answer of an ended correction from a new one
    quint64 m_correctionGeneration = 0;
    QMap<QString, QString> m_correctionLabels;
    QString m_lastStage;

    std::optional<QPoint> m_lastCtxPos;
    std::optional<QPoint> m_rightPress; // global position of a right press over the map
    bool m_filterInstalled = false;
};

} // namespace vexa
