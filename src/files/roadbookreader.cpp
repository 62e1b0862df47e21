#include "files/roadbookreader.h"

#include "files/openrallyimport.h"

#include "common/catalogue.h"
#include "files/racejson.h"
#include "common/sheetformat.h"
#include "files/roadbooksax.h"
#include "track/trackmath.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <deque>
#include <cmath>
#include <limits>

namespace vexa {

using Json = nlohmann::ordered_json;

namespace {

const Json *member(const Json &obj, const char *key)
{
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// A number, or text that reads as one; finite only.
std::optional<double> number(const Json *v)
{
    if (!v) return std::nullopt;
    double d = NAN;
    if (v->is_number()) {
        d = v->get<double>();
    } else if (v->is_string()) {
        bool ok = false;
        d = QString::fromStdString(v->get_ref<const std::string &>()).trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// A whole number in [lo, hi]; anything else is unusable.
std::optional<int> wholeIn(const Json *v, int lo, int hi)
{
    const auto d = number(v);
    if (!d || std::floor(*d) != *d || *d < lo || *d > hi) return std::nullopt;
    return static_cast<int>(*d);
}

// Road types index the road style table (0..4); others would point past it.
std::optional<int> roadType(const Json *v)
{
    return wholeIn(v, 0, 4);
}

// A junction's `rt` is kept as stored (the drawing reads a value outside 0..4 as road type 0),
// read as a whole number with a fraction truncated; a present but unreadable value counts as 0.
std::optional<int> junctionRoadType(const Json *v)
{
    if (!v || v->is_null()) return std::nullopt;
    const auto d = number(v);
    if (!d) return 0;
    const double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(*d), lo, hi));
}

QString text(const Json *v)
{
    return v && v->is_string() ? QString::fromStdString(v->get_ref<const std::string &>()) : QString();
}

bool truthy(const Json *v)
{
    if (!v || v->is_null()) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0.0;
    if (v->is_string() || v->is_array() || v->is_object())
        return !v->empty() && !(v->is_string() && v->get_ref<const std::string &>().empty());
    return false;
}

// A JSON scalar as a record value (note numbers keep their kind: integer, real or text).
QVariant scalar(const Json &v)
{
    if (v.is_number_integer()) {
        const qint64 i = v.get<qint64>();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
            return static_cast<int>(i);
        return static_cast<double>(i);
    }
    if (v.is_number_float()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string &>());
    return nullValue();
}

std::optional<qsizetype> index(const Json *v, qsizetype size)
{
    if (!v || !v->is_number()) return std::nullopt;
    qint64 i = 0;
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::floor(d) != d) return std::nullopt;
        if (d < 0 || d >= static_cast<double>(size)) return std::nullopt;
        i = static_cast<qint64>(d);
    } else if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u >= static_cast<std::uint64_t>(size)) return std::nullopt;
        i = static_cast<qint64>(u);
    } else {
        i = v->get<qint64>();
    }
    if (i < 0 || i >= size) return std::nullopt;
    return static_cast<qsizetype>(i);
}

std::optional<QPointF> pair(const Json *v)
{
    if (!v || !v->is_array() || v->size() != 2) return std::nullopt;
    const auto x = number(&(*v)[0]);
    const auto y = number(&(*v)[1]);
    if (!x || !y) return std::nullopt;
    return QPointF(*x, *y);
}

// A junction without both ends cannot be drawn nor picked: it is left out rather than being
// given a branch from the canvas centre.
std::optional<Junction> junction(const Json &o)
{
    const auto pivot = pair(member(o, "pivot"));
    const auto punta = pair(member(o, "punta"));
    if (!pivot || !punta) return std::nullopt;
    Junction j;
    j.pivot = *pivot;
    j.punta = *punta;
    if (const auto th = number(member(o, "th"))) j.th = *th;
    j.rt = junctionRoadType(member(o, "rt"));
    return j;
}

