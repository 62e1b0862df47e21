#pragma once

#include "track/gpxreader.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace vexa::gpx {

inline bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A coordinate attribute value as a finite number, or nullopt. Surrounding white space and a
// leading '+' are accepted; anything else after the number is not. Both GPX readers use this
// one function, so they agree on every value to the bit.
inline std::optional<double> parseNumber(const char *b, const char *e)
{
    while (b < e && isXmlSpace(*b))
        ++b;
    while (e > b && isXmlSpace(e[-1]))
        --e;
    if (b < e && *b == '+') ++b;
    if (b == e) return std::nullopt;
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || ptr != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The waypoint texts the readers keep: the first `name`, `time` and `desc` child of a `wpt`.
enum class Capture : unsigned
{
    None,
    Name,
    Time,
    Desc
};

// Stores the text read for `which` (UTF-8, as the parser delivered it), trimmed.
inline void setWaypointText(GpxWaypoint &w, Capture which, const std::string &utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed();
    switch (which) {
    case Capture::Name:
        w.name = text;
        break;
    case Capture::Time:
        w.time = text;
        break;
    case Capture::Desc:
        w.desc = text;
        break;
    case Capture::None:
        break;
    }
}

} // namespace vexa::gpx
