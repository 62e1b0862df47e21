/*
 * Carries out single edits on the track in place: turning a point into a note and back, deleting,
 * moving and inserting points. Each command checks its input first, then changes the track, and
 * reports through an EditOutcome; a refusal or an empty outcome leaves `changed` false and the
 * track untouched. Nothing is kept between calls, so an index is valid just for the track it was
 * read from. Insertions and deletions reindex the points, and commands that can change which
 * points are notes renumber the notes afterwards. Road types are then passed along so that a point
 * or note arrives by the road its predecessor leaves by.
 */
#include "map/pointedit.h"

#include "track/trackmath.h"
#include "track/trackthinning.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace vexa::pointedit {

namespace {


bool inTrack(const Track &track, std::optional<int> i)
{
    return i && *i >= 0 && *i < track.size();
}

// A point made by an insertion: exactly the keys a plain point needs.
TrackPoint insertedPoint(const LonLat &at, int roadType)
{
    TrackPoint p;
    p.waypoint_nota = nullValue();
    p.lat_trackpoint = at.lat;
    p.lon_trackpoint = at.lon;
    p.road_type_in = roadType;
    p.road_type_out = roadType;
    return p;
}

// Inserts after `after`, renumbers positions, and lets the following point arrive by the
// new point's road.
void insertAfter(Track &track, int after, const TrackPoint &p)
{
    // With `after` = 3 in a track of 5 points, the new point becomes index 4 and the old point 4
    // becomes 5, which is the one whose arriving road is rewritten. The bounds check covers an
    // insertion at the very end, where no point follows.
    track.insert(after + 1, p);
    reindex(track);
    if (after + 2 < track.size()) track[after + 2].road_type_in = p.road_type_out;
}

// Recomputes bearing and distance from note `w` to the next note, not to the next point. Plain
// points and notes without a CAP are left alone, so this can refresh or remove a CAP but cannot
// switch one on.
void recomputeCap(Track &track, int w)
{
    TrackPoint &p = track[w];
    if (!p.isNote() || !p.content || !p.content->cap_hdr) return;
    const std::optional<int> next = find_next_wp_idx(track, w);
    NoteContent &note = p.note();
    // A CAP needs a note to aim at, so without a following one both values and the flag are
    // cleared together.
    if (!next) {
        note.cap_hdr.reset();
        note.cap_km.reset();
        note.hide_cap_btm = false;
        return;
    }
    const TrackPoint &q = track[*next];
    try {
        // The bearing goes into a local first: if it throws, none of the note's three fields has
        // been written yet and they still match each other.
        const double cap = bearing_deg(p, q);
        note.cap_hdr = cap;
        note.cap_km = haversine_km(p.lat_trackpoint, p.lon_trackpoint, q.lat_trackpoint, q.lon_trackpoint);
        note.hide_cap_btm = true;
    } catch (const BearingError &) {
        // the note keeps the CAP it showed
    }
}

} // namespace

EditOutcome EditOutcome::refusedWith(const QString &status)
{
    EditOutcome out;
    out.status = status;
    return out;
}

EditOutcome EditOutcome::refusedWith(const Notice &notice)
{
    EditOutcome out;
    out.notice = notice;
    return out;
}

std::optional<LonLat> parse_lon_lat(const QVariant &answer)
{
    // The type is tested before any conversion, because QVariant would also turn a number into
    // text. Text that isn't valid JSON gives a document that is no array and ends as nullopt too.
    if (answer.typeId() != QMetaType::QString) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toString().toUtf8());
    if (!doc.isArray()) return std::nullopt;
    const QJsonArray a = doc.array();
    if (a.size() != 2 || !a[0].isDouble() || !a[1].isDouble()) return std::nullopt;
    return LonLat{a[0].toDouble(), a[1].toDouble()};
}

