#pragma once

#include "track/roadbookdocument.h"
#include "track/trackpoint.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

class QIODevice;

// The roadbook as an OpenRally GPX v1.0.3 file, the format rally event systems and reader
// devices take: GPX 1.1 with one waypoint per note carrying the OpenRally extensions, and the
// whole track. Core only, so the editor's File menu and `vexa-cli openrally` write the very
// same bytes.
namespace vexa {

inline const QString OPENRALLY_NS =
    QStringLiteral("http://www.openrally.org/xmlschemas/GpxExtensions/v1.0.3");
inline const QString GPX_NS = QStringLiteral("http://www.topografix.com/GPX/1/1");

// Size of the tulip picture: that of the sheet's tulip canvas, so junction points and icon
// positions (stored in the canvas frame) land where the sheet shows them.
constexpr int OPENRALLY_TULIP_W = 220;
constexpr int OPENRALLY_TULIP_H = 159;
// Size of the caption picture: the sheet's caption column beside the tulip.
constexpr int OPENRALLY_NOTES_W = 260;
constexpr int OPENRALLY_NOTES_H = 159;
// The caption's type: the sheet's 24 px where it fits, down to this floor before it wraps to
// more lines (the picture then grows taller rather than cut a word).
constexpr int OPENRALLY_CAPTION_FULL_PX = 24;
constexpr int OPENRALLY_CAPTION_FLOOR_PX = 12;

// The danger level an icon stands for, by its base file name. This table is the one place
// that says which shipped icons are danger marks:
//   a01_pericolo_1.png → 1, a02_pericolo_2.png → 2, a03_pericolo_3.png → 3.
const QMap<QString, int> &danger_icon_levels();
// The highest level among a note's icons; nullopt when it carries none of the danger icons.
std::optional<int> danger_level(const QList<IconRecord> &icons);

// The document for `track` with metadata name `title`. Draws text, so it needs the GUI
// application object (vexa-cli makes one, offscreen, for this command).
QByteArray openrally_gpx(const Track &track, const QString &title);

// The same document written piece by piece into `device`.
void write_openrally_gpx(QIODevice &device, const Track &track, const QString &title);

// Writes it over `path` atomically; the failure text ("<path>: <reason>"), or nullopt.
std::optional<QString> write_openrally_gpx(const QString &path, const Track &track, const QString &title);
// The same for a document: its track, named by its title as the editor shows it.
inline std::optional<QString> write_openrally_gpx(const QString &path, const RoadbookDocument &document)
{
    return write_openrally_gpx(path, document.database_traccia, document.titolo.trimmed());
}

} // namespace vexa
