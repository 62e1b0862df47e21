/*
 * Turns a GPX file with OpenRally extensions into a track whose points carry numbered notes, or
 * into a refusal holding the text to show. The same bytes are read twice: FileParser collects
 * waypoints, route points and title, then GpxReader supplies the track points. In between, the
 * pictures are checked and rewritten in place. Each waypoint is then tied to a track point of its
 * own, and the waypoints are sorted by that point before they become notes. Numbering and the
 * final distance comparison both rely on that order.
 */
#include "files/openrallyimport.h"

#include "common/cappedread.h"
#include "common/catalogue.h"
#include "common/namelist.h"
#include "common/sheetformat.h"
#include "files/openrallyexport.h"
#include "track/gpxreader.h"
#include "track/nearestpointindex.h"
#include "track/racedata.h"
#include "track/trackmath.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace vexa {

namespace {

// The sheet's caption limit (the window's TEXT_MAX_LEN).
constexpr int CAPTION_MAX_LEN = 50;
// Tolerance for a waypoint standing on a point that repeats further along the track.
constexpr double PASSAGE_SLACK_M = 1.0;

// The part shared by the namespaces of the different OpenRally versions. It only serves to
// recognise a file of another version and name it in the refusal; extension elements are read
// under the exact OPENRALLY_NS alone.
const QString OPENRALLY_NS_PREFIX = QStringLiteral("http://www.openrally.org/xmlschemas/GpxExtensions/");
const QString GPX10_NS = QStringLiteral("http://www.topografix.com/GPX/1/0");

QString tr(const char *key, const QVariantMap &params = {})
{
    return t(QString::fromLatin1(key), params);
}

// The refusals of both import functions are built here, so they share one title and icon. The
// details take longer text, such as the list of waypoints that found no point.
OpenRallyImportResult refused(const QString &text, const QString &details = {})
{
    OpenRallyImportResult r;
    r.failure = {BoxMessage::Icon::Warning, tr("openrally_import.title"), text, details};
    return r;
}

// Everything a `wpt` carries, before it is placed on the track.
struct FileWaypoint
{
    // NaN until the file's position has passed its range check. readWaypoint refuses a waypoint
    // without a valid position, so NaN does not reach the track.
    double lat = std::numeric_limits<double>::quiet_NaN();
    double lon = std::numeric_limits<double>::quiet_NaN();
    QString name, desc, cmt;
    std::optional<double> distance;
    std::optional<double> cap;
    QVariantMap race;
    QString tulip, notes; // as read, then as kept (checkPictures)
    int ordinal = 0;      // 1.. in file order
    // Stays -1 until a point is found. One waypoint left at -1 refuses the whole import, so the
    // sort and the note loop can use this as an index unchecked.
    int placed = -1;      // track index
};

// The ordinal is passed in because errors met while a waypoint is still being read are reported
// before its own ordinal field is set.
QString label(const FileWaypoint &w, int ordinal)
{
    return w.name.isEmpty() ? QStringLiteral("#%1").arg(ordinal) : w.name;
}

// GPX 1.0 and 1.1 elements are treated alike. A gpx root with no namespace matches neither and is
// refused as not GPX.
bool isGpxNs(QStringView ns)
{
    return ns == GPX_NS || ns == GPX10_NS;
}

// xs:decimal: digits with an optional sign and point, no exponent, no NaN.
std::optional<double> decimalValue(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString s = text.trimmed();
    if (!re.match(s).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<qint64> integerValue(const QString &text)
{
    // At most 12 digits, so toLongLong cannot overflow its 64 bits and needs no check of its own.
    // Longer numbers give nullopt, like text that is no number.
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d{1,12}$"));
    const QString s = text.trimmed();
    if (!re.match(s).hasMatch()) return std::nullopt;
    return s.toLongLong();
}

// Why an SVG picture is refused, or nullopt: it must be plain drawing, self-contained, with no
// scripts, no document type (entities) and no references outside itself.
std::optional<QString> svgProblem(const QByteArray &svg)
{
    // Finds a url( whose target is neither a fragment nor an inline image: "url(#grad)" does not
    // match, "url(pic.png)" does. It is searched for anywhere in an attribute value, so it also
    // covers style attributes.
    static const QRegularExpression outsideUrl(
        QStringLiteral("url\\(\\s*['\"]?(?!#|data:image/)"), QRegularExpression::CaseInsensitiveOption);
    QXmlStreamReader r(svg);
    bool sawRoot = false;
    bool inStyle = false;
    while (!r.atEnd()) {
        r.readNext();
        switch (r.tokenType()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return tr("openrally_import.picture_dtd");
        case QXmlStreamReader::StartElement: {
            // The reader gives the local name without its prefix, so "svg:script" is compared as
            // "script". Lowercasing makes the tests below blind to case.
            const QString name = r.name().toString().toLower();
            if (!sawRoot && name != QLatin1String("svg")) return tr("openrally_import.picture_not_image");
            sawRoot = true;
            if (name == QLatin1String("script") || name == QLatin1String("foreignobject"))
                return tr("openrally_import.picture_script");
            inStyle = name == QLatin1String("style");
            for (const QXmlStreamAttribute &a : r.attributes()) {
                const QString an = a.name().toString().toLower();
                const QString value = a.value().toString().trimmed();
                // Event handlers such as onload and onclick share this prefix, so the test needs
                // no list of them. The price is that an attribute with another purpose but the
                // same first letters is refused too.
                if (an.startsWith(QLatin1String("on"))) return tr("openrally_import.picture_script");
                // Local names are compared here as well, so "xlink:href" counts as "href". A
                // reference must point inside the drawing or carry its image inline.
                const bool outside =
                    (an == QLatin1String("href") || an == QLatin1String("src")) && !value.startsWith(QLatin1Char('#')) &&
                    !value.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive);
                if (outside || outsideUrl.match(value).hasMatch())
                    return tr("openrally_import.picture_outside", {{QStringLiteral("ref"), value.left(80)}});
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inStyle && (outsideUrl.match(r.text()).hasMatch() || r.text().contains(QLatin1String("@import"))))
                return tr("openrally_import.picture_outside", {{QStringLiteral("ref"), r.text().left(80).toString()}});
            break;
        case QXmlStreamReader::EndElement:
            inStyle = false;
            break;
        default:
            break;
        }
    }
    // A parse error also ends the loop, so it has to be told from a normal end here. It is tested
    // before the missing root, which makes empty input count as corrupt.
    if (r.hasError()) return tr("openrally_import.picture_corrupt", {{QStringLiteral("type"), QStringLiteral("SVG")}});
    if (!sawRoot) return tr("openrally_import.picture_not_image");
    return std::nullopt;
}

// Decodes the whole picture and throws the image away; only whether decoding works matters. The
// bytes that are kept are the file's own, not a new encoding.
std::optional<QString> pngProblem(const QByteArray &png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    // The PNG decoder alone: the bytes are never handed to a loader chosen by their content.
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    if (reader.read().isNull())
        return tr("openrally_import.picture_corrupt", {{QStringLiteral("type"), QStringLiteral("PNG")}});
    return std::nullopt;
}

QString tooBig()
{
    return tr("openrally_import.picture_too_big", {{QStringLiteral("mb"), int(OPENRALLY_MAX_PICTURE_BYTES >> 20)}});
}

} // namespace

// Takes either bare SVG markup or a data: URI and leaves a data: URI in out. out is written only
// on success, so after a refusal the caller's text is unchanged. The first size test works on the
// undecoded text, to avoid decoding something hopeless, and its extra 4096 characters leave room
// for the header and line breaks.
std::optional<QString> accept_openrally_picture(const QString &text, QString &out)
{
    const QString s = text.trimmed();
    // Base64 is 4/3 of the bytes: a text this long cannot hold an acceptable picture.
    if (s.size() > OPENRALLY_MAX_PICTURE_BYTES / 3 * 4 + 4096) return tooBig();
    // Bare markup is stored as a base64 data: URI, so both forms are kept in one shape. The size
    // is tested again after toUtf8 because one character can take several bytes.
    if (s.startsWith(QLatin1Char('<'))) {
        const QByteArray svg = s.toUtf8();
        if (svg.size() > OPENRALLY_MAX_PICTURE_BYTES) return tooBig();
        if (const auto p = svgProblem(svg)) return p;
        out = QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toBase64());
        return std::nullopt;
    }
    if (!s.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return tr("openrally_import.picture_not_data", {{QStringLiteral("ref"), s.left(80)}});
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    if (comma < 0) return tr("openrally_import.picture_not_data", {{QStringLiteral("ref"), s.left(80)}});
    // Skips the five characters of "data:" and splits what stands before the comma. For
    // "data:image/png;base64,AAAA" the comma is at 21, so 16 characters give "image/png" and
    // "base64". An empty header still yields one empty part, so first() has something to return.
    const QStringList header = s.mid(5, comma - 5).split(QLatin1Char(';'));
    const QString mime = header.first().trimmed().toLower();
    // The base64 mark must be the last part and cannot be the type itself, hence the size test.
    // Parameters in between, as in "image/svg+xml;charset=utf-8;base64", are ignored.
    const bool base64 = header.size() > 1 && header.last().trimmed().compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0;
    if (mime != QLatin1String("image/png") && mime != QLatin1String("image/svg+xml"))
        return tr("openrally_import.picture_type", {{QStringLiteral("type"), mime.isEmpty() ? QStringLiteral("?") : mime.left(60)}});
    QByteArray bytes;
    if (base64) {
        // Base64 inside XML is often broken over lines. The decoder is told to abort on any
        // foreign character, so white space must go first or a wrapped picture would count as
        // corrupt.
        QByteArray payload = s.mid(comma + 1).toLatin1();
        payload.erase(std::remove_if(payload.begin(), payload.end(),
                                     [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }),
                      payload.end());
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return tr("openrally_import.picture_corrupt", {{QStringLiteral("type"), mime}});
        bytes = std::move(*decoded);
    } else {
        bytes = QByteArray::fromPercentEncoding(s.mid(comma + 1).toUtf8());
    }
    // This is the exact limit, on decoded bytes; the test on the text above was only an estimate.
    // It comes before the PNG or SVG check so that an oversized picture is not decoded or parsed.
    if (bytes.size() > OPENRALLY_MAX_PICTURE_BYTES) return tooBig();
    if (const auto p = mime == QLatin1String("image/png") ? pngProblem(bytes) : svgProblem(bytes)) return p;
    out = s;
    return std::nullopt;
}

// A cheap look at the root element only, within the first 64 KB. Any OpenRally version declared
// there counts, so true does not promise that the import will accept the file. A namespace
// declared further down is not seen.
bool declares_openrally(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QXmlStreamReader r(f.read(64 * 1024));
    if (!r.readNextStartElement()) return false;
    if (r.name() != QLatin1String("gpx") || !isGpxNs(r.namespaceUri())) return false;
    for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations())
        if (d.namespaceUri().startsWith(OPENRALLY_NS_PREFIX)) return true;
    return false;
}

// Reads the file under the size cap and leaves the rest to import_openrally_bytes. The source name
// drops only the last suffix: "stage.1.gpx" gives "stage.1".
OpenRallyImportResult import_openrally_file(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refused(tr("openrally_import.unreadable", {{QStringLiteral("error"), f.errorString()}}));
    // A file over the cap is refused by its size; a pipe or a character device is cut off once it
    // passes the cap.
    CappedRead read = read_capped(f, OPENRALLY_MAX_FILE_BYTES);
    if (read.overCap)
        return refused(tr("openrally_import.file_too_big", {{QStringLiteral("mb"), int(OPENRALLY_MAX_FILE_BYTES >> 20)}}));
    if (read.failed)
        return refused(tr("openrally_import.unreadable", {{QStringLiteral("error"), f.errorString()}}));
    const QByteArray bytes = std::move(read.bytes);
    return import_openrally_bytes(bytes, QFileInfo(path).completeBaseName());
}

namespace {

// Reads the waypoints, routes and metadata; the track points are the GPX reader's.
class FileParser
{
public:
    explicit FileParser(const QByteArray &bytes) : r(bytes) {}

