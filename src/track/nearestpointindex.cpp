/*
 * Finds the track point nearest to a position, and the points within a slack of that distance,
 * with ties going to the lowest index. The constructor sorts the points into a grid of cubes laid
 * over the unit sphere, merges bit-identical coordinates into one position with a list of indices,
 * and builds a k-d tree over the occupied cubes. A query seeks the best point first; a candidate
 * query then searches again within best plus slack. Boxes are pruned by chord length, while points
 * are compared by haversine distance, as in the brute-force function.
 */
#include "track/nearestpointindex.h"

#include "track/trackmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <queue>

namespace vexa {

namespace {

constexpr double DEG = M_PI / 180.0;
// Three coordinates of 21 bits fill 63 bits of a 64-bit key. A cube is at least 10 m wide, so a
// coordinate stays within about 637,100 either side of zero, inside the 1,048,576 that the offset
// allows.
constexpr int KEY_BITS = 21;
constexpr int KEY_OFFSET = 1 << (KEY_BITS - 1);
constexpr std::uint64_t KEY_MASK = (std::uint64_t(1) << KEY_BITS) - 1;
// Cells per k-d tree leaf.
constexpr int LEAF_CELLS = 4;
// Headroom for rounding between the computed haversine and the chord bounds, metres.
constexpr double ROUNDING_M = 0.01;
constexpr double INF = std::numeric_limits<double>::infinity();

struct Vec3
{
    double x, y, z;
};

// Works in three dimensions so that the poles and the 180 degree meridian need no special case:
// longitudes 179.999 and -179.999 land side by side.
Vec3 unitVector(double lat, double lon)
{
    const double p = lat * DEG;
    const double l = lon * DEG;
    const double c = std::cos(p);
    return {c * std::cos(l), c * std::sin(l), std::sin(p)};
}

// The tree meets points in no index order, so equal distances are settled here by the lower index,
// which is what a scan from index 0 would give.
void consider(int i, double d, PointMatch &best)
{
    if (d < best.distance_m || (d == best.distance_m && i < best.index)) best = {i, d};
}

bool finite(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon);
}

// Comparing bits gives exact identity. Zero and minus zero count as two positions, which costs an
// extra entry but changes no distance.
std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The table uses only the low bits of the hash, so the shifts and the multiplication bring the
// high bits of both coordinates down into them.
std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

// Undoes one part of keyOf(): axis 0 sits 42 bits up, axis 1 sits 21 and axis 2 at the bottom. A
// coordinate of -1 is stored as 1048575 and comes back as -1.
int coordOf(std::uint64_t key, int axis)
{
    const int shift = (2 - axis) * KEY_BITS;
    return static_cast<int>((key >> shift) & KEY_MASK) - KEY_OFFSET;
}

} // namespace

PointMatch nearest_point_brute_force(const GeoPosList &points, double lat, double lon,
                                     QList<PointMatch> *candidates, double slack_m)
{
    PointMatch best{-1, INF};
    std::vector<double> dist(static_cast<size_t>(points.size()));
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double d = haversine_m(lat, lon, points[i].lat, points[i].lon);
        dist[static_cast<size_t>(i)] = d;
        // Strictly less, so the first of several equal points stays; a NaN distance never wins,
        // and without a winner the index remains -1.
        if (d < best.distance_m) best = {static_cast<int>(i), d};
    }
    // A second pass, because the threshold is known only once the nearest distance is final.
    if (candidates) {
        candidates->clear();
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (dist[static_cast<size_t>(i)] <= best.distance_m + slack_m)
                candidates->append({static_cast<int>(i), dist[static_cast<size_t>(i)]});
        }
    }
    return best;
}

// The state of one query: the position in degrees for the haversine, the same as a unit vector for
// the box bounds, and the results. Each query makes its own, so the index itself stays unchanged.
struct NearestPointIndex::Search
{
    Search(double la, double lo) : lat(la), lon(lo), q(unitVector(la, lo)) {}
    // A query for every position within `radius_m` metres.
    static Search around(double la, double lo, double radius_m)
    {
        Search s(la, lo);
        s.ball = true;
        s.limit = radius_m;
        return s;
    }

