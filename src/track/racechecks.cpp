#include "track/racechecks.h"

#include "common/catalogue.h"
#include "track/trackmath.h"

#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

using Level = RaceFinding::Level;

// The rules in the order a note's findings are listed.
enum class Rule : quint8
{
    DzWithoutSpeed,
    FzWithSpeed,
    DzNotClosed,
    FzWithoutDz,
    NeutralizationNotClosed,
    FnWithoutNeutralization,
    RadiiOverlap,
    NotesTooClose,
    Danger3WithoutWps,
    DssNotFirst,
    AssNotLast,
    InvalidValue,
};

struct RuleInfo
{
    const char *code;
    Level level;
};

constexpr RuleInfo kRules[] = {
    {"dz-without-speed", Level::Error},
    {"fz-with-speed", Level::Error},
    {"dz-not-closed", Level::Error},
    {"fz-without-dz", Level::Error},
    {"neutralization-not-closed", Level::Error},
    {"fn-without-neutralization", Level::Error},
    {"radii-overlap", Level::Error},
    {"notes-too-close", Level::Warning},
    {"danger3-without-wps", Level::Warning},
    {"dss-not-first", Level::Warning},
    {"ass-not-last", Level::Warning},
    {"invalid-value", Level::Error},
};

// One note as the rules see it.
struct NoteAt
{
    double km_prog = 0.0;
    int pos = 0; // position in the track
    int num = 0;
    int idx = 0;
};

const QVariantMap &raceOf(const Track &track, const NoteAt &n)
{
    static const QVariantMap none;
    const TrackPoint &p = track[n.pos];
    return p.content ? p.content->openrally : none;
}

// The notes in track order, numbered as compute_waypoint_metrics numbers them. On a track
// whose indices equal their positions (what reading and editing keep) only the notes'
// positions are kept, 4 bytes a note, and their distances are summed on the walk that asks
// for them; any other track keeps the metrics' list.
class Notes
{
public:
    explicit Notes(const Track &track) : m_track(track)
    {
        m_indexed = true;
        for (qsizetype i = 0; i < track.size() && m_indexed; ++i)
            m_indexed = track[i].indice == i;
        if (m_indexed) {
            if (track.size() < 2) return;
            for (qsizetype i = 0; i < track.size(); ++i)
                if (counts_as_note(track[i])) m_positions.push_back(int(i));
            return;
        }
        // A note's point: the one at its index when that holds it, else the first holding it.
        QHash<int, qsizetype> first;
        for (qsizetype i = track.size() - 1; i >= 0; --i)
            first.insert(track[i].indice, i);
        for (const WaypointMetrics &m : compute_waypoint_metrics(track)) {
            const bool atIndex = m.idx >= 0 && m.idx < track.size() && track[m.idx].indice == m.idx;
            const qsizetype pos = atIndex ? m.idx : first.value(m.idx, -1);
            if (pos >= 0) m_list.append({m.km_prog, int(pos), m.num, m.idx});
        }
    }

    qsizetype size() const { return m_indexed ? qsizetype(m_positions.size()) : m_list.size(); }

    // Calls visit(note, k) for the k-th note, k rising from 0; km_prog may be left 0.
    template <typename Visit> void forEach(Visit &&visit) const { walk(visit, false); }
    // The same with km_prog, summed along the track on the way.
    template <typename Visit> void forEachWithDistance(Visit &&visit) const { walk(visit, true); }

private:
    template <typename Visit> void walk(Visit &visit, bool withDistance) const
    {
        if (!m_indexed) {
            for (qsizetype k = 0; k < m_list.size(); ++k)
                visit(m_list[k], k);
            return;
        }
        // The running sum adds the same steps in the same order as the metrics do.
        double km = 0.0;
        qsizetype walked = 0;
        for (size_t k = 0; k < m_positions.size(); ++k) {
            const int pos = m_positions[k];
            for (; withDistance && walked < pos; ++walked) {
                const TrackPoint &a = m_track[walked];
                const TrackPoint &b = m_track[walked + 1];
                km += haversine_km(a.lat_trackpoint, a.lon_trackpoint, b.lat_trackpoint, b.lon_trackpoint);
            }
            visit(NoteAt{km, pos, int(k) + 1, pos}, qsizetype(k));
        }
    }

