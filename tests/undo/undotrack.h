/*
 * Turns track points into strings that keep apart values which would otherwise print alike, such
 * as absent, null and empty. One string is built per point from its plain fields, then its note
 * content if there is one, and two tracks are equal when their lists are.
 */
#pragma once

// Whole track records as text, every field and every junction and icon detail, so a round trip
// through undo and redo is compared record for record.

#include "track/trackpoint.h"

#include <QStringList>

namespace vexa::test {

// The type name is part of the text, so an int 1 gives "int:1" and a string "1" gives "QString:1".
inline QString valueText(const QVariant &v)
{
    if (!v.isValid()) return QStringLiteral("absent");
    if (v.isNull()) return QStringLiteral("null");
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()), v.toString());
}

inline QString realText(double d)
{
    // Seventeen significant digits are enough to tell any two different doubles apart; 0.1 becomes
    // 0.10000000000000001.
    return QString::number(d, 'g', 17);
}

inline QString fullRecord(const TrackPoint &p)
{
    QStringList f;
    f << QString::number(p.indice) << realText(p.lat_trackpoint) << realText(p.lon_trackpoint)
      << valueText(p.waypoint_nota) << QString::number(p.road_type_in) << QString::number(p.road_type_out);
    // A point without content ends after the six fields above, so gaining or losing its content
    // changes the record.
    if (p.content) {
        const NoteContent &c = *p.content;
        f << valueText(c.waypoint) << c.testo.value_or(QStringLiteral("<absent>"))
          << (c.cap_hdr ? realText(*c.cap_hdr) : QStringLiteral("null"))
          << (c.cap_km ? realText(*c.cap_km) : QStringLiteral("null")) << QString::number(c.hide_cap_btm)
          << QString::number(int(c.bivio_form));
        for (const Junction &j : c.bivio)
            f << QStringLiteral("J(%1,%2,%3,%4,%5,%6)")
                     .arg(realText(j.pivot.x()), realText(j.pivot.y()), realText(j.punta.x()),
                          realText(j.punta.y()), realText(j.th),
                          j.rt ? QString::number(*j.rt) : QStringLiteral("-"));
        // An absent list adds nothing, while an empty one still adds its tag and a zero, as in
        // "icone0".
        const auto icons = [&f](const char *tag, const std::optional<QList<IconRecord>> &list) {
            if (!list) return;
            f << QString::fromLatin1(tag) + QString::number(list->size());
            for (const IconRecord &i : *list)
                f << QStringLiteral("I(%1,%2,%3,%4,%5,%6,%7)")
                         .arg(i.file, realText(i.angle), QString::number(i.size), QString::number(i.flipX),
                              i.pos ? realText(i.pos->x()) + QLatin1Char('/') + realText(i.pos->y())
                                    : QStringLiteral("-"),
                              i.name, i.path);
        };
        icons("icone", c.icone);
        icons("icons", c.icons);
        for (auto it = c.info.cbegin(); it != c.info.cend(); ++it)
            f << it.key() + QLatin1Char('=') + valueText(it.value());
        if (c.freccia_in || c.freccia_out)
            f << QStringLiteral("A(%1,%2)").arg(c.freccia_in ? realText(*c.freccia_in) : QStringLiteral("-"),
                                                c.freccia_out ? realText(*c.freccia_out) : QStringLiteral("-"));
    }
    return f.join(QLatin1Char('|'));
}

// Keeps one entry per point, in track order, so a failed QCOMPARE names the index of the first
// point that differs.
inline QStringList fullRecords(const Track &track)
{
    QStringList out;
    out.reserve(track.size());
    for (const TrackPoint &p : track)
        out << fullRecord(p);
    return out;
}

} // namespace vexa::test
