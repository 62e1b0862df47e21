#pragma once

#include <QString>

#include <optional>

class QMimeData;

namespace vexa {

// What an icon tile carries when it is dragged onto a tulip.
inline const QString ICON_TILE_MIME = QStringLiteral("application/x-vexa-icon-tile");

struct IconTile
{
    QString file;  // image path
    QString label; // shown in the status line
};

// A new drag payload for the tile (the drag takes ownership).
QMimeData *icon_tile_mime(const IconTile &tile);
// The tile a payload carries; nullopt for anything else or an empty file.
std::optional<IconTile> read_icon_tile(const QMimeData *mime);

} // namespace vexa
