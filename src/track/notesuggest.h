#pragma once

#include "track/geopos.h"
#include "track/trackpoint.h"

#include <QList>
#include <QString>

#include <vector>

// Suggested notes from the track's shape alone: the places where a rider must act (turns,
// hairpins and U-turns, the bend a long straight ends in). Nothing here edits the track; the
// organiser accepts or rejects each suggestion.
namespace vexa {

struct SuggestOptions
{
    double minAngleDeg = 30.0;  // smallest net heading change that makes a turn
    double minGapM = 50.0;      // along-track distance kept between two suggestions
    double noteClearM = 30.0;   // no suggestion this close (along the track) to an existing note
    double windowM = 30.0;      // distance window of the heading measure, each side
    double netChordM = 80.0;    // length of the chords the net turn is measured between
    double smoothSigmaM = 12.0; // arc-length smoothing that takes the GPS jitter out
    double stopRadiusM = 10.0;  // fixes this close to the centroid of their run are jitter or a stop
    double hairpinDeg = 150.0;  // from here on a turn reads as a hairpin
};

struct NoteSuggestion
{
    int idx = 0;           // track index of the point of greatest curvature of the turn
    double km_prog = 0.0;  // cumulative distance along the track, km
    double turn_deg = 0.0; // signed net turn, degrees in [-180, 180]; left negative
    double strength = 0.0; // 0..1: how sharp and how large the turn is
    QString caption;       // draft caption in the interface language
};

// Finds the suggestions in track order. `notes` are the track indices of the existing notes.
// Runs in linear time; a track of fewer than 3 points gives none.
QList<NoteSuggestion> suggest_notes(const GeoPosList &points, const std::vector<int> &notes,
                                    const SuggestOptions &options = {});
// The same over the editor's track, its notes being the existing notes.
QList<NoteSuggestion> suggest_notes(const Track &track, const SuggestOptions &options = {});

// "SX 90°", "DX 45°", "TORNANTE SX" in the current catalogue language (bends under 45° carry
// the direction alone: their angle means little to a rider).
QString suggestion_caption(double turnDeg, double hairpinDeg = 150.0);

} // namespace vexa
