/*
 * Parses JSON from memory or a file into an ordered tree, within limits on total bytes, nesting
 * depth and string length. The bytes are pulled through a chain of stream buffers: the source,
 * then LongStringsCut, then the parser, whose events TreeSax hands to JsonTreeBuilder. When a
 * number overflows a double, the whole input is read a second time with LargeNumbersAsNull placed
 * just before the parser. Both filters keep their scanning state in members, since a string or
 * number may run across chunks. Errors come back as text in BoundedJson.
 */
#include "common/jsonbounded.h"

#include "common/catalogue.h"

#include <QFile>

#include <charconv>
#include <cmath>

namespace vexa {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::size_t CHUNK = 1 << 16;
// Objects up to this many members look keys up by walking them; wider ones keep an index.
constexpr std::size_t LINEAR_MEMBERS = 16;

// Parser events into a JsonTreeBuilder, stopping at the depth cap.
class TreeSax : public nlohmann::json_sax<Json>
{
public:
    JsonTreeBuilder tree;
    std::optional<QString> error;
    bool numberOverflow = false;

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t &) override { return put(v); }
    bool string(string_t &v) override { return put(std::move(v)); }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return begin(true); }
    bool key(string_t &k) override
    {
        tree.key(std::move(k));
        return true;
    }
    bool end_object() override { return end(); }
    bool start_array(std::size_t) override { return begin(false); }
    bool end_array() override { return end(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &ex) override
    {
        // Keeps the first message. The overflow flag is what lets the callers retry with
        // LargeNumbersAsNull.
        if (!error) error = json_parse_error_text(ex.what());
        numberOverflow = json_number_overflow(ex);
        return false;
    }

private:
    bool put(Json &&v)
    {
        tree.value(std::move(v));
        return true;
    }
    bool begin(bool object)
    {
        // Tested before the push, so with the depth at the cap the next container is refused and
        // parsing stops.
        if (tree.depth() >= JSON_MAX_DEPTH) {
            error = json_too_deep_text();
            return false;
        }
        tree.begin(object);
        return true;
    }
    bool end()
    {
        tree.end();
        return true;
    }
};

} // namespace

QString json_too_deep_text()
{
    return QStringLiteral("Roadbook non valido: più di %1 livelli annidati").arg(JSON_MAX_DEPTH);
}

QString json_too_large_text()
{
    return QStringLiteral("Roadbook non valido: il file supera %1 GiB").arg(JSON_MAX_BYTES >> 30);
}

QString json_strings_cut_text(int n)
{
    return t(QStringLiteral("status.long_texts_cut"),
             {{QStringLiteral("n"), n}, {QStringLiteral("mib"), int(JSON_MAX_STRING_BYTES >> 20)}});
}

LongStringsCut::int_type LongStringsCut::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        const std::streamsize n = m_source.sgetn(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        if (n <= 0) return traits_type::eof();
        char *buf = m_buffer.data();
        std::streamsize w = 0;
        for (std::streamsize i = 0; i < n; ++i) {
            const char c = buf[i];
            if (!m_inString) {
                buf[w++] = c;
                if (c == '"') {
                    m_inString = true;
                    m_dropping = m_escape = m_pendingLow = false;
                    m_hexLeft = 0;
                    m_length = 0;
                }
                continue;
            }
            // The rest of an overlong string is thrown away up to its closing quote, which is kept
            // so the string still ends. Escapes are followed here too, or a \" in the dropped part
            // would end the string early.
            if (m_dropping) {
                if (m_escape) {
                    m_escape = false;
                } else if (c == '\\') {
                    m_escape = true;
                } else if (c == '"') {
                    m_inString = false;
                    buf[w++] = c;
                }
                continue;
            }
            if (m_escape) {
                m_escape = false;
                if (c == 'u') {
                    m_hexLeft = 4;
                    m_hex = 0;
                } else {
                    m_pendingLow = false;
                }
            } else if (m_hexLeft > 0) {
                const int digit = c >= '0' && c <= '9'   ? c - '0'
                                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : 0;
                m_hex = m_hex * 16 + unsigned(digit);
                if (--m_hexLeft == 0) m_pendingLow = m_hex >= 0xD800 && m_hex <= 0xDBFF;
            } else if (c == '"') {
                m_inString = false;
            } else {
                // Cut only where a whole character ends: not in a UTF-8 sequence, an escape or
                // between the halves of a surrogate pair.
                const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                // With a limit of 4, abcéx becomes abcé: the first byte of é is taken at length 3,
                // its continuation byte at length 4 in spite of the limit, and x starts the drop.
                // A string that closes exactly at the limit is not cut.
                if (m_length >= m_limit && !continuation && !m_pendingLow) {
                    m_dropping = true;
                    // If the first dropped byte is a backslash, the byte after it is escaped and
                    // must not count as the closing quote.
                    m_escape = c == '\\';
                    ++m_cut;
                    continue;
                }
                if (c == '\\')
                    m_escape = true;
                else
                    m_pendingLow = false;
            }
            buf[w++] = c;
            ++m_length;
        }
        // A chunk may be dropped entirely; the loop then reads on, as returning nothing would look
        // like the end of the input.
        if (w > 0) {
            setg(buf, buf, buf + w);
            return traits_type::to_int_type(*gptr());
        }
    }
}

