/*
 * Draws a note's tulip as painter paths fitted to a box, and lone road samples that share its
 * stroking code. Tulip geometry is built in canvas units, with the note's point at the origin, y
 * growing downwards and the IN road coming up from below. One scale and offset then map it to
 * device units, while line widths, dot and arrowhead are sized in millimetres and stay the same at
 * any scale.
 */
#include "print/racetulip.h"

#include "sheet/tulippainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The sheet's canvas the stored junction and icon positions refer to.
constexpr double kCanvasW = 220.0;
constexpr double kCanvasH = 160.0;

// A single NaN in the span would spread through the scale to every point drawn, so broken
// junctions are skipped both when fitting and when drawing.
bool finite(const QPointF &pt)
{
    return std::isfinite(pt.x()) && std::isfinite(pt.y());
}

void strokeRoad(QPainter &p, const QPointF &a, const QPointF &b, int roadType, double mm)
{
    const PrintedRoad r = printed_road(roadType);
    // Round caps would lengthen each dash by half a width at both ends, cutting the 1.4 gap to
    // 0.4, hence flat ones for dashes.
    QPen pen(Qt::black, r.width_mm * mm, Qt::SolidLine, r.dashed ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin);
    if (r.dashed) pen.setDashPattern({2.2, 1.4}); // in pen widths
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path(a);
    path.lineTo(b);
    p.drawPath(path);
    if (r.centre_mm > 0) {
        p.setPen(QPen(Qt::white, r.centre_mm * mm, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
}

} // namespace

PrintedRoad printed_road(int roadType)
{
    switch (roadType) {
    case 1:
        return {2.2, 0.8, false}; // motorway
    case 2:
        return {1.6, 0.0, false}; // asphalt road
    case 3:
        return {1.0, 0.0, false}; // track
    case 4:
        return {0.8, 0.0, true}; // off-track
    default:
        return {1.2, 0.0, false};
    }
}

const QImage &PrintIconCache::image(const QString &path)
{
    auto it = m_images.find(path);
    if (it == m_images.end()) {
        QImage img(path);
        if (!img.isNull() && img.format() != QImage::Format_ARGB32_Premultiplied)
            img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A failed load is stored too, as a null image, so a bad path is not read again for each
        // note.
        it = m_images.insert(path, img);
    }
    return *it;
}

void paint_print_tulip(QPainter &p, const QRectF &box, double mm, const PrintTulip &t, PrintIconCache &icons)
{
    if (!t.b_in && !t.b_out) return;
    const double len = TulipPainter::vector_length(kCanvasW, kCanvasH);
    QPointF tip(0, -len);
    if (t.b_in && t.b_out) {
        // A turn of 0 puts the tip straight up at (0, -len), 90 puts it right at (len, 0).
        const double d = TulipPainter::turn_angle(*t.b_in, *t.b_out) * kPi / 180.0;
        tip = len * QPointF(std::sin(d), -std::cos(d));
    }
    const bool hasOut = t.b_in && t.b_out;

    // Fit what the roads span (not the icons) into the box with a margin.
    QRectF span(QPointF(-1, -1), QPointF(1, len));
    // The tip gets a tiny size because united() ignores a null rectangle.
    if (hasOut) span = span.united(QRectF(tip, QSizeF(0.1, 0.1)));
    for (const Junction &j : t.junctions)
        if (finite(j.pivot) && finite(j.punta)) span = span.united(QRectF(j.pivot, j.punta).normalized());
    const double margin = 3.0 * mm;
    const QRectF inner = box.adjusted(margin, margin, -margin, -margin);
    // Square the span so a straight-on tulip is not blown up sideways.
    const double side = std::max({span.width(), span.height(), len * 1.6});
    const double s = std::min(inner.width(), inner.height()) / side;
    const QPointF centre = inner.center() - s * span.center();
    const auto at = [&](const QPointF &q) { return centre + s * q; };

    p.save();
    // Icons took no part in the fit, so they may reach past the box; the clip cuts them there.
    p.setClipRect(box);
    p.setRenderHint(QPainter::Antialiasing, true);

    // Branches go first so the IN and OUT roads lie over them.
    for (const Junction &j : t.junctions)
        if (finite(j.pivot) && finite(j.punta))
            strokeRoad(p, at(j.pivot), at(j.punta), TulipPainter::branch_road_type(j), mm);

    strokeRoad(p, at({0, len}), at({0, 0}), t.rt_in, mm);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(at({0, len}), 1.3 * mm, 1.3 * mm);

    if (hasOut) {
        const QPointF a = at({0, 0});
        const QPointF b = at(tip);
        const QPointF v = (b - a) / std::max(1e-9, std::hypot(b.x() - a.x(), b.y() - a.y()));
        const QPointF n(-v.y(), v.x());
        const double headLen = 4.2 * mm;
        const double headHalf = std::max(2.0, printed_road(t.rt_out).width_mm * 1.4) * mm;
        // The shaft ends 3.36 mm before the tip, inside the 4.2 mm head, so its cap does not blunt
        // the point.
        strokeRoad(p, a, b - 0.8 * headLen * v, t.rt_out, mm);
        QPainterPath head(b);
        head.lineTo(b - headLen * v + headHalf * n);
        head.lineTo(b - headLen * v - headHalf * n);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(head);
    }

    for (const IconRecord &icon : t.icons) {
        if (icon.file.isEmpty()) continue;
        const QImage &natural = icons.image(icon.file);
        if (natural.isNull()) continue;
        const int shortSide = TulipPainter::icon_side(icon.file, natural.size(), kCanvasW, kCanvasH);
        const double m = std::min(natural.width(), natural.height());
        // Scales the shorter side to shortSide canvas units and keeps proportions: 200 × 100 with
        // 20 gives 40 × 20, times s.
        const QSizeF shown(natural.width() * shortSide / m * s, natural.height() * shortSide / m * s);
        const QPointF pos =
            icon.pos && finite(*icon.pos) ? *icon.pos : TulipPainter::default_icon_pos(kCanvasW, kCanvasH);
        p.save();
        p.translate(at(pos));
        p.rotate(std::isfinite(icon.angle) ? icon.angle : 0.0);
        if (icon.flipX) {
            // Mirroring alone would throw the picture left of its corner; the shift brings it back
            // onto the same rectangle.
            p.translate(shown.width(), 0);
            p.scale(-1, 1);
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(QPointF(0, 0), shown), natural);
        p.restore();
    }
    p.restore();
}

void paint_road_sample(QPainter &p, const QRectF &box, double mm, int roadType)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double y = box.center().y();
    strokeRoad(p, {box.left() + mm, y}, {box.right() - mm, y}, roadType, mm);
    p.restore();
}

} // namespace vexa
