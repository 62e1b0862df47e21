// The library is built with DTD support; its entity amplification limits are declared only
// under this macro.
#ifndef XML_DTD
#define XML_DTD
#endif

#include "track/gpxreader.h"

#include "common/coordformat.h"

#include "track/gpxcommon.h"
#include "track/gpxfastscan.h"
#include "track/xmlencoding.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <expat.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vexa {

namespace {

// Expat joins a namespace URI and a local name with this character. A newline cannot occur
// in a URI once attribute values are normalised.
constexpr char NS_SEP = '\n';
// Bytes asked for per round, 256 KiB. The same figure sizes expat's buffer and bounds the read
// into it, so the byte count also fits the int that expat takes.
constexpr int CHUNK = 1 << 18;

} // namespace

// The expat session. Holds the element names of the root's namespace, the depth, and the
// waypoint being read; appends straight into the caller's GpxData so no point is copied.
class GpxReader::Parser
{
public:
    explicit Parser(GpxData &out) : m_out(out)
    {
        // A null encoding leaves the choice to the document's own declaration; encodings expat
        // does not know go to the handler set below.
        m_xml = XML_ParserCreateNS(nullptr, NS_SEP);
        XML_SetUserData(m_xml, this);
        XML_SetElementHandler(m_xml, &Parser::onStart, &Parser::onEnd);
        XML_SetUnknownEncodingHandler(m_xml, &xmlUnknownEncoding, nullptr);
        // Amplification through entities is cut off early: a GPX file needs none.
        XML_SetBillionLaughsAttackProtectionActivationThreshold(m_xml, 1u << 20);
        // The ratio counts only once 1 MiB has been processed, so a small file with a few entities
        // still passes; past that, more than 20 bytes processed per byte of input fails the parse.
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(m_xml, 20.0f);
    }
    ~Parser() { XML_ParserFree(m_xml); }

    // Feeds the whole device; false with m_message set on any failure.
    bool run(QIODevice &device, bool &unreadable)
    {
        unreadable = false;
        for (;;) {
            // The device reads straight into expat's own buffer, which saves a copy per chunk.
            void *buf = XML_GetBuffer(m_xml, CHUNK);
            if (!buf) {
                m_message = QStringLiteral("memoria insufficiente");
                return false;
            }
            const qint64 n = device.read(static_cast<char *>(buf), CHUNK);
            if (n < 0) {
                unreadable = true;
                m_message = device.errorString();
                return false;
            }
            // An empty read is the end of the input. It still has to reach expat as the final,
            // zero-length piece, because only then does expat report an unclosed element or an
            // empty document.
            const bool last = n == 0;
            if (XML_ParseBuffer(m_xml, static_cast<int>(n), last) != XML_STATUS_OK) {
                // A message is already there when abort() stopped the parser; expat's own text
                // would then say only that parsing was aborted.
                if (m_message.isEmpty()) m_message = parserMessage(XML_ErrorString(XML_GetErrorCode(m_xml)));
                return false;
            }
            if (last) return true;
        }
    }

    QString message() const { return m_message; }
    int line() const { return m_line; }

private:
    static void XMLCALL onStart(void *self, const XML_Char *name, const XML_Char **atts)
    {
        static_cast<Parser *>(self)->startElement(name, atts);
    }
    static void XMLCALL onEnd(void *self, const XML_Char *name) { static_cast<Parser *>(self)->endElement(); }
    static void XMLCALL onText(void *self, const XML_Char *s, int len)
    {
        // Expat may deliver one text in several pieces, at line breaks, entities or chunk ends, so
        // they are joined here until stopCapture() hands them over.
        static_cast<Parser *>(self)->m_text.append(s, static_cast<size_t>(len));
    }

    // Also records the line for line(), so it has to run while expat still stands at the fault.
    QString parserMessage(const char *what)
    {
        m_line = static_cast<int>(XML_GetCurrentLineNumber(m_xml));
        return QStringLiteral("%1: line %2, column %3")
            .arg(QString::fromUtf8(what))
            .arg(m_line)
            .arg(XML_GetCurrentColumnNumber(m_xml));
    }

    // Stops for good, not resumably. Expat can still deliver the end callback of an empty element
    // after this, so the caller must have left m_depth consistent.
    void abort(const char *what)
    {
        m_message = parserMessage(what);
        XML_StopParser(m_xml, XML_FALSE);
    }

