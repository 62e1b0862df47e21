// Sheet: the command bar's edits. Each acts on the selection of the sheet (an icon, a junction
// branch, the OUT vector) or on the note to act on, changes the note's record and its row,
// and emits modified() once.
#include "sheet/sheet.h"

#include "common/catalogue.h"
#include "common/sheetformat.h"
#include "sheet/tulippainter.h"
#include "sheet/vectorcanvas.h"

#include <QLabel>

#include <cmath>

namespace vexa {

namespace {

// The kept index can be out of step with the list, so its range is tested too. flip_selected_icon
// and delete_selected dereference the index with no check of their own and rely on this test.
bool iconSelected(const VectorCanvas &c)
{
    const TulipState &s = c.state();
    return !s.icons.isEmpty() && s.icon_selected_idx && *s.icon_selected_idx >= 0 &&
           *s.icon_selected_idx < s.icons.size();
}

// Width and type are left out, so a branch still matches after road_type_command has restyled it.
bool samePoints(const Junction &a, const Junction &b)
{
    return a.pivot == b.pivot && a.punta == b.punta;
}

// Where the canvas's current junction sits in its list: the kept index when it is that
// junction, else the current junction's own place, else the first entry with its two ends.
std::optional<int> currentPosition(const TulipState &s)
{
    if (!s.bivi_lista) return std::nullopt;
    const int n = int(s.bivi_lista->size());
    const auto valid = [n](std::optional<int> i) { return i && *i >= 0 && *i < n; };
    if (!s.bivio) return std::nullopt;
    // The selected index counts only when bivio_pos agrees with it. With three entries, selected 2
    // and position 0, the result is 0; with selected 1 and no position, the entries are searched
    // by their ends.
    if (valid(s.bivio_selected_idx) && s.bivio_pos == s.bivio_selected_idx) return s.bivio_selected_idx;
    if (valid(s.bivio_pos)) return s.bivio_pos;
    for (int i = 0; i < n; ++i)
        if (samePoints(s.bivi_lista->at(i), *s.bivio)) return i;
    return std::nullopt;
}

// Brings an angle in degrees into the range above -180 up to and including 180: 190 becomes -170,
// and -180 becomes 180. The angle has to be finite, since taking 360 from infinity leaves infinity
// and the loop would not end.
double normalised(double d)
{
    while (d > 180.0)
        d -= 360.0;
    while (d <= -180.0)
        d += 360.0;
    return d;
}

} // namespace

// Returns the number of the first note, in the map's own order, whose canvas passes the test,
// skipping rows without a canvas. The result is -1 when none passes, which callers detect as a
// negative number.
int Sheet::firstCanvas(const std::function<bool(const VectorCanvas &)> &test) const
{
    for (auto it = _note_widgets_by_num.constBegin(); it != _note_widgets_by_num.constEnd(); ++it)
        if (it.value() && it.value()->canvasB && test(*it.value()->canvasB)) return it.key();
    return -1;
}

// The current note, set from the map's selection, wins over the recent one; the result is empty
// when neither is set.
std::optional<int> Sheet::note_to_act_on() const
{
    return _current_note_num ? _current_note_num : _recent_note_num;
}

void Sheet::flip_selected_icon()
{
    // The target is the canvas holding the selected icon, which need not belong to the note that
    // note_to_act_on() gives.
    const int num = firstCanvas(iconSelected);
    if (num < 0) {
        Q_EMIT statusMessage(t(QStringLiteral("status.select_icon_first")), 1500);
        return;
    }
    VectorCanvas *c = canvas(num);
    IconRecord &icon = c->state().icons[*c->state().icon_selected_idx];
    icon.flipX = !icon.flipX;
    // The canvas's whole list replaces the note's, not just the flipped entry, so the record
    // matches what is drawn.
    if (const std::optional<int> idx = track_index(num); idx && *idx < m_track.size())
        m_track[*idx].note().icone = c->state().icons;
    c->update();
    Q_EMIT modified();
    Q_EMIT statusMessage(t(QStringLiteral("status.icon_flipped")), 1200);
}

// Deletes one thing per call, a selected icon before a selected junction. It returns true when it
// has dealt with a selection, even if no valid junction was found there, and false when no canvas
// had anything to act on.
bool Sheet::delete_selected()
{
    if (const int num = firstCanvas(iconSelected); num >= 0) {
        VectorCanvas *c = canvas(num);
        TulipState &s = c->state();
        s.icons.removeAt(*s.icon_selected_idx);
        // The index is dropped after the removal that reads it; if kept, it would point at the
        // following icon or past the end.
        s.icon_selected_idx.reset();
        c->update();
        if (const std::optional<int> idx = track_index(num); idx && *idx < m_track.size())
            m_track[*idx].note().icone = s.icons;
        Q_EMIT modified();
        Q_EMIT statusMessage(t(QStringLiteral("status.icon_deleted")), 1200);
        return true;
    }

    // The loop is written out instead of using firstCanvas because a canvas may be marked selected
    // yet hold no junction, and the search must then go on to the next one.
    for (auto it = _note_widgets_by_num.constBegin(); it != _note_widgets_by_num.constEnd(); ++it) {
        VectorCanvas *c = it.value() ? it.value()->canvasB : nullptr;
        if (!c || !c->bivio_selected()) continue;
        const int num = it.key();
        TulipState &s = c->state();
        const std::optional<int> idx = track_index(num);
        NoteContent *note = idx && *idx < m_track.size() ? &m_track[*idx].note() : nullptr;
        if (s.bivi_lista) {
            const std::optional<int> at = currentPosition(s);
            // The note's record is untouched at this point, so returning here needs no modified().
            if (!at) {
                Q_EMIT statusMessage(QStringLiteral("Nessun bivio valido selezionato."), 1500);
                return true;
            }
            QList<Junction> rest = *s.bivi_lista;
            rest.removeAt(*at);
            if (note) {
                note->bivio = rest;
                note->bivio_form = rest.isEmpty() ? BivioForm::Absent : BivioForm::List;
            }
            if (!rest.isEmpty()) {
                // The selection moves to the entry that took the deleted one's place, or to the
                // new last one. Of three entries, deleting index 0 selects 0, while deleting index
                // 2 leaves two and selects min(2, 1) = 1.
                const int next = std::min(*at, int(rest.size()) - 1);
                c->set_bivi_lista(BivioForm::List, rest);
                c->set_current_junction(next);
                s.bivio_selected_idx = next;
                c->set_bivio_selected(true);
            } else {
                c->set_bivi_lista(BivioForm::List, {});
                c->set_current_junction(std::nullopt);
                s.bivio_selected_idx.reset();
                c->set_bivio_selected(false);
                // The sheet's own selection is dropped only if it names this note; it may refer to
                // another.
                if (_selected_bivio == num) _selected_bivio.reset();
            }
        } else if (s.bivio) {
            if (note) {
                note->bivio.clear();
                note->bivio_form = BivioForm::Absent;
            }
            c->set_bivio(BivioForm::Absent, {});
            s.bivio_selected_idx.reset();
            c->set_bivio_selected(false);
            if (_selected_bivio == num) _selected_bivio.reset();
        } else {
            continue; // marked selected but holding nothing to delete
        }
        c->update();
        Q_EMIT modified();
        Q_EMIT statusMessage(QStringLiteral("Bivio eliminato."), 1200);
        return true;
    }
    return false;
}

// Does one of two things: with a junction branch selected it restyles that branch, otherwise it
// sets the pen style and the OUT road type. Types outside 1 to 4 are ignored before the table is
// read.
void Sheet::road_type_command(int type)
{
    if (type < 1 || type > 4) return;
    const RoadStyle &row = road_types().at(type);
    const int num = firstCanvas([](const VectorCanvas &c) { return c.bivio_selected(); });
    if (num < 0) {
        // The empty first name lets the type, which starts at 1, index the list directly.
        static const QStringList names{QString(), QStringLiteral("Autostrada"), QStringLiteral("Asfalto"),
                                       QStringLiteral("Pista"), QStringLiteral("Off-road")};
        set_current_pen_style(row);
        apply_road_type_out(row);
        Q_EMIT actionStatus(QStringLiteral("Tipo strada: ") + names.at(type));
        return;
    }

    // A selected branch takes the width and type instead of a road.
    VectorCanvas *c = canvas(num);
    TulipState &s = c->state();
    // The current position is preferred, with the selected index as fallback when it is missing or
    // past the end. With two entries, position 5 and selected index 1, the branch at 1 is
    // restyled. The fallback is itself unchecked, hence the range tests below.
    std::optional<int> at = s.bivio_pos;
    if (!at || !s.bivi_lista || *at >= s.bivi_lista->size()) at = s.bivio_selected_idx;
    const double th = row.thickness;
    // The current junction is held apart from the list, so both it and its list entry must be
    // changed to stay alike.
    if (s.bivio) {
        s.bivio->th = th;
        s.bivio->rt = type;
    }
    if (s.bivi_lista && at && *at >= 0 && *at < s.bivi_lista->size()) {
        (*s.bivi_lista)[*at].th = th;
        (*s.bivi_lista)[*at].rt = type;
    }
    c->update();
    if (const std::optional<int> idx = track_index(num); idx && *idx < m_track.size()) {
        NoteContent &note = m_track[*idx].note();
        if (note.bivio_form == BivioForm::List) {
            // The index came from the canvas's list, so it is checked again against the length of
            // the note's own.
            if (at && *at >= 0 && *at < note.bivio.size()) {
                note.bivio[*at].th = th;
                note.bivio[*at].rt = type;
            }
        } else if (note.bivio_form == BivioForm::Single && !note.bivio.isEmpty()) {
            note.bivio.first().th = th;
            note.bivio.first().rt = type;
        }
    }
    Q_EMIT modified();
    Q_EMIT statusMessage(QStringLiteral("Spessore bivio: ") + row.name, 1200);
}

// Appends a branch to the note to act on and leaves it selected. Every refusal comes before the
// first change, so a failed call alters neither the record nor the canvas.
void Sheet::add_junction()
{
    if (_selected_vector_num) {
        Q_EMIT actionStatus(QStringLiteral(
            "Deseleziona il vettore OUT (clic vuoto nel canvas) prima di aggiungere un bivio."));
        return;
    }
    const std::optional<int> num = note_to_act_on();
    if (!num) {
        Q_EMIT actionStatus(QStringLiteral("Seleziona una nota (colonna A) prima di aggiungere il bivio."));
        return;
    }
    const std::optional<int> idx = track_index(*num);
    if (!idx || *idx < 0 || *idx >= m_track.size()) {
        Q_EMIT actionStatus(QStringLiteral("Nota non trovata."));
        return;
    }
    // Both bearings start empty, so a thrown BearingError ends in the same refusal as a bearing
    // that is merely absent.
    BearingPair b{std::nullopt, std::nullopt};
    try {
        b = bearing_in_out(m_track, *idx);
    } catch (const BearingError &) {
    }
    if (!b.first || !b.second) {
        Q_EMIT actionStatus(QStringLiteral("Impossibile calcolare il Δ OUT per questa nota."));
        return;
    }
    VectorCanvas *c = canvas(*num);
    if (!c) {
        Q_EMIT actionStatus(QStringLiteral("Canvas della nota non disponibile."));
        return;
    }

    // 45° clockwise past the OUT arrow as drawn, at 0.9 of the vector length.
    const double len = TulipPainter::vector_length(std::max(1, c->width()), std::max(1, c->height()));
    const std::optional<double> turned = m_track[*idx].noteView().freccia_out;
    // A finite angle set by hand wins; otherwise the turn is the outgoing bearing less the
    // incoming one.
    const double drawnOut = turned && std::isfinite(*turned) ? *turned : *b.second - *b.first;
    // Bearings of 350 in and 80 out give -270, then -225 with the 45 added, which normalises to
    // 135: the branch points right and down, as it would for a plain turn of 90.
    const double d = normalised(drawnOut + 45.0) * M_PI / 180.0;
    Junction j;
    j.pivot = QPointF(0.0, 0.0);
    // Angle 0 points up and y grows downwards on screen, hence the minus before the cosine.
    j.punta = 0.9 * len * QPointF(std::sin(d), -std::cos(d));
    j.th = 2.0;
    j.rt = 3;

    NoteContent &note = m_track[*idx].note();
    // Tells whether the stored junctions count. If not, leftovers are cleared so that they do not
    // reappear once the form becomes List.
    const bool had =
        note.bivio_form == BivioForm::List || (note.bivio_form == BivioForm::Single && !note.bivio.isEmpty());
    if (!had) note.bivio.clear();
    // A Single note uses just its first junction, so extra entries are cut before the list form
    // would bring them into view: a, b becomes a, then a and the new branch.
    if (note.bivio_form == BivioForm::Single) note.bivio = note.bivio.mid(0, 1);
    note.bivio.append(j);
    note.bivio_form = BivioForm::List;

    // One junction selection in the sheet, as a press on a branch gives.
    if (_selected_bivio && *_selected_bivio != *num) {
        if (VectorCanvas *other = canvas(*_selected_bivio)) other->set_bivio_selected(false);
    }
    _selected_bivio = num;
    const int last = int(note.bivio.size()) - 1;
    // The list goes to the canvas before the index, because the index refers to the entry just
    // appended.
    c->set_bivi_lista(BivioForm::List, note.bivio);
    c->set_current_junction(last);
    c->state().bivio_selected_idx = last;
    c->set_bivio_selected(true);
    _selected_vector_num.reset();
    c->set_selected(false);
    c->setFocus(Qt::OtherFocusReason); // Del and the keys now act on the new branch
    Q_EMIT modified();
    Q_EMIT actionStatus(QStringLiteral("Bivio aggiunto"));
}

// Switches the note between its small heading label and the header with heading and distance to
// the next waypoint, keeping the record and the row in step.
void Sheet::toggle_cap()
{
    const std::optional<int> num = note_to_act_on();
    if (!num) {
        Q_EMIT actionStatus(QStringLiteral("Seleziona una nota (colonna A)."));
        return;
    }
    const std::optional<int> idx = track_index(*num);
    if (!idx || *idx < 0 || *idx >= m_track.size()) {
        Q_EMIT actionStatus(QStringLiteral("Nota non trovata."));
        return;
    }
    const std::optional<int> next = find_next_wp_idx(m_track, *idx);
    if (!next) {
        Q_EMIT actionStatus(QStringLiteral("Nessun waypoint successivo."));
        return;
    }
    NoteRow *r = row(*num);
    // Without a row the call ends before the record is written, so the two cannot drift apart.
    if (!r) return;
    TrackPoint &p = m_track[*idx];
    // The label's own state decides the direction. isHidden() reports an explicit hide, whereas
    // isVisible() would also be false whenever a parent is not shown.
    if (r->cap_hdr->isHidden()) {
        const TrackPoint &q = m_track.at(*next);
        double heading = 0.0;
        double km = 0.0;
        bool ok = true;
        try {
            heading = bearing_deg(p, q);
            km = haversine_km(p.lat_trackpoint, p.lon_trackpoint, q.lat_trackpoint, q.lon_trackpoint);
            // Both values must be finite before either is stored, so a failed calculation leaves
            // the note and its labels as they were.
            ok = std::isfinite(heading) && std::isfinite(km);
        } catch (const BearingError &) {
            ok = false;
        }
        if (ok) {
            NoteContent &note = p.note();
            note.cap_hdr = heading;
            note.cap_km = km;
            note.hide_cap_btm = true;
            r->set_cap_header(cap_header_text(heading, km));
            r->cap_hdr->show();
            r->cap_small->hide();
        } else {
            Q_EMIT actionStatus(t(QStringLiteral("error.cap")));
        }
    } else {
        NoteContent &note = p.note();
        // Clears everything the other branch stored, including the flag that goes with the hidden
        // small label.
        note.cap_hdr.reset();
        note.cap_km.reset();
        note.hide_cap_btm = false;
        r->cap_hdr->clear();
        r->cap_hdr->hide();
        r->cap_small->show();
    }
    Q_EMIT modified();
}

void Sheet::edit_text_command()
{
    const std::optional<int> num = note_to_act_on();
    if (!num) {
        Q_EMIT actionStatus(QStringLiteral("Seleziona una nota (colonna A)."));
        return;
    }
    _start_edit_text(*num);
}

} // namespace vexa
