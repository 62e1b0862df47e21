/*
 * Feeds GPX text to GpxReader and checks the points, waypoints, texts and errors it hands back.
 * Most tests pass bytes to readBytes; the encoding tests and the missing file go through readFile.
 * Two kinds of trouble are kept apart: a document that cannot be parsed makes the read fail and
 * leaves no points, while a bad coordinate lets the read succeed and leaves a message in
 * trackPointError or waypointError. A caller must therefore look at both the return value and
 * those messages.
 */
#include "testmain.h"

#include "track/gpxreader.h"

#include <QFile>

using namespace vexa;

namespace {

const QString NS11 = QStringLiteral("http://www.topografix.com/GPX/1/1");
const QString NS10 = QStringLiteral("http://www.topografix.com/GPX/1/0");

// Two tracks, three segments, a route, and look-alike elements of other namespaces (the
// other GPX version among them) that must all be ignored.
QByteArray sampleGpx(const QString &rootNs)
{
    const QString xmlns = rootNs.isEmpty() ? QString() : QStringLiteral(" xmlns=\"%1\"").arg(rootNs);
    // Picks the GPX namespace that the root does not use, or 1.0 if the root has none. The g:
    // elements thus have familiar names in a real GPX namespace and must still be skipped.
    const QString other = rootNs == NS10 ? NS11 : NS10;
    // The elements to be ignored carry the coordinates 9, 8, 7, 6 and 0, which no expected value
    // shares, so a leak shows in the values as well as in the count. One of them sits inside the
    // extensions of a genuine track point.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\" Some Tool \"%1 xmlns:o=\"urn:other\" xmlns:g=\"%2\">\n"
               " <wpt lat=\"1.5\" lon=\"2.5\"><name> First </name><time>2024-01-01T10:00:00Z</time>"
               "<desc><![CDATA[ a & b ]]></desc></wpt>\n"
               " <o:wpt lat=\"9\" lon=\"9\"><o:name>foreign</o:name></o:wpt>\n"
               " <g:wpt lat=\"8\" lon=\"8\"/>\n"
               " <rte><rtept lat=\"7\" lon=\"7\"/></rte>\n"
               " <trk><trkseg>\n"
               "  <trkpt lat=\"10\" lon=\"20\"><ele>5</ele><extensions><o:trkpt lat=\"0\" lon=\"0\"/>"
               "</extensions></trkpt>\n"
               "  <trkpt lat=\"11\" lon=\"21\"/>\n"
               " </trkseg><trkseg><trkpt lat=\"12\" lon=\"22\"/></trkseg></trk>\n"
               " <g:trk><g:trkseg><g:trkpt lat=\"6\" lon=\"6\"/></g:trkseg></g:trk>\n"
               " <trk><trkseg><trkpt lon=\"24\" lat=\"13\"/><!-- comment --><trkpt lat=\"14\" lon=\"25\"/>"
               "</trkseg></trk>\n"
               " <wpt lat=\"-3\" lon=\"-4\"/>\n"
               "</gpx>\n")
        .arg(xmlns, other)
        .toUtf8();
}

// Returns the data read or, after a warning with the parser's message, empty data; a test that
// expects points then fails on its count.
GpxData readOk(const QByteArray &bytes)
{
    GpxReader reader;
    const bool ok = reader.readBytes(bytes);
    if (!ok) qWarning() << reader.errorString();
    return ok ? reader.takeData() : GpxData();
}

QByteArray withPoint(const QByteArray &element)
{
    return "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>"
           "<trkpt lat=\"1\" lon=\"1\"/>" +
           element + "</trkseg></trk></gpx>";
}

} // namespace