    // Element names arrive as "uri\nlocal" or, without a namespace, "local".
    bool isOurs(const char *name, const std::string &local) const
    {
        // The separator test after the prefix keeps a namespace that merely begins with the root's
        // from matching, such as one ending in 1/10 against 1/1. With no root namespace, a name
        // that carries one fails the plain comparison.
        const size_t n = m_ns.size();
        if (n == 0) return std::strcmp(name, local.c_str()) == 0;
        return std::strncmp(name, m_ns.c_str(), n) == 0 && name[n] == NS_SEP &&
               std::strcmp(name + n + 1, local.c_str()) == 0;
    }

    void startElement(const char *name, const char **atts)
    {
        // Counted before anything else, so that each end callback has its matching increment. The
        // root has depth 1; depth 1000 is accepted and 1001 stops the parse.
        ++m_depth;
        if (m_depth > MAX_DEPTH) {
            abort("elements nested too deeply");
            return;
        }
        // Any element inside a waypoint text ends what that text reads (text before the
        // first child element only).
        if (m_capture != gpx::Capture::None) stopCapture();
        if (m_depth == 1) {
            startRoot(name, atts);
            return;
        }
        if (isOurs(name, m_trkpt)) {
            startTrackPoint(atts);
        } else if (isOurs(name, m_wpt)) {
            // A waypoint nested in another is skipped: taking it would overwrite m_wptDepth and
            // send the outer one's later texts to the wrong entry. Track points are matched first
            // and count at any depth.
            if (m_wptDepth == 0) startWaypoint(atts);
        } else if (m_wptDepth != 0 && m_depth == m_wptDepth + 1) {
            // Direct children only, so a name deeper down, for example inside an extension block,
            // is not taken for the waypoint's own.
            startWaypointChild(name);
        }
    }

    void endElement()
    {
        // Both tests need the depth of the element being closed, so the decrement comes last. If a
        // child element already ended the capture, nothing is stored a second time here.
        if (m_capture != gpx::Capture::None && m_depth == m_captureDepth) stopCapture();
        if (m_wptDepth != 0 && m_depth == m_wptDepth) m_wptDepth = 0;
        --m_depth;
    }

    void startRoot(const char *name, const char **atts)
    {
        // Without a separator the root has no namespace and m_ns stays empty, which switches
        // isOurs() to plain names.
        if (const char *sep = std::strchr(name, NS_SEP)) m_ns.assign(name, static_cast<size_t>(sep - name));
        for (const char **a = atts; *a; a += 2) {
            if (std::strcmp(a[0], "creator") == 0) m_out.creator = QString::fromUtf8(a[1]);
        }
    }

    // Reads lat/lon; on failure describes the first problem of its kind into `error`.
    bool readPosition(const char **atts, const char *element, double &lat, double &lon, QString &error)
    {
        const char *latText = nullptr;
        const char *lonText = nullptr;
        for (const char **a = atts; *a; a += 2) {
            if (a[0][0] == 'l' && a[0][1] == 'a' && a[0][2] == 't' && a[0][3] == 0)
                latText = a[1];
            else if (a[0][0] == 'l' && a[0][1] == 'o' && a[0][2] == 'n' && a[0][3] == 0)
                lonText = a[1];
        }
        const auto la = latText ? gpx::parseNumber(latText, latText + std::strlen(latText)) : std::nullopt;
        const auto lo = lonText ? gpx::parseNumber(lonText, lonText + std::strlen(lonText)) : std::nullopt;
        // The limits are inclusive, and one bad value spoils the pair: latitude 45 with longitude
        // 181 yields NaN for both, so no half-read position gets through.
        const bool ok = la && lo && std::fabs(*la) <= 90.0 && std::fabs(*lo) <= 180.0;
        lat = ok ? *la : std::numeric_limits<double>::quiet_NaN();
        lon = ok ? read_longitude(*lo) : std::numeric_limits<double>::quiet_NaN();
        if (!ok && error.isEmpty()) error = describeBadPosition(element, latText, lonText, la, lo);
        return ok;
    }

    // Checks in a fixed order, so one problem is named even when there are several: with both
    // attributes missing it reports lat, and a bad latitude goes before a bad longitude.
    QString describeBadPosition(const char *element, const char *latText, const char *lonText,
                                std::optional<double> la, std::optional<double> lo)
    {
        // Read directly and not through parserMessage(), since a bad position does not fail the
        // parse and must leave m_line alone.
        const int line = static_cast<int>(XML_GetCurrentLineNumber(m_xml));
        QString what;
        if (!latText || !lonText)
            what = QStringLiteral("attributo %1 mancante").arg(latText ? "lon" : "lat");
        else if (!la || std::fabs(*la) > 90.0)
            what = QStringLiteral("latitudine non valida \"%1\"").arg(QString::fromUtf8(latText));
        else
            what = QStringLiteral("longitudine non valida \"%1\"").arg(QString::fromUtf8(lonText));
        return QStringLiteral("%1 alla riga %2: %3").arg(QLatin1String(element)).arg(line).arg(what);
    }