    const Track &m_track;
    bool m_indexed = true;
    std::vector<int> m_positions; // indexed tracks
    QList<NoteAt> m_list;         // any other
};

bool hasWaypointOtherThan(const QVariantMap &r, const QString &except)
{
    for (const QString &e : race_waypoint_elements())
        if (e != except && r.contains(e)) return true;
    return false;
}

bool hasAnyWaypoint(const QVariantMap &r)
{
    return hasWaypointOtherThan(r, QString());
}

// Bits of the pair rules, one byte a note: whether a note's finding shows depends on notes
// after it.
enum PairFlag : quint8
{
    DzNotClosedBit = 1,
    FzWithoutDzBit = 2,
    NeutralizationNotClosedBit = 4,
    FnWithoutNeutralizationBit = 8,
};

// An opening element (dz, neutralization) must be closed (fz, fn) before the next opening one
// or the end; a closing one needs an open one before it. A note holding both closes first.
void markPairs(const Track &track, const Notes &notes, std::vector<quint8> &flags, const QString &openKey,
               const QString &closeKey, quint8 notClosed, quint8 withoutOpen)
{
    qsizetype open = -1;
    notes.forEach([&](const NoteAt &n, qsizetype k) {
        const QVariantMap &r = raceOf(track, n);
        if (r.contains(closeKey)) {
            if (open < 0) flags[size_t(k)] |= withoutOpen;
            open = -1;
        }
        if (r.contains(openKey)) {
            if (open >= 0) flags[size_t(open)] |= notClosed;
            open = k;
        }
    });
    if (open >= 0) flags[size_t(open)] |= notClosed;
}

// The notes' validation circles, sorted by latitude so that only notes within the largest
// pair of radii are measured. Each note's overlaps with earlier notes are looked up when the
// walk reaches it, so no list of pairs is kept.
class RadiiIndex
{
public:
    RadiiIndex(const Track &track, const Notes &notes)
    {
        notes.forEach([&](const NoteAt &n, qsizetype) {
            const QVariantMap &r = raceOf(track, n);
            int radius = 0;
            for (const QString &e : race_waypoint_elements())
                if (r.contains(e)) radius = std::max(radius, race_clear_radius(e, r.value(e)));
            const TrackPoint &p = track[n.pos];
            if (radius <= 0 || !std::isfinite(p.lat_trackpoint) || !std::isfinite(p.lon_trackpoint)) return;
            m_circles.push_back({p.lat_trackpoint, p.lon_trackpoint, n.num, radius});
            m_largest = std::max(m_largest, radius);
        });
        m_byLat.resize(m_circles.size());
        for (size_t c = 0; c < m_circles.size(); ++c)
            m_byLat[c] = int(c);
        std::sort(m_byLat.begin(), m_byLat.end(), [this](int a, int b) {
            return m_circles[size_t(a)].lat < m_circles[size_t(b)].lat ||
                   (m_circles[size_t(a)].lat == m_circles[size_t(b)].lat && a < b);
        });
        m_latRank.resize(m_circles.size());
        for (size_t k = 0; k < m_byLat.size(); ++k)
            m_latRank[size_t(m_byLat[k])] = int(k);
    }

    // The numbers of the earlier notes whose circles overlap that of note `num`, rising.
    // Called for rising numbers.
    void overlapsOf(int num, std::vector<int> &out)
    {
        out.clear();
        while (m_next < m_circles.size() && m_circles[m_next].num < num)
            ++m_next;
        if (m_next == m_circles.size() || m_circles[m_next].num != num) return;
        const size_t self = m_next;
        const Circle &c = m_circles[self];
        const int rank = m_latRank[self];
        // Southward the reach depends on the other circle's radius; no circle reaches past this.
        const double widest = (m_largest + m_largest) / kMetresPerDegree;
        for (int k = rank - 1; k >= 0; --k) {
            const Circle &o = m_circles[size_t(m_byLat[size_t(k)])];
            if (c.lat - o.lat >= widest) break;
            if (o.num < num && overlap(o, c)) out.push_back(o.num);
        }
        for (size_t k = size_t(rank) + 1; k < m_byLat.size(); ++k) {
            const Circle &o = m_circles[size_t(m_byLat[k])];
            if (o.lat - c.lat >= reach(c)) break;
            if (o.num < num && overlap(c, o)) out.push_back(o.num);
        }
        std::sort(out.begin(), out.end());
    }

private:
    struct Circle
    {
        double lat, lon;
        int num;    // the note's
        int radius; // metres
    };

