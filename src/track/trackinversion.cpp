/*
 * Reverses the track in place once its size and note count allow it, then rebuilds positions and
 * note numbers; both early returns leave the track untouched.
 */
#include "track/trackinversion.h"

#include "track/trackmath.h"

#include <algorithm>

namespace vexa {

InversionResult inverti_gpx(Track &track)
{
    InversionResult r;
    if (track.size() < 2) return r;
    if (count_notes(track) != 2) {
        r.outcome = InversionResult::Outcome::Refused;
        r.box = {BoxMessage::Icon::Warning, QStringLiteral("Operazione non consentita"),
                 QStringLiteral("Puoi invertire solo se esistono le sole due note iniziali/finali.")};
        return r;
    }
    std::reverse(track.begin(), track.end());
    const qsizetype last = track.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        TrackPoint &p = track[i];
        p.indice = static_cast<int>(i);
        // The reversal carried the old numbers along with their points, so the ends become 1 and 2
        // and each inner point null.
        p.waypoint_nota = i == 0 ? QVariant(1) : (i == last ? QVariant(2) : nullValue());
    }
    r.outcome = InversionResult::Outcome::Inverted;
    r.statusAction = QStringLiteral("Invertita la traccia");
    return r;
}

} // namespace vexa
