/*
 * Turns a JSON value into indented text by walking it recursively and appending to one string.
 * Containers call back into the same walker one level deeper, strings and keys share the escaping
 * routine, and reals are laid out by hand from their shortest digits. The public functions differ
 * only in whether they append to the caller's string or return a new one.
 */
#include "files/jsonwriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace vexa {

void append_json_string_piece(std::string &out, const char *data, std::size_t size)
{
    for (const char ch : std::string_view(data, size)) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the c < 0x20
        // test below; as unsigned it is 195 and is copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
}

namespace {

void appendString(std::string &out, const std::string &s)
{
    out += '"';
    append_json_string_piece(out, s.data(), s.size());
    out += '"';
}

void appendIndent(std::string &out, int level)
{
    out.append(static_cast<size_t>(level) * 2, ' ');
}

// The opening bracket goes wherever the text stands, after a key or an indent already written;
// only inner lines and the closing bracket are indented here. Recursion is as deep as the value's
// nesting.
void write(std::string &out, const nlohmann::ordered_json &v, int level)
{
    using T = nlohmann::ordered_json::value_t;
    switch (v.type()) {
    case T::null:
    case T::discarded:
        out += "null";
        break;
    case T::boolean:
        out += v.get<bool>() ? "true" : "false";
        break;
    case T::number_integer: {
        char buf[24];
        // to_chars writes no terminator, so the end pointer gives the length. The longest 64-bit
        // integer, sign included, takes 20 characters.
        const auto r = std::to_chars(buf, buf + sizeof buf, v.get<std::int64_t>());
        out.append(buf, r.ptr);
        break;
    }
    case T::number_unsigned: {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.get<std::uint64_t>());
        out.append(buf, r.ptr);
        break;
    }
    case T::number_float:
        append_real(out, v.get<double>());
        break;
    case T::string:
        appendString(out, v.get_ref<const std::string &>());
        break;
    case T::binary:
        out += "null";
        break;
    case T::array: {
        if (v.empty()) {
            out += "[]";
            break;
        }
        out += "[\n";
        bool first = true;
        for (const auto &item : v) {
            if (!first) out += ",\n";
            first = false;
            appendIndent(out, level + 1);
            write(out, item, level + 1);
        }
        out += '\n';
        appendIndent(out, level);
        out += ']';
        break;
    }
    case T::object: {
        if (v.empty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        bool first = true;
        // An ordered_json iterates in insertion order, so keys come out as they were added.
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            appendIndent(out, level + 1);
            appendString(out, it.key());
            out += ": ";
            write(out, it.value(), level + 1);
        }
        out += '\n';
        appendIndent(out, level);
        out += '}';
        break;
    }
    }
}

} // namespace

void append_real(std::string &out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Shortest round-trip digits in scientific form, then laid out by the decimal exponent.
    char sci[40];
    // 45.1 gives "4.51e+01", from which the code takes the digits 451 and the exponent 1. At most
    // 17 digits are needed for a double.
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char *p = sci;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    const char *e = static_cast<const char *>(std::memchr(p, 'e', static_cast<size_t>(r.ptr - p)));
    char digits[24];
    int n = 0;
    for (const char *q = p; q < e; ++q)
        if (*q != '.') digits[n++] = *q;
    int exp = 0;
    // from_chars rejects a leading plus sign, so it is skipped; a minus is left for it to read.
    std::from_chars(*(e + 1) == '+' ? e + 2 : e + 1, r.ptr, exp);

    char buf[48];
    char *w = buf;
    if (exp >= -4 && exp < 16) {
        if (exp < 0) {
            *w++ = '0';
            *w++ = '.';
            // 0.00123 has digits 123 and exponent -3, so two zeros go between the point and the
            // digits.
            for (int i = 0; i < -exp - 1; ++i)
                *w++ = '0';
            for (int i = 0; i < n; ++i)
                *w++ = digits[i];
        } else if (exp + 1 >= n) {
            for (int i = 0; i < n; ++i)
                *w++ = digits[i];
            // 1200 has digits 12 and exponent 3: two zeros fill the missing places, giving
            // "1200.0".
            for (int i = n; i < exp + 1; ++i)
                *w++ = '0';
            *w++ = '.';
            *w++ = '0';
        } else {
            // 45.1 has digits 451 and exponent 1, so the point follows the second digit.
            for (int i = 0; i <= exp; ++i)
                *w++ = digits[i];
            *w++ = '.';
            for (int i = exp + 1; i < n; ++i)
                *w++ = digits[i];
        }
    } else {
        *w++ = digits[0];
        if (n > 1) {
            *w++ = '.';
            for (int i = 1; i < n; ++i)
                *w++ = digits[i];
        }
        // The exponent has at least two digits, as in "1e-05" or "1.5e+300". snprintf's count
        // leaves out the terminator, so w stops before it.
        w += std::snprintf(w, 16, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    }
    out.append(buf, w);
}

void append_json(std::string &out, const nlohmann::ordered_json &value, int level)
{
    // Existing text in out is kept, and the first line gets no indent.
    write(out, value, level);
}

std::string dump_json(const nlohmann::ordered_json &value, int level)
{
    std::string out;
    write(out, value, level);
    return out;
}

std::string dump_json(const nlohmann::ordered_json &value)
{
    return dump_json(value, 0);
}

} // namespace vexa
