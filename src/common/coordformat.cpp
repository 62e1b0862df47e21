#include "common/coordformat.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vexa {

namespace {

constexpr std::int64_t MICRO = 1000000;

// The value rounded to millionths, as the six-decimal text rounds it (shortest-exact
// formatting of the double), so in-range values keep the text they always had.
std::int64_t micro(double v)
{
    if (std::fabs(v) > 1e9) v = std::fmod(v, 360.0); // only longitudes get this far
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    std::int64_t m = 0;
    bool negative = false;
    for (const char *c = buf; c < res.ptr; ++c) {
        if (*c == '-')
            negative = true;
        else if (*c >= '0' && *c <= '9')
            m = m * 10 + (*c - '0');
    }
    return negative ? -m : m;
}

QByteArray text(std::int64_t m)
{
    QByteArray out;
    if (m < 0) out.append('-');
    const std::int64_t a = m < 0 ? -m : m;
    out.append(QByteArray::number(qlonglong(a / MICRO)));
    out.append('.');
    out.append(QByteArray::number(qlonglong(a % MICRO)).rightJustified(6, '0'));
    return out;
}

} // namespace

QByteArray latitude_text(double lat)
{
    std::int64_t m = micro(std::fabs(lat) > 90.0 ? (lat < 0 ? -90.0 : 90.0) : lat);
    if (m > 90 * MICRO) m = 90 * MICRO;
    if (m < -90 * MICRO) m = -90 * MICRO;
    return text(m);
}

QByteArray longitude_text(double lon)
{
    std::int64_t m = micro(lon);
    constexpr std::int64_t turn = 360 * MICRO;
    m = ((m + 180 * MICRO) % turn + turn) % turn - 180 * MICRO;
    return text(m);
}

double read_longitude(double lon)
{
    return lon == 180.0 ? -180.0 : lon;
}

} // namespace vexa
