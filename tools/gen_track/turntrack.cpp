#include "turntrack.h"

#include "track/trackmath.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexa::gen {

namespace {

constexpr double DEG = M_PI / 180.0;
constexpr double M_PER_DEG = 6371000.0 * DEG;

struct Road
{
    std::vector<double> x, y; // one metre apart along the road, metres east and north
    std::vector<double> vmax; // speed limit of the piece at each metre, m/s
    std::vector<double> turnU; // arc length of each turn's apex
    std::vector<double> turnV; // speed through each turn, m/s
};

} // namespace

TurnTrack generateTurnTrack(const TurnTrackSpec &spec)
{
    QRandomGenerator rng(spec.seed);
    const auto uniform = [&rng](double a, double b) { return a + (b - a) * rng.generateDouble(); };
    TurnTrack out;
    Road road;
    double x = 0, y = 0, h = uniform(0, 2 * M_PI);
    const auto step = [&](double dh, double vmax) {
        h += dh;
        x += std::sin(h);
        y += std::cos(h);
        road.x.push_back(x);
        road.y.push_back(y);
        road.vmax.push_back(vmax);
    };
    road.x.push_back(x);
    road.y.push_back(y);
    road.vmax.push_back(20.0);

    const double total = spec.km * 1000.0;
    QList<std::pair<double, double>> turnsLocal; // apex (x, y) per turn, with the signed angle
    QList<double> turnDeg;
    while (static_cast<double>(road.x.size()) < total) {
        const double vmax = uniform(50, 90) / 3.6;
        if (rng.generateDouble() < 0.4) {
            // A gentle bend of the road, 3 to 20 degrees over 150 m or more: turns stay at least
            // 150 m apart, as on the straights.
            const double radius = uniform(450, 1500);
            const int len = static_cast<int>(std::max(150.0, uniform(3, 20) * DEG * radius));
            const double angle = std::min(20.0 * DEG, len / radius) * (rng.bounded(2) ? 1 : -1);
            for (int k = 0; k < len; ++k) step(angle / len, vmax);
        } else {
            const int len = static_cast<int>(uniform(150, 1200));
            for (int k = 0; k < len; ++k) step(0, vmax);
        }
        if (!spec.turns) continue;
        const double a = uniform(spec.minTurnDeg, spec.maxTurnDeg);
        const double sign = rng.bounded(2) ? 1.0 : -1.0;
        double r;
        if (a >= 150)
            r = rng.generateDouble() < 0.2 ? 3.0 : uniform(5, 12); // a turn on the spot, or a hairpin
        else if (a >= 90)
            r = uniform(8, 20);
        else
            r = uniform(10, 35);
        const int len = std::max(2, static_cast<int>(std::lround(a * DEG * r)));
        const double vt = (90.0 - 70.0 * a / 180.0) / 3.6;
        for (int k = 0; k < len; ++k) {
            step(sign * a * DEG / len, vt);
            if (k == len / 2 - 1 || (len == 2 && k == 0)) {
                road.turnU.push_back(static_cast<double>(road.x.size() - 1));
                road.turnV.push_back(vt);
                turnsLocal.append({x, y});
                turnDeg.append(sign * a);
            }
        }
    }
    const int nRoad = static_cast<int>(road.x.size());
    out.roadKm = (nRoad - 1) / 1000.0;

    // Speed: the piece's limit, down to the turn's speed near each turn, braking and
    // accelerating at 0.1 m/s per metre.
    std::vector<double> v(road.vmax);
    for (size_t t = 0; t < road.turnU.size(); ++t) {
        const int u0 = static_cast<int>(road.turnU[t]);
        for (int d = -300; d <= 300; ++d) {
            const int u = u0 + d;
            if (u < 0 || u >= nRoad) continue;
            v[u] = std::min(v[u], road.turnV[t] + 0.1 * std::abs(d));
        }
    }

    const auto nearTurn = [&](double u, double within) {
        const auto it = std::lower_bound(road.turnU.begin(), road.turnU.end(), u - within);
        return it != road.turnU.end() && *it <= u + within;
    };
    const auto toGeo = [&](double px, double py) {
        const double lat = spec.lat0 + py / M_PER_DEG;
        return GeoPos{lat, spec.lon0 + px / (M_PER_DEG * std::cos(spec.lat0 * DEG))};
    };
    for (qsizetype t = 0; t < turnsLocal.size(); ++t)
        out.turns.append({toGeo(turnsLocal[t].first, turnsLocal[t].second), turnDeg[t]});

    // Stops and gaps planned by arc length: about one stop every 5 km (a third of them queuing
    // 8-20 m before a turn), one gap every 8 km, on stretches at least 80 m from any turn.
    struct Event
    {
        double u;
        bool stop;
        int seconds;
    };
    std::vector<Event> events;
    if (spec.stops) {
        for (double u = uniform(1000, 5000); u < nRoad - 500; u += uniform(2500, 7500)) {
            double at = u;
            if (rng.bounded(3) == 0 && spec.turns) {
                const auto it = std::lower_bound(road.turnU.begin(), road.turnU.end(), u);
                if (it != road.turnU.end()) at = *it - uniform(8, 20);
            }
            events.push_back({at, true, static_cast<int>(uniform(20, 120))});
        }
    }
    if (spec.gaps) {
        for (double u = uniform(2000, 8000); u < nRoad - 2000; u += uniform(4000, 12000)) {
            const int seconds = static_cast<int>(uniform(10, 60));
            // Far enough from a turn for the whole gap at up to 25 m/s.
            const double reach = seconds * 25.0 + 80.0;
            double at = u;
            while (at < nRoad - reach && nearTurn(at + reach / 2, reach / 2 + 80)) at += 50;
            if (at < nRoad - reach) events.push_back({at, false, seconds});
        }
    }
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.u < b.u; });

    const auto positionAt = [&](double u) {
        const int i = std::clamp(static_cast<int>(u), 0, nRoad - 2);
        const double f = std::clamp(u - i, 0.0, 1.0);
        return std::pair<double, double>{road.x[i] + f * (road.x[i + 1] - road.x[i]),
                                         road.y[i] + f * (road.y[i + 1] - road.y[i])};
    };
    const auto record = [&](double u) {
        const auto [px, py] = positionAt(u);
        out.points.append(toGeo(px + uniform(-spec.noiseM, spec.noiseM), py + uniform(-spec.noiseM, spec.noiseM)));
    };

    size_t next = 0;
    double u = 0;
    int gapLeft = 0;
    while (u < nRoad - 1) {
        while (next < events.size() && events[next].u <= u) {
            const Event &e = events[next++];
            if (e.stop) {
                for (int s = 0; s < e.seconds; ++s) record(u);
                ++out.stops;
            } else {
                gapLeft = e.seconds;
                ++out.gaps;
            }
        }
        if (gapLeft > 0)
            --gapLeft;
        else
            record(u);
        u += v[std::min(static_cast<int>(u), nRoad - 1)];
    }
    record(nRoad - 1);
    return out;
}

TurnScore scoreSuggestions(const QList<TrueTurn> &turns, const GeoPosList &suggested, double radiusM,
                           double recallMinDeg, double precisionMinDeg)
{
    TurnScore s;
    const auto near = [radiusM](const GeoPos &a, const GeoPos &b) {
        return haversine_m(a.lat, a.lon, b.lat, b.lon) <= radiusM;
    };
    for (const TrueTurn &t : turns) {
        if (std::abs(t.deg) < recallMinDeg) continue;
        ++s.trueTurns;
        if (std::any_of(suggested.begin(), suggested.end(), [&](const GeoPos &p) { return near(p, t.apex); }))
            ++s.found;
    }
    for (const GeoPos &p : suggested) {
        ++s.suggestions;
        if (std::any_of(turns.begin(), turns.end(),
                        [&](const TrueTurn &t) { return std::abs(t.deg) >= precisionMinDeg && near(p, t.apex); }))
            ++s.matched;
    }
    return s;
}

} // namespace vexa::gen
