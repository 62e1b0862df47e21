/*
 * Turns a picture held as a data address into an image of exactly the asked size. A lookup in a
 * shared cache comes first; on a miss the address is split into media type and bytes, and the type
 * alone picks the PNG or the SVG path. Failures come back as a null image.
 */
#include "sheet/importedpicture.h"

#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>

namespace vexa {

namespace {

// Sets `mime` and returns the decoded bytes, empty when there is no "data:" start or no comma. For
// "data:image/png;base64,iVBO" the comma is at 21, so the header is the 16 characters
// "image/png;base64". Base64 counts only as the last parameter; otherwise the body is
// percent-decoded.
QByteArray payload(const QString &dataUri, QString &mime)
{
    const qsizetype comma = dataUri.indexOf(QLatin1Char(','));
    if (!dataUri.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) || comma < 0) return {};
    const QStringList header = dataUri.mid(5, comma - 5).split(QLatin1Char(';'));
    mime = header.first().trimmed().toLower();
    const bool base64 = header.size() > 1 && header.last().trimmed().compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0;
    if (!base64) return QByteArray::fromPercentEncoding(dataUri.mid(comma + 1).toUtf8());
    QByteArray b = dataUri.mid(comma + 1).toLatin1();
    b.erase(std::remove_if(b.begin(), b.end(), [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }),
            b.end());
    return QByteArray::fromBase64(b);
}

QImage render(const QString &dataUri, const QSize &size)
{
    QString mime;
    const QByteArray bytes = payload(dataUri, mime);
    if (bytes.isEmpty() || size.isEmpty()) return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (mime == QLatin1String("image/png")) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        // Keeps the reader to the PNG format named above, whatever the bytes look like.
        reader.setDecideFormatFromContent(false);
        const QImage image = reader.read();
        if (image.isNull()) return {};
        const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter p(&out);
        // A 200x100 picture asked for at 60x60 scales to 60x30 and lands at (0, 15).
        p.drawImage(QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled);
        return out;
    }
    if (mime == QLatin1String("image/svg+xml")) {
        // The importer refused documents with a type, scripts or outside references.
        QXmlStreamReader check(bytes);
        // Malformed XML also ends this loop; isValid() below then decides.
        while (!check.atEnd()) {
            check.readNext();
            if (check.tokenType() == QXmlStreamReader::DTD) return {};
        }
        QSvgRenderer svg(bytes);
        if (!svg.isValid()) return {};
        svg.setAspectRatioMode(Qt::KeepAspectRatio);
        QPainter p(&out);
        svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        return out;
    }
    return {};
}

} // namespace

QImage imported_picture_image(const QString &dataUri, const QSize &size)
{
    if (dataUri.isEmpty()) return {};
    static QCache<QString, QImage> cache(64);
    const QString key = QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) +
                        QLatin1Char(':') + QString::number(qHash(dataUri), 16) + QLatin1Char(':') +
                        QString::number(dataUri.size());
    if (const QImage *hit = cache.object(key)) return *hit;
    const QImage image = render(dataUri, size);
    // The cache owns this copy. Null results are stored too, so a bad address is not decoded on
    // every repaint.
    cache.insert(key, new QImage(image));
    return image;
}

} // namespace vexa
