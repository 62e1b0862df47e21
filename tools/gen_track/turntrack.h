#pragma once

#include "track/geopos.h"

#include <QList>

#include <cstdint>

// Roads of straight and gently curved pieces that meet at known turns, ridden and recorded as a
// GPS logger does (one fix a second at 20-90 km/h, noise, stops, recording gaps), with the true
// turns kept beside the recording. Deterministic for a seed; measures the note suggestions.
namespace vexa::gen {

struct TurnTrackSpec
{
    std::uint32_t seed = 1;
    double km = 80.0;          // road length
    double noiseM = 5.0;       // each fix off by up to this much east and north, uniformly
    bool stops = true;         // stand still now and then, some right before a turn
    bool gaps = true;          // lose the fix for 10-60 s now and then, on straights
    bool turns = true;         // false: one straight road with gentle bends only
    double minTurnDeg = 20.0;  // true turns drawn uniformly from this ...
    double maxTurnDeg = 180.0; // ... to this, either side
    double lat0 = 44.8;
    double lon0 = 10.3;
};

struct TrueTurn
{
    GeoPos apex;     // middle of the corner, on the road itself
    double deg = 0;  // signed, left negative
};

struct TurnTrack
{
    GeoPosList points;      // the recording
    QList<TrueTurn> turns;  // in road order
    double roadKm = 0.0;
    int stops = 0;
    int gaps = 0;
};

TurnTrack generateTurnTrack(const TurnTrackSpec &spec);

// How suggestions (positions of the suggested points and their signed angles) compare with the
// true turns: a true turn of `recallMinDeg` or more counts as found when a suggestion lies within
// `radiusM`; a suggestion is right when it lies within `radiusM` of a true turn of
// `precisionMinDeg` or more.
struct TurnScore
{
    int trueTurns = 0;   // of recallMinDeg or more
    int found = 0;
    int suggestions = 0;
    int matched = 0;
    double recall() const { return trueTurns ? double(found) / trueTurns : 1.0; }
    double precision() const { return suggestions ? double(matched) / suggestions : 1.0; }
};

TurnScore scoreSuggestions(const QList<TrueTurn> &turns, const GeoPosList &suggested, double radiusM = 25.0,
                           double recallMinDeg = 45.0, double precisionMinDeg = 30.0);

} // namespace vexa::gen