void propagate_in_from(Track &track, int s)
{
    // With notes at 0, 4 and 9 and `s` = 4, the skip loop stops at note 4 and just note 9 is
    // rewritten. Note 4 keeps its own arriving road, and departing roads are read but not changed.
    const QList<int> wps = waypoint_indices(track);
    qsizetype k = 0;
    while (k < wps.size() && wps[k] < s)
        ++k;
    for (; k + 1 < wps.size(); ++k)
        track[wps[k + 1]].road_type_in = track[wps[k]].road_type_out;
}

void init_road_types_for_new_waypoint(Track &track, int idx)
{
    if (idx < 0 || idx >= track.size()) return;
    TrackPoint &p = track[idx];
    if (const auto prev = find_prev_wp_idx(track, idx)) {
        const int prevOut = track[*prev].road_type_out;
        // Zero counts as not set. The arriving road is filled first because the departing one
        // falls back on it: with a previous road of 2, a point with 0/0 becomes 2/2 and one with
        // 0/3 becomes 2/3.
        if (p.road_type_in == 0) p.road_type_in = prevOut;
        if (p.road_type_out == 0) p.road_type_out = p.road_type_in;
    }
    if (const auto next = find_next_wp_idx(track, idx)) track[*next].road_type_in = p.road_type_out;
}

void update_caps_after_move(Track &track, std::optional<int> i_moved)
{
    if (!inTrack(track, i_moved)) return;
    // A CAP depends on both of its ends, so a moved note affects its own CAP and that of the note
    // before it.
    if (const auto prev = find_prev_wp_idx(track, *i_moved)) recomputeCap(track, *prev);
    recomputeCap(track, *i_moved);
}

EditOutcome aggiungi_waypoint(Track &track, std::optional<int> selected)
{
    if (track.isEmpty()) return {};
    if (!selected)
        return EditOutcome::refusedWith(
            Notice{Notice::Icon::Information, QStringLiteral("Selezione mancante"),
                   QStringLiteral("Seleziona un punto sulla mappa per aggiungere un waypoint.")});
    const int i = *selected;
    if (!inTrack(track, i))
        return EditOutcome::refusedWith(Notice{Notice::Icon::Warning, QStringLiteral("Indice non valido"),
                                               QStringLiteral("Indice selezionato %1 fuori range.").arg(i)});

    TrackPoint &p = track[i];
    // A point that is already a note keeps its content and still passes through the steps below.
    // For a plain point the 0 is a provisional number that makes it a note before the calls that
    // work on notes.
    if (!p.isNote()) {
        p.waypoint_nota = 0;
        p.note().waypoint = 0;
    }
    init_road_types_for_new_waypoint(track, i);
    propagate_in_from(track, i);
    rinumera_waypoints(track);

    EditOutcome out;
    out.changed = true;
    // Read after renumbering, since until then a new note still holds the provisional 0.
    out.noteNumber = track[i].waypoint_nota.toInt();
    out.status = QStringLiteral("Aggiunto waypoint sul punto %1").arg(i);
    out.scrollTarget = i;
    return out;
}

std::optional<int> drawn_note_for_t(const Track &track, std::optional<int> selected)
{
    // These checks mirror the refusals of trasforma_waypoint_in_trackpoint, so a note that command
    // would reject gives nullopt here. The track is just read.
    if (!selected || count_notes(track) <= 2) return std::nullopt;
    const int i = *selected;
    if (i <= 0 || i >= track.size() - 1 || !track[i].isNote() || !track[i].content) return std::nullopt;
    const NoteContent &c = *track[i].content;
    const bool icons = (c.icone && !c.icone->isEmpty()) || (c.icons && !c.icons->isEmpty());
    const bool drawn = !c.bivio.isEmpty() || icons || !c.testo.value_or(QString()).trimmed().isEmpty() ||
                       c.cap_hdr || c.freccia_in || c.freccia_out;
    if (!drawn) return std::nullopt;
    // A drawn note without a positive number gives 0, which the caller can still tell from
    // nullopt.
    return positiveNumber(track[i].waypoint_nota).value_or(0);
}

