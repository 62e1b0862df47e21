// Sheet: the arrows of a tulip turned by hand, and their return to the track's bearings.
#include "sheet/sheet.h"

#include "common/catalogue.h"
#include "sheet/vectorcanvas.h"

namespace vexa {

// Stores both angles just as given, an empty one meaning that the arrow is not turned by hand. It
// writes only the note's record and leaves the canvas alone, unlike reset_arrows, which changes
// both.
void Sheet::on_arrows_changed(int num, std::optional<double> arrow_in, std::optional<double> arrow_out)
{
    const std::optional<int> idx = track_index(num);
    if (!idx || *idx < 0 || *idx >= m_track.size()) return;
    NoteContent &note = m_track[*idx].note();
    note.freccia_in = arrow_in;
    note.freccia_out = arrow_out;
    Q_EMIT modified();
}

void Sheet::reset_arrows(std::optional<int> num)
{
    if (!num) num = note_to_act_on();
    if (!num) {
        Q_EMIT actionStatus(
            QStringLiteral("Seleziona una nota (colonna A) prima di riportare le frecce alla traccia."));
        return;
    }
    const std::optional<int> idx = track_index(*num);
    if (!idx || *idx < 0 || *idx >= m_track.size()) return;
    NoteContent &note = m_track[*idx].note();
    // With neither arrow turned there is nothing to undo, so modified() is not emitted.
    if (!note.freccia_in && !note.freccia_out) {
        Q_EMIT statusMessage(t(QStringLiteral("status.arrows_none")), 1500);
        return;
    }
    note.freccia_in.reset();
    note.freccia_out.reset();
    // The record is already cleared here, so the reset holds even when the note has no canvas.
    if (VectorCanvas *c = canvas(*num)) c->set_arrows(std::nullopt, std::nullopt);
    Q_EMIT modified();
    Q_EMIT statusMessage(t(QStringLiteral("status.arrows_reset")), 1500);
}

} // namespace vexa
