#pragma once

#include <QString>

#include <vector>

// The baseline the GPX reader is measured against: expat with no namespace processing,
// reading only lat/lon of trkpt elements into a vector. Returns the number of points,
// -1 on error.
long long parseCoordinatesOnly(const QString &path, std::vector<double> &out);
