/*
 * Converts race data between JSON and nested QVariant maps and lists, with one recursive converter
 * for each direction. Reading converts the whole member first, then hands the map to race_clean
 * together with the list of dropped members. A QVariantMap sorts by key, so the document's member
 * order is lost on reading. Writing therefore takes its order from race_member_order and fills an
 * ordered_json, which keeps insertion order.
 */
#include "files/racejson.h"

#include <QVariantList>

#include <cmath>
#include <limits>

namespace vexa {

using Json = nlohmann::ordered_json;

QVariant json_to_variant(const Json &v)
{
    if (v.is_object()) {
        QVariantMap m;
        for (auto it = v.begin(); it != v.end(); ++it)
            m.insert(QString::fromStdString(it.key()), json_to_variant(it.value()));
        return m;
    }
    if (v.is_array()) {
        QVariantList l;
        for (const Json &e : v)
            l.append(json_to_variant(e));
        return l;
    }
    if (v.is_number_integer()) {
        // Tested first because is_number_integer also holds for unsigned values. Up to 2147483647
        // the result is an int; 3000000000 becomes a double, exact for every integer only up to
        // 2^53.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u <= std::uint64_t(std::numeric_limits<int>::max())) return int(u);
            return double(u);
        }
        const auto i = v.get<qint64>();
        // Signed values: -5 becomes an int, while -3000000000 is below the int range and stays a
        // 64-bit integer.
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return int(i);
        return qlonglong(i);
    }
    if (v.is_number_float()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string &>());
    return nullValue();
}

Json variant_to_json(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return nullptr;
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
        Json o = Json::object();
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            o[it.key().toStdString()] = variant_to_json(it.value());
        return o;
    }
    case QMetaType::QVariantList: {
        Json a = Json::array();
        for (const QVariant &e : v.toList())
            a.push_back(variant_to_json(e));
        return a;
    }
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        // JSON has no NaN or infinity, so either is written as null.
        const double d = v.toDouble();
        return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    default:
        return v.toString().toStdString();
    }
}

Json race_to_json(const QVariantMap &openrally)
{
    Json o = Json::object();
    for (const QString &name : race_member_order(openrally)) {
        const QVariant &value = openrally.value(name);
        if (value.typeId() == QMetaType::QVariantMap && is_race_waypoint_element(name)) {
            // Attributes as the schema lists them: name, open, clear, then any others.
            const QVariantMap attrs = value.toMap();
            // The map yields its keys sorted, so the listed ones are placed first and the second
            // loop skips those already present: clear, note, open comes out as open, clear, note.
            Json a = Json::object();
            for (const char *k : {"name", "open", "clear"})
                if (attrs.contains(QLatin1String(k))) a[k] = variant_to_json(attrs.value(QLatin1String(k)));
            for (auto it = attrs.cbegin(); it != attrs.cend(); ++it)
                if (!a.contains(it.key().toStdString())) a[it.key().toStdString()] = variant_to_json(it.value());
            o[name.toStdString()] = std::move(a);
        } else {
            o[name.toStdString()] = variant_to_json(value);
        }
    }
    return o;
}

QVariantMap race_from_json(const Json &member, QList<RaceInvalidMember> &dropped)
{
    // Null counts as no race data: the result is empty and nothing is added to `dropped`.
    if (member.is_null()) return {};
    if (!member.is_object()) {
        dropped.append({QStringLiteral("openrally"), QString::fromStdString(member.dump())});
        return {};
    }
    return race_clean(json_to_variant(member).toMap(), &dropped);
}

} // namespace vexa
