/*
 * Turns track positions into distances, bearings and note numbers. One haversine core serves both
 * units; WaypointWalk adds up km forward from note to note, and compute_waypoint_metrics drains it
 * into a list. The drawn bearings build on bearing_in_out and tulip_turn_deg. Two tests for a note
 * coexist: isNote asks for a non-null waypoint_nota, while the metrics want a positive number
 * there or in the content's copy, so a note numbered 0 gets renumbered but can be absent from the
 * metrics until then.
 */
#include "track/trackmath.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

constexpr double DEG = M_PI / 180.0;

// Central angle in radians; the callers multiply it by the radius in their own unit, so km and
// metres come from identical arithmetic.
double haversine_unit(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * DEG;
    const double p2 = lat2 * DEG;
    const double dp = (lat2 - lat1) * DEG;
    const double dl = (lon2 - lon1) * DEG;
    const double s1 = std::sin(dp / 2.0);
    const double s2 = std::sin(dl / 2.0);
    // sin² as one factor, as the formula reads: the grouping decides the last bit.
    const double a = s1 * s1 + std::cos(p1) * std::cos(p2) * (s2 * s2);
    return 2.0 * std::asin(std::sqrt(a));
}

// The first key present decides, even when its value is unusable: text that is no number throws
// instead of trying the next key. nullopt means none of the keys exists.
std::optional<double> readCoordinate(const QVariantMap &rec, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = rec.constFind(QLatin1String(key));
        if (it == rec.constEnd())
            continue;
        bool ok = false;
        const double v = it->toString().trimmed().toDouble(&ok);
        // Stored numbers are returned as they are; other types count only if their text parses.
        if (it->typeId() == QMetaType::Double || it->typeId() == QMetaType::Int ||
            it->typeId() == QMetaType::LongLong || it->typeId() == QMetaType::Float) {
            return it->toDouble();
        }
        if (!ok)
            throw BearingError();
        return v;
    }
    return std::nullopt;
}

} // namespace

double haversine_km(double lat1, double lon1, double lat2, double lon2)
{
    return EARTH_RADIUS_KM * haversine_unit(lat1, lon1, lat2, lon2);
}

double haversine_m(double lat1, double lon1, double lat2, double lon2)
{
    return EARTH_RADIUS_M * haversine_unit(lat1, lon1, lat2, lon2);
}

double total_km(const Track &track)
{
    double sum = 0.0;
    for (qsizetype i = 1; i < track.size(); ++i) {
        const TrackPoint &a = track[i - 1];
        const TrackPoint &b = track[i];
        sum += haversine_km(a.lat_trackpoint, a.lon_trackpoint, b.lat_trackpoint, b.lon_trackpoint);
    }
    return sum;
}

QList<WaypointMetrics> compute_waypoint_metrics(const Track &track)
{
    QList<WaypointMetrics> out;
    WaypointWalk walk(track);
    out.reserve(walk.count());
    for (WaypointMetrics m; walk.next(m);)
        out.append(m);
    return out;
}

