#include "track/nearestpointindex.h"

#include "track/trackmath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa {

namespace {

constexpr double DEG = M_PI / 180.0;
constexpr int KEY_BITS = 21;
constexpr int KEY_OFFSET = 1 << (KEY_BITS - 1);
// Shells searched around the query's cell before falling back to a pruned scan of all cells.
constexpr int MAX_SHELL = 3;
// Headroom for rounding between the computed haversine and the chord bounds, metres.
constexpr double ROUNDING_M = 0.01;

struct Vec3
{
    double x, y, z;
};

Vec3 unitVector(double lat, double lon)
{
    const double p = lat * DEG;
    const double l = lon * DEG;
    const double c = std::cos(p);
    return {c * std::cos(l), c * std::sin(l), std::sin(p)};
}

void consider(int i, double d, PointMatch &best)
{
    if (d < best.distance_m || (d == best.distance_m && i < best.index)) best = {i, d};
}

} // namespace

PointMatch nearest_point_brute_force(const GeoPosList &points, double lat, double lon,
                                     QList<PointMatch> *candidates, double slack_m)
{
    PointMatch best{-1, std::numeric_limits<double>::infinity()};
    std::vector<double> dist(static_cast<size_t>(points.size()));
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double d = haversine_m(lat, lon, points[i].lat, points[i].lon);
        dist[static_cast<size_t>(i)] = d;
        if (d < best.distance_m) best = {static_cast<int>(i), d};
    }
    if (candidates) {
        candidates->clear();
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (dist[static_cast<size_t>(i)] <= best.distance_m + slack_m)
                candidates->append({static_cast<int>(i), dist[static_cast<size_t>(i)]});
        }
    }
    return best;
}

struct NearestPointIndex::Search
{
    double lat, lon;
    Vec3 q;
    PointMatch best{-1, std::numeric_limits<double>::infinity()};
    bool collect = false;
    double slack = 0.0;
    std::vector<PointMatch> near; // points within slack of the best so far (a superset)
};

NearestPointIndex::NearestPointIndex(const GeoPosList &points, double cell_m)
    : m_points(points), m_cell(std::max(cell_m, 10.0) / EARTH_RADIUS_M)
{
    // Tracks run through a cell as one run of consecutive points, so runs are few.
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        const Vec3 v = unitVector(points[i].lat, points[i].lon);
        const std::uint64_t key =
            keyOf(static_cast<int>(std::floor(v.x / m_cell)), static_cast<int>(std::floor(v.y / m_cell)),
                  static_cast<int>(std::floor(v.z / m_cell)));
        if (!m_runs.empty() && m_runs.back().key == key && m_runs.back().end == i)
            ++m_runs.back().end;
        else
            m_runs.push_back({key, i, i + 1});
    }
    std::stable_sort(m_runs.begin(), m_runs.end(), [](const Run &a, const Run &b) { return a.key < b.key; });
    for (size_t r = 0; r < m_runs.size(); ++r) {
        if (m_keys.empty() || m_keys.back() != m_runs[r].key) {
            m_keys.push_back(m_runs[r].key);
            m_first.push_back(static_cast<std::uint32_t>(r));
        }
    }
    m_first.push_back(static_cast<std::uint32_t>(m_runs.size()));
}

std::uint64_t NearestPointIndex::keyOf(int ix, int iy, int iz) const
{
    const auto part = [](int v) { return static_cast<std::uint64_t>(v + KEY_OFFSET); };
    return (part(ix) << (2 * KEY_BITS)) | (part(iy) << KEY_BITS) | part(iz);
}

void NearestPointIndex::visitRuns(size_t firstRun, size_t lastRun, Search &s) const
{
    for (size_t r = firstRun; r < lastRun; ++r) {
        for (int i = m_runs[r].begin; i < m_runs[r].end; ++i) {
            const double d = haversine_m(s.lat, s.lon, m_points[i].lat, m_points[i].lon);
            consider(i, d, s.best);
            if (s.collect && d <= s.best.distance_m + s.slack) s.near.push_back({i, d});
        }
    }
}

void NearestPointIndex::visitCell(std::uint64_t key, Search &s) const
{
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    if (it == m_keys.end() || *it != key) return;
    const size_t k = static_cast<size_t>(it - m_keys.begin());
    visitRuns(m_first[k], m_first[k + 1], s);
}

void NearestPointIndex::scanAllCells(Search &s) const
{
    // Every cell whose box could hold a point within reach of the best so far. The shells
    // already visited are visited again; their points only confirm what is known, and
    // candidates are de-duplicated by the caller.
    const auto axis = [&](std::uint64_t key, int shift, double q) {
        const int i = static_cast<int>((key >> shift) & ((1u << KEY_BITS) - 1)) - KEY_OFFSET;
        const double lo = i * m_cell;
        const double hi = lo + m_cell;
        return q < lo ? lo - q : (q > hi ? q - hi : 0.0);
    };
    std::vector<std::pair<double, size_t>> order;
    order.reserve(m_keys.size());
    for (size_t k = 0; k < m_keys.size(); ++k) {
        const double dx = axis(m_keys[k], 2 * KEY_BITS, s.q.x);
        const double dy = axis(m_keys[k], KEY_BITS, s.q.y);
        const double dz = axis(m_keys[k], 0, s.q.z);
        order.push_back({std::sqrt(dx * dx + dy * dy + dz * dz) * EARTH_RADIUS_M, k});
    }
    std::sort(order.begin(), order.end());
    for (const auto &[bound, k] : order) {
        // Arc length is at least the chord; nothing further can be the best or a candidate.
        if (bound > s.best.distance_m + s.slack + ROUNDING_M) break;
        visitRuns(m_first[k], m_first[k + 1], s);
    }
}

PointMatch NearestPointIndex::nearest(double lat, double lon, QList<PointMatch> *candidates,
                                      double slack_m) const
{
    Search s;
    s.lat = lat;
    s.lon = lon;
    s.q = unitVector(lat, lon);
    s.collect = candidates != nullptr;
    s.slack = slack_m;
    if (candidates) candidates->clear();
    if (m_points.isEmpty()) return {-1, std::numeric_limits<double>::infinity()};

    const int cx = static_cast<int>(std::floor(s.q.x / m_cell));
    const int cy = static_cast<int>(std::floor(s.q.y / m_cell));
    const int cz = static_cast<int>(std::floor(s.q.z / m_cell));
    bool settled = false;
    for (int k = 0; k <= MAX_SHELL && !settled; ++k) {
        for (int dx = -k; dx <= k; ++dx) {
            for (int dy = -k; dy <= k; ++dy) {
                const bool faceXY = std::abs(dx) == k || std::abs(dy) == k;
                for (int dz = -k; dz <= k; dz += (faceXY ? 1 : 2 * std::max(k, 1))) {
                    visitCell(keyOf(cx + dx, cy + dy, cz + dz), s);
                }
            }
        }
        // Points outside shells 0..k differ from the query by more than k cells on some axis.
        settled = k * m_cell * EARTH_RADIUS_M > s.best.distance_m + s.slack + ROUNDING_M;
    }
    if (!settled) scanAllCells(s);

    if (candidates) {
        std::sort(s.near.begin(), s.near.end(),
                  [](const PointMatch &a, const PointMatch &b) { return a.index < b.index; });
        int last = -1;
        for (const PointMatch &m : s.near) {
            if (m.index != last && m.distance_m <= s.best.distance_m + slack_m) candidates->append(m);
            last = m.index;
        }
    }
    return s.best;
}

} // namespace vexa
