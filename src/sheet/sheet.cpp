/*
 * Keeps the visible note rows in step with the track. A rebuild computes the notes' numbers and
 * distances, refills the rows it already has, takes spares or creates rows for the rest, and
 * records each number's row and track index in two maps. Row and canvas signals come back here
 * with the row's current number, the maps turn it into a track point, the record is changed and
 * modified() is emitted. Those maps describe the last rebuild, so a change that adds, removes or
 * renumbers points needs a new rebuild before numbers are looked up again.
 */
#include "sheet/sheet.h"

#include "common/catalogue.h"
#include "common/sheetformat.h"
#include "sheet/importedpicture.h"
#include "sheet/vectorcanvas.h"
#include "track/importedpictures.h"
#include "track/trackmath.h"

#include <QLabel>
#include <QLayoutItem>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vexa {

namespace {
// A note at most this far from the previous one has the short-partial look.
constexpr double kShortPartialKm = 0.25;
} // namespace

Sheet::Sheet(Track &track, QWidget *note_root, QVBoxLayout *note_v, QScrollArea *note_scroll, QObject *parent)
    : QObject(parent), m_track(track), m_noteRoot(note_root), m_noteV(note_v), m_noteScroll(note_scroll)
{
}

Sheet::Sheet(Track &track, QObject *parent) : QObject(parent), m_track(track) {}

// clearRows() runs first, while m_noteV still names the old layout. The row list and the spares
// are then given up because those widgets were created under the old root; the next rebuild makes
// rows under the new one.
void Sheet::attach(QWidget *note_root, QVBoxLayout *note_v, QScrollArea *note_scroll)
{
    clearRows();
    m_rows.clear();
    dropSpares();
    m_noteRoot = note_root;
    m_noteV = note_v;
    m_noteScroll = note_scroll;
}

bool Sheet::attached() const
{
    return m_noteV && m_noteRoot;
}

Sheet::~Sheet()
{
    dropTextWatchers();
}

// Null for a note without a row, which includes notes outside the range of set_row_range(), so
// callers test the result.
VectorCanvas *Sheet::canvas(int num) const
{
    NoteRow *r = row(num);
    return r ? r->canvasB : nullptr;
}

// The index dates from the last rebuild; callers that use it to reach a point also check it
// against the track's present size.
std::optional<int> Sheet::track_index(int num) const
{
    auto it = _note_idx_by_num.constFind(num);
    if (it == _note_idx_by_num.constEnd()) return std::nullopt;
    return *it;
}

void Sheet::dropTextWatchers()
{
    for (const auto &c : m_textWatchers)
        QObject::disconnect(*c);
    m_textWatchers.clear();
}