    // The refusal text, or nullopt.
    std::optional<QString> parse()
    {
        if (!r.readNextStartElement()) return malformed();
        if (r.name() != QLatin1String("gpx") || !isGpxNs(r.namespaceUri()))
            return tr("openrally_import.not_gpx");
        // A declaration on the root counts as use of that version, even if no element of it
        // follows.
        for (const QXmlStreamNamespaceDeclaration &d : r.namespaceDeclarations())
            noteNamespace(d.namespaceUri().toString());
        // Each branch must consume its element up to the end tag; otherwise the next call would
        // step into its children instead of on to the next sibling. Track elements fall to
        // scanNamespaces, as their points are read elsewhere.
        while (r.readNextStartElement()) {
            const QStringView name = r.name();
            if (!isGpxNs(r.namespaceUri())) {
                r.skipCurrentElement();
            } else if (name == QLatin1String("wpt")) {
                if (waypoints.size() >= OPENRALLY_MAX_WAYPOINTS)
                    return tr("openrally_import.too_many", {{QStringLiteral("max"), OPENRALLY_MAX_WAYPOINTS}});
                if (auto p = readWaypoint()) return p;
            } else if (name == QLatin1String("rte")) {
                readRoute();
            } else if (name == QLatin1String("metadata")) {
                readMetadata();
            } else {
                scanNamespaces();
            }
            if (problem) return problem;
        }
        // The loop ends the same way at the closing tag and on broken XML, so the error is asked
        // for here. It comes before the version test, since a file cut short may not have shown
        // its namespaces yet.
        if (r.hasError()) return malformed();
        if (!usesCurrent) {
            if (!otherVersion.isEmpty())
                return tr("openrally_import.other_version",
                          {{QStringLiteral("ns"), otherVersion}, {QStringLiteral("expected"), OPENRALLY_NS}});
            return tr("openrally_import.no_namespace", {{QStringLiteral("expected"), OPENRALLY_NS}});
        }
        return std::nullopt;
    }

