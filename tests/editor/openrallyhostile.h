/*
 * Builds a table of OpenRally files that an import has to refuse, each with the full message
 * expected. gpxHead(), wpt() and trk() write the ordinary parts, and a row puts its fault into one
 * of them or into the text between. The head leaves the gpx element open, and the shared tail adds
 * the track and closes it.
 */
#pragma once

// Hostile and invalid OpenRally files, each with the message its refusal must carry: shared by
// the import's own tests, the window's and the command line's.

#include "common/catalogue.h"
#include "files/openrallyexport.h"
#include "files/openrallyimport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vexa::test {

// An empty `ns` leaves out the declaration. No openrally: element may follow then, since an
// undeclared prefix would make the XML itself malformed.
inline QByteArray gpxHead(const QByteArray &ns = OPENRALLY_NS.toUtf8())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"t\"" +
           (ns.isEmpty() ? QByteArray() : " xmlns:openrally=\"" + ns + "\"") + ">\n";
}

// `name` and `extensions` go in unescaped, so a row can pass markup or CDATA. An empty name writes
// no name element.
inline QByteArray wpt(double lat, double lon, const QByteArray &extensions, const QByteArray &name = {})
{
    return "<wpt lat=\"" + QByteArray::number(lat, 'f', 6) + "\" lon=\"" + QByteArray::number(lon, 'f', 6) +
           "\">" + (name.isEmpty() ? QByteArray() : "<name>" + name + "</name>") + "<extensions>" + extensions +
           "</extensions></wpt>\n";
}

// Each pair is latitude first, then longitude.
inline QByteArray trk(const QList<QPair<double, double>> &points)
{
    QByteArray out = "<trk><trkseg>";
    for (const auto &p : points)
        out += "<trkpt lat=\"" + QByteArray::number(p.first, 'f', 6) + "\" lon=\"" +
               QByteArray::number(p.second, 'f', 6) + "\"/>";
    return out + "</trkseg></trk>\n";
}

// Three points along latitude 45, about 790 m apart. Waypoints written at 45, 7 lie exactly on the
// first.
inline const QList<QPair<double, double>> kLine = {{45.0, 7.0}, {45.0, 7.01}, {45.0, 7.02}};

// `name` is a bare pointer, so it has to be a string literal or something else that outlives the
// row. `message` is the finished text, not its key.
struct HostileOpenRally
{
    const char *name;
    QByteArray bytes;
    QString message;
};

