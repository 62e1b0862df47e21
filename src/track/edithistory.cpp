#include "track/edithistory.h"

#include <QPointer>
#include <QTimer>
#include <QUndoCommand>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace vexa {

// The comparisons below name every field of the records. A field added to a record must be
// added to them too, or the history would miss edits of it: the sizes catch that on this build.
#if defined(__x86_64__) && defined(__linux__) && defined(__GLIBCXX__)
static_assert(sizeof(Junction) == 48, "compare the new Junction field in edithistory.cpp");
static_assert(sizeof(IconRecord) == 112, "compare the new IconRecord field in edithistory.cpp");
static_assert(sizeof(NoteContent) == 136, "compare the new NoteContent field in edithistory.cpp");
static_assert(sizeof(TrackPoint) == 64, "compare the new TrackPoint field in edithistory.cpp");
#endif

namespace {

bool sameReal(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool samePoint(const QPointF &a, const QPointF &b)
{
    return sameReal(a.x(), b.x()) && sameReal(a.y(), b.y()); // QPointF's == is fuzzy
}

bool sameOptionalReal(const std::optional<double> &a, const std::optional<double> &b)
{
    return a.has_value() == b.has_value() && (!a || sameReal(*a, *b));
}

// Absent, null and a value are three different things in a stored record.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid()) return false;
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b;
}

// A null note number, stored or not, means the same: a plain point.
bool sameNoteNumber(const CompactVariant &a, const CompactVariant &b)
{
    // Most points of a track: a stored null on both sides, told without a QVariant.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b;
}

bool sameJunction(const Junction &a, const Junction &b)
{
    return samePoint(a.pivot, b.pivot) && samePoint(a.punta, b.punta) && sameReal(a.th, b.th) && a.rt == b.rt;
}

bool sameIcon(const IconRecord &a, const IconRecord &b)
{
    return a.file == b.file && sameReal(a.angle, b.angle) && a.size == b.size && a.flipX == b.flipX &&
           a.pos.has_value() == b.pos.has_value() && (!a.pos || samePoint(*a.pos, *b.pos)) &&
           a.name == b.name && a.path == b.path;
}

template <typename T, typename Eq> bool sameList(const QList<T> &a, const QList<T> &b, Eq eq)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!eq(a[i], b[i])) return false;
    return true;
}

bool sameIconList(const OptionalList<QList<IconRecord>> &a, const OptionalList<QList<IconRecord>> &b)
{
    return a.has_value() == b.has_value() && (!a || sameList(*a, *b, sameIcon));
}

bool sameGeometry(const TrackPoint &a, const TrackPoint &b)
{
    return sameReal(a.lat_trackpoint, b.lat_trackpoint) && sameReal(a.lon_trackpoint, b.lon_trackpoint);
}

// Everything but `indice`; `aContent` stands for a's content.
bool sameFields(const TrackPoint &a, const NoteContent *aContent, const TrackPoint &b)
{
    return sameGeometry(a, b) && sameNoteNumber(a.waypoint_nota, b.waypoint_nota) &&
           a.road_type_in == b.road_type_in && a.road_type_out == b.road_type_out &&
           (aContent == b.content.get() || same_content(aContent, b.content.get()));
}

// The icons a note shows: `icone`, or `icons` when that is absent or empty.
QList<IconRecord> shownIcons(const NoteContent &c)
{
    if (c.icone && !c.icone->isEmpty()) return *c.icone;
    return c.icons.value_or(QList<IconRecord>());
}

// The junctions a note shows: one record keeps its first branch only.
QList<Junction> shownJunctions(const NoteContent &c)
{
    if (c.bivio_form == BivioForm::Single) return c.bivio.mid(0, 1);
    if (c.bivio_form == BivioForm::List) return c.bivio;
    return {};
}

} // namespace

// The voice-note panel's "implemented" mark is a view state, neither an edit nor saved: the
// history does not see it.
static bool sameInfo(QVariantMap x, QVariantMap y)
{
    x.remove(QStringLiteral("audio_implementato"));
    y.remove(QStringLiteral("audio_implementato"));
    return x == y;
}

