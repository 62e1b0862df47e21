#pragma once

#include "sheet/iconlibrary.h"
#include "track/trackpoint.h"

#include <QByteArray>
#include <QString>

namespace vexa {

// What the window adds to the track in a saved roadbook.
struct RoadbookMeta
{
    QString titolo;    // the title field's text; trimmed when written
    QString logo_path; // the header logo's path; written only when not blank
};

// The roadbook document for the track: members `meta`, `notes`, `track` in that order.
// Distances, bearings and note numbers are computed afresh from the track; icons are stored
// as "icons/<name>" and those whose image cannot be found are left out.
QByteArray roadbook_document(const Track &track, const RoadbookMeta &meta, const IconLibrary &icons);

struct SaveResult
{
    bool ok = false;
    QString status; // "Roadbook saved." (timed), or error.save for the action form
};

// Builds the document and writes it over `path` atomically: on failure the old file is intact.
SaveResult save_roadbook_file(const QString &path, const Track &track, const RoadbookMeta &meta,
                              const IconLibrary &icons);

// Path the save dialog proposes: <slug of the title>.json in the folder of the last document
// opened or saved, else in the current working folder.
QString proposed_roadbook_path(const QString &title, const QString &lastRoadbookPath);

} // namespace vexa
