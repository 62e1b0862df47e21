#pragma once

#include <nlohmann/json.hpp>

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexa {

// Limits every JSON reader of the program holds to: a hostile document must end in a message,
// never in a stack overflow, an exhausted memory or a read that does not end.
constexpr int JSON_MAX_DEPTH = 256;
constexpr std::int64_t JSON_MAX_BYTES = std::int64_t(2) << 30; // 2 GiB
// No text of a document comes near this (an imported picture is under 7 MiB): a longer string
// is cut here, so one hostile string cannot cost the parser, the tree and UTF-16 copies at once.
constexpr std::size_t JSON_MAX_STRING_BYTES = std::size_t(16) << 20; // 16 MiB

// The messages of a document refused by these limits.
QString json_too_deep_text();
QString json_too_large_text();
// The status line's note that `n` strings were cut to JSON_MAX_STRING_BYTES.
QString json_strings_cut_text(int n);

// A stream buffer over a device that reads at most `cap` bytes: a parser fed from it stops
// at the first byte it cannot use, so an endless device (a character device, a pipe) costs
// no more than one buffer.
class CappedDeviceBuffer : public std::streambuf
{
public:
    CappedDeviceBuffer(QIODevice &device, std::int64_t cap = JSON_MAX_BYTES);
    bool overCap() const { return m_overCap; }
    bool readFailed() const { return m_readFailed; }

protected:
    int_type underflow() override;

private:
    QIODevice &m_device;
    std::int64_t m_cap;
    std::int64_t m_total = 0;
    bool m_overCap = false;
    bool m_readFailed = false;
    std::vector<char> m_buffer;
};

// A stream buffer over a block of memory, so the same stream parse serves bytes in memory.
class MemoryStreamBuffer : public std::streambuf
{
public:
    MemoryStreamBuffer(const char *begin, const char *end)
    {
        char *b = const_cast<char *>(begin); // read only: no put area is ever set
        setg(b, b, b + (end - begin));
    }
};

// Passes a JSON text through with every string (key or value) longer than `limit` bytes of
// JSON text cut there, at a whole character and never inside an escape or a surrogate pair, so
// the parser never holds more than `limit` bytes of one token. Shorter texts pass unchanged.
class LongStringsCut : public std::streambuf
{
public:
    explicit LongStringsCut(std::streambuf &source, std::size_t limit = JSON_MAX_STRING_BYTES)
        : m_source(source), m_limit(limit), m_buffer(1 << 16)
    {
    }
    int cut() const { return m_cut; }

protected:
    int_type underflow() override;

private:
    std::streambuf &m_source;
    std::size_t m_limit;
    std::vector<char> m_buffer;
    std::size_t m_length = 0; // bytes of the current string passed on
    bool m_inString = false;
    bool m_dropping = false;  // past the limit: dropped up to the closing quote
    bool m_escape = false;
    bool m_pendingLow = false; // a high surrogate escape wants its low half
    int m_hexLeft = 0;
    unsigned m_hex = 0;
    int m_cut = 0;
};

// Passes a JSON text through, with every number too large for a double (1e400, or an integer
// of 400 digits) written as null: the parser refuses such a number as a broken document, while
// it is one unusable value, read like any other. Texts inside strings are left alone.
class LargeNumbersAsNull : public std::streambuf
{
public:
    explicit LargeNumbersAsNull(std::streambuf &source) : m_source(source), m_in(1 << 16) {}
    int replaced() const { return m_replaced; }

protected:
    int_type underflow() override;

private:
    void flushNumber();

    std::streambuf &m_source;
    std::vector<char> m_in;
    std::string m_out;
    std::string m_number; // the number being read, when outside a string
    bool m_inString = false;
    bool m_escape = false;
    bool m_ended = false;
    int m_replaced = 0;
};

// Whether a parse error is the parser's refusal of a number too large for a double.
bool json_number_overflow(const nlohmann::detail::exception &ex);

// Builds a JSON tree from parser events without copying: finished values are moved into
// their parent, objects are assembled in a plain list (keys indexed once they are many, so a
// wide object is not quadratic) and turned into the ordered object when they end. The
// nesting is counted so that the caller can stop at JSON_MAX_DEPTH.
class JsonTreeBuilder
{
public:
    using Json = nlohmann::ordered_json;

    JsonTreeBuilder();

    void value(Json &&v);
    void key(std::string &&k);
    void begin(bool object);
    void end();
    // Ends the innermost container and hands it back instead of placing it in its parent.
    Json finish();
    int depth() const { return static_cast<int>(m_stack.size()); }
    Json take() { return std::move(m_result); }

private:
    struct Frame
    {
        bool object = false;
        std::string key;
        Json::array_t items;
        std::vector<std::pair<std::string, Json>> members;
        std::unordered_map<std::string, std::size_t> index; // filled once members are many
    };
    void put(Json &&v);

    std::vector<Frame> m_stack;
    Json m_result;
};

// A whole JSON document read with the limits above. On failure `error` holds the reason
// (for a parse error, the parser's message).
struct BoundedJson
{
    nlohmann::ordered_json value;
    std::optional<QString> error;
    int stringsCut = 0; // strings cut to JSON_MAX_STRING_BYTES
};
BoundedJson parse_json_bounded(const char *begin, const char *end);
BoundedJson read_json_file_bounded(const QString &path);

// nlohmann's messages carry a "[json.exception.…] " prefix; the rest reads on its own.
QString json_parse_error_text(const std::string &what);

} // namespace vexa