inline QList<HostileOpenRally> hostileOpenRallyFiles()
{
    QList<HostileOpenRally> rows;
    const QByteArray d0 = "<openrally:distance>0</openrally:distance>";
    const QByteArray tail = trk(kLine) + "</gpx>";
    // The extensions stay empty here because no prefix is declared.
    rows.append({"no namespace", gpxHead({}) + wpt(45, 7, {}) + tail,
                 t(QStringLiteral("openrally_import.no_namespace"),
                                       {{QStringLiteral("expected"), OPENRALLY_NS}})});
    // Another version's namespace gets its own message, naming the one found and the one expected.
    const QByteArray old = "http://www.openrally.org/xmlschemas/GpxExtensions/v1.0.2";
    rows.append({"v1.0.2 namespace", gpxHead(old) + wpt(45, 7, d0) + tail,
                 t(QStringLiteral("openrally_import.other_version"),
             {{QStringLiteral("ns"), QString::fromLatin1(old)}, {QStringLiteral("expected"), OPENRALLY_NS}})});
    // The waypoint has a name because the message quotes it; the expected value is itself a
    // catalogue text.
    rows.append({"distance abc", gpxHead() + wpt(45, 7, "<openrally:distance>abc</openrally:distance>", "W7") + tail,
                 t(QStringLiteral("openrally_import.bad_value"),
             {{QStringLiteral("name"), QStringLiteral("W7")},
              {QStringLiteral("element"), QStringLiteral("distance")},
              {QStringLiteral("value"), QStringLiteral("abc")},
              {QStringLiteral("expected"), t(QStringLiteral("openrally_import.expect_km"))}})});
    // 6 MB become 8,388,608 characters of base64, over the limit of 5 by either count. The bytes
    // are no PNG either, so the size has to be what is reported.
    rows.append({"6 MB picture", gpxHead() + wpt(45, 7, "<openrally:tulip>data:image/png;base64," +
                                      QByteArray(6 * 1024 * 1024, 'x').toBase64() + "</openrally:tulip>") + tail,
                 t(QStringLiteral("openrally_import.picture_too_big"), {{QStringLiteral("mb"), 5}})});
    rows.append({"data:text/html picture", gpxHead() + wpt(45, 7, "<openrally:notes>data:text/html;base64,PHNjcmlwdD4=</openrally:notes>") + tail,
                 t(QStringLiteral("openrally_import.picture_type"), {{QStringLiteral("type"), QStringLiteral("text/html")}})});
    rows.append({"file link picture", gpxHead() + wpt(45, 7, "<openrally:tulip>file:///etc/passwd</openrally:tulip>") + tail,
                 t(QStringLiteral("openrally_import.picture_not_data"), {{QStringLiteral("ref"), QStringLiteral("file:///etc/passwd")}})});
    // CDATA keeps the SVG as plain text of the tulip element; without it the tags would be read as
    // child elements.
    rows.append({"svg with a script", gpxHead() + wpt(45, 7, "<openrally:tulip><![CDATA[<svg><script>x()</script></svg>]]></openrally:tulip>") + tail,
                 t(QStringLiteral("openrally_import.picture_script"))});
    rows.append({"svg with an outside image", gpxHead() + wpt(45, 7, "<openrally:tulip><![CDATA[<svg><image href=\"http://x/y.png\"/></svg>]]></openrally:tulip>") + tail,
                 t(QStringLiteral("openrally_import.picture_outside"), {{QStringLiteral("ref"), QStringLiteral("http://x/y.png")}})});
    rows.append({"png that is not one", gpxHead() + wpt(45, 7, "<openrally:tulip>data:image/png;base64,aGVsbG8=</openrally:tulip>") + tail,
                 t(QStringLiteral("openrally_import.picture_corrupt"), {{QStringLiteral("type"), QStringLiteral("PNG")}})});
    QByteArray many = gpxHead();
    many.reserve(8 * 1024 * 1024);
    // `<=` writes one waypoint more than the maximum. At 24 bytes a line they come to about 2.4
    // MB, well within the space reserved.
    for (int i = 0; i <= OPENRALLY_MAX_WAYPOINTS; ++i)
        many += "<wpt lat=\"45\" lon=\"7\"/>\n";
    rows.append({"100,001 waypoints", many + tail,
                 t(QStringLiteral("openrally_import.too_many"), {{QStringLiteral("max"), OPENRALLY_MAX_WAYPOINTS}})});
    // The position is unusable, but the name still has to be read for the message.
    rows.append({"waypoint with no position", gpxHead() + "<wpt lat=\"x\"><name>P9</name></wpt>" + tail,
                 t(QStringLiteral("openrally_import.no_position"), {{QStringLiteral("name"), QStringLiteral("P9")}})});
    // Only the second waypoint, B, is named in the message.
    rows.append({"two waypoints on one point", gpxHead() + wpt(45, 7, d0, "A") + wpt(45, 7, d0, "B") + tail,
                 t(QStringLiteral("openrally_import.shared"),
             {{QStringLiteral("names"), QStringLiteral("B")}, {QStringLiteral("radius"), 30}})});
    // Well-formed XML with another root, so the refusal is about the format and not about parsing.
    rows.append({"not a GPX", QByteArray("<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>"),
                 t(QStringLiteral("openrally_import.not_gpx"))});
    rows.append({"no waypoints", gpxHead() + tail,
                 t(QStringLiteral("openrally_import.no_waypoints"))});
    return rows;
}

} // namespace vexa::test
