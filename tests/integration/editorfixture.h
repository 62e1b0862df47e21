#pragma once

// The editor as the user has it: the real main window with its map page in the web engine,
// a GPX file loaded through the Track menu, and the pointer acting on the map through the
// view's own input, so every step from a click to the sheet runs as in the program.

#include "app/mainwindow.h"
#include "scripteddialogs.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QWidget;

namespace vexa::test {

class EditorFixture
{
public:
    EditorFixture();
    ~EditorFixture();

    // Builds and shows the window (offline: every remote request refused) and waits until the
    // map has its sources. False with the reason in `why` otherwise.
    bool start(QString *why);
    // Loads `path` through carica_gpx, declining the thinning offer, and waits until the page
    // holds every point and has drawn them.
    bool loadGpx(const QString &path, QString *why);

    // Runs a script in the map page and waits for its result.
    QVariant js(const QString &script, int ms = 30000);
    // The map has drawn what it was given and stands still (twice in a row).
    bool waitIdle(int ms = 60000);
    // The map's centre is the position (lat, lon) within 1e-7 degrees.
    bool centredOn(double lat, double lon);
    // The index selected on the map, read as the commands read it.
    std::optional<int> mapSelection();
    // Centres the map on track point i at `zoom`.
    bool showPoint(int i, double zoom = 17);
    // The web view's pixel of track point i (the map fills the view).
    QPoint pixelOf(int i);
    // The widget of the web view that receives the pointer.
    QWidget *mapInput() const;
    // Shows point i, then a left click on it through the view's own input.
    bool clickPoint(int i);

    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> w;

private:
    QElapsedTimer m_lastClick;
};

// The candidate index whose nearest other point of the track is farthest away, so a click on
// it selects that point and no other.
int loneliestPoint(const Track &track, const QList<int> &candidates);

} // namespace vexa::test
