#pragma once

#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "track/roadbookdocument.h"

namespace vexa {

// Opens the roadbook file at `path` into `document`: on success the file's track, title and
// logo take the place of the document's and it is not modified; otherwise the document is
// left as it was. The result says how it went (its track has moved into the document).
OpenedRoadbook open_document(RoadbookDocument &document, const QString &path, const IconLibrary &icons);

// Puts an opened roadbook `r` (its track moves) in place of the document's: read from `path`.
// The logo is left to the caller, who may fall back to a default one.
void take_opened_roadbook(RoadbookDocument &document, OpenedRoadbook &r, const QString &path);

// The metadata written with the document's track.
RoadbookMeta document_meta(const RoadbookDocument &document);

// Writes `document` over `path` atomically; once written, `path` is its file and it is not
// modified. On failure the document and any old file are as they were.
SaveResult save_document(RoadbookDocument &document, const QString &path, const IconLibrary &icons);

} // namespace vexa
