/*
 * Judges a written GPX file in two independent ways: checkOpenRally() streams through the bytes
 * and collects broken rules as text, and schemaProblems() runs xmllint against the schema. In
 * both, empty means passed. checkOpenRally() carries on after a broken rule and stops early only
 * when the XML itself cannot be read, so one run can report several problems, and it returns the
 * values it read for tests to compare.
 */
#pragma once

// The rules of the OpenRally GPX v1.0.3 extensions that a reader relies on, checked over a
// written file: well-formed XML, the GPX and OpenRally namespaces, the required elements in
// GPX order, value ranges, and tulips and captions that decode to PNG pictures. And the schema
// itself, through the real xmllint over the copy in tests/data.

#include "files/openrallyexport.h"
#include "track/racedata.h"

#include "testmain.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QImage>
#include <QStringList>
#include <QXmlStreamReader>

namespace vexa::test {

// The extension values stay as the text in the file, so a test can compare the exact spelling. An
// empty text or null picture means the element was missing, empty or unreadable.
struct OpenRallyWaypoint
{
    double lat = 0, lon = 0;
    QString name, desc, distance, cap, danger;
    QImage tulip, notes;
};

// The file passes when `problems` is empty. Track points are only counted; their positions are
// checked but not kept.
struct OpenRallyFile
{
    QStringList problems;
    QString units, distance;
    QList<OpenRallyWaypoint> wpts;
    int trkpts = 0;
};

// The real validator over the copied schema; the problems it prints, empty when valid.
inline QString schemaProblems(const QString &gpxPath)
{
    const QString wrapper = dataFile(QStringLiteral("openrally/cross-country/test_wrapper.xsd"));
    QProcess p;
    // xmllint runs in the schema's folder, so `gpxPath` has to be absolute: a relative one would
    // be looked up there.
    p.setWorkingDirectory(QFileInfo(wrapper).absolutePath());
    // --nonet forbids fetching over the network, so whatever the schema imports has to be found
    // locally.
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"),
                                        QStringLiteral("--schema"), wrapper, gpxPath});
    // This also fails when the program could not be started, so a machine without xmllint gets a
    // message and not a false pass.
    if (!p.waitForFinished(120000)) return QStringLiteral("xmllint did not finish: ") + p.errorString();
    // After a crash the exit code means nothing, hence the test of the exit status first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError()).left(2000);
    return {};
}

// The same for bytes, written to `path` first.
inline QString schemaProblemsOf(const QByteArray &bytes, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QStringLiteral("cannot write ") + path;
    // Closing flushes the buffer; without it xmllint could read a file that is cut short.
    f.close();
    return schemaProblems(path);
}

