#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace vexa {

// A caption laid out to fit a picture: the type shrinks from its full size down to a floor,
// and below the floor the text wraps to as many lines as it needs; lines break only between
// words, never inside one. Control characters are shown as spaces, and characters no
// installed font has are left out: neither is ever drawn as a box.
struct CaptionFit
{
    QFont font;
    QStringList lines;
    double line_height = 0.0;
    QSizeF size; // the picture's size: the box asked for, larger where the text needs it
};

// `font` carries the family and rendering hints; its size is set here, in pixels.
CaptionFit fit_caption(const QString &text, const QFont &font, const QSizeF &box, int full_px, int floor_px,
                       double margin);

// Draws the fitted lines centred in `area` (the fit's size).
void draw_caption(QPainter &painter, const CaptionFit &fit, const QRectF &area);

// The caption with every control character as a space and runs of blanks as one.
QString caption_visible_text(const QString &text);

} // namespace vexa