void readBivio(const Json *v, NoteContent &c)
{
    c.bivio.clear();
    if (!v || v->is_null()) {
        c.bivio_form = BivioForm::Null;
    } else if (v->is_object()) {
        const auto j = junction(*v);
        c.bivio_form = j ? BivioForm::Single : BivioForm::Null;
        if (j) c.bivio.append(*j);
    } else if (v->is_array()) {
        c.bivio_form = BivioForm::List;
        for (const Json &e : *v)
            if (e.is_object()) {
                if (const auto j = junction(e)) c.bivio.append(*j);
            }
    } else {
        c.bivio_form = BivioForm::Null;
    }
}

QString lastComponent(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QList<IconRecord> readIcons(const Json *v, const IconLibrary &icons)
{
    QList<IconRecord> out;
    if (!v || !v->is_array()) return out;
    for (const Json &e : *v) {
        if (!e.is_object()) continue;
        IconRecord icon;
        icon.file = text(member(e, "file"));
        icon.path = text(member(e, "path"));
        if (const auto a = number(member(e, "angle"))) icon.angle = *a;
        if (const auto s = number(member(e, "size")); s && std::abs(*s) < 1e9)
            icon.size = static_cast<int>(*s);
        icon.flipX = truthy(member(e, "flipX"));
        icon.pos = pair(member(e, "pos"));
        QString name = text(member(e, "name")).trimmed();
        if (name.isEmpty()) name = lastComponent(icon.file.isEmpty() ? icon.path : icon.file).trimmed();
        icon.name = name;
        if (const auto found = icons.resolve(name)) icon.file = *found;
        out.append(icon);
    }
    return out;
}

// `controlsRemoved` adds the control characters left out of the caption.
void applyNote(const Json &n, TrackPoint &p, const IconLibrary &icons, QList<RaceInvalidMember> &raceDropped,
               int &controlsRemoved)
{
    if (const Json *num = member(n, "num"); num && !num->is_null()) {
        const QVariant v = scalar(*num);
        p.waypoint_nota = v;
        p.note().waypoint = v;
    }
    NoteContent &c = p.note();
    if (const Json *caption = member(n, "testo"); caption && caption->is_string()) {
        int removed = 0;
        c.testo = caption_without_controls(text(caption), &removed);
        controlsRemoved += removed;
    } else {
        c.testo = text(member(n, "testo"));
    }
    c.cap_hdr = number(member(n, "cap_hdr"));
    c.cap_km = number(member(n, "cap_km"));
    c.hide_cap_btm = truthy(member(n, "hide_cap_btm"));
    if (const auto rt = roadType(member(n, "road_type_in"))) p.road_type_in = *rt;
    if (const auto rt = roadType(member(n, "road_type_out"))) p.road_type_out = *rt;
    readBivio(member(n, "bivio"), c);
    c.icone = readIcons(member(n, "icons"), icons);
    // Imported pictures pass the same checks as in the OpenRally import; others are dropped.
    for (const QString &key : {OPENRALLY_TULIP_KEY, OPENRALLY_NOTES_KEY}) {
        QString uri;
        const QString stored = text(member(n, key.toUtf8().constData()));
        if (!stored.isEmpty() && !accept_openrally_picture(stored, uri)) c.info.insert(key, uri);
    }
    // Arrows turned by hand, as canvas angles; anything else reads as following the track.
    if (const Json *arrows = member(n, "frecce"); arrows && arrows->is_object()) {
        auto angle = [](const Json *v) -> std::optional<double> {
            const std::optional<double> d = number(v);
            if (!d || !std::isfinite(*d) || std::abs(*d) > 1e6) return std::nullopt;
            const double r = std::fmod(*d, 360.0);
            return r < 0.0 ? r + 360.0 : r;
        };
        c.freccia_in = angle(member(*arrows, "in"));
        c.freccia_out = angle(member(*arrows, "out"));
    }
    if (const Json *race = member(n, "openrally")) {
        c.openrally = race_from_json(*race, raceDropped);
        const int level = race_danger(c.openrally);
        c.danger_from_icon = level > 0 && level == race_icon_danger(*c.icone);
    }
}

// "note 12: danger, wpm.open; note 14: speed"
QString droppedNames(const QList<RaceReadIssue> &issues, const Track &track)
{
    QHash<int, int> numOf;
    for (const WaypointMetrics &m : compute_waypoint_metrics(track))
        numOf.insert(m.idx, m.num);
    QStringList parts;
    int lastIdx = -1;
    QStringList members;
    const auto flush = [&] {
        if (lastIdx < 0) return;
        parts.append(t(QStringLiteral("race.dropped_note"),
                       {{QStringLiteral("n"), numOf.value(lastIdx)},
                        {QStringLiteral("members"), members.join(QStringLiteral(", "))}}));
        members.clear();
    };
    for (const RaceReadIssue &issue : issues) {
        if (issue.idx != lastIdx) flush();
        lastIdx = issue.idx;
        members.append(issue.member.member);
    }
    flush();
    return parts.join(QStringLiteral("; "));
}

OpenedRoadbook failed(const QString &err)
{
    OpenedRoadbook r;
    r.outcome = OpenedRoadbook::Outcome::Failed;
    r.status = t(QStringLiteral("error.open"), {{QStringLiteral("err"), err}});
    return r;
}

// Items in blocks that are freed from the front as they are used: what a block held is
// reused by the records made from it.
template <typename T, size_t PerBlock = 1024> class BlockQueue
{
public:
    size_t size() const { return m_size; }
    T &emplace_back()
    {
        if (m_size % PerBlock == 0) m_blocks.push_back(std::make_unique<std::array<T, PerBlock>>());
        T &item = (*m_blocks[m_size / PerBlock])[m_size % PerBlock];
        ++m_size;
        return item;
    }
    T &operator[](size_t i) { return (*m_blocks[i / PerBlock])[i % PerBlock]; }
    // Items before `i` are no longer wanted.
    void releaseBefore(size_t i)
    {
        for (size_t b = i / PerBlock; m_released < b; ++m_released)
            m_blocks[m_released].reset();
    }
    void clear() { *this = {}; }

private:
    std::vector<std::unique_ptr<std::array<T, PerBlock>>> m_blocks;
    size_t m_size = 0;
    size_t m_released = 0;
};

// The notes as the parser hands them out, read at once; placed on the track once it is known
// (the `track` member may come after the notes). A large document holds a million of them
// here: each keeps only what placing it needs, its content by value, moved into the point's
// own record as it is placed.
class NoteCollector
{
public:
    struct Pending
    {
        qint32 at = -1; // the track index the note names; -1 when it names none
        qint16 road_type_in = -1; // -1: the note does not set it
        qint16 road_type_out = -1;
        CompactVariant waypoint_nota;
        NoteContent content;
    };
    // What reading a note left out or cleaned, by its place in `notes`; few notes have any.
    struct Cleaned
    {
        size_t note = 0;
        QList<RaceInvalidMember> dropped;
        int controlsRemoved = 0;
    };

    NoteCollector(RoadbookSax &sax, const IconLibrary &icons)
    {
        sax.notesBegin = [this] {
            notes.clear();
            cleaned.clear();
        };
        sax.note = [this, &icons](Json &&n) {
            if (!n.is_object()) return;
            Cleaned c;
            c.note = notes.size();
            Pending &p = notes.emplace_back();
            if (const auto idx = n.find("idx"); idx != n.end())
                p.at = qint32(index(&*idx, std::numeric_limits<qint32>::max()).value_or(-1));
            TrackPoint point;
            point.waypoint_nota = nullValue();
            point.road_type_in = point.road_type_out = -1;
            // The note is read straight into the pending record (a pointer that owns nothing).
            point.content = std::shared_ptr<NoteContent>(std::shared_ptr<NoteContent>(), &p.content);
            applyNote(n, point, icons, c.dropped, c.controlsRemoved);
            p.waypoint_nota = std::move(point.waypoint_nota);
            p.road_type_in = qint16(point.road_type_in); // 0..4, or -1
            p.road_type_out = qint16(point.road_type_out);
            if (!c.dropped.isEmpty() || c.controlsRemoved > 0) cleaned.push_back(std::move(c));
        };
    }
    BlockQueue<Pending> notes;
    std::vector<Cleaned> cleaned;
};

OpenedRoadbook fromParsed(RoadbookSax &sax, NoteCollector &collected, const QString &path, int textsCut);

} // namespace

