#pragma once

#include "track/gpximport.h"
#include "track/trackpoint.h"

#include <QString>

// The editor's Load GPX followed by the optional answer Yes to the point reduction offer,
// shared by the commands that start from a GPX file.
namespace vexa::cli {

struct LoadedTrack
{
    GpxImportResult import;
    QString status; // the status line the editor shows at the end
};

// Imports `path`; with `thin`, thins it with the default tolerance; with `skipOverlapping`,
// leaves out the waypoints that collide instead of refusing the file. On failure prints the box
// and returns nullopt.
std::optional<LoadedTrack> loadTrack(const QString &path, bool thin, bool skipOverlapping = false);

// Prints the track summary object shared by gpx-info and roadbook-info: source, points,
// waypoints, notes (idx, num, km_prog, km_parz), km_totali, status, in that order.
void printTrackInfo(const QString &source, const Track &track, int gpxWaypoints, const QString &status);

} // namespace vexa::cli
