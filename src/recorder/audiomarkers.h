#pragma once

#include "track/trackpoint.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace vexa {

// Where an audio marker lives: a track point with voice waypoint keys, or a voice-note
// waypoint record of the placed or not-placed list.
struct AudioMarkerRef
{
    enum class List
    {
        Track,
        Placed,
        Unplaced
    };
    List list = List::Track;
    int index = -1;
};

// The audio markers the window keeps, by reference: a lookup never copies a list.
struct AudioMarkers
{
    Track &track;
    QVariantList &placed;   // `wpt_audio`
    QVariantList &unplaced; // `wpt_audio_non_collocati`

    // Identifiers compared as text: track points in order, then placed, then not placed; the
    // first record whose `audio_id` equals `id`. Records without `audio_id` never match.
    std::optional<AudioMarkerRef> find(const QString &id) const;
    // The record's members (for a track point, its voice waypoint keys).
    QVariantMap fields(const AudioMarkerRef &ref) const;
    void setImplemented(const AudioMarkerRef &ref, bool implemented);
};

std::optional<AudioMarkerRef> _trova_marcatore_audio(const AudioMarkers &markers, const QString &id);

} // namespace vexa
