#pragma once

// The checks a roadbook must pass before an event: paired speed zones and neutralisations,
// validation radii that do not overlap, notes far enough apart, danger 3 covered by a safety
// waypoint, the special stage start and finish in their places, and values within their rules.

#include "track/racedata.h"
#include "track/trackpoint.h"

#include <QList>
#include <QString>

namespace vexa {

struct RaceFinding
{
    enum class Level
    {
        Error,
        Warning
    };
    int num = 0; // the note's number, 1..N
    int idx = 0; // its track index
    Level level = Level::Error;
    QString code; // "dz-without-speed", ...
    QString text; // in the current language
};

// A member found broken when the document was read (and dropped from the note then), by the
// track index of its note.
struct RaceReadIssue
{
    int idx = 0;
    RaceInvalidMember member;
};

// Consecutive notes closer than this along the track are flagged.
constexpr double RACE_NOTES_MIN_M = 10.0;

// Every finding, in note order (within a note in the order of the rules). `readIssues` are
// reported as invalid values of their notes, next to those the notes hold now.
QList<RaceFinding> race_check(const Track &track, const QList<RaceReadIssue> &readIssues = {});

// "error" or "warning".
QString race_level_name(RaceFinding::Level level);

// The findings as vexa-cli prints them: {"findings":[{"num","level","code","text"}, ...]}.
QByteArray race_findings_json(const QList<RaceFinding> &findings);

} // namespace vexa
