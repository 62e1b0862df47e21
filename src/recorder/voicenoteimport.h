#pragma once

#include "track/boxmessage.h"
#include "track/trackpoint.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace vexa {

// A voice note farther than this from every segment's inner foot is not placed, metres.
constexpr double AUDIO_PLACEMENT_MAX_M = 10.0;

// A position projected onto the line through A and B, in the voice note's local metric frame.
struct AudioProjection
{
    double lat = 0.0; // degrees
    double lon = 0.0;
    double distanza_m = 0.0;
    double t = 0.0; // 0 at A, 1 at B; not limited to that range
};

// The nearest segment (point i to i + 1) whose perpendicular foot lies within it.
struct AudioSegmentHit
{
    int segmento_idx = -1;
    double lat_proiettata = 0.0;
    double lon_proiettata = 0.0;
    double distanza_m = 0.0;
    double t = 0.0;
};

// Equirectangular frame centred on (lat, lon), R = 6 371 000 m; coincident A and B give t = 0.
AudioProjection _proietta_su_segmento(double lat, double lon, const TrackPoint &a, const TrackPoint &b);
// Every segment from `start` (held within the track) is tried; t outside [0, 1] is passed over;
// the smallest distance wins, the earlier segment on ties. None with fewer than two points.
std::optional<AudioSegmentHit> _trova_segmento_audio(const Track &track, double lat, double lon,
                                                     int start = 0);

// The members of a voice-note waypoint record in their documented order (placed records use
// all but the ones a not-placed record lacks, and the reverse).
const QStringList &voice_note_record_keys();

// The outcome of laying a voice-note list (bare JSON or inside a ZIP) over the open track.
// The track is never changed; on failure the lists must stay as they were.
struct VoiceNoteImportResult
{
    bool ok = false;
    BoxMessage failure; // the box to show; an information box for "no voice notes"

    QVariantList placed;       // `wpt_audio`, in sorted order
    QVariantList unplaced;     // `wpt_audio_non_collocati`
    QStringList unplacedNames; // for the report
    QStringList missing;       // file names not among the ZIP's members (repeats kept)
    BoxMessage report;         // information box
    QString status;            // status message, 3000 ms
};

VoiceNoteImportResult import_voice_notes(const Track &track, const QString &path);

} // namespace vexa