    double lat, lon;
    Vec3 q;
    PointMatch best{-1, INF};
    // Ball mode: every position within `limit` goes to `inBall`; otherwise the nearest is sought.
    bool ball = false;
    double limit = 0.0;
    std::vector<std::pair<int, double>> inBall; // position, distance
};

NearestPointIndex::NearestPointIndex(const GeoPosList &points, double cell_m)
    : m_points(points), m_cell(std::max(cell_m, 10.0) / EARTH_RADIUS_M)
{
    const int n = static_cast<int>(points.size());

    // Cells first: a track runs through a cell as one run of consecutive points, so runs are
    // few and sorting them is cheap.
    struct Run
    {
        std::uint64_t key;
        int begin, end;
    };
    std::vector<Run> runs;
    for (int i = 0; i < n; ++i) {
        const GeoPos &p = points[i];
        if (!finite(p.lat, p.lon)) continue; // never nearer than anything, as in the definition
        const Vec3 v = unitVector(p.lat, p.lon);
        const std::uint64_t key =
            keyOf(static_cast<int>(std::floor(v.x / m_cell)), static_cast<int>(std::floor(v.y / m_cell)),
                  static_cast<int>(std::floor(v.z / m_cell)));
        // A skipped point ends the run: with points 0 to 2 and 4 in one cube and 3 not finite, the
        // runs are 0 to 2 and 4 alone, so index 3 never slips in.
        if (!runs.empty() && runs.back().key == key && runs.back().end == i)
            ++runs.back().end;
        else
            runs.push_back({key, i, i + 1});
    }
    // Stable, so runs of one cube stay in track order; the ascending index lists rely on it.
    std::stable_sort(runs.begin(), runs.end(), [](const Run &x, const Run &y) { return x.key < y.key; });

    // Then the distinct positions of each cell, by their exact bits. A cell's points are few,
    // or mostly repeats of the point before, so the lookup table stays small and in cache, and
    // the cell's index lists are filled in one local pass.
    std::vector<std::pair<int, int>> table; // (stamp, position) per slot
    std::vector<std::pair<int, int>> cell;  // (position, point index) of the cell, index order
    std::vector<int> count;                 // points of each position of the cell
    // A slot is in use only if it bears the current cube's stamp, so the table need not be cleared
    // between cubes. Stamps start at 1, which makes fresh slots with 0 empty.
    int stamp = 0;
    m_pos.reserve(static_cast<size_t>(n));
    m_indices.reserve(static_cast<size_t>(n));
    m_posFirst.reserve(static_cast<size_t>(n) + 1);
    for (size_t r = 0; r < runs.size();) {
        size_t e = r;
        int cellPoints = 0;
        while (e < runs.size() && runs[e].key == runs[r].key)
            cellPoints += runs[e].end - runs[e].begin, ++e;
        const int first = static_cast<int>(m_pos.size());
        m_keys.push_back(runs[r].key);
        m_cellPos.push_back(first);
        // A power of two at least twice the number of points, so the mask works and probing always
        // meets a free slot: 5 points give 16 slots.
        std::size_t size = 8;
        while (size < 2 * static_cast<std::size_t>(cellPoints))
            size <<= 1;
        if (table.size() < size) table.assign(size, {0, 0});
        ++stamp;
        cell.clear();
        cell.reserve(static_cast<size_t>(cellPoints));
        count.clear();
        int previous = -1;
        for (size_t k = r; k < e; ++k) {
            for (int i = runs[k].begin; i < runs[k].end; ++i) {
                const GeoPos &p = points[i];
                const std::uint64_t a = bitsOf(p.lat), b = bitsOf(p.lon);
                int id = -1;
                // Shortcut for a standstill, where many points in a row repeat one position; it
                // avoids the hash lookup.
                if (previous >= 0 && bitsOf(m_pos[static_cast<size_t>(previous)].lat) == a &&
                    bitsOf(m_pos[static_cast<size_t>(previous)].lon) == b) {
                    id = previous;
                } else {
                    std::size_t at = mix(a, b) & (size - 1);
                    while (table[at].first == stamp) {
                        const GeoPos &q = m_pos[static_cast<size_t>(table[at].second)];
                        if (bitsOf(q.lat) == a && bitsOf(q.lon) == b) {
                            id = table[at].second;
                            break;
                        }
                        // Linear probing, wrapping within the part of the table this cube uses,
                        // which may be smaller than the whole.
                        at = (at + 1) & (size - 1);
                    }
                    if (id < 0) {
                        id = static_cast<int>(m_pos.size());
                        table[at] = {stamp, id};
                        m_pos.push_back(p);
                        count.push_back(0);
                    }
                }
                cell.push_back({id, i});
                ++count[static_cast<size_t>(id - first)];
                previous = id;
            }
        }
        // The cell's positions and their indices, ascending (runs of one key keep index order).
        int offset = static_cast<int>(m_indices.size());
        // Turns counts into start offsets. With 10 indices stored already, counts of 2 and 1 give
        // starts 10 and 12 and a new size of 13.
        for (int &c : count) {
            m_posFirst.push_back(offset);
            const int here = c;
            c = offset; // from now on: where the position's next index goes
            offset += here;
        }
        m_indices.resize(static_cast<size_t>(offset));
        for (const auto &[id, i] : cell)
            m_indices[static_cast<size_t>(count[static_cast<size_t>(id - first)]++)] = i;
        r = e;
    }
    // Closing entries, so that the end of the last cube and of the last position can be read as
    // the start of the next one.
    m_cellPos.push_back(static_cast<int>(m_pos.size()));
    m_posFirst.push_back(static_cast<int>(m_indices.size()));
    std::vector<std::pair<int, int>>().swap(table);

    m_cellOrder.resize(m_keys.size());
    for (size_t k = 0; k < m_keys.size(); ++k)
        m_cellOrder[k] = static_cast<int>(k);
    if (!m_keys.empty()) {
        m_nodes.reserve(2 * m_keys.size() / LEAF_CELLS + 2);
        buildNode(0, static_cast<int>(m_keys.size()));
    }
}

