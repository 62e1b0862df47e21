#pragma once

// Race data of a note: the OpenRally elements a note carries, kept by element name in the
// note's `openrally` map. Waypoint-typed elements hold a map with optional "name" (text),
// "open" and "clear" (whole metres); `danger` 1..3; `speed` km/h; `stop`, `neutralization`
// whole seconds; `reset` km; `timecontrol` a map with optional "allowed" (minutes); the
// markers hold true. Unknown members are kept as read.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vexa {

// Element names, in the schema's order.
const QStringList &race_waypoint_elements(); // dss ass dz fz wpm wpe wps wpc wpv wpp wpn checkpoint fn dt ft
const QStringList &race_marker_elements();   // fuel show_coordinates medical helicopter police fire spectators media

bool is_race_waypoint_element(const QString &name);

// One tag of column A and the printed box: "WPM", "DZ 50", "FZ", "DN", "FN", ...
struct RaceTag
{
    QString text;
    QColor ground; // the printed conventions' colour for its kind
};

// The tags of a note's race data, in a fixed order (waypoints, zones, controls).
QList<RaceTag> race_tags(const QVariantMap &openrally);

// The danger level 0..3 (0: none, or a value that is not 1..3).
int race_danger(const QVariantMap &openrally);

} // namespace vexa
