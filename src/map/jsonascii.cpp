/*
 * Serialises Qt values to JSON by appending to one std::string, so nested lists and maps need no
 * intermediate strings of their own. appendJsonAsciiValue picks a form by the variant's type and
 * calls itself for elements; text and map keys end in appendJsonAsciiString, floating-point
 * numbers in appendJsonNumber. The two QString functions at the end wrap these appenders.
 */
#include "map/jsonascii.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <charconv>
#include <cmath>

namespace vexa {

namespace {

const char HEX[] = "0123456789abcdef";

void appendEscape(std::string &out, char16_t u)
{
    out += "\\u";
    out += HEX[(u >> 12) & 0xF];
    out += HEX[(u >> 8) & 0xF];
    out += HEX[(u >> 4) & 0xF];
    out += HEX[u & 0xF];
}

template <typename Int> void appendInteger(std::string &out, Int v)
{
    // The longest 64-bit integer takes 20 characters, sign included. to_chars adds no terminating
    // zero, so r.ptr marks the end of the text.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

} // namespace

void appendJsonNumber(std::string &out, double d)
{
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr);
}

void appendJsonAsciiString(std::string &out, const QString &s)
{
    out += '"';
    // Borrows the string's own buffer; size() counts UTF-16 units, which is also the step of the
    // loop.
    const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
    const char16_t *end = p + s.size();
    for (; p != end; ++p) {
        const char16_t u = *p;
        switch (u) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        // Escaping these keeps `</script>` inside a text from closing the script element around
        // it.
        case u'<':
        case u'>':
        case u'&':
            appendEscape(out, u);
            break;
        default:
            // UTF-16 units beyond ASCII are escaped one by one, so astral characters come
            // out as the surrogate pair JSON expects.
            if (u < 0x20 || u >= 0x80)
                appendEscape(out, u);
            else
                out += char(u);
        }
    }
    out += '"';
}

void appendJsonAsciiValue(std::string &out, const QVariant &v)
{
    // Handled before the type switch, whose default branch would turn an invalid value into a
    // quoted text.
    if (!v.isValid() || v.isNull()) {
        out += "null";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out += v.toBool() ? "true" : "false";
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        appendInteger(out, v.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        appendInteger(out, v.toULongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        appendJsonNumber(out, v.toDouble());
        return;
    case QMetaType::QString:
        appendJsonAsciiString(out, v.toString());
        return;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        out += '[';
        bool first = true;
        for (const QVariant &e : v.toList()) {
            if (!first) out += ',';
            first = false;
            appendJsonAsciiValue(out, e);
        }
        out += ']';
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A hash is copied into a sorted map too, so equal contents give the same text whatever
        // the hash order.
        const QVariantMap m = v.toMap();
        out += '{';
        bool first = true;
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            if (!first) out += ',';
            first = false;
            appendJsonAsciiString(out, it.key());
            out += ':';
            appendJsonAsciiValue(out, it.value());
        }
        out += '}';
        return;
    }
    // The Qt JSON types are converted to plain variants and sent through this function again, so
    // their contents follow the same escaping and number rules.
    case QMetaType::QJsonValue:
        appendJsonAsciiValue(out, v.toJsonValue().toVariant());
        return;
    case QMetaType::QJsonObject:
        appendJsonAsciiValue(out, v.toJsonObject().toVariantMap());
        return;
    case QMetaType::QJsonArray:
        appendJsonAsciiValue(out, v.toJsonArray().toVariantList());
        return;
    default:
        appendJsonAsciiString(out, v.toString());
        return;
    }
}

QString jsonAsciiString(const QString &s)
{
    std::string out;
    // Exact for text without escapes, the 2 being the quotes; each escape makes the buffer grow.
    out.reserve(size_t(s.size()) + 2);
    appendJsonAsciiString(out, s);
    // One byte is one character here because the output is pure ASCII.
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString jsonAsciiValue(const QVariant &v)
{
    std::string out;
    appendJsonAsciiValue(out, v);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace vexa
