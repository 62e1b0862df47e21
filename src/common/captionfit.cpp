/*
 * Lays a caption out as wrapped lines inside a box and paints them. fit_caption cleans the text,
 * then tries pixel sizes downwards until the lines fit, and at the smallest size enlarges the box
 * instead. draw_caption takes font, lines and line height from that result, so measuring and
 * painting use the same numbers.
 */
#include "common/captionfit.h"

#include "common/drawabletext.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vexa {

QString caption_visible_text(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool blank = c.category() == QChar::Other_Control || c.isSpace() ||
                           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        if (blank) {
            // A blank is added only after a visible character, so leading blanks vanish and runs
            // collapse: "\n A\t\tB " becomes "A B " here, and trimmed() drops the last space.
            if (!out.isEmpty() && !out.endsWith(QLatin1Char(' '))) out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out.trimmed();
}

namespace {

// Greedy wrap between words at the given width.
QStringList wrap(const QStringList &words, const QFontMetricsF &fm, double width)
{
    QStringList lines;
    QString line;
    for (const QString &word : words) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A word too wide for the width still gets a line of its own, so the caller has to check
        // the widest word itself.
        if (line.isEmpty() || fm.horizontalAdvance(candidate) <= width) {
            line = candidate;
        } else {
            lines << line;
            line = word;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

} // namespace

CaptionFit fit_caption(const QString &text, const QFont &font, const QSizeF &box, int full_px, int floor_px,
                       double margin)
{
    CaptionFit fit;
    fit.font = font;
    fit.size = box;
    // What no font can draw is left out rather than drawn as boxes.
    const QStringList words =
        drawable_text(caption_visible_text(text), font).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return fit;
    const double width = std::max(1.0, box.width() - 2 * margin);
    const double height = std::max(1.0, box.height() - 2 * margin);
    // A floor above the full size is lowered to it: with full 12 and floor 20 only 12 is tried,
    // and it counts as the floor.
    floor_px = std::max(1, std::min(floor_px, full_px));
    for (int px = full_px; px >= floor_px; --px) {
        fit.font.setPixelSize(px);
        const QFontMetricsF fm(fit.font);
        double widest = 0.0;
        for (const QString &w : words)
            widest = std::max(widest, fm.horizontalAdvance(w));
        fit.line_height = fm.lineSpacing();
        // At the floor, the picture grows to the longest word and to the lines needed.
        const double usable = px == floor_px ? std::max(width, widest) : width;
        fit.lines = wrap(words, fm, usable);
        const double needed = fit.lines.size() * fit.line_height;
        // Both tests are needed: the line count can fit the height while one unbreakable word
        // sticks out sideways.
        if (widest <= width && needed <= height) return fit;
        if (px == floor_px) {
            // Rounded up so that the text is not short of a fraction of a pixel: a widest word of
            // 130.2 with margin 4 needs 138.2 and gives a width of 139.
            fit.size = QSizeF(std::max(box.width(), std::ceil(widest + 2 * margin)),
                              std::max(box.height(), std::ceil(needed + 2 * margin)));
            return fit;
        }
    }
    return fit;
}

void draw_caption(QPainter &painter, const CaptionFit &fit, const QRectF &area)
{
    if (fit.lines.isEmpty()) return;
    painter.save();
    painter.setFont(fit.font);
    const double total = fit.lines.size() * fit.line_height;
    double y = area.top() + (area.height() - total) / 2.0;
    for (const QString &line : fit.lines) {
        painter.drawText(QRectF(area.left(), y, area.width(), fit.line_height),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += fit.line_height;
    }
    painter.restore();
}

} // namespace vexa
