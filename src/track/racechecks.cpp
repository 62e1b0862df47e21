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

struct NoteAt
{
    int pos = 0; // position in the track
    int num = 0;
    int idx = 0;
    double km_prog = 0.0;
    const QVariantMap *race = nullptr;
};

qsizetype positionOf(const Track &track, int idx)
{
    if (idx >= 0 && idx < track.size() && track[idx].indice == idx) return idx;
    for (qsizetype i = 0; i < track.size(); ++i)
        if (track[i].indice == idx) return i;
    return -1;
}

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

class Collector
{
public:
    explicit Collector(int notes) : m_byNote(notes) {}

    void add(int note, const NoteAt &n, Level level, const char *code, const QVariantMap &params = {})
    {
        RaceFinding f;
        f.num = n.num;
        f.idx = n.idx;
        f.level = level;
        f.code = QString::fromLatin1(code);
        QVariantMap p = params;
        p.insert(QStringLiteral("n"), n.num);
        f.text = t(QStringLiteral("race.check.") + f.code, p);
        m_byNote[note].append(std::move(f));
    }

    QList<RaceFinding> take()
    {
        QList<RaceFinding> all;
        for (auto &list : m_byNote) {
            // Within a note, in the order of the rules table.
            std::stable_sort(list.begin(), list.end(), [](const RaceFinding &a, const RaceFinding &b) {
                return ruleRank(a.code) < ruleRank(b.code);
            });
            all.append(std::move(list));
        }
        return all;
    }

private:
    static int ruleRank(const QString &code)
    {
        static const QStringList order = {
            QStringLiteral("dz-without-speed"),   QStringLiteral("fz-with-speed"),
            QStringLiteral("dz-not-closed"),      QStringLiteral("fz-without-dz"),
            QStringLiteral("neutralization-not-closed"), QStringLiteral("fn-without-neutralization"),
            QStringLiteral("radii-overlap"),      QStringLiteral("notes-too-close"),
            QStringLiteral("danger3-without-wps"), QStringLiteral("dss-not-first"),
            QStringLiteral("ass-not-last"),       QStringLiteral("invalid-value")};
        return int(order.indexOf(code));
    }

    QList<QList<RaceFinding>> m_byNote;
};

// An opening element (dz, neutralization) must be closed (fz, fn) before the next opening one
// or the end; a closing one needs an open one before it. A note holding both closes first.
void checkPairs(const QList<NoteAt> &notes, Collector &out, const QString &openKey, const QString &closeKey,
                const char *notClosed, const char *withoutOpen)
{
    int open = -1;
    for (int i = 0; i < notes.size(); ++i) {
        const QVariantMap &r = *notes[i].race;
        if (r.contains(closeKey)) {
            if (open < 0) out.add(i, notes[i], Level::Error, withoutOpen);
            open = -1;
        }
        if (r.contains(openKey)) {
            if (open >= 0) out.add(open, notes[open], Level::Error, notClosed);
            open = i;
        }
    }
    if (open >= 0) out.add(open, notes[open], Level::Error, notClosed);
}

// Pairs of notes whose validation circles overlap: swept in latitude order, so only notes
// within the largest radius pair are measured.
void checkRadii(const Track &track, const QList<NoteAt> &notes, Collector &out)
{
    struct Circle
    {
        int note;
        double lat, lon;
        int radius;
    };
    QList<Circle> circles;
    int largest = 0;
    for (int i = 0; i < notes.size(); ++i) {
        const QVariantMap &r = *notes[i].race;
        int radius = 0;
        for (const QString &e : race_waypoint_elements())
            if (r.contains(e)) radius = std::max(radius, race_clear_radius(e, r.value(e)));
        const TrackPoint &p = track[notes[i].pos];
        if (radius <= 0 || !std::isfinite(p.lat_trackpoint) || !std::isfinite(p.lon_trackpoint)) continue;
        circles.append({i, p.lat_trackpoint, p.lon_trackpoint, radius});
        largest = std::max(largest, radius);
    }
    std::sort(circles.begin(), circles.end(), [](const Circle &a, const Circle &b) { return a.lat < b.lat; });
    // A degree of latitude is at least this long on the haversine sphere.
    constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180.0;
    QList<QPair<int, int>> pairs;
    for (int a = 0; a < circles.size(); ++a) {
        const double reach = (circles[a].radius + largest) / kMetresPerDegree;
        for (int b = a + 1; b < circles.size() && circles[b].lat - circles[a].lat < reach; ++b) {
            const double d = haversine_m(circles[a].lat, circles[a].lon, circles[b].lat, circles[b].lon);
            if (d < circles[a].radius + circles[b].radius)
                pairs.append({std::min(circles[a].note, circles[b].note), std::max(circles[a].note, circles[b].note)});
        }
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto &[first, second] : pairs)
        out.add(second, notes[second], Level::Error, "radii-overlap",
                {{QStringLiteral("other"), notes[first].num}});
}

} // namespace

