#pragma once

#include <QString>

namespace vexa {

// Where a note keeps the pictures an OpenRally file gave it (PNG or SVG data addresses), in
// NoteContent::info: the tulip, shown faded under the note's own drawing and written back
// while the note has none, and the caption picture.
inline const QString OPENRALLY_TULIP_KEY = QStringLiteral("openrally_tulip");
inline const QString OPENRALLY_NOTES_KEY = QStringLiteral("openrally_notes");

} // namespace vexa
