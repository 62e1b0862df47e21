#pragma once

#include "track/geopos.h"

#include <QList>

#include <cstdint>
#include <optional>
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

// The same answers as nearest_point_brute_force, found through an index. Points at the same
// position are kept once, with their indices in order, so a track standing still costs one
// distance however many points it repeats. Distinct positions go into a grid over unit-sphere
// vectors, and the occupied cells into a k-d tree searched nearest box first: chord length
// orders points exactly as great-circle distance does, so a box's distance from the query
// bounds the distance of every point in it, near or far from the track. The exact haversine
// and tie rules then run on the few positions of the nearest boxes only.
class NearestPointIndex
{
public:
    // `cell_m`: cell edge in metres (chord), at least 10.
    explicit NearestPointIndex(const GeoPosList &points, double cell_m = 100.0);

    PointMatch nearest(double lat, double lon, QList<PointMatch> *candidates = nullptr,
                       double slack_m = 0.0) const;

    // The candidate the route planner's order takes: among the points within `slack_m` of the
    // nearest distance, the lowest index above `after`. Without listing the candidates, so
    // the cost stays small when thousands of points share the nearest position.
    std::optional<PointMatch> first_candidate_after(double lat, double lon, int after, double slack_m) const;
    // Whether point `index` is within `slack_m` of the nearest distance, with its distance.
    std::optional<PointMatch> candidate_at(double lat, double lon, int index, double slack_m) const;

    int size() const { return static_cast<int>(m_points.size()); }

private:
    struct Search; // one query's state
    struct Node    // a k-d tree node over occupied cells
    {
        int lo[3], hi[3]; // cell coordinate box, inclusive
        int begin, end;   // range in m_cellOrder
        int left = -1, right = -1;
    };

    std::uint64_t keyOf(int ix, int iy, int iz) const;
    int buildNode(int begin, int end);
    double boxDistance(const Node &n, const Search &s) const;
    void search(Search &s) const;
    void visitCell(int cell, Search &s) const;
    PointMatch best(double lat, double lon) const;

    const GeoPosList &m_points;
    double m_cell = 0.0; // cell edge in unit-sphere (chord) units

    // Distinct positions, numbered cell by cell; their point indices ascending.
    std::vector<GeoPos> m_pos;
    std::vector<int> m_posFirst; // m_indices offset of each position, plus one end entry
    std::vector<int> m_indices;  // point indices grouped by position

    // Occupied cells, keys ascending; each holds a range of positions.
    std::vector<std::uint64_t> m_keys;
    std::vector<int> m_cellPos;   // m_pos offset of each cell, plus one end entry
    std::vector<int> m_cellOrder; // cell numbers as the tree orders them
    std::vector<Node> m_nodes;    // the tree, root first
};

} // namespace vexa
