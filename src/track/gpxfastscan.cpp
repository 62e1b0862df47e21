/*
 * A forward-only XML scanner that fills a GpxData with the creator, track points and waypoints of
 * a GPX stream, and returns false for input it does not handle itself. scanGpxFast runs one
 * Scanner: fill() brings in a chunk, readProlog() passes the declaration, then step() consumes one
 * whole construct at a time from m_pos. A construct cut by the buffer end changes nothing, and is
 * scanned again from its first byte after the next fill(). Tags reach startElement() and
 * endElement(), which share the stack of open names, the namespace bindings and the capture of
 * waypoint texts. Names are views into the buffer, so they hold only until the next fill().
 */
#include "track/gpxfastscan.h"

#include "common/coordformat.h"

#include "track/gpxcommon.h"

#include <QIODevice>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

namespace {

// Bytes asked of the device per fill(), 1048576. The buffer grows beyond this when an unfinished
// construct has to be kept in front of the new data.
constexpr qint64 CHUNK = 1 << 20;
// One construct (a tag, a text run, a comment) larger than this is left to the full reader.
constexpr size_t MAX_CONSTRUCT = size_t(64) << 20;

// The `xml` prefix is bound without a declaration, so it is absent from m_bindings and
// startElement() supplies this value for it.
const std::string_view XML_NS = "http://www.w3.org/XML/1998/namespace";
const std::string_view XMLNS_NS = "http://www.w3.org/2000/xmlns/";

// ASCII only, and without ':' because readQName() treats the colon as the separator. A name with a
// non-ASCII letter is valid XML but makes the scan return false.
bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// An XML character given as a code point.
bool isXmlChar(unsigned long c)
{
    // The gaps are the surrogates 0xD800 to 0xDFFF, the codes 0xFFFE and 0xFFFF, and the control
    // characters other than tab, LF and CR.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Length of the well-formed UTF-8 sequence of an XML character at p (p < e, *p >= 0x80), or 0.
int utf8Length(const unsigned char *p, const unsigned char *e)
{
    const unsigned char c = p[0];
    int n;
    unsigned long cp;
    // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards would pass 0x10FFFF, so
    // neither range is a lead byte here.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // Callers pass a complete run, ended by a delimiter or by the input, so missing bytes mean a
    // malformed sequence and not one split between two chunks.
    if (e - p < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For E2 82 AC, cp goes from 2 to 130 to 8364, which
        // is 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0; // overlong
    return isXmlChar(cp) ? n : 0;
}

// Expects a code point that is already a legal XML character; nothing is checked here. 0xE9 takes
// the second branch and gives C3 A9.
void appendUtf8(std::string &out, unsigned long cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// A reference after '&' in [p, e): the five predefined entities and character references.
// Returns the position after ';' and appends the character to `out` when given, or nullptr.
const char *readReference(const char *p, const char *e, std::string *out)
{
    const char *semi = static_cast<const char *>(std::memchr(p, ';', size_t(e - p)));
    if (!semi) return nullptr;
    const std::string_view name(p, size_t(semi - p));
    unsigned long cp = 0;
    if (name == "lt")
        cp = '<';
    else if (name == "gt")
        cp = '>';
    else if (name == "amp")
        cp = '&';
    else if (name == "quot")
        cp = '"';
    else if (name == "apos")
        cp = '\'';
    else if (name.size() >= 2 && name[0] == '#') {
        // Only a lower-case x marks hexadecimal. In "&#X41;" the X is taken for a decimal digit
        // and the reference is refused.
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        // Eight digits at most keep cp within 32 bits, whatever the base. Leading zeros count too,
        // so a reference of nine digits is refused even if its value is small.
        if (digits.empty() || digits.size() > 8) return nullptr;
        for (const char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return nullptr;
            // "#x41" gives 4 after the first digit, then 4 * 16 + 1 = 65, the letter A.
            cp = cp * (hex ? 16 : 10) + unsigned(d);
        }
        if (!isXmlChar(cp)) return nullptr;
    } else {
        return nullptr;
    }
    if (out) appendUtf8(*out, cp);
    return semi + 1;
}

// Characters of a comment or CDATA section: XML characters, nothing else to check.
bool validChars(const char *b, const char *e)
{
    // Read as unsigned bytes: where char is signed, a byte from 0x80 up would be negative and fail
    // the range tests below.
    const auto *p = reinterpret_cast<const unsigned char *>(b);
    const auto *end = reinterpret_cast<const unsigned char *>(e);
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80) {
            ++p;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            ++p;
        } else if (c >= 0x80) {
            const int n = utf8Length(p, end);
            if (n == 0) return false;
            p += n;
        } else {
            return false;
        }
    }
    return true;
}

// The first `needle` in [b, e), or nullptr.
const char *findSequence(const char *b, const char *e, std::string_view needle)
{
    const size_t at = std::string_view(b, size_t(e - b)).find(needle);
    return at == std::string_view::npos ? nullptr : b + at;
}

// Appends literal text with the XML line-end rule: CR LF and a lone CR read as LF.
void appendNormalisedLines(std::string &out, const char *b, const char *e)
{
    // "a CR LF b CR c" becomes "a LF b LF c". Characters written as references do not pass through
    // here, so "&#13;" stays a carriage return.
    for (const char *p = b; p < e; ++p) {
        if (*p == '\r') {
            out.push_back('\n');
            if (p + 1 < e && p[1] == '\n') ++p;
        } else {
            out.push_back(*p);
        }
    }
}

// The three views point into the scanner's buffer. fill() may move or reallocate it, so whatever
// must outlive the current tag is copied.
struct QName
{
    std::string_view prefix; // empty when unprefixed
    std::string_view local;
    // The name as written, prefix included: end tags are matched and repeated attributes detected
    // by it.
    std::string_view raw;
};

// The value is the undecoded range between the quotes; attributeValue() or plainValue() turns it
// into text.
struct Attribute
{
    QName name;
    const char *valueBegin;
    const char *valueEnd;
};

// Owns its strings, as a binding stays in force for the whole element while the buffer moves on.
// `depth` is that of the declaring element, by which endElement() removes it.
struct Binding
{
    std::string prefix; // empty: the default namespace
    std::string uri;    // empty: no namespace (the default undeclared)
    int depth;
};

class Scanner
{
public:
    Scanner(QIODevice &device, GpxData &out) : m_device(device), m_out(out) {}

    // True only if the whole input was consumed and the root element was closed. An empty device
    // gives false: the first fill() succeeds with no bytes, but no root is ever seen.
    bool run()
    {
        if (!fill()) return false;
        if (!readProlog()) return false;
        for (;;) {
            const Step s = step();
            if (s == Step::Fail) return false;
            if (s == Step::More) {
                // The read that finds the end of the input is followed by one more step(), which
                // lets a final text run without a '<' be accepted. If that still asks for more,
                // leftover bytes mean a truncated construct.
                if (m_eof) return m_pos == m_end && m_rootClosed;
                if (!fill()) return false;
            }
        }
    }

private:
    // A method may return More only while the parser state is untouched, because the same
    // construct is processed again from its start. That is why each one finds the end of its
    // construct first and acts on it afterwards.
    enum class Step
    {
        Ok,
        More, // the construct at m_pos is not all in the buffer yet
        Fail, // hand the file to the full reader
    };

    // Keeps [m_pos, m_end) and appends the next chunk; a NUL follows the data.
    bool fill()
    {
        if (m_eof) return false;
        // The unread bytes are the beginning of an unfinished construct. They move to the front,
        // so offsets and pointers taken before this call no longer hold.
        const size_t keep = m_end - m_pos;
        if (keep > MAX_CONSTRUCT) return false;
        if (m_pos > 0 && keep > 0) std::memmove(m_buf.data(), m_buf.data() + m_pos, keep);
        m_pos = 0;
        m_end = keep;
        // The extra byte is for the NUL. The buffer only grows, so later calls can use the space
        // again.
        if (m_buf.size() < keep + size_t(CHUNK) + 1) m_buf.resize(keep + size_t(CHUNK) + 1);
        const qint64 n = m_device.read(m_buf.data() + m_end, CHUNK);
        if (n < 0) return false;
        // A short read is not taken for the end; only a read of zero bytes is.
        if (n == 0) m_eof = true;
        m_end += size_t(n);
        m_buf[m_end] = '\0';
        return true;
    }

    const char *at(size_t i) const { return m_buf.data() + i; }

    // Byte order mark and XML declaration; only the UTF-8 declaration is handled here.
    bool readProlog()
    {
        // A device may deliver a few bytes at a time, so this repeats until 64 are there or the
        // input ends. m_pos is still 0, hence nothing read earlier is dropped.
        while (!m_eof && m_end < 64) {
            if (!fill()) return false;
        }
        const char *p = at(0);
        const char *e = at(m_end);
        if (e - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
        if (e - p >= 2 && p[0] == '<' && p[1] == '?') {
            // The blank after "<?xml" tells the declaration from another instruction at the start
            // such as "<?xml-stylesheet", which is refused.
            if (e - p < 6 || std::memcmp(p, "<?xml", 5) != 0 || !gpx::isXmlSpace(p[5])) return false;
            const char *close = static_cast<const char *>(std::memchr(p, '>', size_t(e - p)));
            // The first six bytes hold no '>', so close[-1] lies inside the data. A declaration
            // whose '>' has not been read yet is refused, not waited for.
            if (!close || close[-1] != '?') return false;
            // Starts right after "<?xml", so that the required white space before `version` is
            // part of the range.
            if (!readDeclaration(p + 5, close - 1)) return false;
            p = close + 1;
        }
        m_pos = size_t(p - at(0));
        return true;
    }

    // The pseudo-attributes of the declaration in [p, e), strictly: version "1.0", an
    // optional UTF-8 encoding, an optional standalone yes/no.
    static bool readDeclaration(const char *p, const char *e)
    {
        // Both lambdas advance the shared p. This one reports whether white space was there when
        // it is required.
        auto skipSpace = [&](bool required) {
            const char *s = p;
            while (p < e && gpx::isXmlSpace(*p))
                ++p;
            return !required || p > s;
        };
        auto pseudo = [&](std::string_view name, std::string &value) {
            if (size_t(e - p) < name.size() || std::string_view(p, name.size()) != name) return false;
            p += name.size();
            skipSpace(false);
            if (p >= e || *p != '=') return false;
            ++p;
            skipSpace(false);
            if (p >= e || (*p != '"' && *p != '\'')) return false;
            const char q = *p++;
            const char *v = p;
            while (p < e && *p != q)
                ++p;
            if (p >= e) return false;
            value.assign(v, size_t(p - v));
            ++p;
            return true;
        };
        std::string value;
        if (!skipSpace(true) || !pseudo("version", value) || value != "1.0") return false;
        // Where to go back to if an optional part is absent: the test for it has already skipped
        // white space that the next part needs to find again.
        const char *mark = p;
        if (skipSpace(true) && size_t(e - p) >= 8 && std::string_view(p, 8) == "encoding") {
            if (!pseudo("encoding", value)) return false;
            // OR with 0x20 lowers an ASCII letter, so "UTF-8", "utf-8" and mixtures of the two
            // pass.
            if (value.size() != 5 || (value[0] | 0x20) != 'u' || (value[1] | 0x20) != 't' ||
                (value[2] | 0x20) != 'f' || value[3] != '-' || value[4] != '8')
                return false;
            mark = p;
        } else {
            p = mark;
        }
        if (skipSpace(true) && size_t(e - p) >= 10 && std::string_view(p, 10) == "standalone") {
            if (!pseudo("standalone", value) || (value != "yes" && value != "no")) return false;
        } else {
            p = mark;
        }
        skipSpace(false);
        // Anything left over is an unknown or misplaced part. With `standalone` before `encoding`,
        // for instance, the latter is still unread here and the declaration is refused.
        return p == e;
    }

    Step step()
    {
        if (m_pos >= m_end) return Step::More;
        const char *p = at(m_pos);
        if (*p != '<') return text(p);
        // The character after '<' decides the kind of construct. A lone '<' at the end of the
        // input stays unread and makes run() return false.
        if (m_end - m_pos < 2) return Step::More;
        switch (p[1]) {
        case '/':
            return endTag(p);
        case '!':
            return markup(p);
        case '?':
            return processingInstruction(p);
        default:
            return startTag(p);
        }
    }

    // A text run up to the next '<' (or the end of the input).
    Step text(const char *b)
    {
        const char *e = at(m_end);
        const char *lt = static_cast<const char *>(std::memchr(b, '<', size_t(e - b)));
        if (!lt) {
            if (!m_eof) return Step::More;
            lt = e;
        }
        // Outside the root only white space may stand between constructs.
        if (m_depth == 0) {
            for (const char *p = b; p < lt; ++p)
                if (!gpx::isXmlSpace(*p)) return Step::Fail;
        } else if (!characterData(b, lt)) {
            return Step::Fail;
        }
        m_pos = size_t(lt - at(0));
        return Step::Ok;
    }

    // Checks character data and, while a waypoint text is read, keeps it decoded.
    bool characterData(const char *b, const char *e)
    {
        // Without a capture the text is only checked; with one it is also collected. One waypoint
        // text may arrive in several pieces, split by comments or CDATA sections, and m_text joins
        // them.
        std::string *out = m_capture != gpx::Capture::None ? &m_text : nullptr;
        const char *run = b; // start of the literal run not yet appended
        const auto *p = reinterpret_cast<const unsigned char *>(b);
        const auto *end = reinterpret_cast<const unsigned char *>(e);
        auto flush = [&](const unsigned char *upTo) {
            if (out) appendNormalisedLines(*out, run, reinterpret_cast<const char *>(upTo));
        };
        while (p < end) {
            const unsigned char c = *p;
            if ((c >= 0x20 && c < 0x80 && c != '&' && c != ']') || c == '\n' || c == '\t' || c == '\r') {
                ++p;
            } else if (c == '&') {
                // The literal run goes out before the decoded character to keep the order. For
                // "A&amp;B" this appends A, readReference() appends '&', and the new run starts at
                // B.
                flush(p);
                const char *after = readReference(reinterpret_cast<const char *>(p) + 1, e, out);
                if (!after) return false;
                p = reinterpret_cast<const unsigned char *>(after);
                run = after;
            } else if (c == ']') {
                // XML forbids "]]>" in character data. Looking ahead is enough, since the run
                // passed in is complete.
                if (end - p >= 3 && p[1] == ']' && p[2] == '>') return false;
                ++p;
            } else if (c >= 0x80) {
                const int n = utf8Length(p, end);
                if (n == 0) return false;
                p += n;
            } else {
                return false;
            }
        }
        flush(end);
        return true;
    }

    // "<!--" comments, and CDATA sections inside the root; a DTD goes to the full reader.
    Step markup(const char *b)
    {
        const char *e = at(m_end);
        // Nine bytes are the length of "<![CDATA[", enough to tell the kinds apart. At the end of
        // the input fewer will do: a final "<!---->" has seven.
        if (e - b < 9 && !m_eof) return Step::More;
        if (e - b >= 4 && std::memcmp(b, "<!--", 4) == 0) {
            const char *c = b + 4;
            // A comment may not contain "--", so the first one found has to be its end; if '>'
            // does not follow, the comment is malformed.
            const char *dash = findSequence(c, e, "--");
            if (!dash || dash + 2 >= e) return m_eof ? Step::Fail : Step::More;
            if (dash[2] != '>' || !validChars(c, dash)) return Step::Fail;
            m_pos = size_t(dash + 3 - at(0));
            return Step::Ok;
        }
        if (m_depth > 0 && e - b >= 9 && std::memcmp(b, "<![CDATA[", 9) == 0) {
            const char *c = b + 9;
            const char *close = findSequence(c, e, "]]>");
            if (!close) return m_eof ? Step::Fail : Step::More;
            if (!validChars(c, close)) return Step::Fail;
            // CDATA is kept literally apart from line ends: "&amp;" in it stays five characters.
            if (m_capture != gpx::Capture::None) appendNormalisedLines(m_text, c, close);
            m_pos = size_t(close + 3 - at(0));
            return Step::Ok;
        }
        return Step::Fail;
    }

    // "<?target data?>" anywhere but at the start (the declaration is read by readProlog).
    Step processingInstruction(const char *b)
    {
        const char *e = at(m_end);
        QName target;
        bool more = false;
        const char *p = readQName(b + 2, target, more);
        if (!p) return more ? Step::More : Step::Fail;
        const std::string_view t = target.local;
        // The target "xml" is reserved in any mix of cases, which also refuses a declaration that
        // is not at the start.
        const bool reserved =
            t.size() == 3 && (t[0] | 0x20) == 'x' && (t[1] | 0x20) == 'm' && (t[2] | 0x20) == 'l';
        if (!target.prefix.empty() || reserved) return Step::Fail;
        const char *close = findSequence(p, e, "?>");
        if (!close) return m_eof ? Step::Fail : Step::More;
        // Data must be separated from the target by white space; with no data, as in "<?a?>", the
        // close follows at once.
        if (close != p && !gpx::isXmlSpace(*p)) return Step::Fail;
        if (!validChars(p, close)) return Step::Fail;
        m_pos = size_t(close + 2 - at(0));
        return Step::Ok;
    }

    // A qualified name at p: NCName (':' NCName)?, ASCII only. nullptr when it is not one;
    // `more` is set when the buffer ended inside it.
    const char *readQName(const char *p, QName &name, bool &more)
    {
        const char *e = at(m_end);
        const char *b = p;
        const char *colon = nullptr;
        if (p >= e) {
            more = true;
            return nullptr;
        }
        if (!isNameStart(static_cast<unsigned char>(*p))) return nullptr;
        ++p;
        for (;;) {
            while (p < e && isNameChar(static_cast<unsigned char>(*p)))
                ++p;
            // A name that touches the buffer end may continue in the next chunk: "trk" could still
            // become "trkpt". It is therefore not accepted before the character after it is seen.
            if (p >= e) {
                more = true;
                return nullptr;
            }
            if (*p != ':') break;
            // One colon at most, with a name on both sides: "a:b" gives prefix a and local b,
            // while "a:b:c", ":a" and "a:" are refused.
            if (colon) return nullptr;
            colon = p++;
            if (p >= e) {
                more = true;
                return nullptr;
            }
            if (!isNameStart(static_cast<unsigned char>(*p))) return nullptr;
            ++p;
        }
        name.raw = std::string_view(b, size_t(p - b));
        if (colon) {
            name.prefix = std::string_view(b, size_t(colon - b));
            name.local = std::string_view(colon + 1, size_t(p - colon - 1));
        } else {
            name.prefix = {};
            name.local = name.raw;
        }
        return p;
    }

    Step endTag(const char *b)
    {
        const char *e = at(m_end);
        QName name;
        bool more = false;
        const char *p = readQName(b + 2, name, more);
        if (!p) return more ? Step::More : Step::Fail;
        while (p < e && gpx::isXmlSpace(*p))
            ++p;
        if (p >= e) return Step::More;
        if (*p != '>' || m_depth == 0) return Step::Fail;
        // A depth above zero guarantees an entry, because startElement() and endElement() change
        // m_depth and m_open together.
        const Open &top = m_open.back();
        if (std::string_view(m_names.data() + top.offset, top.length) != name.raw) return Step::Fail;
        m_pos = size_t(p + 1 - at(0));
        endElement();
        return Step::Ok;
    }

    Step startTag(const char *b)
    {
        const char *e = at(m_end);
        QName name;
        bool more = false;
        const char *p = readQName(b + 1, name, more);
        if (!p) return more ? Step::More : Step::Fail;
        // The tag may have been half read before the last fill(); its old attributes point into
        // the buffer as it was then.
        m_attrs.clear();
        bool empty = false;
        for (;;) {
            const char *s = p;
            while (p < e && gpx::isXmlSpace(*p))
                ++p;
            if (p >= e) return Step::More;
            if (*p == '>') {
                ++p;
                break;
            }
            if (*p == '/') {
                if (p + 1 >= e) return Step::More;
                if (p[1] != '>') return Step::Fail;
                p += 2;
                empty = true;
                break;
            }
            if (p == s) return Step::Fail; // attributes are separated by white space
            Attribute a;
            p = readQName(p, a.name, more);
            if (!p) return more ? Step::More : Step::Fail;
            while (p < e && gpx::isXmlSpace(*p))
                ++p;
            if (p >= e) return Step::More;
            if (*p != '=') return Step::Fail;
            ++p;
            while (p < e && gpx::isXmlSpace(*p))
                ++p;
            if (p >= e) return Step::More;
            if (*p != '"' && *p != '\'') return Step::Fail;
            const char quote = *p++;
            // Only the same quote closes the value, so '>', '/' and the other quote may occur
            // inside it. A literal '<' may not.
            const char *close = static_cast<const char *>(std::memchr(p, quote, size_t(e - p)));
            if (!close) return Step::More;
            if (std::memchr(p, '<', size_t(close - p))) return Step::Fail;
            a.valueBegin = p;
            a.valueEnd = close;
            m_attrs.push_back(a);
            p = close + 1;
        }
        if (!startElement(name)) return Step::Fail;
        m_pos = size_t(p - at(0));
        // An empty element is opened and closed like any other, which keeps the stacks balanced
        // and stores an empty text for "<name/>".
        if (empty) endElement();
        return Step::Ok;
    }

    // An attribute value as the parser reports it: references replaced, literal white space
    // turned into blanks (CR LF as one). Validates it on the way; false when not well-formed.
    bool attributeValue(const Attribute &a, std::string *out)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(a.valueBegin);
        const auto *end = reinterpret_cast<const unsigned char *>(a.valueEnd);
        while (p < end) {
            const unsigned char c = *p;
            if (c >= 0x20 && c < 0x80 && c != '&') {
                if (out) out->push_back(char(c));
                ++p;
            } else if (c == '\t' || c == '\n' || c == '\r') {
                // Literal white space becomes a blank, while a reference keeps its character:
                // "&#10;" gives a real line feed. So a line feed in a decoded value can only come
                // from a reference.
                if (out) out->push_back(' ');
                if (c == '\r' && p + 1 < end && p[1] == '\n') ++p;
                ++p;
            } else if (c == '&') {
                const char *after = readReference(reinterpret_cast<const char *>(p) + 1, a.valueEnd, out);
                if (!after) return false;
                p = reinterpret_cast<const unsigned char *>(after);
            } else if (c >= 0x80) {
                const int n = utf8Length(p, end);
                if (n == 0) return false;
                if (out) out->append(reinterpret_cast<const char *>(p), size_t(n));
                p += n;
            } else {
                return false;
            }
        }
        return true;
    }

    // The value when it needs no rewriting (the common case), else the rewritten copy.
    bool plainValue(const Attribute &a, std::string_view &value)
    {
        for (const char *p = a.valueBegin; p < a.valueEnd; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c >= 0x80 || c == '&') {
                // The view returned may refer to m_scratch, which the next call overwrites.
                // readPosition() therefore parses the latitude before it asks for the longitude.
                m_scratch.clear();
                if (!attributeValue(a, &m_scratch)) return false;
                value = m_scratch;
                return true;
            }
        }
        value = std::string_view(a.valueBegin, size_t(a.valueEnd - a.valueBegin));
        return true;
    }

    // The namespace of a prefix in scope ("" for none); false when the prefix is unbound.
    bool lookup(std::string_view prefix, std::string_view &uri) const
    {
        // Searched from the back so that the innermost declaration wins. An undeclared default
        // namespace is found as a binding with an empty URI, which hides outer ones.
        for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
            if (it->prefix == prefix) {
                uri = it->uri;
                return true;
            }
        }
        if (prefix.empty()) {
            uri = {};
            return true;
        }
        return false;
    }