bool same_content(const NoteContent *a, const NoteContent *b)
{
    static const NoteContent empty;
    const NoteContent &x = a ? *a : empty;
    const NoteContent &y = b ? *b : empty;
    return sameValue(x.waypoint, y.waypoint) && x.testo.value_or(QString()) == y.testo.value_or(QString()) &&
           sameOptionalReal(x.cap_hdr, y.cap_hdr) && sameOptionalReal(x.cap_km, y.cap_km) &&
           x.hide_cap_btm == y.hide_cap_btm && x.bivio_form == y.bivio_form &&
           sameList(x.bivio, y.bivio, sameJunction) && sameIconList(x.icone, y.icone) &&
           sameIconList(x.icons, y.icons) && sameInfo(x.info, y.info) &&
           x.openrally == y.openrally && sameOptionalReal(x.freccia_in, y.freccia_in) &&
           sameOptionalReal(x.freccia_out, y.freccia_out) && x.danger_from_icon == y.danger_from_icon;
}

bool same_record(const TrackPoint &before, const TrackPoint &after, int indiceShift)
{
    return after.indice == before.indice + indiceShift && sameFields(before, before.content.get(), after);
}

// --- the difference of two tracks -------------------------------------------------------------

TrackDelta diff_tracks(Track before, const Track &after, const QHash<int, NoteContent> &contentBefore,
                       bool allowReverse)
{
    const int nA = int(before.size());
    const int nB = int(after.size());
    // The live track copied itself when the edit first wrote to it; then `before` is the only
    // holder of the old records and they can be moved out instead of copied.
    const bool owned = before.isDetached();
    const auto contentOf = [&](int j) -> const NoteContent * {
        // Content is only ever added to a point: none then means none at the last step.
        if (!before.at(j).content) return nullptr;
        const auto it = contentBefore.constFind(j);
        if (it != contentBefore.cend()) return &*it;
        return before.at(j).content.get();
    };
    const auto oldRecord = [&](int j) {
        const NoteContent *c = contentOf(j);
        std::shared_ptr<NoteContent> own = c ? std::make_shared<NoteContent>(*c) : nullptr;
        TrackPoint r = owned ? std::move(before[j]) : before.at(j);
        r.content = std::move(own);
        return r;
    };

    TrackDelta d;
    if (allowReverse && nA == nB && nA >= 2) {
        bool reversed = true;
        for (int j = 0; j < nA && reversed; ++j)
            reversed = sameGeometry(before.at(j), after.at(nA - 1 - j));
        if (reversed) {
            d.form = TrackDelta::Form::Reverse;
            // Reversing the track and numbering it gives `before` back except for these.
            for (int j = 0; j < nA; ++j) {
                const TrackPoint &a = before.at(j);
                if (a.indice != j || !sameFields(a, contentOf(j), after.at(nA - 1 - j)))
                    d.scattered.append({j, oldRecord(j)});
            }
            return d;
        }
    }

    const int m = std::min(nA, nB);
    int p = 0;
    while (p < m && sameGeometry(before.at(p), after.at(p)))
        ++p;
    int s = 0;
    while (s < m - p && sameGeometry(before.at(nA - 1 - s), after.at(nB - 1 - s)))
        ++s;
    const int shift = nB - nA;
    d.start = p;
    d.currentLength = nB - s - p;
    for (int j = 0; j < p; ++j) {
        const TrackPoint &a = before.at(j);
        const TrackPoint &b = after.at(j);
        if (b.indice != a.indice || !sameFields(a, contentOf(j), b)) d.scattered.append({j, oldRecord(j)});
    }
    d.stretch.reserve(nA - s - p);
    for (int j = p; j < nA - s; ++j)
        d.stretch.append(oldRecord(j));
    for (int k = 0; k < s; ++k) {
        const int jA = nA - 1 - k;
        const TrackPoint &a = before.at(jA);
        const TrackPoint &b = after.at(nB - 1 - k);
        if (b.indice != a.indice + shift || !sameFields(a, contentOf(jA), b))
            d.scattered.append({-(k + 1), oldRecord(jA)});
    }
    return d;
}

