/*
 * Sorts the page's JSON answers, then turns a finished one into an edit of the track. classify
 * hands the parsed object back with its kind, and an object of kind Result is what apply reads.
 * apply first checks the fields, the pairs and their fit to the track, and writes only once
 * everything has passed, so a refusal never leaves a half-moved section.
 */
#include "map/trackcorrection.h"

#include "map/pointedit.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <vector>

namespace vexa::trackcorrection {

namespace {

// A missing key gives an undefined value and is refused just as text is. Fractions are cut toward
// zero, so 12.9 reads as 12.
std::optional<qint64> integerMember(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // Far outside any track: refused by the range check without overflowing the conversion.
    if (!std::isfinite(d) || std::fabs(d) > 1e15) return std::nullopt;
    return static_cast<qint64>(std::trunc(d));
}

} // namespace

Answer classify(const QVariant &answer, const QStringList &stageKeys)
{
    Answer out;
    if (answer.typeId() != QMetaType::QString) return out;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toString().toUtf8());
    if (!doc.isObject()) return out;
    out.object = doc.object();
    const QJsonValue stage = out.object.value(QStringLiteral("stage"));
    // Tested before the points, so an object with both a listed stage and points still counts as
    // under way. A stage outside the list falls through to the tests below.
    if (stage.isString() && stageKeys.contains(stage.toString())) {
        out.kind = Answer::Kind::Stage;
        out.stage = stage.toString();
    } else if (out.object.contains(QStringLiteral("points"))) {
        out.kind = Answer::Kind::Result;
    } else {
        out.kind = Answer::Kind::Ended;
    }
    return out;
}

Applied apply(Track &track, const QJsonObject &result)
{
    const auto start = integerMember(result, QStringLiteral("start"));
    const auto guide = integerMember(result, QStringLiteral("guide"));
    const QJsonValue pointsValue = result.value(QStringLiteral("points"));
    if (!start || !guide || !pointsValue.isArray()) return {};

    std::vector<pointedit::LonLat> pairs;
    for (const QJsonValue &v : pointsValue.toArray()) {
        const QJsonArray pair = v.toArray();
        if (!v.isArray() || pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) return {};
        pairs.push_back({pair[0].toDouble(), pair[1].toDouble()});
    }

    const qint64 n = track.size();
    // The second fixed point: start 10 with 3 pairs gives 14, and the pairs land on 11, 12 and 13.
    // The guide must be one of those, so an empty list is refused too.
    const qint64 end = *start + static_cast<qint64>(pairs.size()) + 1;
    if (!(0 <= *start && *start < *guide && *guide < end && end < n)) return {};
    for (const auto &p : pairs)
        if (p.lon < -180.0 || p.lon > 180.0 || p.lat < -90.0 || p.lat > 90.0) return {};

    bool changed = false;
    QList<int> movedNotes; // ascending, as the points are visited in order
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const int idx = static_cast<int>(*start + 1 + static_cast<qint64>(k));
        TrackPoint &pt = track[idx];
        if (pt.lon_trackpoint == pairs[k].lon && pt.lat_trackpoint == pairs[k].lat) continue;
        pt.lon_trackpoint = pairs[k].lon;
        pt.lat_trackpoint = pairs[k].lat;
        changed = true;
        if (pt.isNote()) movedNotes.append(idx);
    }
    if (!changed) return {};
    // Runs after the whole write loop, so each recomputation sees the final positions and not a
    // mix of old and new ones.
    for (int idx : movedNotes)
        pointedit::update_caps_after_move(track, idx);
    return Applied{true, static_cast<int>(*guide)};
}

} // namespace vexa::trackcorrection
