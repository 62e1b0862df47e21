#include "track/racedata.h"

namespace vexa {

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

int race_danger(const QVariantMap &r)
{
    bool ok = false;
    const int level = r.value(QStringLiteral("danger")).toInt(&ok);
    return ok && level >= 1 && level <= 3 ? level : 0;
}

} // namespace vexa