    QString title;
    QList<FileWaypoint> waypoints;
    GeoPosList routePoints;

private:
    std::optional<QString> malformed()
    {
        return tr("openrally_import.malformed",
                  {{QStringLiteral("error"), QStringLiteral("%1: line %2, column %3")
                                                 .arg(r.errorString())
                                                 .arg(r.lineNumber())
                                                 .arg(r.columnNumber())}});
    }

    // One sighting of the expected version is enough, even if others are mixed in. Of the others
    // the first is remembered for the refusal: a URI ending in v1.0.2 has the prefix but is not
    // OPENRALLY_NS.
    void noteNamespace(const QString &uri)
    {
        if (uri == OPENRALLY_NS)
            usesCurrent = true;
        else if (uri.startsWith(OPENRALLY_NS_PREFIX) && otherVersion.isEmpty())
            otherVersion = uri;
    }

    // Skips the current element, noting which OpenRally versions its descendants use.
    void scanNamespaces()
    {
        // Starts at 1 for the element the reader stands on. For <a><b/></a> the depth goes 1, 2,
        // 1, 0 and the loop stops on the end tag of a. The atEnd test stops it when broken XML
        // never closes the element.
        int depth = 1;
        while (depth > 0 && !r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                ++depth;
                noteNamespace(r.namespaceUri().toString());
            } else if (r.isEndElement()) {
                --depth;
            }
        }
    }

