#pragma once

#include <charconv>
#include <cmath>
#include <optional>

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

} // namespace vexa::gpx
