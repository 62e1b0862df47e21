/*
 * Turns numbers and captions into the texts of the sheet. Headings pass through round_half_even(),
 * distances and coordinates through fixed_text(). Captions are first freed of breaks and controls
 * by caption_without_controls(), and one_line_text() then adds upper-casing and the length cut. No
 * function keeps state between calls.
 */
#include "common/sheetformat.h"

#include <charconv>
#include <cmath>

namespace vexa {

double round_half_even(double value)
{
    if (!std::isfinite(value)) return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5) return floor;
    if (diff > 0.5) return floor + 1.0;
    // Only an exact half gets here. For -2.5 the floor is -3 and fmod gives -1, not zero, so the
    // result is -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

QString fixed_text(double value, int decimals)
{
    // to_chars ignores the locale (a point everywhere) and rounds the exact binary value, a tie
    // to even; QString::number would round ties away from zero (0.125 to 0.13).
    if (!std::isfinite(value)) return QString::number(value, 'f', decimals);
    // The largest double has 309 digits before the point; with a sign and the point, 89 decimals
    // still fit. A longer text makes to_chars report an error and takes the fallback below.
    char buffer[400];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return QString::number(value, 'f', decimals);
    return QString::fromLatin1(buffer, int(r.ptr - buffer));
}

QString heading_text(double degrees)
{
    return QString::number(qint64(round_half_even(degrees))) + QChar(0x00BA);
}

QString cap_header_text(double cap_hdr, std::optional<double> cap_km)
{
    QString text = QStringLiteral("CAP ") + heading_text(cap_hdr);
    if (cap_km) text += QStringLiteral("  km ") + fixed_text(*cap_km, 2);
    return text;
}

QString coordinates_placeholder()
{
    return QString(QChar(0x2014)) + QStringLiteral("    ") + QChar(0x2014);
}

QString coordinates_text(double lat, double lon)
{
    if (!std::isfinite(lat) || !std::isfinite(lon)) return coordinates_placeholder();
    return fixed_text(lat, 6) + QChar(0x00BA) + QStringLiteral("    ") + fixed_text(lon, 6) + QChar(0x00BA);
}

QString caption_without_controls(const QString &text, int *removed)
{
    QString s;
    s.reserve(text.size());
    int dropped = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Skipping the "\r" lets "a\r\nb" become "a b" with one space; it is not counted as
        // removed.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') continue; // one break
        // Breaks and tabs are mostly control characters themselves, so this test must come before
        // the category check, which would drop them and join the words around them.
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x2028) || c == QChar(0x2029)) {
            s += u' ';
        } else if (c.category() == QChar::Other_Control) {
            ++dropped;
        } else {
            s += c;
        }
    }
    if (removed) *removed = dropped;
    return s;
}

QString one_line_text(const QString &text, int max_len, bool upper)
{
    QString s = caption_without_controls(text);
    // Upper-casing can lengthen the text, so it comes before the cut: "maß" with a max_len of 3
    // gives "MAS".
    if (upper) s = s.toUpper();
    // A negative max_len means no limit.
    if (max_len < 0) return s;
    int units = 0;
    // `points` counts characters and `units` the UTF-16 units they take: one emoji between two
    // letters, cut to 2 characters, keeps 3 units. An unpaired surrogate counts as one character.
    for (int points = 0; units < s.size() && points < max_len; ++points)
        units += (s.at(units).isHighSurrogate() && units + 1 < s.size() && s.at(units + 1).isLowSurrogate())
                     ? 2
                     : 1;
    s.truncate(units);
    return s;
}

} // namespace vexa
