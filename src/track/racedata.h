#pragma once

// Race data of a note: the OpenRally elements a note carries, kept by element name in the
// note's `openrally` map. Waypoint-typed elements hold a map with optional "name" (text),
// "open" and "clear" (whole metres); `danger` 1..3; `speed` km/h; `stop`, `neutralization`
// whole seconds; `reset` km; `timecontrol` a map with optional "allowed" (minutes); the
// markers hold true. Unknown members are kept as read.

#include "track/trackpoint.h"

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

// ---- Validation: the value rules of each element

// Member names with a value rule of their own (everything else read is kept as it came).
const QStringList &race_value_elements(); // danger speed stop neutralization reset timecontrol

// A member that broke its rule: its name ("danger", or "wpm.open" for an attribute) and the
// value as found, written as JSON text.
struct RaceInvalidMember
{
    QString member;
    QString value;
};

// Whether `value` obeys the rule of element `name`; unknown names always do.
bool race_member_valid(const QString &name, const QVariant &value);

// The race data as it may be kept: members that break their rule dropped into `dropped`
// (an element's bad attribute alone, the rest of the element kept), whole numbers held as int,
// unknown members kept.
QVariantMap race_clean(const QVariantMap &raw, QList<RaceInvalidMember> *dropped = nullptr);

// The members of a note's race data that break their rule, as they are held now.
QList<RaceInvalidMember> race_invalid_members(const QVariantMap &openrally);

// Member names in the order they are written: the known ones in the schema's order, then the
// others as held.
QStringList race_member_order(const QVariantMap &openrally);

// ---- Default radii of the cross-country rules, for waypoints the organiser gave none

struct RaceRadii
{
    int open = 0;  // metres; 0: none
    int clear = 0; // metres; 0: none
};
RaceRadii race_default_radii(const QString &element);

// The validation radius of one waypoint-typed element: its `clear`, else the default (0: none).
int race_clear_radius(const QString &element, const QVariant &value);

// ---- The danger icons a01..a03

// The highest danger level of the note's danger icons (a01_, a02_, a03_ by file name), 0 if none.
int race_icon_danger(const QList<IconRecord> &icons);

} // namespace vexa
