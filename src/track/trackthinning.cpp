#include "track/trackthinning.h"

#include "track/trackmath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vexa {

namespace {

constexpr double DEG = M_PI / 180.0;

// Point-to-segment distance in the plane of radians, metres; shared by the public function
// and the pass so both measure identically.
// `exact` measures with hypot, the definition; otherwise with sqrt(ex² + ey²), which is faster
// and within a few units in the last place of it.
double planarDist(double x, double y, double x1, double y1, double x2, double y2, bool exact = true)
{
    const double dx = x2 - x1, dy = y2 - y1;
    double ex = x - x1, ey = y - y1;
    if (dx != 0.0 || dy != 0.0) {
        const double u = std::clamp((ex * dx + ey * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        ex = x - (x1 + u * dx);
        ey = y - (y1 + u * dy);
    }
    return (exact ? std::hypot(ey, ex) : std::sqrt(ex * ex + ey * ey)) * EARTH_RADIUS_M;
}

// Far wider than the gap between the two measures, far narrower than any real difference.
constexpr double NEAR_TIE = 1e-12;

struct Kept
{
    int src;          // index in the track before thinning
    int road_type_in; // possibly taken over from a dropped point
};

bool isNonNull(const QVariantMap &info, const char *key)
{
    const auto it = info.constFind(QLatin1String(key));
    return it != info.constEnd() && it->isValid() && !it->isNull();
}

// The near-duplicate pass as a list of kept points; the track itself is not touched.
std::vector<Kept> nearDuplicateKeep(const Track &t, double s, int &removed)
{
    removed = 0;
    const int n = static_cast<int>(t.size());
    std::vector<Kept> kept;
    kept.reserve(static_cast<size_t>(n));
    if (n < 3) {
        for (int i = 0; i < n; ++i)
            kept.push_back({i, t[i].road_type_in});
        return kept;
    }
    const auto dist = [&t](int a, int b) {
        return distanza_duplicati_m(t[a].lat_trackpoint, t[a].lon_trackpoint, t[b].lat_trackpoint,
                                    t[b].lon_trackpoint);
    };
    kept.push_back({0, t[0].road_type_in});
    bool lastProtected = is_duplicate_protected(t[0]);
    for (int i = 1; i < n - 1; ++i) {
        const Kept p = kept.back();
        if (dist(p.src, i) >= s) {
            kept.push_back({i, t[i].road_type_in});
            lastProtected = is_duplicate_protected(t[i]);
            continue;
        }
        const bool cp = is_duplicate_protected(t[i]);
        if (cp && !lastProtected) {
            kept.back() = {i, p.road_type_in};
            lastProtected = true;
            ++removed;
        } else if (cp && lastProtected) {
            kept.push_back({i, t[i].road_type_in});
        } else {
            ++removed;
        }
    }
    const int last = n - 1;
    if (dist(kept.back().src, last) >= s || lastProtected) {
        kept.push_back({last, t[last].road_type_in});
    } else {
        kept.back() = {last, t[last].road_type_in};
        ++removed;
    }
    return kept;
}

// RDP between protected indices over planar radian coordinates. keep[i] marks the result.
std::vector<char> rdpKeep(const std::vector<double> &x, const std::vector<double> &y,
                          const std::vector<char> &isNote, double tol)
{
    const int n = static_cast<int>(x.size());
    std::vector<char> keep(static_cast<size_t>(n), 0);
    if (n == 0) return keep;
    keep[0] = 1;
    keep[static_cast<size_t>(n - 1)] = 1;
    for (int i = 0; i < n; ++i) {
        if (!isNote[static_cast<size_t>(i)]) continue;
        for (int j = std::max(0, i - 2); j <= std::min(n - 1, i + 2); ++j)
            keep[static_cast<size_t>(j)] = 1;
    }
    std::vector<int> anchors;
    for (int i = 0; i < n; ++i) {
        if (keep[static_cast<size_t>(i)]) anchors.push_back(i);
    }

    const auto segDist = [&](int i, int a, int b, bool exact) {
        return planarDist(x[i], y[i], x[a], y[a], x[b], y[b], exact);
    };

    std::vector<std::pair<int, int>> stack;
    for (size_t k = 1; k < anchors.size(); ++k) {
        if (anchors[k] <= anchors[k - 1] + 1) continue;
        stack.push_back({anchors[k - 1], anchors[k]});
        while (!stack.empty()) {
            const auto [a, b] = stack.back();
            stack.pop_back();
            if (b <= a + 1) continue;
            // The scan runs on the fast measure; only where it cannot tell two points apart,
            // and for the final comparison with the tolerance, does the exact one decide. The
            // choice is thus the one the exact measure alone would make.
            double fmax = -1.0;
            int imax = -1;
            for (int i = a + 1; i < b; ++i) {
                const double f = segDist(i, a, b, false);
                if (f > fmax * (1.0 + NEAR_TIE)) {
                    fmax = f;
                    imax = i;
                } else if (f >= fmax * (1.0 - NEAR_TIE) && segDist(i, a, b, true) > segDist(imax, a, b, true)) {
                    fmax = f;
                    imax = i;
                }
            }
            if (segDist(imax, a, b, true) > tol) {
                keep[static_cast<size_t>(imax)] = 1;
                stack.push_back({a, imax});
                stack.push_back({imax, b});
            }
        }
    }
    return keep;
}

std::vector<char> rdpKeepTrack(const Track &t, const std::vector<Kept> &points, double tol)
{
    const size_t n = points.size();
    std::vector<double> x(n), y(n);
    std::vector<char> isNote(n);
    for (size_t j = 0; j < n; ++j) {
        const TrackPoint &p = t[points[j].src];
        x[j] = p.lon_trackpoint * DEG;
        y[j] = p.lat_trackpoint * DEG;
        isNote[j] = p.isNote() ? 1 : 0;
    }
    return rdpKeep(x, y, isNote, tol);
}

// Compacts the kept records to the front of the track in order (moved, not copied: thinning
// creates no records) and drops the rest; `indice` = position, and with `renumber` the notes
// are numbered 1..N. Kept sources ascend, so a record never moves backwards over one still
// to be read.
void compact(Track &track, const std::vector<Kept> &points, const std::vector<char> *keep, bool renumber)
{
    qsizetype w = 0;
    int number = 0;
    for (size_t j = 0; j < points.size(); ++j) {
        if (keep && !(*keep)[j]) continue;
        if (points[j].src != w) track[w] = std::move(track[points[j].src]);
        TrackPoint &p = track[w];
        p.road_type_in = points[j].road_type_in;
        p.indice = static_cast<int>(w);
        if (renumber && p.isNote()) p.waypoint_nota = ++number;
        ++w;
    }
    track.resize(w);
}

} // namespace

double dist_punto_linea_m(double lat, double lon, double lat1, double lon1, double lat2, double lon2)
{
    return planarDist(lon * DEG, lat * DEG, lon1 * DEG, lat1 * DEG, lon2 * DEG, lat2 * DEG);
}

double distanza_duplicati_m(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * DEG, p2 = lat2 * DEG;
    const double s1 = std::sin((p2 - p1) / 2.0);
    const double s2 = std::sin((lon2 * DEG - lon1 * DEG) / 2.0);
    const double h = s1 * s1 + std::cos(p1) * std::cos(p2) * (s2 * s2);
    return 2.0 * EARTH_RADIUS_M * std::asin(std::min(1.0, std::sqrt(h)));
}

bool is_duplicate_protected(const TrackPoint &p)
{
    if (p.isNote()) return true;
    if (!p.content) return false;
    const QVariantMap &info = p.content->info;
    return isNonNull(info, "wpt_tipo") || isNonNull(info, "audio_id") || isNonNull(info, "audio_file");
}

int rimuovi_punti_quasi_duplicati(Track &track, double soglia_m)
{
    int removed = 0;
    const std::vector<Kept> kept = nearDuplicateKeep(track, soglia_m, removed);
    compact(track, kept, nullptr, false);
    return removed;
}

std::vector<int> rdp_kept_indices(const Track &track, double soglia_m)
{
    std::vector<Kept> all;
    all.reserve(static_cast<size_t>(track.size()));
    for (int i = 0; i < static_cast<int>(track.size()); ++i)
        all.push_back({i, track[i].road_type_in});
    const std::vector<char> keep = rdpKeepTrack(track, all, soglia_m);
    std::vector<int> out;
    for (size_t i = 0; i < keep.size(); ++i) {
        if (keep[i]) out.push_back(static_cast<int>(i));
    }
    return out;
}

ThinningResult riduci_punti_rdp(Track &track, double soglia_rdp, const ThinningState &state)
{
    using Outcome = ThinningResult::Outcome;
    ThinningResult r;
    if (state.roadbook_caricato) {
        r.outcome = Outcome::RefusedRoadbook;
        r.statusAction = QStringLiteral("Riduzione punti non consentita su un roadbook.");
        return r;
    }
    if (state.file_modificato_flag) {
        r.outcome = Outcome::RefusedModified;
        r.box = {BoxMessage::Icon::Warning, QStringLiteral("Operazione non consentita"),
                 QStringLiteral("Il file è stato modificato. Salva o ricarica prima di ridurre i punti.")};
        return r;
    }

    const std::vector<Kept> afterDup = nearDuplicateKeep(track, SOGLIA_DUPLICATI_M, r.duplicatesRemoved);
    r.pointsIn = static_cast<int>(afterDup.size());
    std::vector<char> keep;
    if (afterDup.size() >= 3) {
        keep = rdpKeepTrack(track, afterDup, soglia_rdp);
        r.pointsKept = static_cast<int>(std::count(keep.begin(), keep.end(), 1));
    } else {
        r.pointsKept = r.pointsIn;
    }

    if (r.duplicatesRemoved == 0 && r.pointsKept == r.pointsIn) {
        r.outcome = afterDup.size() < 3 ? Outcome::TooFewPoints : Outcome::NothingToReduce;
        if (r.outcome == Outcome::NothingToReduce)
            r.statusPlain = QStringLiteral("Nessun punto da ridurre: ") + state.nome_file_gpx +
                            QStringLiteral(" (") + QString::number(r.pointsIn) + QStringLiteral(" punti)");
        return r;
    }

    compact(track, afterDup, keep.empty() ? nullptr : &keep, true);
    r.outcome = Outcome::Reduced;
    r.notes = count_notes(track);
    r.statusAction = QStringLiteral("Duplicati eliminati: ") + QString::number(r.duplicatesRemoved) +
                     QStringLiteral("; RDP: ") + QString::number(r.pointsIn) + QStringLiteral(" → ") +
                     QString::number(r.pointsKept) + QStringLiteral(" punti; ") + QString::number(r.notes) +
                     QStringLiteral(" note protette");
    return r;
}

} // namespace vexa