    void startTrackPoint(const char **atts)
    {
        GeoPos p;
        readPosition(atts, "trkpt", p.lat, p.lon, m_out.trackPointError);
        // Appended even when the position was bad, as NaN, so the list keeps one entry per
        // element; the error text is what tells the caller.
        m_out.trackPoints.append(p);
    }

    void startWaypoint(const char **atts)
    {
        GpxWaypoint w;
        readPosition(atts, "wpt", w.lat, w.lon, m_out.waypointError);
        m_out.waypoints.append(std::move(w));
        m_wptDepth = m_depth;
        // Each waypoint starts with no child seen, or the texts of the previous one would block
        // its own.
        m_seen = 0;
    }

    // `name`, `time`, `desc`: only the first of each kind counts.
    void startWaypointChild(const char *name)
    {
        gpx::Capture which = gpx::Capture::None;
        if (isOurs(name, m_name))
            which = gpx::Capture::Name;
        else if (isOurs(name, m_time))
            which = gpx::Capture::Time;
        else if (isOurs(name, m_desc))
            which = gpx::Capture::Desc;
        const unsigned bit = 1u << static_cast<unsigned>(which);
        if (which == gpx::Capture::None || (m_seen & bit)) return;
        // Marked at the start tag, so a second name is ignored even if the first turns out empty.
        m_seen |= bit;
        m_capture = which;
        m_captureDepth = m_depth;
        m_text.clear();
        // The text handler is installed only while a text is wanted; the rest of the document's
        // text causes no callbacks.
        XML_SetCharacterDataHandler(m_xml, &Parser::onText);
    }

    void stopCapture()
    {
        XML_SetCharacterDataHandler(m_xml, nullptr);
        // The last entry is still the waypoint being read, because nested ones are never appended.
        gpx::setWaypointText(m_out.waypoints.last(), m_capture, m_text);
        m_capture = gpx::Capture::None;
    }

    XML_Parser m_xml = nullptr;
    GpxData &m_out;
    std::string m_ns; // namespace of the root; empty when it has none
    const std::string m_trkpt = "trkpt", m_wpt = "wpt", m_name = "name", m_time = "time", m_desc = "desc";
    int m_depth = 0;
    int m_wptDepth = 0;  // depth of the waypoint being read, 0 outside one
    unsigned m_seen = 0; // children already read in this waypoint (bit per Capture)
    gpx::Capture m_capture = gpx::Capture::None;
    int m_captureDepth = 0;
    std::string m_text;
    QString m_message;
    int m_line = 0;
};

GpxReader::GpxReader() = default;
// Defined here, where Parser is a complete type, as the unique_ptr member needs for its deletion.
GpxReader::~GpxReader() = default;

bool GpxReader::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_data = GpxData();
        m_error = Error::Unreadable;
        m_errorString = file.errorString();
        return false;
    }
    return readDevice(file);
}

// The data is set before opening, since QBuffer ignores setData() on an open buffer. A buffer can
// seek, so the fast scan applies.
bool GpxReader::readBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readDevice(buffer);
}

// Tries the fast scan first and treats its refusal as no error: the device goes back to where it
// stood and expat reads it again, and expat's verdict counts.
bool GpxReader::readDevice(QIODevice &device)
{
    m_data = GpxData();
    m_error = Error::None;
    m_errorString.clear();
    m_errorLine = 0;
    m_usedFastPath = false;
    // A sequential device such as a pipe cannot be rewound after a failed scan, so it goes to
    // expat at once.
    if (m_fastPath && !device.isSequential()) {
        const qint64 start = device.pos();
        if (scanGpxFast(device, m_data)) {
            m_usedFastPath = true;
            return true;
        }
        // Drops what the scan had gathered before giving up; expat appends, so leftovers would
        // appear twice.
        m_data = GpxData();
        if (!device.seek(start)) {
            m_error = Error::Unreadable;
            m_errorString = device.errorString();
            return false;
        }
    }
    m_parser = std::make_unique<Parser>(m_data);
    bool unreadable = false;
    const bool ok = m_parser->run(device, unreadable);
    if (!ok) {
        m_error = unreadable ? Error::Unreadable : Error::Malformed;
        m_errorString = m_parser->message();
        m_errorLine = m_parser->line();
        // The parser holds a reference to m_data, so the member is emptied in place and the parser
        // released afterwards.
        m_data = GpxData(); // nothing of a failed read is used
    }
    m_parser.reset();
    return ok;
}

} // namespace vexa
