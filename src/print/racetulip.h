#pragma once

#include "track/trackpoint.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

class QPainter;

namespace vexa {

// The printed look of a road type (0..4) in millimetres: black, wider for bigger roads, a
// white centre line for motorways, dashes off-track.
struct PrintedRoad
{
    double width_mm = 0.9;
    double centre_mm = 0.0; // white centre line; 0: none
    bool dashed = false;
};
PrintedRoad printed_road(int roadType);

// Icon pictures by path, decoded once per composition at their full resolution.
class PrintIconCache
{
public:
    const QImage &image(const QString &path);

private:
    QHash<QString, QImage> m_images;
};

struct PrintTulip
{
    std::optional<double> b_in;
    std::optional<double> b_out;
    int rt_in = 0;
    int rt_out = 0;
    QList<Junction> junctions;
    QList<IconRecord> icons;
};

// Draws a tulip as vector paths into `box` (device units, `unitsPerMm` of them a millimetre):
// the IN road from its entry dot, the OUT road ending in a solid arrowhead, the junction
// branches by road type, then the icons. The drawing is fitted to the box with a margin.
void paint_print_tulip(QPainter &p, const QRectF &box, double unitsPerMm, const PrintTulip &tulip,
                       PrintIconCache &icons);

// A short sample of a road type's printed line, for the lexicon.
void paint_road_sample(QPainter &p, const QRectF &box, double unitsPerMm, int roadType);

} // namespace vexa