    void readMetadata()
    {
        while (r.readNextStartElement()) {
            if (isGpxNs(r.namespaceUri()) && r.name() == QLatin1String("name"))
                title = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else
                scanNamespaces();
        }
    }

    // Points of several routes are joined in file order. A point with a missing or out-of-range
    // position is dropped silently, unlike a waypoint, which refuses the import. The attributes
    // are read first because scanNamespaces then moves the reader past the point.
    void readRoute()
    {
        while (r.readNextStartElement()) {
            if (isGpxNs(r.namespaceUri()) && r.name() == QLatin1String("rtept")) {
                bool okLat = false, okLon = false;
                const double lat = r.attributes().value(QStringLiteral("lat")).toDouble(&okLat);
                const double lon = r.attributes().value(QStringLiteral("lon")).toDouble(&okLon);
                if (okLat && okLon && std::abs(lat) <= 90 && std::abs(lon) <= 180) routePoints.append({lat, lon});
            }
            scanNamespaces();
        }
    }

    std::optional<QString> readWaypoint()
    {
        FileWaypoint w;
        const int ordinal = int(waypoints.size()) + 1;
        bool okLat = false, okLon = false;
        const double lat = r.attributes().value(QStringLiteral("lat")).toDouble(&okLat);
        const double lon = r.attributes().value(QStringLiteral("lon")).toDouble(&okLon);
        const bool positioned = okLat && okLon && std::isfinite(lat) && std::isfinite(lon) &&
                                std::abs(lat) <= 90 && std::abs(lon) <= 180;
        if (positioned) {
            w.lat = lat;
            w.lon = lon;
        }
        while (r.readNextStartElement()) {
            const QStringView name = r.name();
            if (isGpxNs(r.namespaceUri()) && name == QLatin1String("name"))
                w.name = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else if (isGpxNs(r.namespaceUri()) && name == QLatin1String("desc"))
                w.desc = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else if (isGpxNs(r.namespaceUri()) && name == QLatin1String("cmt"))
                w.cmt = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else if (isGpxNs(r.namespaceUri()) && name == QLatin1String("extensions"))
                readExtensions(w, ordinal);
            else
                scanNamespaces();
            if (problem) return problem;
        }
        // Reported only after the children are read, so that the message can give the waypoint's
        // name instead of just its number.
        if (!positioned)
            return tr("openrally_import.no_position", {{QStringLiteral("name"), label(w, ordinal)}});
        w.ordinal = ordinal;
        waypoints.append(std::move(w));
        return std::nullopt;
    }

