#pragma once

#include "track/trackpoint.h"

#include <QList>
#include <QVariantMap>

#include <optional>
#include <stdexcept>
#include <utility>

// Distances, bearings and note numbering over the track. Free functions over plain records;
// none keeps state.
namespace vexa {

constexpr double EARTH_RADIUS_KM = 6371.0;
constexpr double EARTH_RADIUS_M = 6371000.0;

// Great-circle (haversine) distance between two positions in decimal degrees.
double haversine_km(double lat1, double lon1, double lat2, double lon2);
double haversine_m(double lat1, double lon1, double lat2, double lon2);

// Sum of the haversine distances of consecutive points, km. 0.0 for fewer than 2 points.
double total_km(const Track &track);

struct WaypointMetrics
{
    int idx = 0;          // the note's `indice`
    int num = 0;          // rank of the note, 1..N in track order
    double km_prog = 0.0; // cumulative distance along the track, km
    double km_parz = 0.0; // distance from the previous note, km (0.0 for the first)
};

// One record per note in track order; empty with fewer than 2 points or no note.
// A point counts when `waypoint_nota` or `waypoint` is a number (or numeric text) > 0.
QList<WaypointMetrics> compute_waypoint_metrics(const Track &track);
// Whether the metrics count the point as a note (the rule above).
bool counts_as_note(const TrackPoint &p);

// The same records one at a time, for callers that take the notes a stretch at a time: on a
// track whose `indice` are its positions (as every loaded track's are) it holds nothing per
// note. The track must outlive it, unchanged.
class WaypointWalk
{
public:
    explicit WaypointWalk(const Track &track);
    // How many records the walk gives.
    qsizetype count() const { return m_count; }
    // Every record's `idx` is its point's position.
    bool indexed() const { return m_indexed; }
    // The next record; false when all were given.
    bool next(WaypointMetrics &m);

private:
    double kmAt(qsizetype pos);
    bool counted(qsizetype pos) const { return counts_as_note(m_track[pos]); }

    const Track &m_track;
    qsizetype m_count = 0;
    bool m_indexed = true;
    qsizetype m_scan = 0;  // the next position to look at, when indexed
    QList<QPair<qsizetype, int>> m_selected; // else (position, indice) in position order
    qsizetype m_given = 0;
    double m_km = 0.0;     // cumulative distance up to m_walked
    qsizetype m_walked = 0;
    double m_lastKm = 0.0;
};

// Thrown by the bearing when a record has no usable position.
class BearingError : public std::runtime_error
{
public:
    BearingError() : std::runtime_error("lat/lon mancanti nel punto") {}
};

// Initial bearing from a to b, degrees in [0, 360), clockwise from north.
double bearing_deg(double lat1, double lon1, double lat2, double lon2);
// Throws BearingError when either point has no finite position.
double bearing_deg(const TrackPoint &a, const TrackPoint &b);
// Generic records: latitude from lat_trackpoint/lat/latitude/y, longitude from
// lon_trackpoint/lon/lng/longitude/x, first present wins. Throws BearingError when missing
// or not a number.
double bearing_deg(const QVariantMap &a, const QVariantMap &b);

using BearingPair = std::pair<std::optional<double>, std::optional<double>>;
// Along-track distance over which a note's arriving and leaving directions are measured.
constexpr double BEARING_WINDOW_M = 20.0;
// (incoming, outgoing) at idx for an inner point: from the last point at least
// BEARING_WINDOW_M back along the track (else the first point) to idx, and from idx to the
// first point at least that far ahead (else the last point). On a track whose neighbours are
// that far apart these are the two segments meeting at idx.
// (180.0, 0.0) at the ends; (null, null) for n < 2, idx out of range, or a point without
// position inside the window.
BearingPair bearing_in_out(const Track &track, int idx);

// Turn from b_in to b_out in (-180, 180], as the tulip draws it; the end-point pair
// (180, 0) goes straight on (0).
double tulip_turn_deg(double b_in, double b_out);
// The bearings the note's tulip shows: bearing_in_out with the arrows the organiser turned
// (`freccia_in` / `freccia_out`) put in their place. Canvas up is the track's arriving
// direction, so a note without turned arrows gives bearing_in_out exactly.
BearingPair drawn_bearing_in_out(const Track &track, int idx);

// Nearest note strictly before / after idx.
std::optional<int> find_prev_wp_idx(const Track &track, int idx);
std::optional<int> find_next_wp_idx(const Track &track, int idx);

// Indices of all notes, ascending.
QList<int> waypoint_indices(const Track &track);
int count_notes(const Track &track);

// Gives the notes (waypoint_nota not null, 0 included) the numbers 1..N in track order,
// in both `waypoint_nota` and the `waypoint` copy.
void rinumera_waypoints(Track &track);

// Restores `indice` = position for every point.
void reindex(Track &track);

} // namespace vexa
