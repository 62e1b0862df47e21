// Differential fuzzing of the GPX reader's fast scanner against the expat reader: for any
// input both must succeed or fail alike and read the same values, or the scanner is wrong.
#include "track/gpxreader.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same(const vexa::GpxData &x, const vexa::GpxData &y)
{
    if (x.creator != y.creator || x.trackPointError != y.trackPointError || x.waypointError != y.waypointError ||
        x.trackPoints.size() != y.trackPoints.size() || x.waypoints.size() != y.waypoints.size())
        return false;
    for (qsizetype i = 0; i < x.trackPoints.size(); ++i)
        if (!sameBits(x.trackPoints[i].lat, y.trackPoints[i].lat) || !sameBits(x.trackPoints[i].lon, y.trackPoints[i].lon))
            return false;
    for (qsizetype i = 0; i < x.waypoints.size(); ++i) {
        const auto &v = x.waypoints[i];
        const auto &w = y.waypoints[i];
        if (!sameBits(v.lat, w.lat) || !sameBits(v.lon, w.lon) || v.name != w.name || v.time != w.time ||
            v.desc != w.desc)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    vexa::GpxReader fast;
    vexa::GpxReader full;
    full.setFastPathEnabled(false);
    const bool a = fast.readBytes(bytes);
    const bool b = full.readBytes(bytes);
    if (a != b || fast.error() != full.error() || fast.errorString() != full.errorString() ||
        fast.errorLine() != full.errorLine() || !same(fast.data(), full.data()))
        std::abort();
    return 0;
}