    // Keeps the first problem only; later calls do nothing. It returns void so that readMember can
    // record the problem and leave in one statement, and the callers above stop when they see
    // problem set.
    void badValue(const FileWaypoint &w, int ordinal, const QString &element, const QString &value,
                  const char *expectedKey)
    {
        if (problem) return;
        problem = tr("openrally_import.bad_value", {{QStringLiteral("name"), label(w, ordinal)},
                                                    {QStringLiteral("element"), element},
                                                    {QStringLiteral("value"), value.left(40)},
                                                    {QStringLiteral("expected"), tr(expectedKey)}});
    }

    void readExtensions(FileWaypoint &w, int ordinal)
    {
        while (r.readNextStartElement()) {
            const QString ns = r.namespaceUri().toString();
            noteNamespace(ns);
            if (ns != OPENRALLY_NS) {
                scanNamespaces();
                continue;
            }
            // Name and attributes are copied before the text is read, because readElementText
            // moves the reader to the end tag, where they are no longer available.
            const QString name = r.name().toString();
            const QXmlStreamAttributes attrs = r.attributes();
            const QString text = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            readMember(w, ordinal, name, attrs, text);
            if (problem) return;
        }
    }

    void readMember(FileWaypoint &w, int ordinal, const QString &name, const QXmlStreamAttributes &attrs,
                    const QString &text)
    {
        if (name == QLatin1String("distance")) {
            const auto v = decimalValue(text);
            if (!v || *v < 0) return badValue(w, ordinal, name, text, "openrally_import.expect_km");
            w.distance = *v;
        } else if (name == QLatin1String("cap")) {
            const auto v = decimalValue(text);
            if (!v || *v < 0 || *v > 360) return badValue(w, ordinal, name, text, "openrally_import.expect_cap");
            // A full circle is north again: 360 becomes 0, and 359.5 stays as it is.
            w.cap = std::fmod(*v, 360.0);
        } else if (name == QLatin1String("danger")) {
            const auto v = integerValue(text);
            if (!v || *v < 1 || *v > 3) return badValue(w, ordinal, name, text, "openrally_import.expect_danger");
            w.race.insert(name, int(*v));
        } else if (name == QLatin1String("tulip") || name == QLatin1String("notes")) {
            // Checked once the whole file is read, several at a time (checkPictures).
            (name == QLatin1String("tulip") ? w.tulip : w.notes) = text;
        } else if (is_race_waypoint_element(name)) {
            QVariantMap m;
            if (attrs.hasAttribute(QStringLiteral("name")))
                m.insert(QStringLiteral("name"), attrs.value(QStringLiteral("name")).toString());
            for (const char *radius : {"open", "clear"}) {
                const QString key = QString::fromLatin1(radius);
                if (!attrs.hasAttribute(key)) continue;
                const QString value = attrs.value(key).toString();
                const auto v = integerValue(value);
                if (!v || *v < 1) return badValue(w, ordinal, name + QLatin1Char('@') + key, value, "openrally_import.expect_metres");
                m.insert(key, int(*v));
            }
            // An older form gives a zone's speed as the start's text ("<dz>40</dz>").
            if (name == QLatin1String("dz") && !text.isEmpty() && !w.race.contains(QStringLiteral("speed"))) {
                // "<dz>40</dz>" stores speed 40 and a dz entry without text. If a speed was read
                // earlier, it stands and the 40 is kept as the zone's text instead; a speed
                // element that follows replaces the 40.
                const auto v = integerValue(text);
                if (!v || *v < 1) return badValue(w, ordinal, name, text, "openrally_import.expect_speed");
                w.race.insert(QStringLiteral("speed"), int(*v));
            } else if (!text.isEmpty()) {
                m.insert(QStringLiteral("text"), text);
            }
            w.race.insert(name, m);
        } else if (name == QLatin1String("speed")) {
            const auto v = integerValue(text);
            if (!v || *v < 1) return badValue(w, ordinal, name, text, "openrally_import.expect_speed");
            w.race.insert(name, int(*v));
        } else if (name == QLatin1String("stop") || name == QLatin1String("neutralization")) {
            // The element may stand empty: "<stop/>" is stored as 0 seconds, so the mark is kept
            // without a duration. The reset below treats empty text the same way, as 0 km.
            const auto v = text.isEmpty() ? std::optional<qint64>(0) : integerValue(text);
            if (!v || *v < 0) return badValue(w, ordinal, name, text, "openrally_import.expect_seconds");
            w.race.insert(name, int(*v));
        } else if (name == QLatin1String("reset")) {
            const auto v = text.isEmpty() ? std::optional<double>(0.0) : decimalValue(text);
            if (!v || *v < 0) return badValue(w, ordinal, name, text, "openrally_import.expect_km");
            w.race.insert(name, *v);
        } else if (name == QLatin1String("timecontrol")) {
            QVariantMap m;
            if (attrs.hasAttribute(QStringLiteral("allowed"))) {
                const QString value = attrs.value(QStringLiteral("allowed")).toString();
                const auto v = integerValue(value);
                if (!v) return badValue(w, ordinal, name + QStringLiteral("@allowed"), value, "openrally_import.expect_minutes");
                m.insert(QStringLiteral("allowed"), int(*v));
            }
            w.race.insert(name, m);
        } else if (race_marker_elements().contains(name)) {
            w.race.insert(name, true);
        } else if (name == QLatin1String("units")) {
            // Metadata only; a waypoint has none.
        } else {
            w.race.insert(name, text); // kept as read
        }
    }