QList<RaceFinding> race_check(const Track &track, const QList<RaceReadIssue> &readIssues)
{
    static const QVariantMap none;
    QList<NoteAt> notes;
    for (const WaypointMetrics &m : compute_waypoint_metrics(track)) {
        const qsizetype pos = positionOf(track, m.idx);
        if (pos < 0) continue;
        const TrackPoint &p = track[pos];
        notes.append({int(pos), m.num, m.idx, m.km_prog, p.content ? &p.content->openrally : &none});
    }
    Collector out(int(notes.size()));
    const QString dz = QStringLiteral("dz"), fz = QStringLiteral("fz"), speed = QStringLiteral("speed");

    for (int i = 0; i < notes.size(); ++i) {
        const QVariantMap &r = *notes[i].race;
        if (r.contains(dz) && !r.contains(speed)) out.add(i, notes[i], Level::Error, "dz-without-speed");
        if (r.contains(fz) && r.contains(speed)) out.add(i, notes[i], Level::Error, "fz-with-speed");
    }
    checkPairs(notes, out, dz, fz, "dz-not-closed", "fz-without-dz");
    checkPairs(notes, out, QStringLiteral("neutralization"), QStringLiteral("fn"), "neutralization-not-closed",
               "fn-without-neutralization");
    checkRadii(track, notes, out);

    bool otherWaypointSeen = false;
    bool assSeen = false;
    for (int i = 0; i < notes.size(); ++i) {
        const QVariantMap &r = *notes[i].race;
        if (i > 0 && (notes[i].km_prog - notes[i - 1].km_prog) * 1000.0 < RACE_NOTES_MIN_M)
            out.add(i, notes[i], Level::Warning, "notes-too-close",
                    {{QStringLiteral("other"), notes[i - 1].num}});
        if (race_danger(r) == 3 && !r.contains(QStringLiteral("wps")))
            out.add(i, notes[i], Level::Warning, "danger3-without-wps");
        if (r.contains(QStringLiteral("dss")) && otherWaypointSeen)
            out.add(i, notes[i], Level::Warning, "dss-not-first");
        if (assSeen && hasAnyWaypoint(r)) out.add(i, notes[i], Level::Warning, "ass-not-last");
        otherWaypointSeen = otherWaypointSeen || hasWaypointOtherThan(r, QStringLiteral("dss"));
        assSeen = assSeen || r.contains(QStringLiteral("ass"));
        for (const RaceInvalidMember &bad : race_invalid_members(r))
            out.add(i, notes[i], Level::Error, "invalid-value",
                    {{QStringLiteral("member"), bad.member}, {QStringLiteral("value"), bad.value}});
    }

    if (!readIssues.isEmpty()) {
        QHash<int, int> noteOfIdx;
        for (int i = 0; i < notes.size(); ++i)
            noteOfIdx.insert(notes[i].idx, i);
        for (const RaceReadIssue &issue : readIssues) {
            const auto it = noteOfIdx.constFind(issue.idx);
            if (it == noteOfIdx.cend()) continue;
            out.add(*it, notes[*it], Level::Error, "invalid-value",
                    {{QStringLiteral("member"), issue.member.member}, {QStringLiteral("value"), issue.member.value}});
        }
    }
    return out.take();
}

QString race_level_name(RaceFinding::Level level)
{
    return level == RaceFinding::Level::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

QByteArray race_findings_json(const QList<RaceFinding> &findings)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const RaceFinding &f : findings) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        o["num"] = f.num;
        o["level"] = race_level_name(f.level).toStdString();
        o["code"] = f.code.toStdString();
        o["text"] = f.text.toStdString();
        list.push_back(std::move(o));
    }
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root["findings"] = std::move(list);
    const std::string text = root.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace vexa
