#include "track/notesuggest.h"

#include "common/catalogue.h"
#include "track/trackmath.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vexa {

namespace {

constexpr double DEG = M_PI / 180.0;
constexpr double M_PER_DEG = EARTH_RADIUS_M * DEG;

double wrap180(double a)
{
    a = std::fmod(a, 360.0);
    if (a > 180.0) a -= 360.0;
    if (a <= -180.0) a += 360.0;
    return a;
}

// Planar offset in metres from a to b, scaled at their mean latitude: exact enough over the
// few hundred metres a heading is measured on, and far cheaper than the spherical bearing.
struct Local
{
    double dx, dy;
};
Local offset(double lat1, double lon1, double lat2, double lon2)
{
    const double c = std::cos((lat1 + lat2) * 0.5 * DEG);
    return {(lon2 - lon1) * c * M_PER_DEG, (lat2 - lat1) * M_PER_DEG};
}

double headingDeg(double lat1, double lon1, double lat2, double lon2)
{
    const Local o = offset(lat1, lon1, lat2, lon2);
    return std::atan2(o.dx, o.dy) / DEG;
}

// The track with its jitter taken out: each run of points that stays within the stop radius
// of its own centroid becomes one point (a stop becomes a single point; at walking pace two or
// three fixes merge), then the positions are smoothed along the arc length.
struct Cleaned
{
    std::vector<double> lat, lon; // smoothed positions
    std::vector<double> s;        // arc length of the smoothed positions, m
    std::vector<int> first, last; // original indices each cleaned point stands for
    std::vector<int> clusterOf;   // original index -> cleaned point
};

Cleaned clean(const GeoPosList &pts, const SuggestOptions &o)
{
    Cleaned c;
    const int n = static_cast<int>(pts.size());
    c.clusterOf.assign(n, 0);
    std::vector<double> rawLat, rawLon;
    rawLat.reserve(n / 2 + 1);
    rawLon.reserve(n / 2 + 1);
    const double r2 = o.stopRadiusM * o.stopRadiusM;

    int start = 0;
    double sumLat = pts[0].lat, sumLon = pts[0].lon;
    const auto flush = [&](int from, int to) {
        const int count = to - from + 1;
        rawLat.push_back(sumLat / count);
        rawLon.push_back(sumLon / count);
        c.first.push_back(from);
        c.last.push_back(to);
        const int k = static_cast<int>(rawLat.size()) - 1;
        for (int i = from; i <= to; ++i) c.clusterOf[i] = k;
    };
    for (int i = 1; i < n; ++i) {
        const int count = i - start;
        const double cLat = sumLat / count, cLon = sumLon / count;
        const Local d = offset(cLat, cLon, pts[i].lat, pts[i].lon);
        if (d.dx * d.dx + d.dy * d.dy >= r2) {
            flush(start, i - 1);
            start = i;
            sumLat = pts[i].lat;
            sumLon = pts[i].lon;
        } else {
            sumLat += pts[i].lat;
            sumLon += pts[i].lon;
        }
    }
    flush(start, n - 1);

    const int m = static_cast<int>(rawLat.size());
    std::vector<double> rawS(m, 0.0);
    for (int k = 1; k < m; ++k) {
        const Local d = offset(rawLat[k - 1], rawLon[k - 1], rawLat[k], rawLon[k]);
        rawS[k] = rawS[k - 1] + std::hypot(d.dx, d.dy);
    }

    // Gaussian weights by arc length; points farther than 3 sigma do not count.
    c.lat.resize(m);
    c.lon.resize(m);
    const double sigma = o.smoothSigmaM, reach = 3.0 * sigma;
    int lo = 0, hi = 0;
    for (int k = 0; k < m; ++k) {
        while (rawS[k] - rawS[lo] > reach) ++lo;
        while (hi + 1 < m && rawS[hi + 1] - rawS[k] <= reach) ++hi;
        double w = 0, la = 0, lo2 = 0;
        for (int j = lo; j <= hi; ++j) {
            const double d = (rawS[j] - rawS[k]) / sigma;
            const double wj = std::exp(-0.5 * d * d);
            w += wj;
            la += wj * rawLat[j];
            lo2 += wj * rawLon[j];
        }
        c.lat[k] = la / w;
        c.lon[k] = lo2 / w;
    }
    // The ends keep their own positions so the first and last headings stay true.
    c.lat.front() = rawLat.front();
    c.lon.front() = rawLon.front();
    c.lat.back() = rawLat.back();
    c.lon.back() = rawLon.back();

    c.s.assign(m, 0.0);
    for (int k = 1; k < m; ++k) {
        const Local d = offset(c.lat[k - 1], c.lon[k - 1], c.lat[k], c.lon[k]);
        c.s[k] = c.s[k - 1] + std::hypot(d.dx, d.dy);
    }
    return c;
}

struct Candidate
{
    int k = 0; // cleaned point of greatest curvature
    double turn = 0.0;
    double strength = 0.0;
};

} // namespace

