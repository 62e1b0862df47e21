#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace vexa {

// An imported tulip or caption picture (a PNG or SVG data address, as the OpenRally importer
// keeps it) drawn at `size`, its aspect kept and centred on white-free transparency; a null
// image when the address holds no picture. Decoded only as an image, never opened as a file
// or fetched as a link. Recent answers are cached, so repaints and rebuilds decode once.
QImage imported_picture_image(const QString &dataUri, const QSize &size);

} // namespace vexa