void Sheet::clearRows()
{
    // A caption being written when the track changes belongs to the old track: its watcher must
    // not commit it into whatever note now has that number.
    dropTextWatchers();
    _note_widgets_by_num.clear();
    _note_idx_by_num.clear();
    if (!m_noteV) return;
    // Rows stay in the layout, in order, to be given the new notes; everything else goes.
    for (int i = m_noteV->count() - 1; i >= 0; --i) {
        // The loop runs backwards so that taking an item out does not shift the ones still to be
        // visited.
        QLayoutItem *item = m_noteV->itemAt(i);
        auto *r = qobject_cast<NoteRow *>(item->widget());
        // Rows no longer listed in m_rows, as after set_fonts() or set_sizes(), fail this test and
        // are removed, which is how new fonts and sizes reach the sheet. The closing stretch goes
        // too, having no widget.
        if (r && m_rows.contains(QPointer<NoteRow>(r))) continue;
        if (QWidget *w = item->widget()) {
            w->hide();
            // Destruction waits for the event loop, so a row whose own signal led to this rebuild
            // is not destroyed while its handler still runs.
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which has to be deleted separately from its widget.
        delete m_noteV->takeAt(i);
    }
}

void Sheet::dropSpares()
{
    for (const QPointer<NoteRow> &r : std::as_const(m_spare))
        if (r) r->deleteLater();
    m_spare.clear();
}

void Sheet::warm_up(int count)
{
    if (!m_noteRoot || count <= 0) return;
    // With the sheet as context object, a pending turn is cancelled if the sheet is destroyed
    // first.
    QTimer::singleShot(0, this, [this, count] { warmUpStep(count); });
}

void Sheet::warmUpStep(int remaining)
{
    // The root may have been destroyed between two turns.
    if (!m_noteRoot) return;
    constexpr int kRowsPerTurn = 10; // keeps each turn of the event loop short
    for (int i = 0; i < kRowsPerTurn && remaining > 0; ++i, --remaining) {
        // Number and distances are placeholders: a spare goes through reuse() when the rebuild
        // takes it. A count of 25 is built in turns of 10, 10 and 5.
        NoteRow *r = createRow(0, 0.0, 0.0);
        r->hide();
        r->ensurePolished();
        r->resize(m_noteRoot->width(), m_sizes.note_h);
        m_spare.append(r);
    }
    if (remaining > 0)
        QTimer::singleShot(0, this, [this, remaining] { warmUpStep(remaining); });
}

NoteRow *Sheet::createRow(int num, double km_prog, double km_parz)
{
    auto *r = new NoteRow(
        num, km_prog, km_parz, m_fonts, m_sizes, [this](int n) { on_click_column_A(n); }, m_noteRoot);
    // Handlers read the row's note at the time of the notice, since rows are reused.
    QTextEdit *editor = r->desc_edit;
    connect(editor, &QTextEdit::textChanged, this, [this, editor] { _fit_two_lines(editor); });
    connect(r, &NoteRow::caption_double_clicked, this, [this, r] { _start_edit_text(r->num()); });
    // Typing after a single click adds to the caption: a stray key must not wipe it.
    connect(r, &NoteRow::caption_typed, this, [this, r](int, const QString &text) {
        _start_edit_text(r->num());
        r->desc_edit->moveCursor(QTextCursor::End);
        r->desc_edit->insertPlainText(text);
    });
    connect(r, &NoteRow::caption_finished, this, [r] { r->canvasB->setFocus(Qt::OtherFocusReason); });
    connect(r, &NoteRow::caption_full, this, [this, r] {
        Q_EMIT statusMessage(t(QStringLiteral("status.caption_full"),
                               {{QStringLiteral("max"), r->text_max_len()}}),
                             2000);
    });
    connect(r, &NoteRow::race_menu_requested, this, &Sheet::race_menu_requested);
    connect(r, &NoteRow::caption_controls_removed, this, [this](int n) {
        Q_EMIT statusMessage(t(QStringLiteral("status.caption_controls_removed"), {{QStringLiteral("n"), n}}), 3000);
    });
    VectorCanvas *c = r->canvasB;
    // Capturing the bare row pointer works in these handlers because they run only on a signal
    // from the row or from its own editor or canvas.
    connect(c, &VectorCanvas::on_clicked, this, [this, r] { on_click_vector_out(r->num()); });
    connect(c, &VectorCanvas::on_bivio_clicked, this, [this, r] { on_click_bivio(r->num()); });
    connect(c, &VectorCanvas::on_blank_clicked, this, &Sheet::on_blank_canvas_click);
    connect(c, &VectorCanvas::on_bivio_changed, this,
            [this, r](const Junction &j) { on_bivio_changed(r->num(), j); });
    connect(c, &VectorCanvas::on_icon_changed, this,
            [this, r](const QList<IconRecord> &icons) { _save_icons_for_note(r->num(), icons); });
    connect(c, &VectorCanvas::on_arrows_changed, this,
            [this, r](std::optional<double> in, std::optional<double> out) {
                on_arrows_changed(r->num(), in, out);
            });
    connect(c, &VectorCanvas::on_reset_arrows_requested, this, [this, r] { reset_arrows(r->num()); });
    connect(c, &VectorCanvas::on_delete_requested, this, [this] { delete_selected(); });
    connect(c, &VectorCanvas::on_icon_dropped, this,
            [this, r](const QString &file, const QString &label, const QPointF &frame) {
                _place_icon_at(r->num(), file, label, frame);
            });
    return r;
}

void Sheet::setCanvasBearings(VectorCanvas *canvas, int idx) const
{
    BearingPair b{std::nullopt, std::nullopt};
    try {
        // If this throws, both bearings stay absent, and the canvas is still given that pair below
        // so that a reused row does not keep the previous note's vectors.
        b = bearing_in_out(m_track, idx);
    } catch (const BearingError &) {
        // A neighbour without position: nothing to draw.
    }
    const TrackPoint &p = m_track.at(idx);
    canvas->set_arrows(p.noteView().freccia_in, p.noteView().freccia_out);
    // A stored number outside 0..4 is drawn in the current pen style; the record keeps its number.
    canvas->set_bearings(b.first, b.second, road_style_for(p.road_type_in, m_penStyle),
                         road_style_for(p.road_type_out, m_penStyle));
}

void Sheet::fillRow(NoteRow *r, bool reused, int num, double km_prog, double km_parz, int idx)
{
    TrackPoint &p = m_track[idx];
    NoteContent &note = p.note();
    // Guarantees a value for the two dereferences of testo below.
    if (!note.testo) note.testo = QString();

    // The row's limiter shows the caption in capitals; the record keeps it as stored. The fit
    // to two lines runs only on later changes.
    m_fitting = false;
    // A new row got its number and distances from its constructor and lacks only the caption,
    // while a reused one must have all of them replaced.
    if (reused)
        r->reuse(num, km_prog, km_parz, *note.testo);
    else
        r->desc_edit->setPlainText(*note.testo);
    m_fitting = true;

    if (note.cap_hdr) {
        r->set_cap_header(cap_header_text(*note.cap_hdr, note.cap_km));
        r->cap_hdr->show();
    } else {
        // A reused row may still show the header of the note it held before.
        r->cap_hdr->clear();
        r->cap_hdr->hide();
    }
    r->cap_small->setVisible(!note.hide_cap_btm);

    VectorCanvas *c = r->canvasB;
    setCanvasBearings(c, idx);
    c->set_bivio(note.bivio_form, note.bivio);
    if (note.icone && !note.icone->isEmpty())
        c->set_icons(*note.icone);
    else
        c->set_icons(note.icons.value_or(QList<IconRecord>()));
    // An imported tulip, faded under the note's own drawing (at the canvas's 220 × 159).
    c->set_backdrop(imported_picture_image(note.info.value(OPENRALLY_TULIP_KEY).toString(), QSize(220, 159)));

    // This text stays for the last point of the track, which has no next point to head for, and
    // when the bearing cannot be computed.
    QString small = QStringLiteral("--") + QChar(0x00BA);
    if (idx + 1 < m_track.size()) {
        try {
            small = heading_text(bearing_deg(p, m_track.at(idx + 1)));
        } catch (const BearingError &) {
        }
    }
    r->cap_small->setText(small);
    r->coord_lbl->setText(coordinates_text(p.lat_trackpoint, p.lon_trackpoint)); // NaN: "—    —"

    // Called for an empty map too, since a reused row may carry another note's tags and marks.
    r->set_race(note.openrally);
    if (_recent_note_num && *_recent_note_num == num) r->set_recent(true);
}

void Sheet::rebuild_notes_from_db()
{
    if (!m_noteV || !m_noteRoot) {
        clearRows();
        return;
    }
    // Showing or hiding a widget of a visible row re-lays the whole sheet at once; with the
    // sheet's layout off for the rebuild it is laid out once, at the end.
    m_noteV->setEnabled(false);
    clearRows();
    const QMargins margins = m_noteV->contentsMargins();
    const int rowWidth = m_noteRoot->contentsRect().width() - margins.left() - margins.right();
    const QList<WaypointMetrics> metrics = compute_waypoint_metrics(m_track);
    // Must come before the rows are filled, because fillRow() compares each number with
    // _recent_note_num.
    followRecentNote(metrics);
    // Rows destroyed elsewhere leave null pointers; without them, position n in the old list is a
    // live row for the n-th note shown.
    m_rows.removeAll(QPointer<NoteRow>());
    QList<QPointer<NoteRow>> rows;
    rows.reserve(m_rangeCount >= 0 ? m_rangeCount : metrics.size());
    int ordinal = -1;
    for (const WaypointMetrics &m : metrics) {
        if (m.idx < 0 || m.idx >= m_track.size()) continue;
        // Counted before the range test, so first = 10 and count = 5 show the notes with ordinals
        // 10 to 14.
        ++ordinal;
        if (m_rangeCount >= 0 && (ordinal < m_rangeFirst || ordinal >= m_rangeFirst + m_rangeCount)) continue;
        NoteRow *r = nullptr;
        // With 8 old rows and 10 notes, the first 8 are refilled in place and the last 2 are
        // appended to the layout.
        const bool reused = rows.size() < m_rows.size();
        bool refill = reused;
        if (reused) {
            r = m_rows[rows.size()];
        } else {
            while (!m_spare.isEmpty() && !r)
                r = m_spare.takeLast();
            // A spare is new to the layout but holds placeholder data, so it is refilled like a
            // reused row.
            refill = r != nullptr;
            if (!r) r = createRow(m.num, m.km_prog, m.km_parz);
            m_noteV->addWidget(r);
        }
        fillRow(r, refill, m.num, m.km_prog, m.km_parz, m.idx);
        r->set_short(m.km_parz <= kShortPartialKm);
        // A new row is shown filled and now, while the layout is off, rather than one by one
        // after the rebuild; at the width the layout will give it, so that its widgets (the
        // caption above all) are laid out once and the layout only moves it.
        if (!reused) {
            r->resize(rowWidth, m_sizes.note_h);
            r->show();
        }
        rows.append(r);
        _note_widgets_by_num.insert(m.num, r);
        _note_idx_by_num.insert(m.num, m.idx);
    }
    // Fewer notes than before: with 8 old rows and 5 notes, rows 5 to 7 leave the layout and are
    // deleted.
    for (int i = rows.size(); i < m_rows.size(); ++i) {
        NoteRow *spare = m_rows[i];
        if (!spare) continue;
        m_noteV->removeWidget(spare);
        spare->hide();
        spare->deleteLater();
    }
    m_rows = rows;
    // clearRows() removed the previous stretch; this one keeps a short sheet's rows together at
    // the top.
    m_noteV->addStretch(1);
    m_noteV->setEnabled(true);
    m_noteV->invalidate();
    highlight_note_by_selected_point();
}

void Sheet::set_row_range(int first, int count)
{
    // Nothing changes on screen until the next rebuild. A count of 0 shows no rows, unlike a
    // negative one.
    m_rangeFirst = std::max(0, first);
    m_rangeCount = count;
}

void Sheet::set_recent_note(std::optional<int> num)
{
    _recent_note_num = num;
    m_recentContent.reset();
    m_recentSeenNum.reset();
    if (!num) return;
    for (TrackPoint &p : m_track) {
        if (p.isNote() && positiveNumber(p.waypoint_nota) == num) {
            // Called for its effect on the point, its result unused, before the content pointer is
            // copied. If no note has this number, m_recentSeenNum stays empty and the next rebuild
            // looks the number up again.
            p.note();
            m_recentContent = p.content;
            m_recentSeenNum = num;
            return;
        }
    }
}

void Sheet::followRecentNote(const QList<WaypointMetrics> &metrics)
{
    if (_recent_note_num && m_recentSeenNum == _recent_note_num) {
        // Follow the note it was given for to its number now; gone (or a new track): none.
        const std::shared_ptr<NoteContent> content = m_recentContent.lock();
        std::optional<int> now;
        for (const WaypointMetrics &m : metrics) {
            if (content && m.idx >= 0 && m.idx < m_track.size() && m_track.at(m.idx).content == content) {
                now = m.num;
                break;
            }
        }
        _recent_note_num = now;
    }
    // Set directly to another number: it marks whatever note carries that number now.
    m_recentContent.reset();
    m_recentSeenNum.reset();
    if (!_recent_note_num) return;
    for (const WaypointMetrics &m : metrics) {
        if (m.num == *_recent_note_num && m.idx >= 0 && m.idx < m_track.size()) {
            TrackPoint &p = m_track[m.idx];
            p.note();
            m_recentContent = p.content;
            m_recentSeenNum = m.num;
            return;
        }
    }
    _recent_note_num.reset();
}

void Sheet::_refresh_notes(std::optional<int> idx)
{
    // The rebuild comes first because `idx` is a track index and must be looked up in the
    // refreshed map. An index that has no row falls through to the plain highlight.
    rebuild_notes_from_db();
    if (idx) {
        for (auto it = _note_idx_by_num.constBegin(); it != _note_idx_by_num.constEnd(); ++it) {
            if (it.value() == *idx) {
                _ensure_note_visible(it.key(), true);
                return;
            }
        }
    }
    highlight_note_by_selected_point();
}

void Sheet::_refresh_rows_from_idx(int idx)
{
    // Updates vectors and junctions in the existing rows, leaving captions, icons and distances
    // alone; it is enough while notes keep their numbers and places.
    for (auto it = _note_idx_by_num.constBegin(); it != _note_idx_by_num.constEnd(); ++it) {
        const int i = it.value();
        VectorCanvas *c = canvas(it.key());
        if (i < idx || !c || i >= m_track.size()) continue;
        setCanvasBearings(c, i);
        const NoteContent &note = m_track.at(i).noteView();
        c->set_bivio(note.bivio_form, note.bivio);
    }
}

void Sheet::_propagate_in_from(int idx)
{
    const QList<int> wps = waypoint_indices(m_track);
    int start = -1;
    for (int k = 0; k < wps.size(); ++k) {
        if (wps[k] >= idx) {
            start = k;
            break;
        }
    }
    if (start < 0) return;
    // Only IN values are written, each from the OUT of the note before. With notes at 4, 9 and 15
    // and idx = 5, the start is 9: point 15 gets the OUT of 9, and the IN of 9 is untouched.
    for (int k = start; k + 1 < wps.size(); ++k) {
        const int out = m_track.at(wps[k]).road_type_out;
        m_track[wps[k + 1]].road_type_in = out < 0 ? 0 : out; // a missing type counts as 0
    }
}

void Sheet::on_bivio_changed(int num, const Junction &junction)
{
    const std::optional<int> idx = track_index(num);
    if (!idx || *idx >= m_track.size()) return;
    NoteContent &note = m_track[*idx].note();
    const bool stored =
        note.bivio_form == BivioForm::List || (note.bivio_form == BivioForm::Single && !note.bivio.isEmpty());
    QList<Junction> list = stored ? note.bivio : QList<Junction>();
    // In the Single form only the first entry counts.
    if (note.bivio_form == BivioForm::Single && list.size() > 1) list = list.mid(0, 1);
    VectorCanvas *c = canvas(num);

    if (list.isEmpty()) {
        note.bivio_form = BivioForm::Single;
        note.bivio = {junction};
        if (c) c->set_bivio(BivioForm::Single, note.bivio);
        Q_EMIT modified();
        return;
    }

    int b = 0;
    if (c) {
        const TulipState &s = c->state();
        const auto valid = [&](std::optional<int> i) { return i && *i >= 0 && *i < list.size(); };
        if (s.bivio) {
            // Chooses the entry being edited: the selected one if it is also the current position,
            // else the position, else the one with equal end points, else entry 0. With selection
            // 1 and position 2 in a list of three, entry 2 is changed.
            if (valid(s.bivio_selected_idx) && s.bivio_pos == s.bivio_selected_idx)
                b = *s.bivio_selected_idx;
            else if (valid(s.bivio_pos))
                b = *s.bivio_pos;
            else {
                for (int i = 0; i < list.size(); ++i) {
                    if (list[i].pivot == s.bivio->pivot && list[i].punta == s.bivio->punta) {
                        b = i;
                        break;
                    }
                }
            }
        } else if (valid(s.bivio_selected_idx)) {
            b = *s.bivio_selected_idx;
        }
    }
    Junction &entry = list[b];
    entry.pivot = junction.pivot;
    entry.punta = junction.punta;
    entry.th = junction.th;
    // A junction reported without a road type leaves the entry's own in place.
    if (junction.rt) entry.rt = junction.rt;
    note.bivio_form = BivioForm::List;
    note.bivio = list;
    if (c) {
        c->set_bivi_lista(BivioForm::List, list);
        // The list is handed over first, since these indices refer to it; the edited branch then
        // stays current and selected.
        c->set_current_junction(b);
        c->state().bivio_selected_idx = b;
        c->set_bivio_selected(true);
    }
    Q_EMIT modified();
}

void Sheet::apply_road_type_out(const RoadStyle &style)
{
    // A free style has no type number to store, so it is ignored here.
    if (!style.type || !_selected_vector_num) return;
    const std::optional<int> idx = track_index(*_selected_vector_num);
    if (!idx || *idx < 0 || *idx >= m_track.size()) return;
    const int i = *idx;
    m_track[i].road_type_out = *style.type;
    // The next point takes it as IN whether or not it is a note.
    if (i + 1 < m_track.size()) m_track[i + 1].road_type_in = *style.type;
    if (VectorCanvas *c = canvas(*_selected_vector_num)) setCanvasBearings(c, i);
    if (i + 1 < m_track.size() && m_track.at(i + 1).isNote()) {
        for (auto it = _note_idx_by_num.constBegin(); it != _note_idx_by_num.constEnd(); ++it) {
            if (it.value() == i + 1) {
                if (VectorCanvas *c = canvas(it.key())) setCanvasBearings(c, i + 1);
                break;
            }
        }
    }
    // Reaches the next note even across plain points: with notes at 10 and 14, type 2 goes to the
    // OUT of 10 and the IN of 11 above, and to the IN of 14 here.
    _propagate_in_from(i);
    _refresh_rows_from_idx(i + 1);
    Q_EMIT modified();
}

void Sheet::_save_icons_for_note(int num, const QList<IconRecord> &icons)
{
    const std::optional<int> idx = track_index(num);
    if (!idx || *idx >= m_track.size()) return;
    // Replaces the note's whole icon list, not a single record.
    m_track[*idx].note().icone = icons;
    Q_EMIT modified();
}

} // namespace vexa
