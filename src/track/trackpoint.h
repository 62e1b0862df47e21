#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "track/compactoptional.h"
#include "track/compactvariant.h"

#include <memory>
#include <optional>

namespace vexa {

// One extra branch of a tulip diagram, in the canvas frame (px from the centre, y down).
struct Junction
{
    QPointF pivot;
    QPointF punta;
    double th = 2.0;       // line width, px
    std::optional<int> rt; // road type 0..4; absent draws no cross ticks
};

// How a note's `bivio` key was held: documents may store one record or a list, or null.
enum class BivioForm : quint8 { Absent, Null, Single, List };

// An icon placed on a tulip diagram.
struct IconRecord
{
    QString file;               // image path
    double angle = 0.0;         // degrees, clockwise
    int size = 28;              // stored, not used for drawing
    bool flipX = false;         // mirrored
    std::optional<QPointF> pos; // anchor in the canvas frame; absent until first moved
    QString name;               // base file name
    QString path;               // read when `file` is empty
};

// Note content and the rarely present keys of a point. Kept behind a shared pointer so
// that million-point tracks pay only for a null pointer on plain points, and so that the
// sheet's rows and canvases edit the very content the track holds.
struct NoteContent
{
    CompactVariant waypoint;      // invalid: absent; null; or the copy of the note number
    OptionalText testo;           // absent until the sheet writes ""
    OptionalReal cap_hdr;         // degrees [0, 360); nullopt is null
    OptionalReal cap_km;          // km
    QList<Junction> bivio;
    OptionalList<QList<IconRecord>> icone; // absent reads as empty
    OptionalList<QList<IconRecord>> icons; // another name of the icon list; never written
    // GPX waypoint keys (wpt_*) and voice waypoint keys (audio_*, ha_audio, file_audio,
    // origine_zip): keyed by their record names, absent unless set by an import.
    QVariantMap info;
    // Race data of the note, by OpenRally element name (dz, wpm, danger, speed, ...); empty when
    // the note carries none.
    QVariantMap openrally;
    // Arrows the organiser turned by hand, as angles in the canvas frame: the IN road's tail
    // (180 is straight down) and the OUT tip. Absent: drawn from the track's bearings.
    OptionalReal freccia_in;
    OptionalReal freccia_out;
    bool hide_cap_btm = false;
    BivioForm bivio_form = BivioForm::Absent;
    // `danger` of openrally was set by placing a danger icon, not by hand: removing the icon
    // clears it, and a hand-set level is never replaced by an icon's. Not written: on open a
    // level equal to the note's danger icons counts as theirs.
    bool danger_from_icon = false;
};

// One entry of `database_traccia`. Positions in decimal degrees (WGS 84); a position that
// a foreign record lacked is NaN, and bearings refuse it.
struct TrackPoint
{
    int indice = 0;
    double lat_trackpoint = 0.0;
    double lon_trackpoint = 0.0;
    CompactVariant waypoint_nota; // null for a plain track point; the note number 1..N otherwise
    int road_type_in = 0;
    int road_type_out = 0;
    std::shared_ptr<NoteContent> content; // null until a note key is set

    bool isNote() const { return !waypoint_nota.isNull(); }
    // Content for writing; created on first use.
    NoteContent &note();
    // Content for reading; a shared empty record when none was ever set.
    const NoteContent &noteView() const;
    // A deep copy whose note content is no longer shared with this point.
    TrackPoint detached() const;
};

using Track = QList<TrackPoint>;

// A null record value (distinct from an absent, invalid QVariant).
QVariant nullValue();

// The positive integer a record value holds: numbers, and text that reads as a number, > 0.
// Null, 0, negatives and anything else give nullopt.
std::optional<int> positiveNumber(const QVariant &value);

} // namespace vexa
