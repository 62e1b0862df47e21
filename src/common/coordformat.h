#pragma once

// Coordinates as files write them: six decimals, never outside their valid range once
// rounded. Longitude lies in [-180, 180): a value that rounds to 180 is the same meridian
// and is written as -180.000000; latitude is held in [-90, 90].

#include <QByteArray>
#include <QString>

namespace vexa {

// Six-decimal texts of a finite latitude / longitude.
QByteArray latitude_text(double lat);
QByteArray longitude_text(double lon);
inline QString latitude_string(double lat) { return QString::fromLatin1(latitude_text(lat)); }
inline QString longitude_string(double lon) { return QString::fromLatin1(longitude_text(lon)); }

// A longitude read from a file, in [-180, 180): 180 is read as -180.
double read_longitude(double lon);

} // namespace vexa
