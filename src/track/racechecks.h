#pragma once

// The checks a roadbook must pass before an event: paired speed zones and neutralisations,
// validation radii that do not overlap, notes far enough apart, danger 3 covered by a safety
// waypoint, the special stage start and finish in their places, and values within their rules.

#include "track/racedata.h"
#include "track/trackpoint.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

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

// Hands each finding to `visit` in race_check()'s order, one at a time. Only the rules that
// need the whole roadbook keep anything before the walk (a few bytes per note), and a
// finding's text is made when it is handed out, so millions of findings cost little memory.
using RaceFindingVisitor = std::function<void(const RaceFinding &)>;
void race_check_each(const Track &track, const QList<RaceReadIssue> &readIssues,
                     const RaceFindingVisitor &visit);

// "error" or "warning".
QString race_level_name(RaceFinding::Level level);

// The findings as vexa-cli prints them: {"findings":[{"num","level","code","text"}, ...]}.
QByteArray race_findings_json(const QList<RaceFinding> &findings);

// The same document written a finding at a time: `sink` receives consecutive pieces (of some
// tens of KiB) whose concatenation equals race_findings_json() of the findings added.
class RaceFindingsJsonWriter
{
public:
    using Sink = std::function<void(const QByteArray &)>;
    explicit RaceFindingsJsonWriter(Sink sink);

    void add(const RaceFinding &finding);
    // Closes the document and hands out the rest; nothing may be added after.
    void finish();

private:
    void flushIfFull();

    Sink m_sink;
    QByteArray m_pending;
    bool m_empty = true;
    bool m_finished = false;
};

} // namespace vexa
