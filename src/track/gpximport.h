#pragma once

#include "track/boxmessage.h"
#include "track/gpxreader.h"
#include "track/nearestpointindex.h"
#include "track/trackpoint.h"

#include <QList>
#include <QString>

#include <optional>

namespace vexa {

// Tolerance of the route planner's candidate passages over the nearest distance, metres.
constexpr double EXPLORER_CANDIDATE_SLACK_M = 0.05;

// One imported waypoint while it is being attached.
struct ImportedWaypoint
{
    int indice_traccia = -1; // attached track index
    double lat_wpt = 0.0;
    double lon_wpt = 0.0;
    QString nome_wpt;
    QString timestamp_wpt;
    QString descrizione_wpt;
    double distanza_aggancio_m = 0.0;
    // Route planner's order only: the candidate passages the association can use (points
    // within the slack of the nearest), ascending index. The import keeps just the one the
    // association takes. Consumed (reset) by the association.
    std::optional<QList<PointMatch>> vexa_passaggi_candidati;
};

// True when the root's creator names the route planner (trimmed, case folded).
bool is_explorer_creator(const QString &creator);

// Every waypoint of `data` attached to its nearest track point, in file order; under the route
// planner's order (by the creator) each entry also holds the candidate the association takes.
QList<ImportedWaypoint> attach_waypoints(const GpxData &data);

// Attaches each waypoint, in file order, to the lowest-indexed candidate after the previous
// waypoint's point. Returns the failure message, or nullopt when every waypoint found one.
std::optional<QString> associa_passaggi_gpx_explorer(QList<ImportedWaypoint> &waypoints, int lastIndex);

// How an import treats a file whose waypoints collide.
struct GpxImportOptions
{
    // Leave out every waypoint that lands on a point an earlier one took, instead of refusing
    // the file: points of interest off the track often share their nearest point.
    bool skipOverlapping = false;
};

// The outcome of a GPX import. On success the new track and everything the editor shows
// after it; on failure the box to show. A failure never carries a track: the caller's track
// stays as it was.
struct GpxImportResult
{
    bool ok = false;
    BoxMessage failure;
    // Refused only because waypoints collide: the same file loads with them left out.
    bool overlapping = false;

    Track track;
    QString sourceName;   // file name without folder and extension (`nome_file_gpx`)
    int gpxWaypoints = 0; // waypoints in the file that became part of the track
    int leftOut = 0;      // colliding waypoints left out (skipOverlapping)
    int notes = 0;        // `note_totali`
    QString statusAction; // "Caricata traccia con <n> WPT", for the action form
    BoxMessage offer;     // the point reduction offer (question, default No)

    int points() const { return static_cast<int>(track.size()); }
};

// The whole import of a file: read, attach, check, number. Touches no state.
GpxImportResult import_gpx_file(const QString &path, const GpxImportOptions &options = {});
// The same from parsed data (the reader's output) and a source name.
GpxImportResult import_gpx_data(GpxData data, const QString &sourceName, const GpxImportOptions &options = {});

} // namespace vexa
