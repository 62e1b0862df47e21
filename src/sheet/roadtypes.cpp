/*
 * Holds the table of numbered road types and turns loose records into drawing styles. Reading a
 * record starts from the struct's defaults and overwrites a number only when it is usable, so a
 * damaged value leaves a drawable style. Stored road numbers go through road_style_for(), which
 * relies on the table's order.
 */
#include "sheet/roadtypes.h"

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

RoadStyle row(int type, const char *name, const char *color, int lines, double thickness,
              std::optional<double> centre = std::nullopt, bool dashed = false)
{
    RoadStyle s;
    s.type = type;
    s.name = QString::fromUtf8(name);
    s.color = QString::fromLatin1(color);
    s.lines = lines;
    s.thickness = thickness;
    s.center_thickness = centre;
    s.dashed = dashed;
    return s;
}

std::optional<double> readNumber(const QVariant &v)
{
    // A bool would convert to 0 or 1 and pass for a number, so it is refused first.
    if (!v.isValid() || v.isNull() || v.typeId() == QMetaType::Bool) return std::nullopt;
    bool ok = false;
    const double d =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

} // namespace

RoadStyle RoadStyle::fromMap(const QVariantMap &map)
{
    RoadStyle s;
    if (auto t = readNumber(map.value(QStringLiteral("type")))) s.type = int(*t);
    s.name = map.value(QStringLiteral("name")).toString();
    const QVariant color = map.value(QStringLiteral("color"));
    if (color.typeId() == QMetaType::QString && !color.toString().isEmpty()) s.color = color.toString();
    if (auto th = readNumber(map.value(QStringLiteral("thickness")))) s.thickness = *th;
    if (auto l = readNumber(map.value(QStringLiteral("lines")))) s.lines = int(std::trunc(*l));
    s.center_thickness = readNumber(map.value(QStringLiteral("center_thickness")));
    s.dashed = map.value(QStringLiteral("dashed")).toBool();
    return s;
}

double RoadStyle::roadCentreWidth() const
{
    const double wanted = center_thickness.value_or(thickness / 2.0);
    // The outer max wins on thin roads: thickness 1.5 wants 0.75, is capped at 0.5, then raised to
    // 1. For 12 with centre 5 the result is 5.
    return std::max(1.0, std::min(wanted, thickness - 1.0));
}

const QList<RoadStyle> &road_types()
{
    // Each row's position must equal its type number, because lookups index by it.
    static const QList<RoadStyle> table{
        row(0, "Default", "#dcdcdc", 1, 5.0),
        row(1, "Autostrada", "blue", 2, 12.0, 5.0),
        row(2, "Strada asfaltata", "blue", 2, 8.0, 2.5),
        row(3, "Pista", "black", 1, 3.5),
        row(4, "Fuoripista", "red", 1, 3.5, std::nullopt, true),
    };
    return table;
}

// The result may be `fallback` itself, so it must not outlive that argument.
const RoadStyle &road_style_for(int stored, const RoadStyle &fallback)
{
    if (stored >= 0 && stored < road_types().size()) return road_types()[stored];
    return fallback;
}

} // namespace vexa
