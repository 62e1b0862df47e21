#pragma once

#include "track/trackpoint.h"

#include <QList>
#include <QString>
#include <QVariantList>

// The array the map page's loadTrack draws: one entry per track point, then the voice-note
// markers. Rebuilt whole after every change of the track, so it is written straight into
// one buffer rather than through a JSON document tree.
namespace vexa {

// Voice-note waypoint records (maps), as the window keeps them.
using VoiceNoteRecords = QVariantList;

// JSON text, ASCII only. Each track entry has, in this order: lat, lon, flag (the point is
// a note with a non-zero number), wpt_tipo, audio_stato ("" when absent), ha_audio (false
// when absent), audio_id ("" when absent), audio_implementato (false when absent),
// in_traccia true. Then the records of wpt_audio and of wpt_audio_non_collocati, unchanged.
QString build_track_payload(const Track &track, const VoiceNoteRecords &wpt_audio = {},
                            const VoiceNoteRecords &wpt_audio_non_collocati = {});

// The same track in the compact form the page's loadTrackColumns takes, as one JSON object
// (ASCII): "lon" and "lat" hold the Base64 of the positions as little-endian doubles, exact
// to the bit; "points" lists [index, properties] for each point that is a note or carries
// note content (the properties are those of build_track_payload's entries, without lat, lon
// and in_traccia); "markers" holds the records of wpt_audio, then of
// wpt_audio_non_collocati, unchanged. A million points make some 22 MB of text instead of
// the ~150 MB of the entry array.
QString build_track_columns(const Track &track, const VoiceNoteRecords &wpt_audio = {},
                            const VoiceNoteRecords &wpt_audio_non_collocati = {});

} // namespace vexa