EditOutcome trasforma_waypoint_in_trackpoint(Track &track, std::optional<int> selected)
{
    if (track.isEmpty()) return {};
    if (!selected)
        return EditOutcome::refusedWith(QStringLiteral("Seleziona un waypoint (rosso) e riprova: T"));
    // Checked before the index, so with two notes left this message appears whichever point is
    // selected.
    if (count_notes(track) <= 2)
        return EditOutcome::refusedWith(
            QStringLiteral("Operazione non consentita: presenti solo inizio/fine"));
    const int i = *selected;
    if (i <= 0 || i >= track.size() - 1)
        return EditOutcome::refusedWith(
            QStringLiteral("Non consentito sul primo o sull'ultimo waypoint (T)"));
    TrackPoint &p = track[i];
    if (!p.isNote()) return EditOutcome::refusedWith(QStringLiteral("Il punto %1 non è un waypoint").arg(i));

    // The other note fields stay in the record, hidden, and come back if it becomes a note again.
    p.waypoint_nota = nullValue();
    // The note mark is held in both the point and its content, so both are cleared.
    if (p.content) p.content->waypoint = QVariant();
    // Race data belongs to a note: a plain point carries none.
    if (p.content) {
        p.content->openrally.clear();
        p.content->danger_from_icon = false;
    }
    rinumera_waypoints(track);

    EditOutcome out;
    out.changed = true;
    out.status = QStringLiteral("Trasformato waypoint in trackpoint (idx %1)").arg(i);
    return out;
}

std::optional<QString> cancella_punto_precheck(const Track &track)
{
    // Three points is the least that leaves a start and an end after a deletion.
    if (track.size() < 3) return QStringLiteral("Servono almeno 3 punti per cancellarne uno");
    return std::nullopt;
}

std::optional<QString> cancella_punto_refusal(const Track &track, std::optional<int> selected)
{
    if (!selected) return QStringLiteral("Seleziona un punto (giallo) e riprova: Del");
    const int i = *selected;
    if (!inTrack(track, i)) return QStringLiteral("Indice fuori range (Del)");
    if (i == 0 || i == track.size() - 1)
        return QStringLiteral("Il primo e l'ultimo punto non possono essere cancellati");
    return std::nullopt;
}

Notice cancella_punto_question()
{
    return Notice{Notice::Icon::Question, QStringLiteral("Conferma"),
                  QStringLiteral("Vuoi davvero cancellare il punto selezionato?")};
}

EditOutcome cancella_punto(Track &track, int i)
{
    // The track may have changed while the question was open.
    if (const auto refusal = cancella_punto_refusal(track, i)) return EditOutcome::refusedWith(*refusal);

    // Must run before the removal, while i - 1 and i + 1 are still the neighbours; the refusal
    // above guarantees that both exist. Deleting point 4 makes point 5 arrive by the road point 3
    // leaves by.
    track[i + 1].road_type_in = track[i - 1].road_type_out;
    track.removeAt(i);
    reindex(track);
    if (track.size() >= 2) {
        // Both ends of the track have to be notes, so an end that is still a plain point becomes
        // one before the numbering below.
        for (TrackPoint *end : {&track.first(), &track.last()}) {
            if (!end->isNote()) {
                end->waypoint_nota = 0;
                end->note().waypoint = 0;
            }
        }
    }
    rinumera_waypoints(track);
    // Index `i` now holds the point that followed the deleted one. The search walks back from
    // there to the nearest note and refreshes the chain from it; the first point, made a note
    // above, ends the search at the latest.
    for (int k = std::min<int>(i, track.size() - 1); k >= 0; --k) {
        if (track[k].isNote()) {
            propagate_in_from(track, k);
            break;
        }
    }

    EditOutcome out;
    out.changed = true;
    out.status = QStringLiteral("Cancellato punto %1").arg(i);
    return out;
}