std::optional<int> TrackDelta::apply(Track &track, bool towardsOlder)
{
    if (form == Form::Reverse) {
        const auto reverseAll = [&track] {
            std::reverse(track.begin(), track.end());
            for (qsizetype j = 0; j < track.size(); ++j)
                track[j].indice = int(j);
        };
        const auto swapAll = [&] {
            for (auto &e : scattered)
                if (e.first >= 0 && e.first < track.size()) std::swap(track[e.first], e.second);
        };
        if (towardsOlder) {
            reverseAll();
            swapAll();
        } else {
            swapAll();
            reverseAll();
        }
        return std::nullopt;
    }

    // A delta belongs to the track it was taken from; on any other it does nothing.
    if (start < 0 || currentLength < 0 || qsizetype(start) + currentLength > track.size()) return std::nullopt;
    const int oldLen = currentLength;
    const int newLen = int(stretch.size());
    const int common = std::min(oldLen, newLen);
    for (int k = 0; k < common; ++k)
        std::swap(track[start + k], stretch[k]);
    if (newLen > oldLen) {
        track.insert(start + oldLen, newLen - oldLen, TrackPoint());
        for (int k = oldLen; k < newLen; ++k)
            track[start + k] = std::move(stretch[k]);
        stretch.resize(oldLen);
    } else if (newLen < oldLen) {
        for (int k = newLen; k < oldLen; ++k)
            stretch.append(std::move(track[start + k]));
        track.remove(start + newLen, oldLen - newLen);
    }
    currentLength = newLen;

    // The points after the stretch moved along; their stored records keep their own `indice`.
    const int shift = newLen - oldLen;
    const int n = int(track.size());
    if (shift != 0)
        for (int j = start + newLen; j < n; ++j)
            track[j].indice += shift;
    std::optional<int> focus;
    if (newLen > 0) focus = start;
    for (auto &e : scattered) {
        const int j = e.first >= 0 ? e.first : n + e.first;
        if (j < 0 || j >= n) continue;
        std::swap(track[j], e.second);
        if (e.first < 0) e.second.indice -= shift;
        if (!focus || j < *focus) focus = j;
    }
    return focus;
}

// --- naming a note edit -----------------------------------------------------------------------

