#pragma once

#include <QList>

namespace vexa {

// A position in decimal degrees (WGS 84).
struct GeoPos
{
    double lat = 0.0;
    double lon = 0.0;
};

using GeoPosList = QList<GeoPos>;

} // namespace vexa