    bool startElement(const QName &name)
    {
        const int depth = m_depth + 1;
        // The depth limit is the one of GpxReader. An element after the root has closed would be a
        // second root.
        if (depth > GpxReader::MAX_DEPTH || m_rootClosed) return false;
        if (name.prefix == "xml" || name.prefix == "xmlns") return false;
        // Well-formedness of every attribute, duplicates, and the namespace declarations.
        for (size_t i = 0; i < m_attrs.size(); ++i) {
            const Attribute &a = m_attrs[i];
            // Checked once here without output, so later calls for the same attribute can ignore
            // the result.
            if (!attributeValue(a, nullptr)) return false;
            for (size_t j = 0; j < i; ++j)
                if (m_attrs[j].name.raw == a.name.raw) return false;
            const bool isDefault = a.name.prefix.empty() && a.name.local == "xmlns";
            if (!isDefault && a.name.prefix != "xmlns") continue;
            std::string uri;
            attributeValue(a, &uri);
            if (uri == XML_NS || uri == XMLNS_NS || uri.find('\n') != std::string::npos) return false;
            // A prefix cannot be bound to an empty URI, only the default namespace can; `xml` and
            // `xmlns` cannot be declared at all here.
            if (!isDefault && (a.name.local == "xml" || a.name.local == "xmlns" || uri.empty())) return false;
            // All declarations are stored before the first lookup(). An element may use a prefix
            // it declares itself, and lookup() returns views into these strings, which a later
            // push_back could move.
            m_bindings.push_back(
                {std::string(isDefault ? std::string_view() : a.name.local), std::move(uri), depth});
        }
        std::string_view uri;
        if (!lookup(name.prefix, uri)) return false;
        // Prefixed attributes: bound prefixes, and no two with one expanded name.
        m_attrUris.clear();
        for (const Attribute &a : m_attrs) {
            std::string_view au;
            // An unprefixed attribute has no namespace: the default one applies to elements only.
            if (a.name.prefix.empty() || a.name.prefix == "xmlns") {
                au = {};
            } else if (a.name.prefix == "xml") {
                au = XML_NS;
            } else if (!lookup(a.name.prefix, au)) {
                return false;
            }
            m_attrUris.push_back(au);
        }
        for (size_t i = 0; i < m_attrs.size(); ++i) {
            if (m_attrUris[i].empty()) continue;
            // With a and b bound to one URI, a:x and b:x are the same attribute, though their raw
            // names differ.
            for (size_t j = 0; j < i; ++j)
                if (m_attrUris[j] == m_attrUris[i] && m_attrs[j].name.local == m_attrs[i].name.local)
                    return false;
        }

        m_depth = depth;
        // The offset is taken before the name is appended. With gpx and trk open, m_names is
        // "gpxtrk" and the entries are (0, 3) and (3, 3).
        m_open.push_back({m_names.size(), name.raw.size()});
        m_names.append(name.raw);

        // A child element ends the text being captured: "<name>a<b/>c</name>" keeps "a". The bit
        // in m_seen stops the rest from replacing it.
        if (m_capture != gpx::Capture::None) stopCapture();
        if (depth == 1) {
            // The root's namespace is the reference for the whole file. Elements in another one,
            // such as extensions, are not taken for points or texts even if their local names
            // match.
            m_ns.assign(uri);
            for (const Attribute &a : m_attrs) {
                if (a.name.prefix.empty() && a.name.local == "creator") {
                    std::string v;
                    attributeValue(a, &v);
                    m_out.creator = QString::fromUtf8(v.data(), qsizetype(v.size()));
                }
            }
            return true;
        }
        const bool ours = uri == m_ns;
        if (ours && name.local == "trkpt") {
            GeoPos pos;
            if (!readPosition(pos.lat, pos.lon)) return false;
            m_out.trackPoints.append(pos);
        } else if (ours && name.local == "wpt") {
            // A `wpt` inside an open one adds no waypoint, so waypoints.last() stays the open
            // waypoint until its end tag.
            if (m_wptDepth == 0) {
                GpxWaypoint w;
                if (!readPosition(w.lat, w.lon)) return false;
                m_out.waypoints.append(std::move(w));
                m_wptDepth = depth;
                m_seen = 0;
            }
        } else if (m_wptDepth != 0 && depth == m_wptDepth + 1) {
            gpx::Capture which = gpx::Capture::None;
            if (ours && name.local == "name")
                which = gpx::Capture::Name;
            else if (ours && name.local == "time")
                which = gpx::Capture::Time;
            else if (ours && name.local == "desc")
                which = gpx::Capture::Desc;
            // Name, Time and Desc give the bits 2, 4 and 8. The first element of each kind sets
            // its bit and later ones are skipped, even if the first was empty.
            const unsigned bit = 1u << static_cast<unsigned>(which);
            if (which != gpx::Capture::None && !(m_seen & bit)) {
                m_seen |= bit;
                m_capture = which;
                m_captureDepth = depth;
                m_text.clear();
            }
        }
        return true;
    }