QString note_edit_name(const QList<QPair<TrackPoint, TrackPoint>> &changes)
{
    enum Kind
    {
        JunctionAdd,
        JunctionDelete,
        JunctionMove,
        IconPlace,
        IconDelete,
        IconMove,
        IconTurn,
        IconMirror,
        IconEdit,
        CapOn,
        CapOff,
        Cap,
        Text,
        RoadType,
        Arrows,
        KindCount
    };
    // In this order a step that changed several things takes its name (a junction placed by the
    // command bar also gets its road type, a road type also travels to the following notes).
    static const char *const keys[KindCount] = {
        "undo.junction_add", "undo.junction_delete", "undo.junction_move", "undo.icon_place",
        "undo.icon_delete",  "undo.icon_move",       "undo.icon_turn",     "undo.icon_mirror",
        "undo.icon_edit",    "undo.cap_on",          "undo.cap_off",       "undo.cap",
        "undo.text",         "undo.road_type",     "undo.arrows"};
    bool seen[KindCount] = {};

    for (const auto &[before, after] : changes) {
        const NoteContent &a = before.noteView();
        const NoteContent &b = after.noteView();
        if (before.road_type_in != after.road_type_in || before.road_type_out != after.road_type_out)
            seen[RoadType] = true;
        if (a.testo.value_or(QString()) != b.testo.value_or(QString())) seen[Text] = true;
        if (!sameOptionalReal(a.cap_hdr, b.cap_hdr) || !sameOptionalReal(a.cap_km, b.cap_km) ||
            a.hide_cap_btm != b.hide_cap_btm)
            seen[!a.cap_hdr && b.cap_hdr ? CapOn : (a.cap_hdr && !b.cap_hdr ? CapOff : Cap)] = true;

        const QList<Junction> ja = shownJunctions(a), jb = shownJunctions(b);
        if (jb.size() > ja.size()) {
            seen[JunctionAdd] = true;
        } else if (jb.size() < ja.size()) {
            seen[JunctionDelete] = true;
        } else {
            for (qsizetype i = 0; i < ja.size(); ++i) {
                if (!samePoint(ja[i].pivot, jb[i].pivot) || !samePoint(ja[i].punta, jb[i].punta))
                    seen[JunctionMove] = true;
                else if (!sameJunction(ja[i], jb[i]))
                    seen[RoadType] = true; // width or road type of a branch
            }
        }

        if (!sameOptionalReal(a.freccia_in, b.freccia_in) || !sameOptionalReal(a.freccia_out, b.freccia_out))
            seen[Arrows] = true;

        const QList<IconRecord> ia = shownIcons(a), ib = shownIcons(b);
        if (ib.size() > ia.size()) {
            seen[IconPlace] = true;
        } else if (ib.size() < ia.size()) {
            seen[IconDelete] = true;
        } else {
            for (qsizetype i = 0; i < ia.size(); ++i) {
                const IconRecord &x = ia[i], &y = ib[i];
                if (x.file != y.file || x.name != y.name || x.path != y.path || x.size != y.size)
                    seen[IconEdit] = true;
                if (x.pos.has_value() != y.pos.has_value() || (x.pos && !samePoint(*x.pos, *y.pos)))
                    seen[IconMove] = true;
                if (!sameReal(x.angle, y.angle)) seen[IconTurn] = true;
                if (x.flipX != y.flipX) seen[IconMirror] = true;
            }
        }
    }
    for (int k = 0; k < KindCount; ++k)
        if (seen[k]) return QString::fromLatin1(keys[k]);
    return QStringLiteral("undo.note_edit");
}

// --- the history ------------------------------------------------------------------------------

// One named step on the stack. The edit itself has already happened when it is pushed.
class TrackEditCommand : public QUndoCommand
{
public:
    TrackEditCommand(EditHistory &history, const QString &nameKey, EditHistory::Refresh refresh,
                     TrackDelta delta)
        : QUndoCommand(nameKey), m_history(history), m_refresh(refresh), m_delta(std::move(delta))
    {
    }
    void undo() override { m_history.applyStep(m_delta, m_refresh, true); }
    void redo() override
    {
        if (m_pushed) {
            m_pushed = false;
            return;
        }
        m_history.applyStep(m_delta, m_refresh, false);
    }
    const TrackDelta &delta() const { return m_delta; }

private:
    EditHistory &m_history;
    EditHistory::Refresh m_refresh;
    TrackDelta m_delta;
    bool m_pushed = true;
};

EditHistory::EditHistory(Track &track, QObject *parent) : QObject(parent), m_track(track)
{
    m_stack.setUndoLimit(UNDO_LIMIT);
    syncShadow();
}

EditHistory::~EditHistory() = default;

void EditHistory::reset(bool matchesFile)
{
    m_pending.reset();
    m_stack.clear();
    if (!matchesFile) m_stack.resetClean();
    syncShadow();
}

void EditHistory::markSaved()
{
    m_stack.setClean();
}

void EditHistory::begin(const QString &nameKey, Refresh refresh)
{
    if (m_applying) return;
    m_pending = Pending{m_track, nameKey, refresh, ++m_pendingSerial};
    // A command that was refused never commits: drop its copy once the current event is done,
    // so the track is not copied at its next write.
    const quint64 serial = m_pendingSerial;
    QPointer<EditHistory> self(this);
    QTimer::singleShot(0, this, [self, serial] {
        if (self && self->m_pending && self->m_pending->serial == serial) self->m_pending.reset();
    });
}

bool EditHistory::commit()
{
    if (!m_pending) return false;
    Pending p = std::move(*m_pending);
    m_pending.reset();
    TrackDelta delta = diff_tracks(std::move(p.before), m_track, m_notes, p.refresh == Refresh::WholeTrack);
    if (delta.isEmpty()) return false;
    push(p.nameKey, p.refresh, std::move(delta));
    return true;
}

