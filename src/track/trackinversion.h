#pragma once

#include "track/boxmessage.h"
#include "track/trackpoint.h"

namespace vexa {

struct InversionResult
{
    enum class Outcome
    {
        TooFewPoints, // fewer than 2 points: nothing shown
        Refused,      // notes besides start and finish: box
        Inverted,     // statusAction; the track is marked modified and refreshed
    };
    Outcome outcome = Outcome::TooFewPoints;
    BoxMessage box;
    QString statusAction;
};

// Reverses the direction of travel of a track whose only notes are its start and finish.
// Every field stays with its point (road types are not swapped, the old finish note's content
// becomes note 1's); `indice` and `waypoint_nota` are rewritten. Inverting twice restores the
// track.
InversionResult inverti_gpx(Track &track);

} // namespace vexa