// The tests use a new reader for each document, so no state passes from one read to the next.
class TestGpxReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namespaces_data()
    {
        QTest::addColumn<QString>("ns");
        QTest::newRow("GPX 1.1") << NS11;
        QTest::newRow("GPX 1.0") << NS10;
        QTest::newRow("no namespace") << QString();
    }

    // All tracks and segments join in document order; routes and foreign elements are skipped.
    void namespaces()
    {
        QFETCH(QString, ns);
        const GpxData d = readOk(sampleGpx(ns));
        // The creator keeps its outer blanks, unlike the waypoint texts below.
        QCOMPARE(d.creator, QStringLiteral(" Some Tool "));
        QCOMPARE(d.trackPoints.size(), 5);
        // 12 comes from the second segment, 13 and 14 from the second track. The point at 13 has
        // lon before lat, so the order of the attributes must not matter.
        const double lats[] = {10, 11, 12, 13, 14};
        const double lons[] = {20, 21, 22, 24, 25};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(d.trackPoints[i].lat, lats[i]);
            QCOMPARE(d.trackPoints[i].lon, lons[i]);
        }
        // One waypoint stands before the tracks and one after them; both count.
        QCOMPARE(d.waypoints.size(), 2);
        QCOMPARE(d.waypoints[0].name, QStringLiteral("First"));
        QCOMPARE(d.waypoints[0].time, QStringLiteral("2024-01-01T10:00:00Z"));
        QCOMPARE(d.waypoints[0].desc, QStringLiteral("a & b"));
        QCOMPARE(d.waypoints[1].lat, -3.0);
        // QString() also equals an empty string, so this does not tell a missing name from an
        // empty one.
        QCOMPARE(d.waypoints[1].name, QString());
        QVERIFY(d.trackPointError.isEmpty());
        QVERIFY(d.waypointError.isEmpty());
    }

    void waypointTexts_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("desc");
        // The first name wins; the second neither replaces it nor is joined to it.
        QTest::newRow("first child counts") << QByteArray("<name>a</name><name>b</name>") << "a"
                                            << "";
        QTest::newRow("empty child") << QByteArray("<name/><desc>  </desc>") << ""
                                     << "";
        // A name inside extensions belongs to the extension, not to the waypoint.
        QTest::newRow("not a direct child")
            << QByteArray("<extensions><name>deep</name></extensions><desc>d</desc>") << ""
            << "d";
        // The text ends at the first child element: just " x " counts, trimmed to x.
        QTest::newRow("text before a child element only") << QByteArray("<name> x <b>y</b> z</name>") << "x"
                                                          << "";
        // Entities and character references are decoded, while tabs and line breaks at the ends
        // are trimmed like blanks.
        QTest::newRow("entities and white space")
            << QByteArray("<name>\n\t&lt;A&amp;B&gt;&#233; \r\n</name>") << QStringLiteral("<A&B>é") << "";
    }

    void waypointTexts()
    {
        QFETCH(QByteArray, children);
        QFETCH(QString, name);
        QFETCH(QString, desc);
        const GpxData d =
            readOk("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"1\" lon=\"2\">" + children +
                   "</wpt></gpx>");
        QCOMPARE(d.waypoints.size(), 1);
        QCOMPARE(d.waypoints[0].name, name);
        QCOMPARE(d.waypoints[0].desc, desc);
    }

    void encodings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("desc");
        // The last character of the description lies outside the 16-bit range and takes two code
        // units in a QString, so losing half of it would show here and in the UTF-16 row.
        QTest::newRow("UTF-8") << "encoding_utf-8.gpx" << QStringLiteral("Caffè Перу ★")
                               << QStringLiteral("Ελλάδα 𝄞");
        QTest::newRow("UTF-16 with BOM")
            << "encoding_utf-16.gpx" << QStringLiteral("Caffè Перу ★") << QStringLiteral("Ελλάδα 𝄞");
        QTest::newRow("ISO-8859-1") << "encoding_iso8859-1.gpx" << QStringLiteral("Caffè Perù Señor")
                                    << QStringLiteral("Über Straße");
        // The curly quotes, the dash, the euro sign and letters such as Œ and Š use bytes from
        // 0x80 to 0x9F, which ISO-8859-1 gives to control codes. Taking one encoding for the other
        // would fail here.
        QTest::newRow("windows-1252") << "encoding_windows-1252.gpx" << QStringLiteral("Caffè “Perù” – 5 €")
                                      << QStringLiteral("Œuvre ‰ Šarž");
    }

    // The declared encoding decodes the accented names; the points read alike.
    void encodings()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, desc);
        GpxReader reader;
        QVERIFY2(reader.readFile(test::dataFile(QStringLiteral("gpx/") + file)),
                 qPrintable(reader.errorString()));
        const GpxData &d = reader.data();
        QCOMPARE(d.trackPoints.size(), 3);
        QCOMPARE(d.trackPoints[2].lon, 7.002);
        QCOMPARE(d.waypoints.size(), 1);
        QCOMPARE(d.waypoints[0].name, name);
        QCOMPARE(d.waypoints[0].desc, desc);
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray ok = sampleGpx(NS11);
        // Where the middle falls depends on the sample text, so the row asks for no particular
        // error.
        QTest::newRow("truncated") << ok.left(ok.size() / 2) << "line";
        // Cuts off just the closing root tag. The five good points come before the error, and
        // malformed() still expects an empty list.
        QTest::newRow("no closing root") << ok.left(ok.lastIndexOf("</gpx>")) << "no element found";
        QTest::newRow("mismatched tag") << QByteArray("<gpx><trk></gpx>") << "mismatched tag: line 1";
        QTest::newRow("unbound prefix")
            << QByteArray("<gpx><x:trkpt lat='1' lon='1'/></gpx>") << "unbound prefix";
        QTest::newRow("empty file") << QByteArray() << "no element found";
        QTest::newRow("unknown encoding")
            << QByteArray("<?xml version='1.0' encoding='x-no-such-charset'?><gpx/>") << "encoding";
        // An entity stands for ten of the one before it: l1 is 30 characters long and l9 would be
        // 3,000,000,000. The parser has to refuse the expansion rather than carry it out.
        QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY l0 \"lol\">\n";
        for (int i = 1; i < 10; ++i)
            laughs += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">\n")
                          .arg(i)
                          .arg(i - 1)
                          .toLatin1();
        laughs += "]>\n<gpx><wpt lat='1' lon='1'><name>&l9;</name></wpt></gpx>\n";
        QTest::newRow("billion laughs") << laughs << "amplification";
        QByteArray deep;
        deep.reserve(4'000'000);
        // A million tags of three bytes make 3 MB, within the space reserved. They are not closed,
        // so the expected message also shows that the depth is refused before the end of the input
        // is reached.
        for (int i = 0; i < 1'000'000; ++i)
            deep += "<a>";
        QTest::newRow("a million nested elements") << deep << "nested too deeply";
    }

    // Not well-formed (or hostile) input fails with the parser's message and its position,
    // and yields no data.
    void malformed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        GpxReader reader;
        QVERIFY(!reader.readBytes(bytes));
        QCOMPARE(reader.error(), GpxReader::Error::Malformed);
        QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
        // Even the empty file must get a position.
        QVERIFY(reader.errorString().contains(QLatin1String(": line ")));
        QVERIFY(reader.data().trackPoints.isEmpty());
    }

    void coordinates_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("readable");
        QTest::newRow("plain") << QByteArray("<trkpt lat='45.5' lon='-7.25'/>") << true;
        // XML turns the tab inside an attribute into a space before the reader sees the value.
        QTest::newRow("blanks and plus sign") << QByteArray("<trkpt lat=' +45.5 ' lon='\t7'/>") << true;
        QTest::newRow("exponent") << QByteArray("<trkpt lat='4.55e1' lon='7'/>") << true;
        // Both limits are included; 90.0001 and -180.5 further down are outside.
        QTest::newRow("limits") << QByteArray("<trkpt lat='-90' lon='180'/>") << true;
        QTest::newRow("text") << QByteArray("<trkpt lat='undefined' lon='7'/>") << false;
        QTest::newRow("empty") << QByteArray("<trkpt lat='' lon='7'/>") << false;
        QTest::newRow("trailing junk") << QByteArray("<trkpt lat='45.5x' lon='7'/>") << false;
        // A conversion that stops at the first odd character would take this for 45 and put the
        // point in the wrong place.
        QTest::newRow("decimal comma") << QByteArray("<trkpt lat='45,5' lon='7'/>") << false;
        QTest::newRow("nan") << QByteArray("<trkpt lat='nan' lon='7'/>") << false;
        QTest::newRow("infinity") << QByteArray("<trkpt lat='45' lon='inf'/>") << false;
        // The largest double is about 1.8e308, so this value cannot be held.
        QTest::newRow("overflow") << QByteArray("<trkpt lat='1e400' lon='7'/>") << false;
        QTest::newRow("latitude beyond 90") << QByteArray("<trkpt lat='90.0001' lon='7'/>") << false;
        QTest::newRow("longitude beyond 180") << QByteArray("<trkpt lat='45' lon='-180.5'/>") << false;
        QTest::newRow("lon missing") << QByteArray("<trkpt lat='45'/>") << false;
    }

    // An unreadable or impossible position is reported (with its line), never taken as a number.
    void coordinates()
    {
        QFETCH(QByteArray, element);
        QFETCH(bool, readable);
        const GpxData d = readOk(withPoint(element));
        // An unreadable point still takes its place in the list, so the count is 2 either way.
        // Code that uses the points must look at trackPointError first.
        QCOMPARE(d.trackPoints.size(), 2);
        QCOMPARE(d.trackPointError.isEmpty(), readable);
        if (!readable)
            QVERIFY2(d.trackPointError.startsWith(QLatin1String("trkpt alla riga 1: ")),
                     qPrintable(d.trackPointError));

        // The renamed element stays inside the trkseg, yet a bad one must be reported as a
        // waypoint, with the track's own message left empty.
        QByteArray asWaypoint = element;
        asWaypoint.replace("trkpt", "wpt");
        const GpxData w = readOk(withPoint(asWaypoint));
        QCOMPARE(w.waypointError.isEmpty(), readable);
        QVERIFY(w.trackPointError.isEmpty());
    }

    // Points straddling the reader's buffer boundaries all arrive, in order.
    void largeFile()
    {
        QByteArray bytes = "<gpx xmlns=\"http://www.topografix.com/GPX/1/0\"><trk><trkseg>\n";
        const int n = 30000;
        for (int i = 0; i < n; ++i)
            bytes += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>1</ele></trkpt>\n")
                         .arg(i * 1e-5, 0, 'f', 6)
                         .arg(-i * 1e-5, 0, 'f', 6)
                         .toLatin1();
        bytes += "</trkseg></trk></gpx>";
        // Guards the fixture itself: the text must exceed 1 MiB, four times 262,144 bytes, so
        // lowering n cannot quietly take away the boundaries this test is about.
        QVERIFY(bytes.size() > 4 * (1 << 18));
        const GpxData d = readOk(bytes);
        QCOMPARE(d.trackPoints.size(), n);
        // The count above catches lost or doubled points; this sample of 31 points, from 0 to
        // 29,910, catches wrong values and shifts in order.
        for (int i = 0; i < n; i += 997) {
            // The expected value goes through the same six-decimal text as the file, because i *
            // 1e-5 itself can differ from the parsed number in its last bits.
            QCOMPARE(d.trackPoints[i].lat, QString::number(i * 1e-5, 'f', 6).toDouble());
            QCOMPARE(d.trackPoints[i].lon, QString::number(-i * 1e-5, 'f', 6).toDouble());
        }
    }

    void unreadableFile()
    {
        GpxReader reader;
        QVERIFY(!reader.readFile(QStringLiteral("/nonexistent/folder/track.gpx")));
        // A file that cannot be opened has an error kind of its own, apart from Malformed, so a
        // caller can tell the two cases apart.
        QCOMPARE(reader.error(), GpxReader::Error::Unreadable);
        QVERIFY(!reader.errorString().isEmpty());
    }
};

VEXA_CORE_TEST_MAIN(TestGpxReader)
#include "test_gpxreader.moc"
