#pragma once

#include "track/boxmessage.h"
#include "track/trackpoint.h"

#include <QString>

#include <vector>

// Track thinning: a near-duplicate pass, then Ramer–Douglas–Peucker between protected points.
namespace vexa {

constexpr double SOGLIA_RDP_DEFAULT_M = 5.0;
constexpr double SOGLIA_DUPLICATI_M = 1.0;

// Distance from a point to the segment a–b, metres, measured in the plane of longitude (x) and
// latitude (y) in radians, with no cos(latitude) factor, scaled by 6 371 000 m. The
// projection is clamped to the segment; a segment of zero length measures to its end.
double dist_punto_linea_m(double lat, double lon, double lat1, double lon1, double lat2, double lon2);

// Haversine of the near-duplicate pass: 12 742 000 m · asin(min(1, √h)).
double distanza_duplicati_m(double lat1, double lon1, double lat2, double lon2);

// A point the near-duplicate pass never drops in favour of a plain one: a note, or a point
// holding a GPX waypoint or a voice note (`wpt_tipo`, `audio_id`, `audio_file` not null).
bool is_duplicate_protected(const TrackPoint &p);

// The near-duplicate pass in place: drops points closer than `soglia_m` to the last kept one
// (a protected point takes the place of a plain one, with its incoming road type), keeps the
// first and last, sets `indice`. Returns the number of points removed.
int rimuovi_punti_quasi_duplicati(Track &track, double soglia_m = SOGLIA_DUPLICATI_M);

// Indices kept by the simplification of `track` with tolerance `soglia_m`: the first and last
// points, every note with the two points on either side, and what RDP keeps between them.
// Ascending. Uses an explicit stack, so any length is safe.
std::vector<int> rdp_kept_indices(const Track &track, double soglia_m);

// What riduci_punti_rdp decided, and what the editor shows for it.
struct ThinningResult
{
    enum class Outcome
    {
        RefusedRoadbook, // opened roadbook: statusAction
        RefusedModified, // unsaved changes: box
        TooFewPoints,    // fewer than 3 points: nothing shown, nothing changed
        NothingToReduce, // statusPlain, nothing changed
        Reduced,         // the track changed: refresh, set the modified flag, statusAction
    };
    Outcome outcome = Outcome::TooFewPoints;
    int duplicatesRemoved = 0; // d
    int pointsIn = 0;          // n: entering the simplification
    int pointsKept = 0;        // m
    int notes = 0;             // k
    QString statusAction;
    QString statusPlain;
    BoxMessage box;

    bool changed() const { return outcome == Outcome::Reduced; }
};

// The state the thinning refusals depend on.
struct ThinningState
{
    bool roadbook_caricato = false;
    bool file_modificato_flag = false;
    QString nome_file_gpx;
};

// The whole thinning. The track is replaced only when the outcome is Reduced; a pass that
// removes near-duplicates counts as a reduction even when RDP then keeps every point, so the
// track, the views and the modified flag never disagree.
ThinningResult riduci_punti_rdp(Track &track, double soglia_rdp, const ThinningState &state);

} // namespace vexa