EditOutcome muovi_punto_a(Track &track, std::optional<int> selected, const LonLat &target)
{
    if (!inTrack(track, selected)) return {};
    const int i = *selected;
    track[i].lat_trackpoint = target.lat;
    track[i].lon_trackpoint = target.lon;
    // The CAPs are computed from the stored coordinates, so the new position has to be written
    // first.
    update_caps_after_move(track, i);

    EditOutcome out;
    out.changed = true;
    out.status = QStringLiteral("Spostato punto %1").arg(i);
    out.scrollTarget = i;
    return out;
}

EditOutcome aggiungi_punto_intermedio(Track &track, std::optional<int> selected)
{
    if (track.isEmpty()) return {};
    if (!selected)
        return EditOutcome::refusedWith(
            QStringLiteral("Seleziona un punto e evidenzialo (giallo) e riprova: A"));
    const int i = *selected;
    if (i < 0 || i >= track.size() - 1)
        return EditOutcome::refusedWith(QStringLiteral("Il punto selezionato deve avere un successivo (A)"));

    // These references point into the track and may dangle once a point is inserted, so the
    // midpoint and road type are taken from them beforehand.
    const TrackPoint &a = track[i];
    const TrackPoint &b = track[i + 1];
    // Midpoint in degrees, not on the great circle: the points are close together.
    const LonLat mid{(a.lon_trackpoint + b.lon_trackpoint) / 2.0,
                     (a.lat_trackpoint + b.lat_trackpoint) / 2.0};
    insertAfter(track, i, insertedPoint(mid, a.road_type_out));

    EditOutcome out;
    out.changed = true;
    out.status = QStringLiteral("Inserito punto intermedio tra %1 e %2").arg(i).arg(i + 1);
    return out;
}

EditOutcome aggiungi_punto_su_linea(Track &track, const QVariant &cursor)
{
    if (track.size() < 2) return {};
    // No pointer position yet gets a hint to the user, while text that cannot be read as a
    // position ends the command silently below.
    if (!cursor.isValid() || cursor.isNull() || cursor.toString().isEmpty())
        return EditOutcome::refusedWith(QStringLiteral("Muovi il mouse sopra la mappa e riprova: L"));
    const std::optional<LonLat> at = parse_lon_lat(cursor);
    if (!at) return {};

    int best = 0;
    // Starting at infinity lets the first finite distance win, and if none is found the limit
    // check below refuses.
    double bestM = std::numeric_limits<double>::infinity();
    for (int k = 0; k + 1 < track.size(); ++k) {
        const TrackPoint &a = track[k];
        const TrackPoint &b = track[k + 1];
        // The thinning pass's planar distance, so both measure a line alike.
        const double d = vexa::dist_punto_linea_m(at->lat, at->lon, a.lat_trackpoint, a.lon_trackpoint,
                                                  b.lat_trackpoint, b.lon_trackpoint);
        if (d < bestM) { // a tie keeps the earlier segment
            bestM = d;
            best = k;
        }
    }
    // The limit itself is accepted: 15.0 m inserts, 15.2 m is refused.
    if (!(bestM <= ON_LINE_MAX_M))
        return EditOutcome::refusedWith(
            QStringLiteral("Troppo lontano dalla linea (> %1 m). Avvicina il cursore e riprova: L")
                .arg(ON_LINE_MAX_M, 0, 'f', 0));

    int roadType = track[best].road_type_out;
    // When the segment's start has no departing road, the arriving road of its end is used; if
    // both are 0, the new point gets 0 as well.
    if (roadType == 0) roadType = track[best + 1].road_type_in;
    // The point goes where the pointer is, not onto the line, so the track bends through it.
    insertAfter(track, best, insertedPoint(*at, roadType));

    EditOutcome out;
    out.changed = true;
    out.status = QStringLiteral("Inserito punto su linea dopo segmento %1").arg(best);
    return out;
}

} // namespace vexa::pointedit
