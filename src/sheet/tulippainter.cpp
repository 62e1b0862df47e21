/*
 * Draws the diagram in a frame whose origin is the canvas centre, and on request records where
 * each drawn icon landed in widget coordinates. The angle and length helpers are static so that
 * the canvas can test presses against the same geometry that is painted here. paint() moves the
 * origin, draws the roads, hands junctions and icons to their own methods and restores the painter
 * at the end. Icon pictures come from the shared cache by file name, first at natural size to work
 * out the proportions, then scaled.
 */
#include "sheet/tulippainter.h"

#include "sheet/iconimagecache.h"
#include "common/sheetformat.h"
#include "track/trackmath.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

constexpr double kPi = 3.14159265358979323846;
const QColor kBranchGrey(0x9e, 0x9e, 0x9e);

// A colour string that Qt cannot read falls back on light grey, so the road is still drawn.
QColor colourOf(const RoadStyle &s)
{
    QColor c(s.color);
    return c.isValid() ? c : QColor(0xdc, 0xdc, 0xdc);
}

QPen roadPen(const RoadStyle &s)
{
    QPen pen(colourOf(s), s.thickness, s.dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(true); // the width is in device pixels whatever the transform
    return pen;
}

// Cuts toward zero instead of rounding: 7.9 becomes 7 and -7.9 becomes -7, so opposite directions
// stay symmetrical about the centre.
QPoint truncated(const QPointF &p)
{
    return {int(p.x()), int(p.y())};
}

// A road between two points in a road style; a double road gets its white centre line.
void drawRoad(QPainter &p, const QPointF &a, const QPointF &b, const RoadStyle &s)
{
    const QLine line(truncated(a), truncated(b));
    p.setBrush(Qt::NoBrush);
    p.setPen(roadPen(s));
    p.drawLine(line);
    if (s.lines == 2) {
        // Drawn second along the same whole-pixel line, so the road colour remains as an edge on
        // both sides.
        QPen centre(Qt::white, s.roadCentreWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        centre.setCosmetic(true);
        p.setPen(centre);
        p.drawLine(line);
    }
}

bool finite(const QPointF &pt)
{
    return std::isfinite(pt.x()) && std::isfinite(pt.y());
}

void circle(QPainter &p, const QPointF &c, const QColor &fill, const QColor &outline)
{
    p.setPen(QPen(outline, 2));
    p.setBrush(fill);
    p.drawEllipse(c, 5.0, 5.0);
}

} // namespace

TulipPainter::TulipPainter(IconImageCache &cache) : m_cache(cache) {}

// A 150 × 100 canvas gives 36; the floor of 22 takes over once the shorter side drops below about
// 61 px.
double TulipPainter::vector_length(double w, double h)
{
    return std::max(22.0, 0.36 * std::min(w, h));
}

double TulipPainter::turn_angle(double b_in, double b_out)
{
    return tulip_turn_deg(b_in, b_out);
}

// A NaN or infinite stored angle counts as absent, here and in out_angle().
double TulipPainter::in_angle(const TulipState &s)
{
    return s.arrow_in && std::isfinite(*s.arrow_in) ? *s.arrow_in : 180.0;
}

std::optional<double> TulipPainter::out_angle(const TulipState &s)
{
    // Both bearings are needed even when the arrow was turned by hand, so a note with only one of
    // them has no OUT road.
    if (!s.b_in || !s.b_out) return std::nullopt;
    if (s.arrow_out && std::isfinite(*s.arrow_out)) return *s.arrow_out;
    return turn_angle(*s.b_in, *s.b_out);
}

QPointF TulipPainter::along(double deg, double len)
{
    const double r = deg * kPi / 180.0;
    // The cosine is negated because y grows downwards: 0° gives (0, -len), 90° gives (len, 0) and
    // 180° gives (0, len).
    return len * QPointF(std::sin(r), -std::cos(r));
}

// The handle stays at least 6 px from the pivot. Length 100 gives 35 + 7 = 42 back from the tip;
// length 40 is raised to 18 + 7 = 25; length 20 is held to 14.
double TulipPainter::move_handle_offset(double len)
{
    const double b = std::max(18.0, std::min(len - 6.0, 0.35 * len));
    return std::min(len - 6.0, b + 7.0);
}

// A stored rt wins over the width. Without one, a width of 10 or more gives 1, from 6 up to 10
// gives 2 and less gives 0. A value outside the table becomes 0, because paintJunction() indexes
// the table with the result.
int TulipPainter::branch_road_type(const Junction &j)
{
    const int rt = j.rt ? *j.rt : (j.th >= 10.0 ? 1 : j.th >= 6.0 ? 2 : 0);
    return rt >= 0 && rt < road_types().size() ? rt : 0;
}

QString TulipPainter::base_name(const QString &path)
{
    // With no separator both searches return -1, so the whole string is kept.
    const int cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

int TulipPainter::icon_side(const QString &file, const QSize &natural, double w, double h)
{
    // A shorter side of 300 px gives 36, while 200 px would give 24 and is raised to 28. From 36,
    // the 0.6 factor below gives 22 and the 1.2 factor 43.
    const int base = std::max(28, int(round_half_even(0.12 * std::min(w, h))));
    const QString name = base_name(file);
    if (name == QLatin1String("P06_ferrovia.png")) return int(round_half_even(0.6 * base));
    const QString lower = name.toLower();
    // Matches an s in either case followed by a digit. The length test comes first to keep at(1)
    // in range; a difference of 2 px still counts as square.
    const bool signsTab = lower.size() >= 2 && lower.at(0) == u's' && lower.at(1).isDigit();
    if (signsTab && std::abs(natural.width() - natural.height()) <= 2)
        return int(round_half_even(1.2 * base));
    return base;
}

void TulipPainter::paint(QPainter &p, const QSizeF &size, const TulipState &s, TulipHits *hits) const
{
    // Hits always describe the last paint, so nothing stale can be pressed.
    if (hits) hits->clear();
    // One bearing is enough for the IN road, the icons and the centre dot.
    if (!s.b_in && !s.b_out) return;

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double w = size.width();
    const double h = size.height();
    const double len = vector_length(w, h);
    p.translate(w / 2.0, h / 2.0);

    drawRoad(p, {0, 0}, along(in_angle(s), len), s.style_in);

    bool outDrawn = false;
    QPointF tip;
    QPointF u;
    if (const std::optional<double> outDeg = out_angle(s)) {
        u = along(*outDeg, 1.0);
        tip = len * u;
        drawRoad(p, {0, 0}, tip, s.style_out);

        // The normal is u turned by a quarter. For a tip at (0, -36), u is (0, -1), the base lies
        // at (0, -28) and the other corners at (4, -28) and (-4, -28).
        const QPointF normal(-u.y(), u.x());
        const QPointF base = tip - 8.0 * u;
        const QPolygon head{truncated(tip), truncated(base + 4.0 * normal), truncated(base - 4.0 * normal)};
        p.setPen(roadPen(s.style_out));
        p.setBrush(colourOf(s.style_out));
        p.drawPolygon(head);
        outDrawn = true;

        // When there is a list, the branches are drawn from it and the current junction only
        // decides which entry gets handles. An edit to the current junction must therefore be
        // written back to the list to be seen.
        if (s.bivi_lista) {
            for (int i = 0; i < s.bivi_lista->size(); ++i)
                paintJunction(p, s.bivi_lista->at(i),
                              s.bivio_selected && s.bivio && s.bivio_pos && *s.bivio_pos == i);
        } else if (s.bivio) {
            paintJunction(p, *s.bivio, s.bivio_selected);
        }
    }

    if (s.is_selected && outDrawn) {
        const QPointF normal(-u.y(), u.x());
        const QPointF mid = tip / 2.0;
        const double width = std::max(2.0, round_half_even(s.style_out.thickness));
        p.setPen(QPen(QColor(0xe5, 0x39, 0x35), width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QLineF(mid - 6.0 * normal, mid + 6.0 * normal));
    }

    if (!s.icons.isEmpty()) paintIcons(p, w, h, s, hits);

    p.setPen(QPen(QColor(0x22, 0x22, 0x22), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 6.0, 6.0);
    p.restore();
}

void TulipPainter::paintJunction(QPainter &p, const Junction &j, bool selectedCurrent) const
{
    // One non-finite coordinate drops the whole branch, before it can reach the painter or the
    // length below.
    if (!finite(j.pivot) || !finite(j.punta)) return;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBranchGrey, j.th, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QLineF(j.pivot, j.punta));

    const RoadStyle &row = road_types()[branch_road_type(j)];
    if (row.lines == 2) {
        // Without its own centre thickness the line is half the branch's width, and at least 1 px:
        // width 6 gives 3.
        const double cw = std::max(1.0, row.center_thickness.value_or(j.th / 2.0));
        p.setPen(QPen(Qt::white, cw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QLineF(j.pivot, j.punta));
    }

    const QPointF delta = j.punta - j.pivot;
    const double len = std::hypot(delta.x(), delta.y());
    // A branch of no length has no direction to divide out, so it gets neither cross bars nor
    // handles.
    if (len <= 1e-6) return;
    const QPointF v = delta / len;
    const QPointF n(-v.y(), v.x());
    // Only a stored rt widens the bars; the width fallback of branch_road_type() plays no part.
    // The bars are 12 and 16 px long, or 18 and 22 when wide.
    const bool wide = j.rt && (*j.rt == 1 || *j.rt == 2);
    const double half1 = wide ? 9.0 : 6.0;
    const double half2 = wide ? 11.0 : 8.0;
    p.setPen(QPen(kBranchGrey, 3, Qt::SolidLine, Qt::RoundCap));
    const QPointF c1 = j.punta - 2.0 * v;
    const QPointF c2 = j.punta - 8.0 * v;
    p.drawLine(QLineF(c1 - half1 * n, c1 + half1 * n));
    p.drawLine(QLineF(c2 - half2 * n, c2 + half2 * n));

    if (selectedCurrent) {
        circle(p, j.pivot, Qt::white, QColor(0x19, 0x76, 0xD2));
        circle(p, j.punta, Qt::white, QColor(0xB7, 0x1C, 0x1C));
        circle(p, j.punta - move_handle_offset(len) * v, QColor(0xFA, 0xFA, 0xFA), QColor(0x21, 0x21, 0x21));
    }
}

void TulipPainter::paintIcons(QPainter &p, double w, double h, const TulipState &s, TulipHits *hits) const
{
    const QColor darkRed(0xB7, 0x1C, 0x1C);
    for (int i = 0; i < s.icons.size(); ++i) {
        const IconRecord &icon = s.icons.at(i);
        if (icon.file.isEmpty()) continue;
        const QImage natural = m_cache.image(icon.file);
        if (natural.isNull()) continue;
        // A size of zero or less means the default; others are held between 14 and 84.
        const int stored = icon.size > 0 ? std::clamp(icon.size, ICON_SIZE_MIN, ICON_SIZE_MAX)
                                         : ICON_SIZE_DEFAULT;
        // The stored size scales the automatic one: a side of 36 with a stored size of 42 gives 36
        // × 42 / 28 = 54.
        const int side = std::max(
            1, int(round_half_even(icon_side(icon.file, natural.size(), w, h) * stored /
                                   double(ICON_SIZE_DEFAULT))));
        // The side applies to the shorter dimension, so a 200 × 100 picture at side 54 shows as
        // 108 × 54.
        const double m = std::min(natural.width(), natural.height());
        const QSize shown(int(round_half_even(natural.width() * side / m)),
                          int(round_half_even(natural.height() * side / m)));
        const QImage image = m_cache.scaled(icon.file, shown);
        if (image.isNull()) continue;
        const QPointF pos = icon.pos && finite(*icon.pos) ? *icon.pos : default_icon_pos(w, h);
        const double angle = std::isfinite(icon.angle) ? icon.angle : 0.0;
        const QRectF box(0, 0, shown.width(), shown.height());
        const bool selected = s.icon_selected_idx && *s.icon_selected_idx == i;
        // The handles change sides with the mirrored picture, while the box stays where it is.
        const QPointF handle = icon.flipX ? box.topLeft() : box.topRight();
        const QPointF sizeHandle = icon.flipX ? box.bottomLeft() : box.bottomRight();

        p.save();
        p.translate(pos);
        // The turn is about pos, the icon's top-left corner, not its middle. The canvas uses the
        // same pivot when it rotates an icon.
        p.rotate(angle);
        if (icon.flipX) {
            p.save();
            // Shifting by the width before mirroring maps x to width - x, which keeps the picture
            // inside the same box.
            p.translate(box.width(), 0);
            p.scale(-1, 1);
            p.drawImage(QPointF(0, 0), image);
            p.restore();
        } else {
            p.drawImage(QPointF(0, 0), image);
        }
        if (selected) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(0xFF, 0x98, 0x00), 2, Qt::DashLine));
            p.drawRect(box);
            p.setPen(QPen(darkRed, 2));
            p.setBrush(darkRed);
            p.drawEllipse(handle, 5.0, 5.0);
            p.setPen(QPen(QColor(0x21, 0x21, 0x21), 1));
            p.setBrush(QColor(0xFF, 0x98, 0x00));
            p.drawRect(QRectF(sizeHandle - QPointF(4, 4), QSizeF(8, 8)));
        }
        p.restore();

        if (hits) {
            // Repeats the painter's placement with the centre offset added, as hits count from the
            // widget's corner. mapRect() returns the upright rectangle around the turned box: 28 ×
            // 28 at 45° covers about 40 × 40.
            QTransform toWidget;
            toWidget.translate(w / 2.0 + pos.x(), h / 2.0 + pos.y());
            toWidget.rotate(angle);
            // Keeps list positions equal to icon indices: if icon 0 was skipped, an empty entry
            // goes in before icon 1. Skipped icons at the end get no entry, so readers must check
            // the lists' size.
            while (hits->icon_rects.size() < i) {
                hits->icon_rects.append(QRect());
                hits->icon_handles.append(QRect());
                hits->icon_size_handles.append(QRect());
            }
            hits->icon_rects.append(toWidget.mapRect(box).toRect());
            if (selected) {
                const QPointF c = toWidget.map(handle);
                hits->icon_handles.append(QRect(qRound(c.x() - 5), qRound(c.y() - 5), 10, 10));
                const QPointF z = toWidget.map(sizeHandle);
                // The area that takes the press is 12 px wide, larger than the 8 px square drawn.
                hits->icon_size_handles.append(QRect(qRound(z.x() - 6), qRound(z.y() - 6), 12, 12));
            } else {
                hits->icon_handles.append(QRect());
                hits->icon_size_handles.append(QRect());
            }
        }
    }
}

} // namespace vexa