std::uint64_t NearestPointIndex::keyOf(int ix, int iy, int iz) const
{
    // The offset makes negative coordinates non-negative before packing; otherwise their sign bits
    // would spill over the neighbouring parts.
    const auto part = [](int v) { return static_cast<std::uint64_t>(v + KEY_OFFSET); };
    return (part(ix) << (2 * KEY_BITS)) | (part(iy) << KEY_BITS) | part(iz);
}

// Builds the subtree over m_cellOrder from begin up to end and returns its node number. The root
// is built first and so has number 0, where search() starts.
int NearestPointIndex::buildNode(int begin, int end)
{
    const int id = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{});
    // Filled as a local and stored at the end: the recursive calls append to m_nodes, which could
    // move a node held by reference.
    Node node;
    node.begin = begin;
    node.end = end;
    for (int a = 0; a < 3; ++a) {
        node.lo[a] = std::numeric_limits<int>::max();
        node.hi[a] = std::numeric_limits<int>::min();
    }
    for (int i = begin; i < end; ++i) {
        const std::uint64_t key = m_keys[static_cast<size_t>(m_cellOrder[static_cast<size_t>(i)])];
        for (int a = 0; a < 3; ++a) {
            const int c = coordOf(key, a);
            node.lo[a] = std::min(node.lo[a], c);
            node.hi[a] = std::max(node.hi[a], c);
        }
    }
    if (end - begin > LEAF_CELLS) {
        // Splits the axis with the widest spread at the median by count, so both halves are
        // non-empty even when coordinates are equal: 9 cells become 4 and 5, and the 5 become 2
        // and 3.
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (node.hi[a] - node.lo[a] > node.hi[axis] - node.lo[axis]) axis = a;
        const int mid = begin + (end - begin) / 2;
        std::nth_element(m_cellOrder.begin() + begin, m_cellOrder.begin() + mid, m_cellOrder.begin() + end,
                         [&](int x, int y) {
                             return coordOf(m_keys[static_cast<size_t>(x)], axis) <
                                    coordOf(m_keys[static_cast<size_t>(y)], axis);
                         });
        node.left = buildNode(begin, mid);
        node.right = buildNode(mid, end);
    }
    m_nodes[static_cast<size_t>(id)] = node;
    return id;
}