// The library's messages start with a tag such as "[json.exception.parse_error.101] ", which is
// dropped here; a text without one is returned unchanged.
QString json_parse_error_text(const std::string &what)
{
    QString s = QString::fromStdString(what);
    if (s.startsWith(QLatin1Char('['))) {
        const qsizetype close = s.indexOf(QLatin1String("] "));
        if (close > 0) s = s.mid(close + 2);
    }
    return s;
}

bool json_number_overflow(const nlohmann::detail::exception &ex)
{
    return ex.id == 406; // out_of_range: "number overflow parsing"
}

namespace {

// Whether a JSON number's text names a value beyond the double range (not one that merely
// underflows to zero, which the parser reads as 0). Leading zeros do not count.
bool beyondDouble(const std::string &text)
{
    double v = 0.0;
    const char *b = text.data();
    if (*b == '-') ++b;
    const auto r = std::from_chars(b, text.data() + text.size(), v);
    if (r.ec == std::errc()) return !std::isfinite(v);
    if (r.ec != std::errc::result_out_of_range) return false; // not a number: the parser says so
    // Out of range either way: overflow when the decimal exponent of the leading digit is high.
    long long digitsBefore = 0, leadingFractionZeros = 0;
    bool seenNonZero = false, fraction = false;
    const char *c = b;
    for (; c < text.data() + text.size() && *c != 'e' && *c != 'E'; ++c) {
        if (*c == '.') {
            fraction = true;
        } else if (!seenNonZero && *c == '0') {
            if (fraction) ++leadingFractionZeros;
        } else {
            if (!fraction) ++digitsBefore;
            seenNonZero = true;
        }
    }
    long long exponent = 0;
    if (c < text.data() + text.size()) {
        ++c;
        bool negative = false;
        if (c < text.data() + text.size() && (*c == '+' || *c == '-')) negative = *c++ == '-';
        // Stopping once the exponent reaches 1000000000 keeps it from overflowing a long long.
        for (; c < text.data() + text.size() && exponent < 1000000000; ++c)
            exponent = exponent * 10 + (*c - '0');
        if (negative) exponent = -exponent;
    }
    // 1e400 has one digit before the point: 1 + 400 is above 0, an overflow. 0.0001e400 gives 400
    // - 3 = 397, also an overflow, and 1e-400 gives 1 - 400 = -399, an underflow that stays as
    // written.
    const long long magnitude = digitsBefore > 0 ? digitsBefore + exponent : exponent - leadingFractionZeros;
    return magnitude > 0;
}

bool numberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Longer numbers are passed on as they are and left to the parser.
constexpr std::size_t NUMBER_TEXT_MAX = 4096;

} // namespace

// Emits the number held in m_number and empties it; an empty m_number is how underflow() knows
// that no number is in progress.
void LargeNumbersAsNull::flushNumber()
{
    if (beyondDouble(m_number)) {
        m_out += "null";
        ++m_replaced;
    } else {
        m_out += m_number;
    }
    m_number.clear();
}