int count_numbered_notes(const Track &track)
{
    int n = 0;
    for (const TrackPoint &p : track) {
        const CompactVariant &v = p.waypoint_nota;
        if (v.isNull()) continue;
        const int type = v.typeId();
        if (type == QMetaType::Bool || type == QMetaType::QString) continue;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok && d != 0.0) ++n;
    }
    return n;
}

OpenedRoadbook read_roadbook(const QByteArray &bytes, const QString &path, const IconLibrary &icons)
{
    if (bytes.size() > JSON_MAX_BYTES) return failed(json_too_large_text());
    MemoryStreamBuffer memory(bytes.constData(), bytes.constData() + bytes.size());
    LongStringsCut cut(memory);
    std::istream in(&cut);
    RoadbookSax sax;
    NoteCollector notes(sax, icons);
    const bool parsed = Json::sax_parse(in, &sax);
    if (!parsed && sax.numberOverflow) {
        // Rare: read again with the numbers beyond a double as null, unusable values.
        MemoryStreamBuffer again(bytes.constData(), bytes.constData() + bytes.size());
        LongStringsCut cutAgain(again);
        LargeNumbersAsNull filtered(cutAgain);
        std::istream in2(&filtered);
        RoadbookSax second;
        NoteCollector secondNotes(second, icons);
        if (!Json::sax_parse(in2, &second))
            return failed(json_parse_error_text(second.error.value_or("syntax error")));
        return fromParsed(second, secondNotes, path, cutAgain.cut());
    }
    if (!parsed) return failed(json_parse_error_text(sax.error.value_or("syntax error")));
    return fromParsed(sax, notes, path, cut.cut());
}