    QXmlStreamReader r;
    std::optional<QString> problem;
    bool usesCurrent = false;
    QString otherVersion;
};

// Decoding the pictures is most of an import's time: a few threads check them at once. The
// refusal names the first bad picture in file order, whatever thread met it.
std::optional<QString> checkPictures(QList<FileWaypoint> &wpts)
{
    // Two slots for each waypoint: even numbers are tulips, odd ones notes. Slot 5 is the notes
    // picture of waypoint index 2.
    const qsizetype count = wpts.size() * 2;
    std::vector<std::optional<QString>> problems(static_cast<size_t>(count));
    // Hands each slot number to exactly one thread. As the result list has its full size from the
    // start and each slot has its own text and result, no lock is needed. The waypoint list must
    // not share its data with a copy meanwhile, or the threads' writes would make it detach.
    std::atomic<qsizetype> next{0};
    tr("openrally_import.title"); // the catalogue is loaded before any worker reads it
    const auto work = [&] {
        for (qsizetype k = next++; k < count; k = next++) {
            FileWaypoint &w = wpts[k / 2];
            QString &text = k % 2 == 0 ? w.tulip : w.notes;
            if (text.isEmpty()) continue;
            QString kept;
            if (auto p = accept_openrally_picture(text, kept))
                problems[size_t(k)] = std::move(p);
            else
                text = std::move(kept);
        }
    };
    // Up to 8 waypoints (16 slots) are checked without extra threads. Beyond that, a machine with
    // 8 cores gives 4 - 1 = 3 helpers, and the calling thread is the fourth worker.
    const int helpers = count > 16 ? std::clamp(QThread::idealThreadCount(), 1, 4) - 1 : 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    // The results may be read only after every helper has finished. Leaving earlier would also
    // destroy running threads, which ends the program.
    for (std::thread &t : threads)
        t.join();
    for (qsizetype k = 0; k < count; ++k)
        if (problems[size_t(k)])
            return tr("openrally_import.bad_picture",
                      {{QStringLiteral("name"), label(wpts[k / 2], wpts[k / 2].ordinal)},
                       {QStringLiteral("element"), k % 2 == 0 ? QStringLiteral("tulip") : QStringLiteral("notes")},
                       {QStringLiteral("reason"), *problems[size_t(k)]}});
    return std::nullopt;
}

// The nearest free point within the share radius, or -1.
int nearestFree(const NearestPointIndex &index, const QSet<int> &taken, double lat, double lon)
{
    QList<PointMatch> candidates;
    const PointMatch best = index.nearest(lat, lon);
    if (best.index < 0 || best.distance_m > OPENRALLY_SHARE_RADIUS_M) return -1;
    // The best distance plus this slack comes to the share radius, so the candidates reach out to
    // the radius. The loop drops taken points and tests the radius itself; at equal distances the
    // earlier candidate wins.
    index.nearest(lat, lon, &candidates, OPENRALLY_SHARE_RADIUS_M - best.distance_m);
    int chosen = -1;
    double chosenDistance = 0;
    for (const PointMatch &m : std::as_const(candidates)) {
        if (taken.contains(m.index) || m.distance_m > OPENRALLY_SHARE_RADIUS_M) continue;
        if (chosen < 0 || m.distance_m < chosenDistance) {
            chosen = m.index;
            chosenDistance = m.distance_m;
        }
    }
    return chosen;
}

} // namespace

