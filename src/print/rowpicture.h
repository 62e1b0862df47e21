#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

namespace vexa {

// Frames a row picture with a black pen `penWidth` px wide (6 on a screen-sized picture; square
// caps, no antialiasing) and draws a vertical line over its full height at each column
// separator's horizontal centre.
void mark_row_picture(QImage &picture, const QList<int> &separatorCentres, int penWidth = 6);

// What goes into the PDF for one row: the picture scaled smoothly to fit `paper` (aspect
// kept), flattened onto white when it has transparency, then JPEG-compressed at quality 80
// and decoded again. Safe to call from any thread.
QImage paper_row_picture(const QImage &picture, const QSize &paper);

// The two halves of it: the picture scaled and flattened for paper, and its JPEG data at
// `quality` (empty without JPEG support). Safe to call from any thread.
QImage paper_row_image(const QImage &picture, const QSize &paper);
QByteArray row_jpeg(const QImage &image, int quality = 80);

} // namespace vexa