WaypointWalk::WaypointWalk(const Track &track) : m_track(track)
{
    const qsizetype n = track.size();
    // The count stays 0, so next() returns false at once and never touches the track.
    if (n < 2) return;
    // `indice` maps to the position of the record that carries it; under the invariants the
    // two are equal, and only a track where some differ needs the map and a sorted selection.
    for (qsizetype i = 0; i < n && m_indexed; ++i)
        m_indexed = track[i].indice == i;
    if (m_indexed) {
        for (qsizetype i = 0; i < n; ++i)
            m_count += counted(i) ? 1 : 0;
        return;
    }
    QHash<int, qsizetype> positionOf;
    positionOf.reserve(n);
    // A repeated `indice` resolves to its last position: with 5, 7, 5 the notes carrying 5 are
    // both measured at position 2.
    for (qsizetype i = 0; i < n; ++i)
        positionOf.insert(track[i].indice, i);
    for (qsizetype i = 0; i < n; ++i)
        if (counted(i)) m_selected.append({positionOf.value(track[i].indice, i), track[i].indice});
    // kmAt only moves forward, so the notes must come in ascending position; the stable sort keeps
    // track order among equal ones.
    std::stable_sort(m_selected.begin(), m_selected.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    m_count = m_selected.size();
}

bool counts_as_note(const TrackPoint &p)
{
    // A plain point's null is told without making a QVariant of it.
    const auto positive = [](const CompactVariant &v) { return !v.isNull() && positiveNumber(v.toVariant()); };
    return positive(p.waypoint_nota) || (p.content && positive(p.content->waypoint));
}

// Extends the running sum from the last position reached, so a whole walk measures each segment at
// most once. Positions must not decrease: an earlier one would get the distance already reached.
double WaypointWalk::kmAt(qsizetype pos)
{
    for (; m_walked < pos; ++m_walked) {
        const TrackPoint &a = m_track[m_walked];
        const TrackPoint &b = m_track[m_walked + 1];
        m_km += haversine_km(a.lat_trackpoint, a.lon_trackpoint, b.lat_trackpoint, b.lon_trackpoint);
    }
    return m_km;
}

bool WaypointWalk::next(WaypointMetrics &m)
{
    if (m_given >= m_count) return false;
    qsizetype pos = 0;
    if (m_indexed) {
        // Needs no end check: m_given < m_count means a counted point still lies ahead, which
        // holds only while the track stays unchanged.
        while (!counted(m_scan))
            ++m_scan;
        pos = m_scan++;
        m.idx = m_track[pos].indice;
    } else {
        pos = m_selected[m_given].first;
        m.idx = m_selected[m_given].second;
    }
    m.num = static_cast<int>(m_given) + 1;
    m.km_prog = kmAt(pos);
    // Notes at 1.2 and 3.0 km give 0.0 and 1.8; the first has no predecessor, whatever its own
    // km_prog.
    m.km_parz = m_given == 0 ? 0.0 : std::max(0.0, m.km_prog - m_lastKm);
    m_lastKm = m.km_prog;
    ++m_given;
    return true;
}

double bearing_deg(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * DEG;
    const double p2 = lat2 * DEG;
    const double dl = (lon2 - lon1) * DEG;
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    const double theta = std::atan2(y, x) / DEG;
    // atan2 gives -180 to 180, so the added turn makes the value positive before fmod: -90 becomes
    // 270, and 90 becomes 450, then 90.
    return std::fmod(theta + 360.0, 360.0);
}

double bearing_deg(const TrackPoint &a, const TrackPoint &b)
{
    // NaN marks a missing position and would pass through the trigonometry as a NaN bearing;
    // throwing stops it here.
    if (!std::isfinite(a.lat_trackpoint) || !std::isfinite(a.lon_trackpoint) ||
        !std::isfinite(b.lat_trackpoint) || !std::isfinite(b.lon_trackpoint))
        throw BearingError();
    return bearing_deg(a.lat_trackpoint, a.lon_trackpoint, b.lat_trackpoint, b.lon_trackpoint);
}

double bearing_deg(const QVariantMap &a, const QVariantMap &b)
{
    const auto latA = readCoordinate(a, {"lat_trackpoint", "lat", "latitude", "y"});
    const auto lonA = readCoordinate(a, {"lon_trackpoint", "lon", "lng", "longitude", "x"});
    const auto latB = readCoordinate(b, {"lat_trackpoint", "lat", "latitude", "y"});
    const auto lonB = readCoordinate(b, {"lon_trackpoint", "lon", "lng", "longitude", "x"});
    if (!latA || !lonA || !latB || !lonB)
        throw BearingError();
    return bearing_deg(*latA, *lonA, *latB, *lonB);
}

BearingPair bearing_in_out(const Track &track, int idx)
{
    const qsizetype n = track.size();
    if (n < 2 || idx < 0 || idx > n - 1)
        return {std::nullopt, std::nullopt};
    // An end lacks one of its two directions, so it gets this fixed pair, which tulip_turn_deg
    // recognises as straight on.
    if (idx == 0 || idx == n - 1)
        return {180.0, 0.0};
    auto located = [](const TrackPoint &p) {
        return std::isfinite(p.lat_trackpoint) && std::isfinite(p.lon_trackpoint);
    };
    auto step = [&](qsizetype a, qsizetype b) {
        return haversine_m(track[a].lat_trackpoint, track[a].lon_trackpoint, track[b].lat_trackpoint,
                           track[b].lon_trackpoint);
    };
    if (!located(track[idx]))
        return {std::nullopt, std::nullopt};
    // Walk out until the along-track distance reaches the window, or the track ends: the
    // adjacent segments of a dense recording only measure the receiver's jitter.
    qsizetype j = idx;
    // With points 8 m apart the sum runs 8, 16, 24, so j stops three points back. The bearing is
    // then the straight line from j to idx, not an average of the segments.
    for (double along = 0.0; j > 0 && along < BEARING_WINDOW_M;) {
        if (!located(track[j - 1]))
            return {std::nullopt, std::nullopt};
        along += step(j - 1, j);
        --j;
    }
    qsizetype k = idx;
    for (double along = 0.0; k < n - 1 && along < BEARING_WINDOW_M;) {
        if (!located(track[k + 1]))
            return {std::nullopt, std::nullopt};
        along += step(k, k + 1);
        ++k;
    }
    return {bearing_deg(track[j], track[idx]), bearing_deg(track[idx], track[k])};
}

double tulip_turn_deg(double b_in, double b_out)
{
    // Without this test the end pair would give 0 - 180 = -180, which the loops below turn into
    // 180, a full reversal.
    if (std::abs(b_in - 180.0) <= 1e-6 && std::abs(b_out) <= 1e-6) return 0.0;
    double d = b_out - b_in;
    // Brings the difference to the shorter way round: 350 in and 10 out gives -340, then 20, a
    // slight right.
    while (d > 180.0)
        d -= 360.0;
    while (d <= -180.0)
        d += 360.0;
    return d;
}

BearingPair drawn_bearing_in_out(const Track &track, int idx)
{
    const BearingPair fromTrack = bearing_in_out(track, idx);
    if (!fromTrack.first || !fromTrack.second) return fromTrack;
    const NoteContent &c = track.at(idx).noteView();
    const bool turnedIn = c.freccia_in && std::isfinite(*c.freccia_in);
    const bool turnedOut = c.freccia_out && std::isfinite(*c.freccia_out);
    if (!turnedIn && !turnedOut) return fromTrack;
    const double turn = tulip_turn_deg(*fromTrack.first, *fromTrack.second);
    // In 90 and out 180 make a turn of 90 and an up of 90, the arriving bearing; the end pair has
    // turn 0, so up is its outgoing 0.
    const double up = *fromTrack.second - turn; // the compass direction of canvas up
    auto compass = [](double deg) {
        const double r = std::fmod(deg, 360.0);
        return r < 0.0 ? r + 360.0 : r;
    };
    // An arrow not turned keeps its default angle: 180 for the tail, the track's own turn for the
    // tip. With up at 90, a tail moved to 270 gives an incoming bearing of 180.
    const double tail = turnedIn ? *c.freccia_in : 180.0;
    const double tip = turnedOut ? *c.freccia_out : turn;
    // Arriving along the IN road means travelling from its tail towards the centre.
    return {compass(up + tail - 180.0), compass(up + tip)};
}

std::optional<int> find_prev_wp_idx(const Track &track, int idx)
{
    // Clamping to the size lets an idx past the end start from the last point; idx 0 or below
    // finds nothing.
    for (int i = std::min<qsizetype>(idx, track.size()) - 1; i >= 0; --i)
        if (track[i].isNote())
            return i;
    return std::nullopt;
}

std::optional<int> find_next_wp_idx(const Track &track, int idx)
{
    // A negative idx starts the search at the first point.
    for (qsizetype i = std::max(idx + 1, 0); i < track.size(); ++i)
        if (track[i].isNote())
            return static_cast<int>(i);
    return std::nullopt;
}

QList<int> waypoint_indices(const Track &track)
{
    QList<int> out;
    for (qsizetype i = 0; i < track.size(); ++i)
        if (track[i].isNote())
            out.append(static_cast<int>(i));
    return out;
}

int count_notes(const Track &track)
{
    int w = 0;
    for (const TrackPoint &p : track)
        w += p.isNote() ? 1 : 0;
    return w;
}

void rinumera_waypoints(Track &track)
{
    int k = 0;
    for (TrackPoint &p : track) {
        if (!p.isNote())
            continue;
        ++k;
        p.waypoint_nota = k;
        // note() creates missing content, so each note ends up with a record. Content is held by
        // shared pointer: copies of the point sharing it see this number too, while their
        // waypoint_nota stays as it was.
        p.note().waypoint = k;
    }
}

// Equal `indice` and position is also what lets WaypointWalk skip its map and sorted selection.
void reindex(Track &track)
{
    for (qsizetype i = 0; i < track.size(); ++i)
        track[i].indice = static_cast<int>(i);
}

} // namespace vexa
