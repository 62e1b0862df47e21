/*
 * Builds a synthetic track from a seeded random generator and writes it as GPX text. Points are
 * made stretch by stretch, with a position and heading carried from one to the next, then rounded
 * to the file's precision before waypoints are drawn near them. All draws come from one generator
 * in sequence, so adding or reordering a draw changes what follows for the same seed. The writer
 * only formats the finished result.
 */
#include "trackgenerator.h"

#include "track/nearestpointindex.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace vexa::gen {

namespace {

// Metres in one degree of latitude on a sphere of radius 6371 km, about 111195.
constexpr double M_PER_DEG = 6371000.0 * M_PI / 180.0;

// The moving position; each step starts where the last one ended.
struct Walker
{
    double lat, lon, heading; // heading in radians from north

    GeoPos step(double metres)
    {
        lat += metres * std::cos(heading) / M_PER_DEG;
        // A degree of longitude shrinks with the cosine of the latitude: at 45.5 degrees it is
        // about 77900 m, so 5 m due east adds about 0.000064 degrees.
        lon += metres * std::sin(heading) / (M_PER_DEG * std::cos(lat * M_PI / 180.0));
        return {lat, lon};
    }
};

// The value a reader gets back from the 7 decimals written, so the waypoint check below sees
// the file's own positions.
double asWritten(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.7f", v);
    return std::strtod(text, nullptr);
}

} // namespace

GeneratedTrack generate(const TrackSpec &spec)
{
    QRandomGenerator rng(spec.seed);
    // The upper bound is excluded, so uniform(200, 1500) cut to an int gives 200 to 1499.
    const auto uniform = [&rng](double a, double b) { return a + (b - a) * rng.generateDouble(); };
    GeneratedTrack out;
    GeoPosList &pts = out.points;
    pts.reserve(spec.points);
    Walker w{spec.lat0, spec.lon0, uniform(0, 2 * M_PI)};

    while (pts.size() < spec.points) {
        // Beyond 2000 points the shares are 4% repeated stretch, 6% standing still, 15% straight
        // and 75% winding. Up to then the first 4% falls through to standing still, making that
        // 10%.
        const double pick = rng.generateDouble();
        // Caps each stretch below, so the list ends at exactly spec.points.
        const int room = spec.points - static_cast<int>(pts.size());
        if (pick < 0.04 && pts.size() > 2000) {
            // Ride a stretch again, forwards or backwards, a couple of metres off.
            const int len = std::min(room, static_cast<int>(uniform(200, 1500)));
            // There are at least 2001 points and len is at most 1499, so the bound stays positive
            // and from + len - 1 is a valid index.
            const int from = rng.bounded(static_cast<int>(pts.size()) - len);
            const bool back = rng.bounded(2) == 1;
            for (int k = 0; k < len; ++k) {
                // With from 100 and len 3, backwards reads 102, 101, 100.
                const GeoPos &p = pts[back ? from + len - 1 - k : from + k];
                pts.append({p.lat + uniform(-2, 2) / M_PER_DEG, p.lon + uniform(-2, 2) / M_PER_DEG});
            }
            // The walker moves to the end of the repeated stretch, so the next one joins it
            // without a jump.
            w.lat = pts.last().lat;
            w.lon = pts.last().lon;
            w.heading = uniform(0, 2 * M_PI);
        } else if (pick < 0.10) {
            // Standing still: the receiver wanders a few centimetres.
            const int len = std::min(room, static_cast<int>(uniform(20, 300)));
            // The walker itself stays put, so the offsets do not add up to a drift.
            for (int k = 0; k < len; ++k)
                pts.append({w.lat + uniform(-0.3, 0.3) / M_PER_DEG, w.lon + uniform(-0.3, 0.3) / M_PER_DEG});
        } else if (pick < 0.25) {
            // A long straight.
            const int len = std::min(room, static_cast<int>(uniform(300, 3000)));
            for (int k = 0; k < len; ++k)
                pts.append(w.step(uniform(4.5, 5.5)));
        } else {
            // Winding road: the heading drifts.
            const int len = std::min(room, static_cast<int>(uniform(50, 400)));
            // Fixed for the stretch; at 0.08 radians a point, about 79 points make a full circle.
            const double turn = uniform(-0.08, 0.08);
            for (int k = 0; k < len; ++k) {
                w.heading += turn + uniform(-0.02, 0.02);
                pts.append(w.step(uniform(3.5, 6.5)));
            }
        }
    }

    for (GeoPos &p : pts)
        p = {asWritten(p.lat), asWritten(p.lon)};

    // Waypoints a few metres off distinct points, spread along the track; redrawn when two
    // would attach to the same point.
    const NearestPointIndex index(pts);
    std::set<int> taken;
    const int n = static_cast<int>(pts.size());
    // Only the n - 2 inner points can be taken, so 100 points yield at most 98 waypoints. With two
    // points the loop never runs.
    while (out.waypoints.size() < spec.waypoints && static_cast<int>(taken.size()) < n - 2) {
        const int i = 1 + rng.bounded(n - 2);
        const GeoPos p{asWritten(pts[i].lat + uniform(-3, 3) / M_PER_DEG),
                       asWritten(pts[i].lon + uniform(-3, 3) / M_PER_DEG)};
        // May differ from i, because the offset or a repeated stretch can bring another point
        // closer; the checks therefore use this index.
        const int at = index.nearest(p.lat, p.lon).index;
        if (at == 0 || at == n - 1 || !taken.insert(at).second) continue;
        out.waypoints.append(p);
    }
    return out;
}

// An existing file is emptied on opening, and a failed write leaves what was already written.
bool writeGpx(const GeneratedTrack &track, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray buf;
    buf.reserve(1 << 20);
    buf += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"gen_track\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n"
           "  <metadata><name>generated</name></metadata>\n";
    char line[256];
    for (qsizetype k = 0; k < track.waypoints.size(); ++k) {
        const GeoPos &w = track.waypoints[k];
        std::snprintf(line, sizeof line,
                      "  <wpt lat=\"%.7f\" lon=\"%.7f\"><name>WP %03lld</name><desc>bivio</desc></wpt>\n",
                      w.lat, w.lon, static_cast<long long>(k + 1));
        buf += line;
    }
    buf += "  <trk><name>generated</name><trkseg>\n";
    long long seconds = 0;
    for (const GeoPos &p : track.points) {
        // One second per point: for t = 99999 the time is day 2, 03:46:39.
        const long long t = seconds++;
        std::snprintf(
            line, sizeof line,
            "   <trkpt lat=\"%.7f\" "
            "lon=\"%.7f\"><ele>%.1f</ele><time>2024-05-%02lldT%02lld:%02lld:%02lldZ</time></trkpt>\n",
            p.lat, p.lon, 800.0 + std::fmod(t * 0.37, 400.0), 1 + (t / 86400) % 28, (t / 3600) % 24,
            (t / 60) % 60, t % 60);
        buf += line;
        // Writing out at about 1 MiB keeps memory bounded on long tracks.
        if (buf.size() > (1 << 20)) {
            if (f.write(buf) != buf.size()) return false;
            buf.clear();
        }
    }
    buf += "  </trkseg></trk>\n</gpx>\n";
    // The flush pushes out QFile's own buffer, so a late write error reaches the caller.
    return f.write(buf) == buf.size() && f.flush();
}

} // namespace vexa::gen
