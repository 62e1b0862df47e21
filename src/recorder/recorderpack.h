#pragma once

#include "track/boxmessage.h"
#include "track/trackpoint.h"

#include <QString>
#include <QStringList>

namespace vexa {

// The outcome of importing a recorder pack (a ZIP with one GPX, one voice-note list and the
// recordings). The pack is read in memory, never extracted. On success the new track with its
// voice waypoints and the boxes the editor shows after it; on failure the one box to show and
// no track: the caller's track stays as it was.
struct RecorderImportResult
{
    bool ok = false;
    BoxMessage failure;

    Track track;
    QString sourceName;       // the GPX member's base name without extension (`nome_file_gpx`)
    QString packPath;         // absolute path of the pack (`origine_zip`)
    int voiceWaypoints = 0;   // imported voice waypoints
    int notes = 0;            // `note_totali`
    QStringList collisions;   // names of the voice waypoints passed over
    QStringList missingAudio; // base names of imported voice waypoints the pack does not hold
    BoxMessage collisionBox;  // empty when there were no collisions; the import goes on
    BoxMessage summary;       // information box
    BoxMessage offer;         // the point reduction offer (question, default No)

    int points() const { return static_cast<int>(track.size()); }
};

RecorderImportResult import_recorder_pack(const QString &path);

} // namespace vexa