    // A degree of latitude is at least this long on the haversine sphere.
    static constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180.0;

    double reach(const Circle &south) const { return (south.radius + m_largest) / kMetresPerDegree; }

    // `south` no further north than `north`.
    bool overlap(const Circle &south, const Circle &north) const
    {
        if (north.lat - south.lat >= reach(south)) return false;
        return haversine_m(south.lat, south.lon, north.lat, north.lon) < south.radius + north.radius;
    }

    std::vector<Circle> m_circles; // in note order
    std::vector<int> m_byLat;      // circles by latitude
    std::vector<int> m_latRank;    // each circle's place in m_byLat
    int m_largest = 0;
    size_t m_next = 0;
};

// Broken members found on reading, by note, each note's in the order they were reported.
// A track index held by several notes names the last of them.
std::vector<std::pair<qsizetype, int>> readIssuesByNote(const Notes &notes,
                                                        const QList<RaceReadIssue> &readIssues)
{
    std::vector<std::pair<qsizetype, int>> byNote; // (note, issue)
    if (readIssues.isEmpty()) return byNote;
    QHash<int, qsizetype> noteOfIdx;
    for (const RaceReadIssue &issue : readIssues)
        noteOfIdx.insert(issue.idx, -1);
    notes.forEach([&](const NoteAt &n, qsizetype k) {
        const auto it = noteOfIdx.find(n.idx);
        if (it != noteOfIdx.end()) *it = k;
    });
    for (qsizetype k = 0; k < readIssues.size(); ++k) {
        const qsizetype note = noteOfIdx.value(readIssues[k].idx, -1);
        if (note >= 0) byNote.emplace_back(note, int(k));
    }
    std::stable_sort(byNote.begin(), byNote.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    return byNote;
}

// Turns a rule met on a note into its finding, text and all, and hands it out.
class Emitter
{
public:
    explicit Emitter(const RaceFindingVisitor &visit) : m_visit(visit) {}

    void operator()(const NoteAt &n, Rule rule, QVariantMap params = {})
    {
        const RuleInfo &info = kRules[int(rule)];
        RaceFinding f;
        f.num = n.num;
        f.idx = n.idx;
        f.level = info.level;
        f.code = QString::fromLatin1(info.code);
        params.insert(QStringLiteral("n"), n.num);
        f.text = t(QStringLiteral("race.check.") + f.code, params);
        m_visit(f);
    }

private:
    const RaceFindingVisitor &m_visit;
};

} // namespace