inline OpenRallyFile checkOpenRally(const QByteArray &bytes)
{
    OpenRallyFile f;
    auto problem = [&](const QString &p) { f.problems << p; };
    // Both bounds are included. Empty text or trailing characters fail the conversion, and "nan"
    // converts but fails the comparisons.
    auto isDecimal = [](const QString &s, double lo, double hi) {
        bool ok = false;
        const double v = s.toDouble(&ok);
        return ok && v >= lo && v <= hi;
    };
    QXmlStreamReader r(bytes);
    bool sawRoot = false, sawMetadata = false, sawTrk = false, declaresNs = false;
    // The stack of open elements: pushed at a start tag, popped at its end tag, or by hand where
    // readElementText() has already consumed the end tag.
    QStringList path;
    OpenRallyWaypoint wpt;
    // Below the smallest allowed distance, so a first waypoint at 0 passes.
    double lastDistance = -1;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString ns = r.namespaceUri().toString();
            const QString name = r.name().toString();
            // The "or:" mark comes from the namespace, not from the prefix in the file, so units
            // reads as gpx/metadata/extensions/or:units whatever prefix was chosen.
            path << (ns == OPENRALLY_NS ? QStringLiteral("or:") : QString()) + name;
            if (path.size() == 1) {
                sawRoot = name == QLatin1String("gpx") && ns == GPX_NS;
                if (r.attributes().value(QStringLiteral("version")) != QLatin1String("1.1"))
                    problem("gpx version");
                // Only declarations on the root count; one made further down does not satisfy this
                // check.
                for (const auto &d : r.namespaceDeclarations())
                    declaresNs |= d.namespaceUri() == OPENRALLY_NS;
                continue;
            }
            if (ns != GPX_NS && ns != OPENRALLY_NS) problem("foreign namespace " + ns);
            const QString joined = path.join(QLatin1Char('/'));
            if (joined == QLatin1String("gpx/metadata")) {
                if (!f.wpts.isEmpty() || sawTrk) problem("metadata not first");
                sawMetadata = true;
            } else if (joined == QLatin1String("gpx/wpt")) {
                if (sawTrk) problem("wpt after trk");
                // Clears the previous waypoint's values, which would otherwise hide elements
                // missing from this one.
                wpt = {};
                bool okLat = false, okLon = false;
                wpt.lat = r.attributes().value(QStringLiteral("lat")).toDouble(&okLat);
                wpt.lon = r.attributes().value(QStringLiteral("lon")).toDouble(&okLon);
                if (!okLat || !okLon || std::abs(wpt.lat) > 90 || std::abs(wpt.lon) > 180)
                    problem("wpt position");
            } else if (joined == QLatin1String("gpx/trk")) {
                sawTrk = true;
            } else if (joined == QLatin1String("gpx/trk/trkseg/trkpt")) {
                ++f.trkpts;
                const double lat = r.attributes().value(QStringLiteral("lat")).toDouble();
                const double lon = r.attributes().value(QStringLiteral("lon")).toDouble();
                if (std::abs(lat) > 90 || std::abs(lon) > 180) problem("trkpt position");
            } else if (path.last().startsWith(QLatin1String("or:"))) {
                // Reads past the end tag, so the element is popped here. A child element inside
                // makes the reader fail, which ends the loop and is reported after it.
                const QString text = r.readElementText();
                path.removeLast();
                const QString at = path.join(QLatin1Char('/'));
                const QString el = name;
                if (at == QLatin1String("gpx/metadata/extensions")) {
                    if (el == QLatin1String("units"))
                        f.units = text;
                    else if (el == QLatin1String("distance"))
                        f.distance = text;
                    else
                        problem("unknown metadata extension " + el);
                } else if (at == QLatin1String("gpx/wpt/extensions")) {
                    if (el == QLatin1String("distance"))
                        wpt.distance = text;
                    else if (el == QLatin1String("cap"))
                        wpt.cap = text;
                    else if (el == QLatin1String("danger"))
                        wpt.danger = text;
                    else if (el == QLatin1String("tulip") || el == QLatin1String("notes")) {
                        const QString prefix = QStringLiteral("data:image/png;base64,");
                        if (!text.startsWith(prefix)) problem(el + " is no PNG data address");
                        // On bad base64 this returns nothing, so the signature check below reports
                        // it. The checks do not stop each other: one bad picture can give several
                        // problems.
                        const QByteArray png = QByteArray::fromBase64(
                            text.mid(prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                        if (!png.startsWith("\x89PNG\r\n\x1a\n")) problem(el + " does not decode to PNG");
                        const QImage image = QImage::fromData(png, "PNG");
                        if (image.isNull()) problem(el + " PNG unreadable");
                        (el == QLatin1String("tulip") ? wpt.tulip : wpt.notes) = image;
                    } else if (!is_race_waypoint_element(el) && !race_marker_elements().contains(el) &&
                               !QStringList{"speed", "stop", "neutralization", "timecontrol", "reset"}.contains(el)) {
                        problem("unknown wpt extension " + el);
                    }
                } else {
                    problem("OpenRally element out of place: " + at + "/" + el);
                }
                continue;
            } else if (path.last() == QLatin1String("name") || path.last() == QLatin1String("desc")) {
                const QString text = r.readElementText();
                // Has to be worked out before the pop, which removes the name it looks at. Names
                // outside a waypoint, such as the track's, are read and dropped.
                const bool isName = path.last() == QLatin1String("name");
                path.removeLast();
                if (path.join(QLatin1Char('/')) == QLatin1String("gpx/wpt")) (isName ? wpt.name : wpt.desc) = text;
                continue;
            }
        } else if (r.isEndElement()) {
            // The waypoint is judged at its end tag, once its children have been read in whatever
            // order they came.
            if (path.join(QLatin1Char('/')) == QLatin1String("gpx/wpt")) {
                // Equal distances are allowed. Only a good distance moves the mark: after 0, 1.5
                // and 1.2, a following 1.4 is still measured against 1.5 and reported too.
                if (wpt.distance.isEmpty())
                    problem("wpt without distance");
                else if (!isDecimal(wpt.distance, 0, 1e6))
                    problem("wpt distance " + wpt.distance);
                else if (wpt.distance.toDouble() < lastDistance)
                    problem("wpt distance goes back");
                else
                    lastDistance = wpt.distance.toDouble();
                if (wpt.tulip.isNull()) problem("wpt without tulip");
                // The caption picture goes with a caption, and only then.
                if (wpt.notes.isNull() != wpt.desc.isEmpty()) problem("wpt caption text and picture disagree");
                // The CAP and the danger level are optional, so they are checked only when
                // present; 360 is accepted as well as 0.
                if (!wpt.cap.isEmpty() && !isDecimal(wpt.cap, 0, 360)) problem("cap " + wpt.cap);
                if (!wpt.danger.isEmpty() && !(wpt.danger == "1" || wpt.danger == "2" || wpt.danger == "3"))
                    problem("danger " + wpt.danger);
                if (wpt.name.isEmpty()) problem("wpt without name");
                // Kept even when it has problems, so indices in `wpts` match the order in the
                // file.
                f.wpts << wpt;
            }
            path.removeLast();
        }
    }
    // A reader error cuts the loop short, so the checks below may then also report parts it never
    // reached.
    if (r.hasError()) problem("not well-formed: " + r.errorString());
    if (!sawRoot) problem("root is not a GPX 1.1 gpx element");
    if (!declaresNs) problem("OpenRally namespace not declared on the root");
    if (!sawMetadata) problem("no metadata");
    if (f.units != QLatin1String("metric")) problem("units " + f.units);
    if (!isDecimal(f.distance, 0, 1e6)) problem("metadata distance " + f.distance);
    if (!sawTrk) problem("no trk");
    return f;
}

} // namespace vexa::test