// The chord, in metres, of an arc of `arc_m` metres (and of the rounding headroom above it):
// a box whose chord distance exceeds it holds no point within that arc. For far queries the
// chord is much shorter than the arc, so bounds are compared as chords.
static double chordLimit(double arc_m)
{
    // Headroom grows a little with the arc: the haversine loses digits towards the antipode.
    const double a = arc_m + ROUNDING_M + arc_m * 1e-9;
    // Half the circumference is the longest possible arc, so from there on nothing can be
    // excluded. Written as a negation so that NaN also ends up here, as does the infinite distance
    // before a first point is found.
    if (!(a < M_PI * EARTH_RADIUS_M)) return INF;
    return 2.0 * EARTH_RADIUS_M * std::sin(a / (2.0 * EARTH_RADIUS_M)) + ROUNDING_M;
}

double NearestPointIndex::boxDistance(const Node &n, const Search &s) const
{
    const double q[3] = {s.q.x, s.q.y, s.q.z};
    double sum = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double lo = n.lo[a] * m_cell;
        // A cube's number is the floor of its coordinate, so it reaches up to the next number;
        // without the 1 the box would lose its last layer and the bound could be too large.
        const double hi = (n.hi[a] + 1) * m_cell;
        const double d = q[a] < lo ? lo - q[a] : (q[a] > hi ? q[a] - hi : 0.0);
        sum += d * d;
    }
    return std::sqrt(sum) * EARTH_RADIUS_M; // the chord, metres
}

// Computes each distinct position's distance once, however many points share it. The nearest
// search needs only the position's first index, the lowest, while ball mode keeps the position and
// leaves the indices to the caller.
void NearestPointIndex::visitCell(int cell, Search &s) const
{
    for (int g = m_cellPos[static_cast<size_t>(cell)]; g < m_cellPos[static_cast<size_t>(cell) + 1]; ++g) {
        const GeoPos &p = m_pos[static_cast<size_t>(g)];
        const double d = haversine_m(s.lat, s.lon, p.lat, p.lon);
        if (s.ball) {
            if (d <= s.limit) s.inBall.push_back({g, d});
        } else {
            consider(m_indices[static_cast<size_t>(m_posFirst[static_cast<size_t>(g)])], d, s.best);
        }
    }
}

void NearestPointIndex::search(Search &s) const
{
    if (m_nodes.empty()) return;
    if (s.ball) {
        const double chordBall = chordLimit(s.limit);
        std::vector<int> stack{0};
        while (!stack.empty()) {
            const Node &n = m_nodes[static_cast<size_t>(stack.back())];
            stack.pop_back();
            // Skips the whole subtree, since a box lies around all cubes below it. The limit is
            // fixed in ball mode, so the order of visits does not matter.
            if (boxDistance(n, s) > chordBall) continue;
            if (n.left < 0) {
                for (int i = n.begin; i < n.end; ++i)
                    visitCell(m_cellOrder[static_cast<size_t>(i)], s);
            } else {
                stack.push_back(n.left);
                stack.push_back(n.right);
            }
        }
        return;
    }
    // Nearest box first; stop once the nearest box left is beyond the best found.
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    queue.push({boxDistance(m_nodes[0], s), 0});
    while (!queue.empty()) {
        const auto [bound, id] = queue.top();
        queue.pop();
        // The queue gives the smallest bound first, so once that one is too far, all the rest are
        // too. The limit is recomputed each time because the best distance shrinks as cells are
        // visited.
        if (bound > chordLimit(s.best.distance_m)) break;
        const Node &n = m_nodes[static_cast<size_t>(id)];
        if (n.left < 0) {
            for (int i = n.begin; i < n.end; ++i)
                visitCell(m_cellOrder[static_cast<size_t>(i)], s);
        } else {
            queue.push({boxDistance(m_nodes[static_cast<size_t>(n.left)], s), n.left});
            queue.push({boxDistance(m_nodes[static_cast<size_t>(n.right)], s), n.right});
        }
    }
}

