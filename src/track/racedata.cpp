/*
 * Interprets a note's OpenRally map: display tags, danger level, radii, write order and the rules
 * its values must meet. Two helpers hold the rules, cleanAttributes for elements whose value is a
 * map and cleanScalar for the rest. race_clean, race_member_valid and race_invalid_members all go
 * through them, so reading, checking and reporting agree on what is valid. The functions work on
 * the map they are given without changing it, and share nothing but constant tables.
 */
#include "track/racedata.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>

#include <algorithm>
#include <cmath>

namespace vexa {

// Membership here decides that a value is cleaned as an attribute map rather than a scalar, and
// the order is the one race_member_order builds on.
const QStringList &race_waypoint_elements()
{
    static const QStringList names = {
        QStringLiteral("dss"), QStringLiteral("ass"), QStringLiteral("dz"),  QStringLiteral("fz"),
        QStringLiteral("wpm"), QStringLiteral("wpe"), QStringLiteral("wps"), QStringLiteral("wpc"),
        QStringLiteral("wpv"), QStringLiteral("wpp"), QStringLiteral("wpn"), QStringLiteral("checkpoint"),
        QStringLiteral("fn"),  QStringLiteral("dt"),  QStringLiteral("ft")};
    return names;
}

const QStringList &race_marker_elements()
{
    static const QStringList names = {QStringLiteral("fuel"),       QStringLiteral("show_coordinates"),
                                      QStringLiteral("medical"),    QStringLiteral("helicopter"),
                                      QStringLiteral("police"),     QStringLiteral("fire"),
                                      QStringLiteral("spectators"), QStringLiteral("media")};
    return names;
}

bool is_race_waypoint_element(const QString &name)
{
    return race_waypoint_elements().contains(name);
}

namespace {

// Grounds of the printed conventions.
const QColor kLightBlue(0x9f, 0xd8, 0xf5);
const QColor kPink(0xf7, 0xb6, 0xd2);
const QColor kPaleYellow(0xfb, 0xf3, 0xa8);
const QColor kOrange(0xff, 0xb0, 0x4a);
const QColor kYellow(0xff, 0xe0, 0x33);
const QColor kViolet(0xcf, 0xb2, 0xf0);
const QColor kGrey(0xdd, 0xdd, 0xdd);

} // namespace

// Tests only whether a key is present, so a member held with an odd value still gets its tag, and
// a neutralization of 0 still shows DN. The order of the lines is the order of the tags.
QList<RaceTag> race_tags(const QVariantMap &r)
{
    QList<RaceTag> tags;
    const auto has = [&r](const char *k) { return r.contains(QLatin1String(k)); };
    if (has("dss")) tags.append({QStringLiteral("DSS"), kGrey});
    if (has("wpv")) tags.append({QStringLiteral("WPV"), kLightBlue});
    if (has("wpm")) tags.append({QStringLiteral("WPM"), kLightBlue});
    if (has("wps")) tags.append({QStringLiteral("WPS"), kPink});
    if (has("wpe")) tags.append({QStringLiteral("WPE"), kLightBlue});
    if (has("wpc")) tags.append({QStringLiteral("WPC"), kPaleYellow});
    if (has("wpp")) tags.append({QStringLiteral("WPP"), kLightBlue});
    if (has("wpn")) tags.append({QStringLiteral("WPN"), kLightBlue});
    if (has("dz")) {
        // A missing or non-numeric speed converts to 0 and leaves the plain tag; 50 gives "DZ 50".
        // A speed held without dz yields no tag.
        const int speed = r.value(QStringLiteral("speed")).toInt();
        tags.append({speed > 0 ? QStringLiteral("DZ %1").arg(speed) : QStringLiteral("DZ"), kOrange});
    }
    if (has("fz")) tags.append({QStringLiteral("FZ"), kOrange});
    if (has("neutralization")) tags.append({QStringLiteral("DN"), kYellow});
    if (has("fn")) tags.append({QStringLiteral("FN"), kYellow});
    if (has("checkpoint")) tags.append({QStringLiteral("CP"), kViolet});
    if (has("timecontrol")) tags.append({QStringLiteral("CO"), kViolet});
    if (has("dt")) tags.append({QStringLiteral("DT"), kGrey});
    if (has("ft")) tags.append({QStringLiteral("FT"), kGrey});
    if (has("ass")) tags.append({QStringLiteral("ASS"), kGrey});
    return tags;
}

// More lenient than cleanScalar: toInt also converts text, so "2" reads as level 2 here. A missing
// member fails the conversion and gives 0.
int race_danger(const QVariantMap &r)
{
    bool ok = false;
    const int level = r.value(QStringLiteral("danger")).toInt(&ok);
    return ok && level >= 1 && level <= 3 ? level : 0;
}


// race_member_order slices this list by position: danger must stay first and speed second.
const QStringList &race_value_elements()
{
    static const QStringList names = {QStringLiteral("danger"),         QStringLiteral("speed"),
                                      QStringLiteral("stop"),           QStringLiteral("neutralization"),
                                      QStringLiteral("reset"),          QStringLiteral("timecontrol")};
    return names;
}

namespace {

// Looks at the stored type instead of asking QVariant to convert, because a conversion would also
// accept the text "50" or the boolean true.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A JSON number with no fraction, within int; nullopt for anything else (text and booleans too).
std::optional<int> whole(const QVariant &v)
{
    if (!isNumber(v)) return std::nullopt;
    const double d = v.toDouble();
    // The range test comes before the cast, which is undefined for a double that int cannot hold.
    // 3.0 passes as 3; 2.5, NaN and infinities do not.
    if (!std::isfinite(d) || std::floor(d) != d || std::abs(d) > 2147483647.0) return std::nullopt;
    return static_cast<int>(d);
}

std::optional<int> wholeAtLeast(const QVariant &v, int least)
{
    const auto w = whole(v);
    return w && *w >= least ? w : std::nullopt;
}

QString asJsonTextWhole(const QVariant &v);

// A value as the findings quote it: short, since a hostile file may hold anything there.
QString asJsonText(const QVariant &v)
{
    // Text of 60 UTF-16 units stays whole; 61 or more becomes the first 60 and an ellipsis, which
    // may no longer parse as JSON.
    constexpr int kMax = 60;
    const QString whole = asJsonTextWhole(v);
    return whole.size() > kMax ? whole.left(kMax) + QChar(0x2026) : whole;
}

QString asJsonTextWhole(const QVariant &v)
{
    if (v.isNull() || !v.isValid()) return QStringLiteral("null");
    const QJsonValue j = QJsonValue::fromVariant(v);
    if (j.isObject()) return QString::fromUtf8(QJsonDocument(j.toObject()).toJson(QJsonDocument::Compact));
    if (j.isArray()) return QString::fromUtf8(QJsonDocument(j.toArray()).toJson(QJsonDocument::Compact));
    if (j.isString()) return QStringLiteral("\"%1\"").arg(j.toString());
    if (j.isBool()) return j.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // 17 significant digits tell any two doubles apart, at the price of 0.1 showing as
    // 0.10000000000000001.
    if (j.isDouble()) return QString::number(j.toDouble(), 'g', 17);
    return v.toString();
}

// Cleans one attribute map (waypoint-typed elements, timecontrol); false when the value is not
// a map at all.
bool cleanAttributes(const QString &element, const QVariant &value, QVariantMap &out,
                     QList<RaceInvalidMember> *dropped)
{
    if (value.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap in = value.toMap();
    // Chooses the rule set: name, open and clear for waypoints, allowed for timecontrol. An
    // attribute outside its set is kept unchecked, such as open on a timecontrol.
    const bool waypoint = is_race_waypoint_element(element);
    for (auto it = in.cbegin(); it != in.cend(); ++it) {
        const QString &key = it.key();
        bool ok = true;
        QVariant kept = it.value();
        if (waypoint && key == QLatin1String("name")) {
            ok = kept.typeId() == QMetaType::QString;
        } else if (waypoint && (key == QLatin1String("open") || key == QLatin1String("clear"))) {
            // A radius must be at least 1, whereas allowed below may be 0. The checked int
            // replaces the value read, so 800.0 is held as 800.
            const auto w = wholeAtLeast(kept, 1);
            ok = w.has_value();
            if (ok) kept = *w;
        } else if (!waypoint && key == QLatin1String("allowed")) {
            const auto w = wholeAtLeast(kept, 0);
            ok = w.has_value();
            if (ok) kept = *w;
        }
        // A bad attribute costs only itself. For wpm holding just open = 0, "wpm.open" is reported
        // with value 0, and the function still returns true with an empty map, so the element
        // survives.
        if (ok)
            out.insert(key, kept);
        else if (dropped)
            dropped->append({element + QLatin1Char('.') + key, asJsonText(it.value())});
    }
    return true;
}

bool isMarker(const QString &name)
{
    return race_marker_elements().contains(name);
}

// The value as it is kept, or nullopt when it breaks the rule of `name` as a whole. Attribute
// maps are cleaned by the caller.
std::optional<QVariant> cleanScalar(const QString &name, const QVariant &v)
{
    if (name == QLatin1String("danger")) {
        const auto w = whole(v);
        if (w && *w >= 1 && *w <= 3) return QVariant(*w);
        return std::nullopt;
    }
    if (name == QLatin1String("speed")) {
        if (const auto w = wholeAtLeast(v, 1)) return QVariant(*w);
        return std::nullopt;
    }
    // Zero is accepted here, unlike for speed, which starts at 1.
    if (name == QLatin1String("stop") || name == QLatin1String("neutralization")) {
        if (const auto w = wholeAtLeast(v, 0)) return QVariant(*w);
        return std::nullopt;
    }
    // The one scalar rule that allows a fraction: 12.0 is held as int 12, 12.5 stays a double, and
    // so does a whole number too large for int.
    if (name == QLatin1String("reset")) {
        if (!isNumber(v)) return std::nullopt;
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < 0) return std::nullopt;
        if (const auto w = whole(v)) return QVariant(*w);
        return QVariant(d);
    }
    // Just the boolean true is kept, so a marker present in cleaned data is a set one. False and
    // the number 1 are both refused.
    if (isMarker(name)) {
        if (v.typeId() == QMetaType::Bool && v.toBool()) return QVariant(true);
        return std::nullopt;
    }
    return v; // unknown: kept as read
}

} // namespace

// For map elements the return value of cleanAttributes is not enough, since it is true even when
// attributes were dropped; the list of bad ones must be empty too.
bool race_member_valid(const QString &name, const QVariant &value)
{
    if (is_race_waypoint_element(name) || name == QLatin1String("timecontrol")) {
        QVariantMap out;
        QList<RaceInvalidMember> bad;
        return cleanAttributes(name, value, out, &bad) && bad.isEmpty();
    }
    return cleanScalar(name, value).has_value();
}

// Appends to `dropped` without clearing it, so one list can collect from several calls. With a
// null pointer, bad members are dropped unreported.
QVariantMap race_clean(const QVariantMap &raw, QList<RaceInvalidMember> *dropped)
{
    QVariantMap out;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        const QString &name = it.key();
        // cleanAttributes reports bad attributes itself; this branch reports the element only when
        // its value is no map, so nothing is listed twice. A wpm holding true is dropped whole as
        // "wpm" with value true.
        if (is_race_waypoint_element(name) || name == QLatin1String("timecontrol")) {
            QVariantMap attrs;
            if (cleanAttributes(name, it.value(), attrs, dropped))
                out.insert(name, attrs);
            else if (dropped)
                dropped->append({name, asJsonText(it.value())});
            continue;
        }
        if (const auto v = cleanScalar(name, it.value()))
            out.insert(name, *v);
        else if (dropped)
            dropped->append({name, asJsonText(it.value())});
    }
    return out;
}