QString suggestion_caption(double turnDeg, double hairpinDeg)
{
    const bool left = turnDeg < 0;
    const double a = std::abs(turnDeg);
    const Catalogue &cat = Catalogue::instance();
    if (a >= hairpinDeg)
        return cat.t(left ? QStringLiteral("suggest.caption.hairpin_left")
                          : QStringLiteral("suggest.caption.hairpin_right"));
    const QString side =
        cat.t(left ? QStringLiteral("suggest.caption.left") : QStringLiteral("suggest.caption.right"));
    if (a < 45.0) return side;
    // Whole multiples of 5 degrees: finer reads as precision the track does not have.
    const int rounded = static_cast<int>(std::lround(a / 5.0)) * 5;
    return side + QLatin1Char(' ') + QString::number(rounded) + QChar(0x00B0);
}

QList<NoteSuggestion> suggest_notes(const GeoPosList &points, const std::vector<int> &notes,
                                    const SuggestOptions &o)
{
    QList<NoteSuggestion> out;
    const int n = static_cast<int>(points.size());
    if (n < 3) return out;
    for (const GeoPos &p : points)
        if (!std::isfinite(p.lat) || !std::isfinite(p.lon)) return out;

    const Cleaned c = clean(points, o);
    const int m = static_cast<int>(c.s.size());
    if (m < 3) return out;
    const double W = o.windowM;

    // Chord ends of the window at each cleaned point: back[k] is the last point at least W
    // behind, fwd[k] the first at least W ahead (-1 where the track is too short).
    std::vector<int> back(m, -1), fwd(m, -1);
    for (int k = 0, j = -1; k < m; ++k) {
        while (j + 1 < k && c.s[k] - c.s[j + 1] >= W) ++j;
        back[k] = j;
    }
    for (int k = m - 1, j = m; k >= 0; --k) {
        while (j - 1 > k && c.s[j - 1] - c.s[k] >= W) --j;
        fwd[k] = j < m ? j : -1;
    }
    const auto hd = [&c](int a, int b) { return headingDeg(c.lat[a], c.lon[a], c.lat[b], c.lon[b]); };

    std::vector<float> turn(m, 0.0f);
    std::vector<char> valid(m, 0);
    for (int k = 0; k < m; ++k) {
        if (back[k] < 0 || fwd[k] < 0) continue;
        turn[k] = static_cast<float>(wrap180(hd(k, fwd[k]) - hd(back[k], k)));
        valid[k] = 1;
    }

    // A turn is a run of points whose windowed heading change is at least half the threshold;
    // its net change, from the heading before the run to the heading after it, must reach the
    // threshold. The net change also takes in the slow bend a long straight ends in, which no
    // single window sees whole.
    const double regionMin = 0.5 * o.minAngleDeg;
    std::vector<Candidate> cands;
    int k = 0;
    int prevEnd = -1;
    while (k < m) {
        if (!valid[k] || std::abs(turn[k]) < regionMin) {
            ++k;
            continue;
        }
        const int a = k;
        int b = k;
        while (b + 1 < m && valid[b + 1] && std::abs(turn[b + 1]) >= regionMin) {
            // A left then a right (an S) are two turns; near 180 the sign means nothing.
            const bool flip = (turn[b + 1] < 0) != (turn[b] < 0);
            if (flip && std::abs(turn[b]) < 135.0 && std::abs(turn[b + 1]) < 135.0) break;
            ++b;
        }
        k = b + 1;

        int peak = a;
        for (int j = a + 1; j <= b; ++j)
            if (std::abs(turn[j]) > std::abs(turn[peak])) peak = j;
        // The net change between chords of netChordM before and after the run: long enough to
        // average the jitter out, cut short where the previous or next run begins.
        int ja = back[a], mb = fwd[b];
        while (ja > 0 && c.s[a] - c.s[ja - 1] <= o.netChordM && ja - 1 > prevEnd) --ja;
        int nextStart = b + 1;
        while (nextStart < m && (!valid[nextStart] || std::abs(turn[nextStart]) < regionMin)) ++nextStart;
        while (mb + 1 < m && c.s[mb + 1] - c.s[b] <= o.netChordM && mb + 1 < nextStart) ++mb;
        prevEnd = b;
        double net = wrap180(hd(b, mb) - hd(ja, a));
        // The branch of the net change (a hairpin may read -179 or 181) from the sum of the
        // small steps across the run.
        double steps = 0;
        for (int j = ja + 1; j < mb; ++j) steps += wrap180(hd(j, j + 1) - hd(j - 1, j));
        double best = net;
        for (double alt : {net - 360.0, net + 360.0})
            if (std::abs(alt - steps) < std::abs(best - steps)) best = alt;
        net = std::clamp(best, -180.0, 180.0);
        if (std::abs(net) < o.minAngleDeg) continue;
        const double strength = std::clamp(0.5 * (std::abs(net) + std::abs(turn[peak])) / 180.0, 0.0, 1.0);
        cands.push_back({peak, net, strength});
    }

    // Existing notes, by arc length of the cleaned track (a stop counts as one place).
    std::vector<double> noteS;
    noteS.reserve(notes.size());
    for (int i : notes)
        if (i >= 0 && i < n) noteS.push_back(c.s[c.clusterOf[i]]);
    std::sort(noteS.begin(), noteS.end());
    const auto nearNote = [&](double s) {
        const auto it = std::lower_bound(noteS.begin(), noteS.end(), s);
        if (it != noteS.end() && *it - s < o.noteClearM) return true;
        return it != noteS.begin() && s - *(it - 1) < o.noteClearM;
    };

    // Stronger first; a weaker turn within the gap of a kept one gives way. The turns at notes
    // take part too and are dropped afterwards, so accepting a suggestion does not bring up the
    // weaker turn it had kept away.
    std::vector<int> order(cands.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return cands[x].strength > cands[y].strength; });
    std::vector<double> keptS; // sorted
    std::vector<int> kept;
    for (int ci : order) {
        const double s = c.s[cands[ci].k];
        const auto it = std::lower_bound(keptS.begin(), keptS.end(), s);
        if (it != keptS.end() && *it - s < o.minGapM) continue;
        if (it != keptS.begin() && s - *(it - 1) < o.minGapM) continue;
        keptS.insert(it, s);
        kept.push_back(ci);
    }
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](int ci) { return nearNote(c.s[cands[ci].k]); }),
               kept.end());
    std::sort(kept.begin(), kept.end(), [&](int x, int y) { return cands[x].k < cands[y].k; });

    // Cumulative distance as the waypoint metrics compute it, so km_prog matches the row the
    // note will get.
    std::vector<int> idxs;
    idxs.reserve(kept.size());
    for (int ci : kept) {
        const int kk = cands[ci].k;
        // The recorded fix nearest to the smoothed apex, among those of the apex and its two
        // neighbours (a thinned track keeps few fixes in a corner).
        int bestI = c.first[kk];
        double bestD = INFINITY;
        for (int i = c.first[std::max(0, kk - 1)]; i <= c.last[std::min(m - 1, kk + 1)]; ++i) {
            const Local d = offset(c.lat[kk], c.lon[kk], points[i].lat, points[i].lon);
            const double dd = d.dx * d.dx + d.dy * d.dy;
            if (dd < bestD) {
                bestD = dd;
                bestI = i;
            }
        }
        idxs.push_back(bestI);
    }
    double km = 0.0;
    int at = 0;
    for (int j = 0; j < static_cast<int>(kept.size()); ++j) {
        for (; at < idxs[j]; ++at)
            km += haversine_km(points[at].lat, points[at].lon, points[at + 1].lat, points[at + 1].lon);
        const Candidate &cd = cands[kept[j]];
        NoteSuggestion sg;
        sg.idx = idxs[j];
        sg.km_prog = km;
        sg.turn_deg = cd.turn;
        sg.strength = cd.strength;
        sg.caption = suggestion_caption(cd.turn, o.hairpinDeg);
        out.append(sg);
    }
    return out;
}

QList<NoteSuggestion> suggest_notes(const Track &track, const SuggestOptions &options)
{
    GeoPosList pts;
    pts.reserve(track.size());
    std::vector<int> notes;
    for (const TrackPoint &p : track) {
        pts.append({p.lat_trackpoint, p.lon_trackpoint});
        if (p.isNote()) notes.push_back(static_cast<int>(pts.size()) - 1);
    }
    return suggest_notes(pts, notes, options);
}

} // namespace vexa