PointMatch NearestPointIndex::best(double lat, double lon) const
{
    Search s(lat, lon);
    search(s);
    return s.best;
}

PointMatch NearestPointIndex::nearest(double lat, double lon, QList<PointMatch> *candidates,
                                      double slack_m) const
{
    if (candidates) candidates->clear();
    // The candidates were cleared just before, so a position that is not finite leaves an empty
    // list and not an old one.
    if (!finite(lat, lon)) return {-1, INF};
    const PointMatch b = best(lat, lon);
    if (candidates && b.index >= 0) {
        // The slack is added to the nearest distance: with 12.00 m and a slack of 0.05 m, points
        // up to 12.05 m away qualify.
        Search s = Search::around(lat, lon, b.distance_m + slack_m);
        search(s);
        std::vector<PointMatch> all;
        for (const auto &[g, d] : s.inBall)
            for (int k = m_posFirst[static_cast<size_t>(g)]; k < m_posFirst[static_cast<size_t>(g) + 1]; ++k)
                all.push_back({m_indices[static_cast<size_t>(k)], d});
        // Positions arrive in tree order, and a place passed twice holds indices far apart, so
        // only sorting gives the ascending order.
        std::sort(all.begin(), all.end(),
                  [](const PointMatch &x, const PointMatch &y) { return x.index < y.index; });
        candidates->reserve(static_cast<qsizetype>(all.size()));
        for (const PointMatch &pm : all)
            candidates->append(pm);
    }
    return b;
}

// Gives the lowest index above `after` among the candidates nearest() would list, without building
// or sorting that list. The slack counts from the overall nearest point, even if that one lies at
// or before `after`.
std::optional<PointMatch> NearestPointIndex::first_candidate_after(double lat, double lon, int after,
                                                                   double slack_m) const
{
    if (!finite(lat, lon)) return std::nullopt;
    const PointMatch b = best(lat, lon);
    if (b.index < 0) return std::nullopt;
    Search s = Search::around(lat, lon, b.distance_m + slack_m);
    search(s);
    std::optional<PointMatch> chosen;
    for (const auto &[g, d] : s.inBall) {
        const auto first = m_indices.begin() + m_posFirst[static_cast<size_t>(g)];
        const auto last = m_indices.begin() + m_posFirst[static_cast<size_t>(g) + 1];
        // Strictly greater than `after`: a position with indices 4 and 90 gives 90 after 4, and -1
        // admits index 0.
        const auto it = std::upper_bound(first, last, after);
        if (it != last && (!chosen || *it < chosen->index)) chosen = PointMatch{*it, d};
    }
    return chosen;
}

// Tests one given point with the same threshold as nearest(), so only the best distance has to be
// searched for.
std::optional<PointMatch> NearestPointIndex::candidate_at(double lat, double lon, int index,
                                                          double slack_m) const
{
    if (!finite(lat, lon) || index < 0 || index >= m_points.size()) return std::nullopt;
    const PointMatch b = best(lat, lon);
    const GeoPos &p = m_points[index];
    const double d = haversine_m(lat, lon, p.lat, p.lon);
    // Negated so that a NaN distance, from a track point without a finite position, is refused
    // too.
    if (!(d <= b.distance_m + slack_m)) return std::nullopt;
    return PointMatch{index, d};
}

} // namespace vexa
