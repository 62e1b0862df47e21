#pragma once

#include "track/boxmessage.h"
#include "track/trackpoint.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vexa {

// The track as a GPX 1.1 document in UTF-8: the declaration on its own line, then the whole
// document on one line. One `wpt` per note (named by its number) before the `trk`; the `trk`
// named `trackName`, or "traccia" when that is empty; coordinates fixed with 6 decimals.
// Points without a finite position are left out.
QByteArray gpx_document(const Track &track, const QString &trackName);

// Writes the document atomically (a temporary file renamed over the target), so a failure
// never leaves a half-written file. Returns the box to show on failure.
std::optional<BoxMessage> write_gpx_file(const QString &path, const Track &track, const QString &trackName);

// The proposed file of the export: the folder of `lastRoadbookPath` (the working folder when
// empty), and the slug of the first non-empty of the trimmed title, the source name and
// "traccia", with ".gpx".
QString proposed_gpx_path(const QString &lastRoadbookPath, const QString &title,
                          const QString &nome_file_gpx);

// Appends ".gpx" when the name does not end with it in any case.
QString with_gpx_suffix(const QString &path);

// The refusal of an export without a track (fewer than 2 points), or nullopt.
std::optional<BoxMessage> gpx_export_refusal(const Track &track);

} // namespace vexa