// Copies the source to m_out, holding a number back until the byte after it shows that it is
// complete. A chunk may end inside a number, as with 1e4 and then 00, so m_number outlives the
// call and the loop reads on while m_out is empty.
LargeNumbersAsNull::int_type LargeNumbersAsNull::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    m_out.clear();
    while (m_out.empty() && !m_ended) {
        const std::streamsize n = m_source.sgetn(m_in.data(), static_cast<std::streamsize>(m_in.size()));
        if (n <= 0) {
            m_ended = true;
            // A document that is a bare number has no byte after it to flush it, so the end of
            // input does.
            if (!m_number.empty()) flushNumber();
            break;
        }
        m_out.reserve(std::size_t(n) + 16);
        for (std::streamsize i = 0; i < n; ++i) {
            const char c = m_in[std::size_t(i)];
            if (m_inString) {
                m_out += c;
                if (m_escape)
                    m_escape = false;
                else if (c == '\\')
                    m_escape = true;
                else if (c == '"')
                    m_inString = false;
                continue;
            }
            if (!m_number.empty()) {
                if (numberChar(c) && m_number.size() < NUMBER_TEXT_MAX) {
                    m_number += c;
                    continue;
                }
                if (numberChar(c)) { // too long to judge here
                    m_out += m_number;
                    m_number.clear();
                    m_out += c;
                    continue;
                }
                flushNumber();
            }
            if (c == '"') {
                m_inString = true;
                m_out += c;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                // Only a minus or a digit starts a number, so the e in true or false is copied as
                // it is.
                m_number += c;
            } else {
                m_out += c;
            }
        }
    }
    if (m_out.empty()) return traits_type::eof();
    setg(m_out.data(), m_out.data(), m_out.data() + m_out.size());
    return traits_type::to_int_type(*gptr());
}

CappedDeviceBuffer::CappedDeviceBuffer(QIODevice &device, std::int64_t cap)
    : m_device(device), m_cap(cap), m_buffer(CHUNK)
{
}

// Once over the cap or failed, it stays at the end of input. To the parser both look like an
// ordinary end, so callers must ask overCap() and readFailed() before they use its result.
CappedDeviceBuffer::int_type CappedDeviceBuffer::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (m_overCap || m_readFailed) return traits_type::eof();
    const qint64 n = m_device.read(m_buffer.data(), static_cast<qint64>(m_buffer.size()));
    if (n < 0) {
        m_readFailed = true;
        return traits_type::eof();
    }
    if (n == 0) return traits_type::eof();
    // A total equal to the cap still passes. The chunk that would cross it is withheld whole, not
    // trimmed.
    if (m_total + n > m_cap) {
        m_overCap = true;
        return traits_type::eof();
    }
    m_total += n;
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + n);
    return traits_type::to_int_type(*gptr());
}

JsonTreeBuilder::JsonTreeBuilder()
{
    // Frames never move once made, so a growing stack cannot copy what they hold.
    m_stack.reserve(JSON_MAX_DEPTH + 1);
}

void JsonTreeBuilder::put(Json &&v)
{
    if (m_stack.empty()) {
        m_result = std::move(v);
        return;
    }
    Frame &f = m_stack.back();
    if (!f.object) {
        f.items.push_back(std::move(v)); // a json moves without throwing: no copies on growth
        return;
    }
    // A repeated key keeps its first place and takes the later value, as a tree would.
    if (f.index.empty() && f.members.size() < LINEAR_MEMBERS) {
        for (auto &m : f.members) {
            if (m.first == f.key) {
                m.second = std::move(v);
                return;
            }
        }
        // The 16th member turns the index on: positions 0 to 14 are entered for the members
        // present, then 15 for the new key. From then on the index is not empty, so this branch is
        // no longer taken.
        if (f.members.size() + 1 == LINEAR_MEMBERS) {
            for (std::size_t i = 0; i < f.members.size(); ++i)
                f.index.emplace(f.members[i].first, i);
            f.index.emplace(f.key, f.members.size());
        }
        f.members.emplace_back(std::move(f.key), std::move(v));
        return;
    }
    const auto [it, fresh] = f.index.emplace(f.key, f.members.size());
    if (!fresh) {
        f.members[it->second].second = std::move(v);
        return;
    }
    f.members.emplace_back(std::move(f.key), std::move(v));
}

void JsonTreeBuilder::value(Json &&v)
{
    put(std::move(v));
}

// The key waits in the frame of its object. In {"a":{"b":1}} the inner object gets a frame of its
// own, so "a" is still there when end() puts the inner object into the outer one.
void JsonTreeBuilder::key(std::string &&k)
{
    if (!m_stack.empty()) m_stack.back().key = std::move(k);
}