namespace {

OpenedRoadbook fromParsed(RoadbookSax &sax, NoteCollector &collected, const QString &path, int textsCut)
{
    const Json &doc = sax.root;
    if (!doc.is_object()) return failed(QStringLiteral("the document is not a JSON object"));

    OpenedRoadbook r;

    Track track;
    track.reserve(static_cast<qsizetype>(sax.track.size()));
    // Taken from the front, so the positions' chunks are freed as the track grows.
    for (; !sax.track.empty(); sax.track.pop_front()) {
        TrackPoint p;
        p.indice = static_cast<int>(track.size());
        p.lat_trackpoint = sax.track.front().lat;
        p.lon_trackpoint = sax.track.front().lon;
        p.waypoint_nota = nullValue();
        track.append(p);
    }
    // A document without one usable point would replace the track with nothing.
    if (track.isEmpty()) {
        r.outcome = OpenedRoadbook::Outcome::NoTrack;
        r.status = QStringLiteral("Roadbook senza traccia.");
        return r;
    }

    int controlsRemoved = 0;
    auto nextCleaned = collected.cleaned.cbegin();
    for (size_t k = 0; k < collected.notes.size(); ++k) {
        collected.notes.releaseBefore(k);
        NoteCollector::Pending &n = collected.notes[k];
        const NoteCollector::Cleaned *cleaned = nullptr;
        if (nextCleaned != collected.cleaned.cend() && nextCleaned->note == k) cleaned = &*nextCleaned++;
        if (n.at < 0 || n.at >= track.size()) continue;
        const qsizetype at = qsizetype(n.at);
        TrackPoint &p = track[at];
        // A later note on the same point replaces the earlier one whole.
        p.content = std::make_shared<NoteContent>(std::move(n.content));
        p.waypoint_nota = std::move(n.waypoint_nota);
        if (n.road_type_in >= 0) p.road_type_in = n.road_type_in;
        if (n.road_type_out >= 0) p.road_type_out = n.road_type_out;
        if (cleaned) controlsRemoved += cleaned->controlsRemoved;
        // A later note on the same point replaces the earlier one's findings too.
        if (!r.race_dropped.isEmpty())
            r.race_dropped.erase(std::remove_if(r.race_dropped.begin(), r.race_dropped.end(),
                                                [&](const RaceReadIssue &i) { return i.idx == int(at); }),
                                 r.race_dropped.end());
        if (cleaned)
            for (const RaceInvalidMember &m : cleaned->dropped)
                r.race_dropped.append({int(at), m});
    }
    collected.notes = {};
    collected.cleaned = {};
    std::stable_sort(r.race_dropped.begin(), r.race_dropped.end(),
                     [](const RaceReadIssue &a, const RaceReadIssue &b) { return a.idx < b.idx; });

    static const Json noMeta = Json::object();
    const Json *metaPtr = member(doc, "meta");
    const Json &meta = metaPtr && metaPtr->is_object() ? *metaPtr : noMeta;
    QString title = text(member(meta, "titolo")).trimmed();
    if (title.isEmpty()) title = text(member(meta, "title")).trimmed();
    if (title.isEmpty()) title = QFileInfo(path).completeBaseName();

    r.outcome = OpenedRoadbook::Outcome::Opened;
    r.title = title;
    r.logo_path = text(member(meta, "logo_path"));
    r.note_totali = count_numbered_notes(track);
    r.track = std::move(track);
    r.status = t(QStringLiteral("status.opened"), {{QStringLiteral("name"), QFileInfo(path).fileName()}}) +
               QStringLiteral("  |  ") +
               t(QStringLiteral("status.notes"), {{QStringLiteral("n"), r.note_totali}});
    if (!r.race_dropped.isEmpty())
        r.status += QStringLiteral("  |  ") +
                    t(QStringLiteral("race.dropped"), {{QStringLiteral("list"), droppedNames(r.race_dropped, r.track)}});
    r.captionControlsRemoved = controlsRemoved;
    if (controlsRemoved > 0)
        r.status += QStringLiteral("  |  ") + t(QStringLiteral("status.caption_controls_removed"),
                                                 {{QStringLiteral("n"), controlsRemoved}});
    r.longTextsCut = textsCut;
    if (textsCut > 0) r.status += QStringLiteral("  |  ") + json_strings_cut_text(textsCut);
    return r;
}

} // namespace