    // lat and lon of the element just read; a missing or impossible one is left to the full
    // reader, which words the error with its line.
    bool readPosition(double &lat, double &lon)
    {
        const Attribute *latA = nullptr;
        const Attribute *lonA = nullptr;
        for (const Attribute &a : m_attrs) {
            if (!a.name.prefix.empty()) continue;
            if (a.name.local == "lat")
                latA = &a;
            else if (a.name.local == "lon")
                lonA = &a;
        }
        if (!latA || !lonA) return false;
        std::string_view v;
        if (!plainValue(*latA, v)) return false;
        const auto la = gpx::parseNumber(v.data(), v.data() + v.size());
        if (!plainValue(*lonA, v)) return false;
        const auto lo = gpx::parseNumber(v.data(), v.data() + v.size());
        // The limits themselves are allowed. parseNumber() has already refused NaN and infinities,
        // which these comparisons would not all catch.
        if (!la || !lo || std::fabs(*la) > 90.0 || std::fabs(*lo) > 180.0) return false;
        lat = *la;
        lon = read_longitude(*lo); // 180 and -180 are one meridian
        return true;
    }

    // Undoes startElement() for the innermost element. m_depth still has to be that element's
    // depth while the capture, the waypoint and its bindings are compared with it, so it is
    // lowered last.
    void endElement()
    {
        if (m_capture != gpx::Capture::None && m_depth == m_captureDepth) stopCapture();
        if (m_wptDepth != 0 && m_depth == m_wptDepth) m_wptDepth = 0;
        while (!m_bindings.empty() && m_bindings.back().depth == m_depth)
            m_bindings.pop_back();
        m_names.resize(m_open.back().offset);
        m_open.pop_back();
        --m_depth;
        if (m_depth == 0) m_rootClosed = true;
    }

