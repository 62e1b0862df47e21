/*
 * Packs a tile's path and label into a compact JSON object under ICON_TILE_MIME and unpacks it
 * again, so both ends of a drag agree on one format.
 */
#include "sheet/iconmime.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

namespace vexa {

QMimeData *icon_tile_mime(const IconTile &tile)
{
    auto *mime = new QMimeData;
    const QJsonObject o{{QStringLiteral("file"), tile.file}, {QStringLiteral("label"), tile.label}};
    mime->setData(ICON_TILE_MIME, QJsonDocument(o).toJson(QJsonDocument::Compact));
    return mime;
}

std::optional<IconTile> read_icon_tile(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(ICON_TILE_MIME)) return std::nullopt;
    // Malformed JSON gives an empty object, whose empty path is refused below.
    const QJsonObject o = QJsonDocument::fromJson(mime->data(ICON_TILE_MIME)).object();
    IconTile tile{o.value(QStringLiteral("file")).toString(), o.value(QStringLiteral("label")).toString()};
    if (tile.file.isEmpty()) return std::nullopt;
    return tile;
}

} // namespace vexa