void race_check_each(const Track &track, const QList<RaceReadIssue> &readIssues,
                     const RaceFindingVisitor &visit)
{
    const Notes notes(track);
    const QString dz = QStringLiteral("dz"), fz = QStringLiteral("fz"), speed = QStringLiteral("speed");
    const QString other = QStringLiteral("other"), member = QStringLiteral("member"),
                  value = QStringLiteral("value");

    // What the walk cannot see from the note it stands on is gathered first.
    std::vector<quint8> pairs(size_t(notes.size()), 0);
    markPairs(track, notes, pairs, dz, fz, DzNotClosedBit, FzWithoutDzBit);
    markPairs(track, notes, pairs, QStringLiteral("neutralization"), QStringLiteral("fn"),
              NeutralizationNotClosedBit, FnWithoutNeutralizationBit);
    RadiiIndex radii(track, notes);
    const std::vector<std::pair<qsizetype, int>> issues = readIssuesByNote(notes, readIssues);
    auto nextIssue = issues.cbegin();

    Emitter report(visit);
    std::vector<int> overlapping;
    NoteAt previous;
    bool otherWaypointSeen = false;
    bool assSeen = false;
    notes.forEachWithDistance([&](const NoteAt &n, qsizetype k) {
        const QVariantMap &r = raceOf(track, n);
        const quint8 flags = pairs[size_t(k)];
        if (r.contains(dz) && !r.contains(speed)) report(n, Rule::DzWithoutSpeed);
        if (r.contains(fz) && r.contains(speed)) report(n, Rule::FzWithSpeed);
        if (flags & DzNotClosedBit) report(n, Rule::DzNotClosed);
        if (flags & FzWithoutDzBit) report(n, Rule::FzWithoutDz);
        if (flags & NeutralizationNotClosedBit) report(n, Rule::NeutralizationNotClosed);
        if (flags & FnWithoutNeutralizationBit) report(n, Rule::FnWithoutNeutralization);
        radii.overlapsOf(n.num, overlapping);
        for (const int earlier : overlapping)
            report(n, Rule::RadiiOverlap, {{other, earlier}});
        if (k > 0 && (n.km_prog - previous.km_prog) * 1000.0 < RACE_NOTES_MIN_M)
            report(n, Rule::NotesTooClose, {{other, previous.num}});
        if (race_danger(r) == 3 && !r.contains(QStringLiteral("wps"))) report(n, Rule::Danger3WithoutWps);
        if (r.contains(QStringLiteral("dss")) && otherWaypointSeen) report(n, Rule::DssNotFirst);
        if (assSeen && hasAnyWaypoint(r)) report(n, Rule::AssNotLast);
        otherWaypointSeen = otherWaypointSeen || hasWaypointOtherThan(r, QStringLiteral("dss"));
        assSeen = assSeen || r.contains(QStringLiteral("ass"));
        for (const RaceInvalidMember &bad : race_invalid_members(r))
            report(n, Rule::InvalidValue, {{member, bad.member}, {value, bad.value}});
        for (; nextIssue != issues.cend() && nextIssue->first == k; ++nextIssue) {
            const RaceInvalidMember &bad = readIssues[nextIssue->second].member;
            report(n, Rule::InvalidValue, {{member, bad.member}, {value, bad.value}});
        }
        previous = n;
    });
}

QList<RaceFinding> race_check(const Track &track, const QList<RaceReadIssue> &readIssues)
{
    QList<RaceFinding> all;
    race_check_each(track, readIssues, [&all](const RaceFinding &f) { all.append(f); });
    return all;
}

QString race_level_name(RaceFinding::Level level)
{
    return level == RaceFinding::Level::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

QByteArray race_findings_json(const QList<RaceFinding> &findings)
{
    QByteArray out;
    RaceFindingsJsonWriter writer([&out](const QByteArray &piece) { out += piece; });
    for (const RaceFinding &f : findings)
        writer.add(f);
    writer.finish();
    return out;
}

namespace {

// Pieces go out once this much has gathered.
constexpr qsizetype kJsonPieceBytes = 64 * 1024;

} // namespace

RaceFindingsJsonWriter::RaceFindingsJsonWriter(Sink sink) : m_sink(std::move(sink))
{
    m_pending = "{\"findings\":[";
}

void RaceFindingsJsonWriter::add(const RaceFinding &finding)
{
    Q_ASSERT(!m_finished);
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["num"] = finding.num;
    o["level"] = race_level_name(finding.level).toStdString();
    o["code"] = finding.code.toStdString();
    o["text"] = finding.text.toStdString();
    // Compact output writes an element of a list exactly as it writes it alone.
    const std::string text = o.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (!m_empty) m_pending += ',';
    m_pending.append(text.data(), qsizetype(text.size()));
    m_empty = false;
    flushIfFull();
}

void RaceFindingsJsonWriter::finish()
{
    Q_ASSERT(!m_finished);
    m_finished = true;
    m_pending += "]}\n";
    m_sink(m_pending);
    m_pending.clear();
}

void RaceFindingsJsonWriter::flushIfFull()
{
    if (m_pending.size() < kJsonPieceBytes) return;
    m_sink(m_pending);
    m_pending.clear();
}

} // namespace vexa