void EditHistory::cancel()
{
    m_pending.reset();
}

bool EditHistory::recordNoteEdit()
{
    if (m_applying || m_pending || m_noShadow) return false;
    const int n = int(m_track.size());
    if (m_roads.size() != 2 * n) {
        // The track changed outside the history: start again from it.
        syncShadow();
        return false;
    }
    QList<QPair<TrackPoint, TrackPoint>> changes;
    TrackDelta delta;
    delta.start = n;
    for (int j = 0; j < n; ++j) {
        const TrackPoint &p = m_track.at(j);
        const bool roads = p.road_type_in != m_roads[2 * j] || p.road_type_out != m_roads[2 * j + 1];
        const auto it = m_notes.constFind(j);
        const NoteContent *old = it != m_notes.cend() ? &*it : nullptr;
        const bool content = (p.content || old) && !same_content(old, p.content.get());
        if (!roads && !content) continue;
        TrackPoint before = p;
        before.road_type_in = m_roads[2 * j];
        before.road_type_out = m_roads[2 * j + 1];
        before.content = old ? std::make_shared<NoteContent>(*old) : nullptr;
        changes.append({before, p.detached()});
        delta.scattered.append({j, std::move(before)});
    }
    if (delta.scattered.isEmpty()) return false;
    push(note_edit_name(changes), Refresh::Note, std::move(delta));
    return true;
}

qsizetype EditHistory::heldRecords() const
{
    qsizetype total = 0;
    for (int i = 0; i < m_stack.count(); ++i)
        if (const auto *c = dynamic_cast<const TrackEditCommand *>(m_stack.command(i)))
            total += c->delta().heldRecords();
    return total;
}

void EditHistory::noteSpan(const TrackDelta &delta)
{
    const int n = int(m_track.size());
    if (delta.form == TrackDelta::Form::Reverse) {
        m_lastSpan = {0, n};
        return;
    }
    // A stretch of no points in either version changed nothing there.
    const bool stretch = delta.currentLength > 0 || !delta.stretch.isEmpty();
    int lo = stretch ? delta.start : n;
    int hi = stretch ? delta.start + std::max(delta.currentLength, 1) : 0;
    for (const auto &[key, record] : delta.scattered) {
        const int at = key >= 0 ? key : n + key;
        lo = std::min(lo, at);
        hi = std::max(hi, at + 1);
    }
    lo = std::clamp(lo, 0, n);
    hi = std::clamp(hi, lo, n);
    if (hi == lo && lo > 0 && stretch) --lo; // points removed: the neighbour before shows it
    m_lastSpan = {lo, hi - lo};
}

void EditHistory::push(const QString &nameKey, Refresh refresh, TrackDelta delta)
{
    noteSpan(delta);
    syncShadow();
    m_stack.push(new TrackEditCommand(*this, nameKey, refresh, std::move(delta)));
}

void EditHistory::applyStep(TrackDelta &delta, Refresh refresh, bool towardsOlder)
{
    m_pending.reset();
    m_applying = true;
    const std::optional<int> focus = delta.apply(m_track, towardsOlder);
    noteSpan(delta);
    syncShadow();
    Q_EMIT stepApplied(refresh, focus.value_or(-1));
    m_applying = false;
}

void EditHistory::keepNoNoteShadow()
{
    m_noShadow = true;
    syncShadow();
}

void EditHistory::syncShadow()
{
    if (m_noShadow) {
        m_roads = {};
        m_notes = {};
        return;
    }
    const qsizetype n = m_track.size();
    m_roads.resize(2 * n);
    m_notes.clear();
    for (qsizetype j = 0; j < n; ++j) {
        const TrackPoint &p = m_track.at(j);
        m_roads[2 * j] = p.road_type_in;
        m_roads[2 * j + 1] = p.road_type_out;
        if (p.content) m_notes.insert(int(j), *p.content);
    }
}

} // namespace vexa
