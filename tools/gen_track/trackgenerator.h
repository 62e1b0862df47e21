#pragma once

#include "track/geopos.h"

#include <QString>

#include <cstdint>

namespace vexa::gen {

struct TrackSpec
{
    int points = 100000;
    int waypoints = 200;
    std::uint32_t seed = 1;
    double lat0 = 45.5; // start, decimal degrees
    double lon0 = 7.5;
};

struct GeneratedTrack
{
    GeoPosList points;
    GeoPosList waypoints; // each a few metres off the track, on distinct points
};

// A track as a GPS logger records one: about 5 m between points with some noise, curves and
// long straights, standing-still clusters of points centimetres apart, and stretches ridden
// again (the same road in the same or the other direction). Deterministic for a seed.
GeneratedTrack generate(const TrackSpec &spec);

// Writes it as GPX 1.1 with elevation and time on every point, as devices do.
// False when the file cannot be written.
bool writeGpx(const GeneratedTrack &track, const QString &path);

} // namespace vexa::gen