// Runs the full cleaning and discards its result, so the findings come in the map's key order, not
// in the schema's.
QList<RaceInvalidMember> race_invalid_members(const QVariantMap &openrally)
{
    QList<RaceInvalidMember> bad;
    race_clean(openrally, &bad);
    return bad;
}

QStringList race_member_order(const QVariantMap &openrally)
{
    static const QStringList known = [] {
        QStringList all = race_waypoint_elements();
        // `speed` follows the zone it limits.
        all.insert(all.indexOf(QStringLiteral("dz")) + 1, QStringLiteral("speed"));
        // Speed sits at index 1 and was already inserted after dz, so the slices skip it: danger,
        // then stop to timecontrol, then the markers. Taking the whole list would write speed
        // twice.
        all << race_value_elements().mid(0, 1) << race_value_elements().mid(2) << race_marker_elements();
        return all;
    }();
    QStringList order;
    for (const QString &k : known)
        if (openrally.contains(k)) order.append(k);
    // Unknown members follow in QVariantMap's sorted key order. Each key of the input thus appears
    // exactly once, and none is lost on writing.
    for (auto it = openrally.cbegin(); it != openrally.cend(); ++it)
        if (!known.contains(it.key())) order.append(it.key());
    return order;
}

RaceRadii race_default_radii(const QString &element)
{
    // Metres, as the cross-country rules set them when the organiser gives none (README).
    static const QHash<QString, RaceRadii> table = {
        {QStringLiteral("wpv"), {1000, 200}}, {QStringLiteral("wpm"), {800, 200}},
        {QStringLiteral("wpe"), {800, 200}},  {QStringLiteral("wps"), {800, 90}},
        {QStringLiteral("wpc"), {800, 200}},  {QStringLiteral("dz"), {800, 90}},
        {QStringLiteral("fz"), {800, 90}},
    };
    // An element without a row yields the default-constructed radii, 0 and 0.
    return table.value(element);
}

// A value that is no map, or whose clear is missing, fractional or below 1, falls back to the
// default. For wps, clear = 50 gives 50 and clear = 0 gives 90; dss without clear gives 0.
int race_clear_radius(const QString &element, const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        if (const auto w = wholeAtLeast(value.toMap().value(QStringLiteral("clear")), 1)) return *w;
    return race_default_radii(element).clear;
}

int race_icon_danger(const QList<IconRecord> &icons)
{
    int level = 0;
    for (const IconRecord &icon : icons) {
        // The first non-empty of name, file and path is used.
        QString name = icon.name.isEmpty() ? (icon.file.isEmpty() ? icon.path : icon.file) : icon.name;
        // Strips directories written with either slash. With no slash both searches return -1, and
        // adding 1 keeps the whole name.
        name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
        name = name.trimmed().toLower();
        // The underscore is part of the match, so "A02_x.png" counts as level 2 but "a020.png"
        // does not. The highest level among the icons wins.
        for (int l = 1; l <= 3; ++l)
            if (name.startsWith(QStringLiteral("a0%1_").arg(l))) level = std::max(level, l);
    }
    return level;
}

} // namespace vexa
