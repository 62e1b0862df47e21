#pragma once

#include "track/trackpoint.h"

#include <QString>
#include <QVariant>

#include <optional>

// The point editing commands as plain operations on the track. Each takes the track as it is
// when the map's answer arrives and the selected index read from the map (nullopt: none), and
// returns what happened; the widgets side shows it. A refused command leaves the track as it was.
namespace vexa::pointedit {

// A message box the caller shows instead of a status text.
struct Notice
{
    enum class Icon
    {
        Information,
        Warning,
        Question
    };
    Icon icon = Icon::Information;
    QString title;
    QString text;
};

struct EditOutcome
{
    bool changed = false;            // the track was edited: set the modified flag, refresh
    QString status;                  // text for the status line's action form; empty: none
    std::optional<Notice> notice;    // refusal shown as a box
    std::optional<int> scrollTarget; // track index the sheet scrolls to after the refresh
    std::optional<int> noteNumber;   // the note a new waypoint became (recent/current note)

    static EditOutcome refusedWith(const QString &status);
    static EditOutcome refusedWith(const Notice &notice);
};

// A map position, decimal degrees.
struct LonLat
{
    double lon = 0.0;
    double lat = 0.0;
};

// Reads the page's answer "[lon, lat]" (JSON text of two numbers); nullopt for anything else.
std::optional<LonLat> parse_lon_lat(const QVariant &answer);

// Carries road types along the note chain: from the note at s (or the first note after s) on,
// each note arrives by the previous note's departing road.
void propagate_in_from(Track &track, int s);

// Road types of a point that just became a note: it arrives and leaves by the road the previous
// note leaves by, unless it already had its own; the next note then arrives by its departing road.
void init_road_types_for_new_waypoint(Track &track, int idx);

// Brings the header CAPs up to date after point i_moved moved: the nearest note before it, then
// the point itself. Notes whose CAP is off stay off; a CAP that cannot be computed keeps its value.
void update_caps_after_move(Track &track, std::optional<int> i_moved);

// Farthest the pointer may be from the line for a point to be inserted on it, metres.
constexpr double ON_LINE_MAX_M = 15.0;

EditOutcome aggiungi_waypoint(Track &track, std::optional<int> selected);
// The number of the note T would turn into a plain point when that note carries a drawing
// (junctions, icons, caption, CAP or turned arrows); nullopt when T would refuse or the note
// is bare.
std::optional<int> drawn_note_for_t(const Track &track, std::optional<int> selected);
EditOutcome trasforma_waypoint_in_trackpoint(Track &track, std::optional<int> selected);

// Deleting asks first: the refusal before the selection is read, then the index checks, then
// the confirmation, then the edit.
std::optional<QString> cancella_punto_precheck(const Track &track);
std::optional<QString> cancella_punto_refusal(const Track &track, std::optional<int> selected);
Notice cancella_punto_question();
EditOutcome cancella_punto(Track &track, int i);

// Moves point `selected` to `target`; nothing happens without a selection inside the track.
EditOutcome muovi_punto_a(Track &track, std::optional<int> selected, const LonLat &target);

EditOutcome aggiungi_punto_intermedio(Track &track, std::optional<int> selected);
// `cursor` is the page's answer for the pointer position (JSON text [lon, lat], or null).
EditOutcome aggiungi_punto_su_linea(Track &track, const QVariant &cursor);

} // namespace vexa::pointedit