OpenedRoadbook open_roadbook_file(const QString &path, const IconLibrary &icons)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return failed(f.errorString());
    // A file over the cap is refused before a byte of it is read.
    if (!f.isSequential() && f.size() > JSON_MAX_BYTES) return failed(json_too_large_text());
    // Streamed with a cap: an endless or huge input ends at its first unusable byte or the cap.
    CappedDeviceBuffer buffer(f);
    LongStringsCut cut(buffer);
    std::istream in(&cut);
    RoadbookSax sax;
    NoteCollector notes(sax, icons);
    const bool parsed = Json::sax_parse(in, &sax);
    if (buffer.overCap()) return failed(json_too_large_text());
    if (buffer.readFailed()) return failed(f.errorString());
    if (!parsed && sax.numberOverflow && f.seek(0)) {
        // Rare: read again with the numbers beyond a double as null, unusable values.
        CappedDeviceBuffer again(f);
        LongStringsCut cutAgain(again);
        LargeNumbersAsNull filtered(cutAgain);
        std::istream in2(&filtered);
        RoadbookSax second;
        NoteCollector secondNotes(second, icons);
        const bool ok = Json::sax_parse(in2, &second);
        if (again.overCap()) return failed(json_too_large_text());
        if (again.readFailed()) return failed(f.errorString());
        if (!ok) return failed(json_parse_error_text(second.error.value_or("syntax error")));
        return fromParsed(second, secondNotes, path, cutAgain.cut());
    }
    if (!parsed) return failed(json_parse_error_text(sax.error.value_or("syntax error")));
    return fromParsed(sax, notes, path, cut.cut());
}

std::optional<LogoChoice> choose_logo(const QString &documentLogoPath, const QString &defaultLogoPath)
{
    if (!documentLogoPath.trimmed().isEmpty() && QFileInfo(documentLogoPath).isFile()) {
        QImage img(documentLogoPath);
        if (!img.isNull()) return LogoChoice{documentLogoPath, img};
    }
    if (!defaultLogoPath.isEmpty()) {
        QImage img(defaultLogoPath);
        if (!img.isNull()) return LogoChoice{defaultLogoPath, img};
    }
    return std::nullopt;
}

} // namespace vexa