// Refuses at the first step that fails, and builds the result only once every waypoint has its
// point, so no half-filled track comes back with a refusal.
OpenRallyImportResult import_openrally_bytes(const QByteArray &bytes, const QString &sourceName)
{
    FileParser parser(bytes);
    if (const auto problem = parser.parse()) return refused(*problem);
    if (const auto problem = checkPictures(parser.waypoints)) return refused(*problem);

    // The track as Load GPX reads it, with the same guarantees and refusals.
    GpxReader reader;
    if (!reader.readBytes(bytes))
        return refused(tr("openrally_import.malformed", {{QStringLiteral("error"), reader.errorString()}}));
    GpxData data = reader.takeData();
    if (!data.trackPointError.isEmpty())
        return refused(tr("openrally_import.unreadable", {{QStringLiteral("error"), data.trackPointError}}));
    // FileParser has already read the waypoints with their extensions, so the reader's own are not
    // needed.
    data.waypoints.clear();

    QList<FileWaypoint> &wpts = parser.waypoints;
    if (wpts.isEmpty()) return refused(tr("openrally_import.no_waypoints"));

    // Without a track, the route; without a route, the waypoints themselves, one note each.
    GeoPosList points = std::move(data.trackPoints);
    bool onWaypoints = false;
    if (points.isEmpty()) points = std::move(parser.routePoints);
    if (points.isEmpty()) {
        // Each waypoint becomes its own point, so two at the same place do not compete and the
        // placing step below is skipped. A single waypoint gives one point and is refused by the
        // minimum of two.
        onWaypoints = true;
        points.reserve(wpts.size());
        for (FileWaypoint &w : wpts) {
            w.placed = int(points.size());
            points.append({w.lat, w.lon});
        }
    }
    if (points.size() < 2) return refused(tr("openrally_import.no_track"));

    if (!onWaypoints) {
        const NearestPointIndex index(points);
        QSet<int> taken;
        QStringList unplaced;
        int previous = -1;
        for (qsizetype k = 0; k < wpts.size(); ++k) {
            FileWaypoint &w = wpts[k];
            // The roadbook lists its notes in track order: where the track passes one place
            // twice, the passage after the previous note is the one meant.
            int at = -1;
            if (const auto c = index.first_candidate_after(w.lat, w.lon, previous, PASSAGE_SLACK_M))
                at = c->index;
            // With no passage left after the previous note, or its point already taken, the
            // nearest point of the whole track is tried, even if it lies further back. If that one
            // is taken too, nearestFree looks for a neighbour; the share radius limits only that
            // last step.
            if (at < 0 || taken.contains(at)) at = index.nearest(w.lat, w.lon).index;
            if (taken.contains(at)) at = nearestFree(index, taken, w.lat, w.lon);
            if (at < 0) {
                unplaced << label(w, int(k) + 1);
                continue;
            }
            taken.insert(at);
            w.placed = at;
            previous = at;
        }
        // The loop goes on past a waypoint it cannot place, so that one refusal can name them all.
        if (!unplaced.isEmpty()) {
            const ListedNames listed = list_names(unplaced);
            return refused(tr("openrally_import.shared", {{QStringLiteral("names"), listed.text},
                                                          {QStringLiteral("radius"), int(OPENRALLY_SHARE_RADIUS_M)}}),
                           listed.details);
        }
    }

    OpenRallyImportResult r;
    r.ok = true;
    r.sourceName = sourceName;
    r.title = parser.title;
    Track &track = r.track;
    track.resize(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        TrackPoint &p = track[i];
        p.indice = int(i);
        p.lat_trackpoint = points[i].lat;
        p.lon_trackpoint = points[i].lon;
        p.waypoint_nota = nullValue();
    }
    points = GeoPosList();

    // Notes are numbered along the track, not in file order: waypoints placed at 12 and 5 become
    // notes 2 and 1. No two share a point, so there are no ties to settle.
    std::stable_sort(wpts.begin(), wpts.end(),
                     [](const FileWaypoint &a, const FileWaypoint &b) { return a.placed < b.placed; });
    int number = 0;
    for (FileWaypoint &w : wpts) {
        TrackPoint &p = track[w.placed];
        p.waypoint_nota = ++number;
        NoteContent &c = p.note();
        int removed = 0;
        // Called only for its count of removed control characters; the returned text is not used.
        // The comment text stands in when the description is empty.
        caption_without_controls(!w.desc.isEmpty() ? w.desc : w.cmt, &removed);
        r.captionControlsRemoved += removed;
        QString caption = one_line_text(!w.desc.isEmpty() ? w.desc : w.cmt, std::numeric_limits<int>::max(), false)
                              .trimmed();
        // The text above was made without a length limit, so its true trimmed length decides here
        // whether it is cut and counted as cut.
        if (caption.size() > CAPTION_MAX_LEN) {
            caption = one_line_text(caption, CAPTION_MAX_LEN, false);
            ++r.captionsCut;
        }
        if (!caption.isEmpty()) c.testo = caption;
        if (w.cap) c.cap_hdr = *w.cap;
        if (!w.name.isEmpty()) c.info.insert(QStringLiteral("wpt_nome"), w.name);
        // The picture text is moved out of the waypoint rather than copied, since it can be large.
        // Name and distance stay behind because the comparison below still reads them.
        if (!w.tulip.isEmpty()) c.info.insert(OPENRALLY_TULIP_KEY, std::exchange(w.tulip, QString()));
        if (!w.notes.isEmpty()) c.info.insert(OPENRALLY_NOTES_KEY, std::exchange(w.notes, QString()));
        c.openrally = std::exchange(w.race, QVariantMap());
    }
    r.notes = number;

    // The file's odometer against the track's: reported once, never "corrected".
    const QList<WaypointMetrics> metrics = compute_waypoint_metrics(track);
    int disagree = 0;
    for (qsizetype k = 0; k < wpts.size() && k < metrics.size(); ++k) {
        const FileWaypoint &w = wpts[k];
        if (!w.distance) continue;
        const double km = metrics[k].km_prog;
        // Half the printed hundredth of rounding, then the tolerance.
        if (std::abs(*w.distance - km) <= 0.005 + OPENRALLY_DISTANCE_TOLERANCE * std::max(*w.distance, km)) continue;
        // Only the first gap is described with its numbers; the rest are just counted. The
        // waypoints are sorted by now, so an unnamed one is shown by its note number.
        if (disagree++ == 0)
            r.distanceGap = tr("openrally_import.distance_gap",
                               {{QStringLiteral("name"), label(w, int(k) + 1)},
                                {QStringLiteral("file"), fixed_text(*w.distance, 2)},
                                {QStringLiteral("track"), fixed_text(km, 2)}});
    }
    // The count includes the gap already described: with three disagreements the text covers the
    // first and then gives 3.
    if (disagree > 0)
        r.distanceGap += QLatin1Char(' ') + tr("openrally_import.distance_gap_count", {{QStringLiteral("count"), disagree}});
    r.statusAction = tr("openrally_import.done", {{QStringLiteral("notes"), number}});
    return r;
}

} // namespace vexa
