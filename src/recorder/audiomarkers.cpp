/*
 * Looks up voice markers across the track and two waypoint lists, then reads or changes the record
 * found. find() yields a list and an index, which fields() and setImplemented() take. That
 * reference is a position, so it must be used before entries are inserted or removed ahead of it.
 */
#include "recorder/audiomarkers.h"

namespace vexa {

namespace {

const QString AUDIO_ID = QStringLiteral("audio_id");
const QString IMPLEMENTED = QStringLiteral("audio_implementato");

// Without the null test, a null `audio_id` would read as empty text and match an empty id.
bool matches(const QVariantMap &record, const QString &id)
{
    const auto it = record.constFind(AUDIO_ID);
    return it != record.constEnd() && !it.value().isNull() && it.value().toString() == id;
}

} // namespace

std::optional<AudioMarkerRef> AudioMarkers::find(const QString &id) const
{
    for (int i = 0; i < track.size(); ++i) {
        const TrackPoint &p = track[i];
        if (p.content && matches(p.content->info, id)) return AudioMarkerRef{AudioMarkerRef::List::Track, i};
    }
    for (int i = 0; i < placed.size(); ++i)
        if (matches(placed[i].toMap(), id)) return AudioMarkerRef{AudioMarkerRef::List::Placed, i};
    for (int i = 0; i < unplaced.size(); ++i)
        if (matches(unplaced[i].toMap(), id)) return AudioMarkerRef{AudioMarkerRef::List::Unplaced, i};
    return std::nullopt;
}

// value() gives a default element for an index out of range, such as the -1 of a fresh reference,
// instead of asserting.
QVariantMap AudioMarkers::fields(const AudioMarkerRef &ref) const
{
    switch (ref.list) {
    case AudioMarkerRef::List::Track:
        return track.value(ref.index).noteView().info;
    case AudioMarkerRef::List::Placed:
        return placed.value(ref.index).toMap();
    case AudioMarkerRef::List::Unplaced:
        return unplaced.value(ref.index).toMap();
    }
    return {};
}

void AudioMarkers::setImplemented(const AudioMarkerRef &ref, bool implemented)
{
    const auto setIn = [&](QVariantList &list) {
        if (ref.index < 0 || ref.index >= list.size()) return;
        // toMap() returns a copy, so the changed map must be stored back into the list.
        QVariantMap m = list[ref.index].toMap();
        m.insert(IMPLEMENTED, implemented);
        list[ref.index] = m;
    };
    switch (ref.list) {
    case AudioMarkerRef::List::Track:
        if (ref.index >= 0 && ref.index < track.size())
            track[ref.index].note().info.insert(IMPLEMENTED, implemented);
        break;
    case AudioMarkerRef::List::Placed:
        setIn(placed);
        break;
    case AudioMarkerRef::List::Unplaced:
        setIn(unplaced);
        break;
    }
}

std::optional<AudioMarkerRef> _trova_marcatore_audio(const AudioMarkers &markers, const QString &id)
{
    return markers.find(id);
}

} // namespace vexa
