#pragma once

#include <QString>

#include <optional>

// Texts the roadbook sheet shows. Numbers always use a point as decimal separator, whatever
// the locale; headings are whole degrees (halves to the even neighbour) with the sign º
// (U+00BA, not the degree sign U+00B0).
namespace vexa {

// Nearest whole number, halves to the even neighbour (2.5 → 2, 3.5 → 4, -0.5 → 0).
double round_half_even(double value);

// `value` with `decimals` digits after a point.
QString fixed_text(double value, int decimals);

// "87º"; a heading just under 360 shows as "360º".
QString heading_text(double degrees);

// Header CAP: "CAP 123º", and "  km 1.46" when the distance is known.
QString cap_header_text(double cap_hdr, std::optional<double> cap_km);

// "45.123456º    7.654321º"; the empty mark "—    —" when either value is not finite.
QString coordinates_text(double lat, double lon);
QString coordinates_placeholder();

// A note caption as the row holds it: line breaks turned into spaces, upper-cased with the
// full Unicode mapping (ß → SS) when `upper` is set, and cut to `max_len` characters
// (code points, so a surrogate pair is never split). Control characters are left out.
QString one_line_text(const QString &text, int max_len, bool upper);

// A caption as it is stored: line breaks and tabs turned into spaces, every other control
// character (C0, DEL, C1) left out; `removed` counts those left out.
QString caption_without_controls(const QString &text, int *removed = nullptr);

} // namespace vexa
