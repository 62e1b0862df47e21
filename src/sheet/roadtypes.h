#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vexa {

// How a road is drawn: the IN/OUT vectors, the white centre of a junction branch, the command
// bar's road types. Every key is optional in a record; these are the reader's defaults.
struct RoadStyle
{
    std::optional<int> type;                   // row of road_types(), absent for a free style
    QString name;                              // shown in status messages
    QString color = QStringLiteral("#dcdcdc"); // #rrggbb or an SVG colour keyword
    double thickness = 2.0;                    // px
    int lines = 1;                             // 1 single, 2 double (white centre line over it)
    std::optional<double> center_thickness;    // px; absent: half of thickness
    bool dashed = false;

    // A style from a string-keyed record: absent or unreadable keys keep their defaults;
    // `lines` is truncated to a whole number, unreadable counts as 1.
    static RoadStyle fromMap(const QVariantMap &map);
    // Width of the white centre line of a road line: the centre thickness (half the width
    // when absent), no wider than thickness - 1 px, never under 1 px.
    double roadCentreWidth() const;
};

// The five road types, indexed by their `type` number: 0 default, 1 motorway, 2 asphalt road,
// 3 track, 4 off-track.
const QList<RoadStyle> &road_types();

// Style of a stored road type number: its row when 0..4, else `fallback` (the current pen style).
const RoadStyle &road_style_for(int stored, const RoadStyle &fallback);

} // namespace vexa