    void stopCapture()
    {
        // An open capture implies an open waypoint, so the list is not empty here.
        gpx::setWaypointText(m_out.waypoints.last(), m_capture, m_text);
        m_capture = gpx::Capture::None;
    }

    // Offsets and not views, because m_names may reallocate as names are appended.
    struct Open
    {
        size_t offset;
        size_t length;
    };

    QIODevice &m_device;
    GpxData &m_out;
    // One byte from the start, so that at(0) is a valid pointer before anything is read.
    std::vector<char> m_buf = std::vector<char>(1, '\0');
    // The data not yet consumed is [m_pos, m_end); m_pos moves only past complete constructs.
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_eof = false;

    int m_depth = 0;
    bool m_rootClosed = false;
    std::string m_names;      // the open elements' raw names, back to back
    std::vector<Open> m_open; // where each open element's name stands in m_names
    std::vector<Binding> m_bindings;
    std::vector<Attribute> m_attrs;
    // Runs parallel to m_attrs; an empty entry is an attribute without a namespace. The views
    // point into m_bindings or at XML_NS.
    std::vector<std::string_view> m_attrUris;
    std::string m_scratch;
    std::string m_ns; // namespace of the root; empty when it has none

    // Depth of the open waypoint, 0 when there is none; the root has depth 1, so 0 is free for
    // this.
    int m_wptDepth = 0;
    unsigned m_seen = 0;
    gpx::Capture m_capture = gpx::Capture::None;
    int m_captureDepth = 0;
    std::string m_text;
};

} // namespace

// Appends to `out` without clearing it. After false it may already hold the points met before the
// scan stopped, and the device has been read forward, so another reader needs a fresh result and a
// rewound device.
bool scanGpxFast(QIODevice &device, GpxData &out)
{
    Scanner scanner(device, out);
    return scanner.run();
}

} // namespace vexa
