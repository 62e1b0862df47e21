#pragma once

#include "track/geopos.h"

#include <QList>

#include <cstdint>
#include <vector>

namespace vexa {

// A track point found for a position: its index and the haversine distance to it, metres.
struct PointMatch
{
    int index = -1;
    double distance_m = 0.0;
};

// The nearest track point to a position by the haversine distance (R = 6 371 000 m), the
// lowest index winning among equal distances; and, when asked, every point within
// `slack_m` of that nearest distance, in ascending index order. This is the definition; it
// costs one distance per point.
PointMatch nearest_point_brute_force(const GeoPosList &points, double lat, double lon,
                                     QList<PointMatch> *candidates = nullptr, double slack_m = 0.0);

// The same answers as nearest_point_brute_force, found through a grid over unit-sphere
// vectors. Chord length orders points exactly as great-circle distance does, so a cell's
// distance from the query bounds the distance of every point in it; the exact haversine and
// tie rules then run on the few points of the nearby cells only. Results are identical to
// the brute-force definition, including ties and far-away positions.
class NearestPointIndex
{
public:
    // `cell_m`: cell edge in metres (chord), at least 10.
    explicit NearestPointIndex(const GeoPosList &points, double cell_m = 100.0);

    PointMatch nearest(double lat, double lon, QList<PointMatch> *candidates = nullptr,
                       double slack_m = 0.0) const;

    int size() const { return static_cast<int>(m_points.size()); }

private:
    struct Run // consecutive track points lying in one cell
    {
        std::uint64_t key;
        int begin;
        int end; // one past the last
    };
    struct Search; // one query's state

    std::uint64_t keyOf(int ix, int iy, int iz) const;
    void visitCell(std::uint64_t key, Search &s) const;
    void visitRuns(size_t firstRun, size_t lastRun, Search &s) const;
    void scanAllCells(Search &s) const;

    const GeoPosList &m_points;
    double m_cell = 0.0;                // cell edge in unit-sphere (chord) units
    std::vector<Run> m_runs;            // sorted by key, then by index
    std::vector<std::uint64_t> m_keys;  // distinct cell keys, ascending
    std::vector<std::uint32_t> m_first; // m_runs offset of each key, plus one end entry
};

} // namespace vexa