void JsonTreeBuilder::begin(bool object)
{
    m_stack.emplace_back();
    m_stack.back().object = object;
}

void JsonTreeBuilder::end()
{
    if (m_stack.empty()) return;
    // finish() pops the frame first, so put() sees the parent, or an empty stack for the outermost
    // container.
    put(finish());
}

JsonTreeBuilder::Json JsonTreeBuilder::finish()
{
    if (m_stack.empty()) return Json();
    Frame f = std::move(m_stack.back());
    m_stack.pop_back();
    Json j;
    if (f.object) {
        j = Json::object();
        // Reaches the vector beneath ordered_map, because the map's own emplace() searches the
        // members for each key and would make wide objects quadratic. Skipping that search relies
        // on put() having merged repeated keys.
        auto &members = static_cast<Json::object_t::Container &>(j.get_ref<Json::object_t &>());
        members.reserve(f.members.size());
        for (auto &m : f.members)
            members.emplace_back(std::move(m.first), std::move(m.second));
    } else {
        j = Json(std::move(f.items));
    }
    return j;
}

BoundedJson parse_json_bounded(const char *begin, const char *end)
{
    BoundedJson out;
    if (end - begin > JSON_MAX_BYTES) {
        out.error = json_too_large_text();
        return out;
    }
    MemoryStreamBuffer memory(begin, end);
    LongStringsCut cut(memory);
    std::istream in(&cut);
    TreeSax sax;
    if (!Json::sax_parse(in, &sax)) {
        if (sax.numberOverflow) {
            // Rare: read again with the numbers beyond a double as null.
            MemoryStreamBuffer again(begin, end);
            // The failed pass has used up its stream and left a half-built tree, so nothing of it
            // is reused; the cuts are counted afresh as well.
            LongStringsCut cutAgain(again);
            LargeNumbersAsNull filtered(cutAgain);
            std::istream in2(&filtered);
            TreeSax second;
            if (Json::sax_parse(in2, &second)) {
                out.value = second.tree.take();
                out.stringsCut = cutAgain.cut();
                return out;
            }
            out.error = second.error.value_or(QStringLiteral("syntax error"));
            return out;
        }
        out.error = sax.error.value_or(QStringLiteral("syntax error"));
        return out;
    }
    out.value = sax.tree.take();
    out.stringsCut = cut.cut();
    return out;
}

BoundedJson read_json_file_bounded(const QString &path)
{
    BoundedJson out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = f.errorString();
        return out;
    }
    // A file over the cap is refused before a byte of it is read.
    if (!f.isSequential() && f.size() > JSON_MAX_BYTES) {
        out.error = json_too_large_text();
        return out;
    }
    CappedDeviceBuffer buffer(f);
    LongStringsCut cut(buffer);
    std::istream in(&cut);
    TreeSax sax;
    bool ok = Json::sax_parse(in, &sax);
    // If the file cannot be rewound, the first pass's overflow error is reported below.
    if (!ok && sax.numberOverflow && !buffer.overCap() && !buffer.readFailed() && f.seek(0)) {
        // Rare: read again with the numbers beyond a double as null.
        CappedDeviceBuffer again(f);
        LongStringsCut cutAgain(again);
        LargeNumbersAsNull filtered(cutAgain);
        std::istream in2(&filtered);
        TreeSax second;
        ok = Json::sax_parse(in2, &second);
        if (again.overCap()) {
            out.error = json_too_large_text();
        } else if (again.readFailed()) {
            out.error = f.errorString();
        } else if (!ok) {
            out.error = second.error.value_or(QStringLiteral("syntax error"));
        } else {
            out.value = second.tree.take();
            out.stringsCut = cutAgain.cut();
        }
        return out;
    }
    // These come before the parser's result, since input that ended early would otherwise be
    // reported as a syntax error.
    if (buffer.overCap()) {
        out.error = json_too_large_text();
    } else if (buffer.readFailed()) {
        out.error = f.errorString();
    } else if (!ok) {
        out.error = sax.error.value_or(QStringLiteral("syntax error"));
    } else {
        out.value = sax.tree.take();
        out.stringsCut = cut.cut();
    }
    return out;
}

} // namespace vexa
