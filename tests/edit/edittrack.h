#pragma once

// Small tracks written as text, and their state read back as text, so a table row shows the
// whole before and after of an edit.

#include "track/trackmath.h"

#include <QStringList>

namespace vexa::test {

// Space-separated points: "n" a note, "p" a plain point, each optionally followed by the road
// types "in:out" ("n0:3 p p n"). Point k lies at lat 45 + k/1000, lon 7.
inline Track makeTrack(const QString &layout)
{
    Track track;
    const QStringList tokens = layout.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &tok : tokens) {
        TrackPoint p;
        p.indice = int(track.size());
        p.lat_trackpoint = 45.0 + double(track.size()) / 1000.0;
        p.lon_trackpoint = 7.0;
        p.waypoint_nota = tok.startsWith(QLatin1Char('n')) ? QVariant(0) : nullValue();
        if (p.isNote()) p.note().waypoint = 0;
        const QStringList roads = tok.mid(1).split(QLatin1Char(':'));
        if (roads.size() == 2) {
            p.road_type_in = roads[0].toInt();
            p.road_type_out = roads[1].toInt();
        }
        track.append(p);
    }
    rinumera_waypoints(track);
    return track;
}

// Note numbers in track order, "." for plain points: "1 . 2 3".
inline QString notesOf(const Track &track)
{
    QStringList out;
    for (const TrackPoint &p : track)
        out << (p.isNote() ? p.waypoint_nota.toString() : QStringLiteral("."));
    return out.join(QLatin1Char(' '));
}

// Road types "in:out" of every point.
inline QString roadsOf(const Track &track)
{
    QStringList out;
    for (const TrackPoint &p : track)
        out << QStringLiteral("%1:%2").arg(p.road_type_in).arg(p.road_type_out);
    return out.join(QLatin1Char(' '));
}

// Every field of a record, note content included, for whole-record comparisons.
inline QString recordText(const TrackPoint &p)
{
    QStringList f;
    f << QString::number(p.indice) << QString::number(p.lat_trackpoint, 'g', 17)
      << QString::number(p.lon_trackpoint, 'g', 17)
      << (p.waypoint_nota.isNull() ? QStringLiteral("null") : p.waypoint_nota.toString())
      << QString::number(p.road_type_in) << QString::number(p.road_type_out);
    if (p.content) {
        const NoteContent &c = *p.content;
        f << (c.waypoint.isValid() ? (c.waypoint.isNull() ? QStringLiteral("null") : c.waypoint.toString())
                                   : QStringLiteral("absent"))
          << c.testo.value_or(QStringLiteral("<no text>"))
          << (c.cap_hdr ? QString::number(*c.cap_hdr, 'g', 17) : QStringLiteral("null"))
          << (c.cap_km ? QString::number(*c.cap_km, 'g', 17) : QStringLiteral("null"))
          << QString::number(c.hide_cap_btm) << QString::number(int(c.bivio_form))
          << QString::number(c.bivio.size()) << QString::number(c.icone ? c.icone->size() : -1)
          << QStringList(c.info.keys()).join(QLatin1Char(','));
    }
    return f.join(QLatin1Char('|'));
}

inline QStringList recordsOf(const Track &track)
{
    QStringList out;
    for (const TrackPoint &p : track)
        out << recordText(p);
    return out;
}

} // namespace vexa::test
