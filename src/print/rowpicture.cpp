/*
 * Draws the frame and separators on a row picture and prepares the picture for paper.
 * paper_row_picture() chains the other two paper steps and decodes the JPEG bytes again, so its
 * result carries the compression losses. The functions share no state, and a null picture comes
 * out null, or as empty bytes.
 */
#include "print/rowpicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace vexa {

void mark_row_picture(QImage &picture, const QList<int> &separatorCentres, int penWidth)
{
    if (picture.isNull()) return;
    QPainter p(&picture);
    if (!p.isActive()) return;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, std::max(1, penWidth), Qt::SolidLine, Qt::SquareCap));
    p.setBrush(Qt::NoBrush);
    // The stroke is centred on the outermost pixels, so about half its width is clipped, while
    // separators inside show it whole.
    p.drawRect(QRect(QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1)));
    for (const int x : separatorCentres)
        p.drawLine(QPoint(x, 0), QPoint(x, picture.height() - 1));
}

// Fitting also enlarges: on 1000x1000 paper, a 2000x500 picture becomes 1000x250 and a 200x50 one
// does too.
QImage paper_row_image(const QImage &picture, const QSize &paper)
{
    if (picture.isNull() || paper.isEmpty()) return {};
    // A picture rendered at the paper's size needs no scaling.
    QImage scaled = picture.size() == picture.size().scaled(paper, Qt::KeepAspectRatio)
                        ? picture
                        : picture.scaled(paper, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (scaled.hasAlphaChannel()) {
        QImage flat(scaled.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, scaled);
        p.end();
        scaled = flat;
    }
    return scaled;
}

QByteArray row_jpeg(const QImage &image, int quality)
{
    QByteArray jpeg;
    if (image.isNull()) return jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // A failed write may leave partial data; clearing it keeps empty meaning failure.
    if (!writer.write(image)) jpeg.clear();
    return jpeg;
}

QImage paper_row_picture(const QImage &picture, const QSize &paper)
{
    const QImage scaled = paper_row_image(picture, paper);
    const QByteArray jpeg = row_jpeg(scaled);
    if (jpeg.isEmpty()) return scaled; // no JPEG support: the plain picture
    QImage decoded;
    if (!decoded.loadFromData(jpeg, "jpeg")) return scaled;
    return decoded;
}

} // namespace vexa
