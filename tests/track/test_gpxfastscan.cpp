// The fast scanner must read every file exactly as the expat reader does, or hand it over.
// Each case is read twice, with and without the fast path, and the two outcomes compared
// whole: success, error kind, text and line, and every value read (positions to the bit).

#include "testmain.h"

#include "track/gpxreader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <cstring>

using namespace vexa;

namespace {

// What one read leaves behind, copied out so that two reads can be compared after their readers
// are gone. difference does not look at fast, because the two runs are meant to differ there.
struct Outcome
{
    bool ok = false;
    bool fast = false;
    GpxReader::Error error = GpxReader::Error::None;
    QString errorString;
    int errorLine = 0;
    GpxData data;
};

// Uses a new reader for each call, so nothing carries over from one pass to the next. The fields
// are filled on failure too, which lets difference compare whatever data a refused file left.
Outcome read(const QByteArray &bytes, bool fastPath)
{
    GpxReader reader;
    // Has to come before readBytes, as it chooses the path that call may take.
    reader.setFastPathEnabled(fastPath);
    Outcome o;
    o.ok = reader.readBytes(bytes);
    o.fast = reader.usedFastPath();
    o.error = reader.error();
    o.errorString = reader.errorString();
    o.errorLine = reader.errorLine();
    o.data = reader.takeData();
    return o;
}

// Compares the stored bytes, so 0.0 and -0.0 differ and a NaN equals an identical NaN. The ==
// operator would answer the other way in both cases.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Empty when equal, else what differs first.
QString difference(const Outcome &a, const Outcome &b)
{
    // Callers pass the full reader's outcome as a and the fast one's as b, so the text quoted here
    // says why the fast run failed when only that one did.
    if (a.ok != b.ok) return QStringLiteral("success %1 vs %2 (%3)").arg(a.ok).arg(b.ok).arg(b.errorString);
    if (a.error != b.error || a.errorString != b.errorString || a.errorLine != b.errorLine)
        return QStringLiteral("error '%1' vs '%2'").arg(a.errorString, b.errorString);
    const GpxData &x = a.data;
    const GpxData &y = b.data;
    if (x.creator != y.creator) return QStringLiteral("creator '%1' vs '%2'").arg(x.creator, y.creator);
    if (x.trackPointError != y.trackPointError || x.waypointError != y.waypointError)
        return QStringLiteral("position errors differ");
    // Sizes go first because the loop below indexes both lists by the length of x.
    if (x.trackPoints.size() != y.trackPoints.size())
        return QStringLiteral("%1 vs %2 track points").arg(x.trackPoints.size()).arg(y.trackPoints.size());
    for (qsizetype i = 0; i < x.trackPoints.size(); ++i)
        if (!sameBits(x.trackPoints[i].lat, y.trackPoints[i].lat) ||
            !sameBits(x.trackPoints[i].lon, y.trackPoints[i].lon))
            return QStringLiteral("track point %1 differs").arg(i);
    if (x.waypoints.size() != y.waypoints.size())
        return QStringLiteral("%1 vs %2 waypoints").arg(x.waypoints.size()).arg(y.waypoints.size());
    for (qsizetype i = 0; i < x.waypoints.size(); ++i) {
        const GpxWaypoint &v = x.waypoints[i];
        const GpxWaypoint &w = y.waypoints[i];
        // The six texts go into the message through a single arg call, so a "%2" inside a waypoint
        // name is not taken for a placeholder.
        if (!sameBits(v.lat, w.lat) || !sameBits(v.lon, w.lon) || v.name != w.name || v.time != w.time ||
            v.desc != w.desc)
            return QStringLiteral("waypoint %1 differs: '%2' '%3' '%4' vs '%5' '%6' '%7'")
                .arg(i)
                .arg(v.name, v.time, v.desc, w.name, w.time, w.desc);
    }
    return {};
}

const QByteArray HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const QByteArray GPX_OPEN = "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"t\">";

// Wraps a body in the standard declaration and root. Rows that need another root, encoding or
// prologue spell out their own bytes.
QByteArray doc(const QByteArray &body)
{
    return HEAD + GPX_OPEN + body + "</gpx>\n";
}

// A small file with a bit of everything the fast path reads, used as the mutation seed.
const QByteArray SEED =
    HEAD + "<!-- made by hand -->\n"
           "<gpx version=\"1.1\" creator=\"A &amp; B\" xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
           "     xmlns:x=\"urn:ext\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
           "     xsi:schemaLocation=\"a b\">\r\n"
           " <wpt lat=\"45.5\" lon=\"7.25\"><name>Caf&#233; &lt;1&gt;</name><time>2024-01-01T10:00:00Z</time>"
           "<desc><![CDATA[x < y]]> z</desc></wpt>\n"
           " <trk><name>t</name><trkseg>\n"
           "  <trkpt lat=\"45.1\" lon=\"7.1\"><ele>1</ele><extensions><x:trkpt lat=\"0\" "
           "lon=\"0\"/></extensions></trkpt>\n"
           "  <trkpt lat='45.2' lon=' +7.2 '/>\n"
           " </trkseg></trk>\n"
           "</gpx>\n";

} // namespace

// The full reader's outcome serves as the expected value, so a new case needs only its bytes.
// Agreement proves something only when the scanner really did the reading: after a handover, the
// full reader is compared with itself. That is why the tests also check the fast flag or count how
// often it was set.
class TestGpxFastScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Crafted cases: `fast` says whether the scanner must read the case itself (common
    // files must not quietly fall back); every case must read as the full reader reads it.
    void sameAsFullReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fast");
        const QByteArray pt = "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>";
        QTest::newRow("plain") << doc(pt) << true;
        QTest::newRow("no declaration") << (GPX_OPEN + pt + "</gpx>") << true;
        QTest::newRow("byte order mark") << ("\xEF\xBB\xBF" + doc(pt)) << true;
        QTest::newRow("declaration variants")
            << ("<?xml version='1.0' encoding='utf-8' standalone='yes' ?>" + GPX_OPEN + pt + "</gpx>")
            << true;
        QTest::newRow("no namespace") << QByteArray("<gpx>" + pt + "</gpx>") << true;
        // g:trkpt and the bare trkpt share a local name but not a namespace, since no default one
        // is declared. The scanner has to resolve prefixes to treat each as the full reader does.
        QTest::newRow("prefixed root")
            << QByteArray("<g:gpx xmlns:g=\"urn:g\"><g:trk><g:trkseg><g:trkpt lat=\"3\" lon=\"4\"/>"
                          "<trkpt lat=\"5\" lon=\"6\"/></g:trkseg></g:trk></g:gpx>")
            << true;
        // pt follows the redefined subtree, so the outer default namespace must be back in force
        // once that trk closes.
        QTest::newRow("default namespace redefined below")
            << doc("<trk xmlns=\"urn:other\"><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>" + pt)
            << true;
        // An empty xmlns removes the default namespace for the subtree, which is different from
        // inheriting the root's.
        QTest::newRow("default namespace undeclared")
            << doc("<trk xmlns=\"\"><trkpt lat=\"1\" lon=\"1\"/></trk>" + pt) << true;
        QTest::newRow("namespace declared on an extension")
            << doc("<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><extensions><e:x xmlns:e=\"urn:e\" e:a=\"1\"/>"
                   "</extensions></trkpt></trkseg></trk>")
            << true;
        // XML turns a literal tab or line break in an attribute into a space, and \r\n counts as
        // one line break. The second value thus reaches the number parser as " 2".
        QTest::newRow("white space in coordinates")
            << doc("<trk><trkseg><trkpt lat=\"\t1.5\n\" lon=\"\r\n2\"/></trkseg></trk>") << true;
        // &#52; is "4" and &#x37; is "7", so this point is 45, 7. References must be expanded
        // before the number is parsed.
        QTest::newRow("character reference in a coordinate")
            << doc("<trk><trkseg><trkpt lat=\"&#52;5\" lon=\"&#x37;\"/></trkseg></trk>") << true;
        // Covers a repeated name, a time split by a comment, and text on both sides of a child
        // element. &#x1F600; lies above U+FFFF and takes two units in a QString.
        QTest::newRow("waypoint texts")
            << doc("<wpt lat=\"1\" lon=\"2\"><name>\r\n  A&amp;B &#x1F600; \xC3\xA9 "
                   "</name><name>second</name>"
                   "<time>t<!-- c -->u</time><desc>before<b>child</b>after</desc></wpt>")
            << true;
        // Line ends become \n both in plain text and inside CDATA: the lone \r after "a" and the
        // \r\n after "c" each count as one.
        QTest::newRow("cdata and line ends")
            << doc("<wpt lat=\"1\" lon=\"2\"><desc>a\rb<![CDATA[c\r\nd]]>e</desc></wpt>") << true;
        // The inner waypoint opens and closes while the outer one is still open, so the name
        // "outer" must go to the outer waypoint after the inner has ended.
        QTest::newRow("nested waypoint and foreign name")
            << doc("<wpt lat=\"1\" lon=\"2\"><wpt lat=\"3\" lon=\"4\"><name>inner</name></wpt>"
                   "<o:name xmlns:o=\"urn:o\">foreign</o:name><name>outer</name></wpt>")
            << true;
        QTest::newRow("comments around the root")
            << (HEAD + "<!-- a -->" + GPX_OPEN + pt + "</gpx><!-- b -->\n") << true;
        // XML allows the declaration only at the very start, so this file is malformed and the
        // error has to come from the full reader.
        QTest::newRow("declaration after a comment") << ("<!-- a -->" + doc(pt)) << false;
        // The xml prefix is bound without any declaration, unlike q in the "unbound prefix" row.
        QTest::newRow("xml:lang attribute") << doc("<wpt xml:lang=\"it\" lat=\"1\" lon=\"1\"/>") << true;
        // Handed over, and read as the full reader reads them.
        QTest::newRow("latin-1") << QByteArray(
                                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><wpt lat=\"1\" "
                                        "lon=\"1\"><name>caf\xE9</name></wpt></gpx>")
                                 << false;
        // The DOCTYPE defines an entity, so &e; in the name stands for "x".
        QTest::newRow("doctype") << QByteArray(
                                        "<!DOCTYPE gpx [<!ENTITY e \"x\">]><gpx><wpt lat=\"1\" lon=\"1\">"
                                        "<name>&e;</name></wpt></gpx>")
                                 << false;
        // Unlike its neighbours this row stays on the fast path, with instructions before, inside
        // and after the root.
        QTest::newRow("processing instructions") << (HEAD + "<?xml-stylesheet href=\"a.xsl\"?>" + GPX_OPEN +
                                                     "<?pi?><?pi a?>" + pt + "</gpx><?end x?>")
                                                 << true;
        // XML reserves the target name "xml" in any mix of case, so this is not an ordinary
        // instruction.
        QTest::newRow("instruction named xml") << doc("<?XML data?>" + pt) << false;
        QTest::newRow("instruction without space") << doc("<?pi\"x?>" + pt) << false;
        // Well-formed XML, but 91 is beyond the 90 degrees a latitude can reach. A handover is
        // thus also expected for bad values, not just for bad markup.
        QTest::newRow("bad latitude")
            << doc("<trk><trkseg><trkpt lat=\"91\" lon=\"2\"/></trkseg></trk>") << false;
        QTest::newRow("missing lon") << doc("<wpt lat=\"1\"/>") << false;
        QTest::newRow("unbound prefix") << doc("<q:x/>") << false;
        QTest::newRow("duplicate attribute") << doc("<wpt lat=\"1\" lat=\"1\" lon=\"2\"/>") << false;
        // a:k and b:k look different but both mean k in urn:s. Duplicates can be found only after
        // prefixes are resolved.
        QTest::newRow("duplicate expanded name")
            << doc("<x xmlns:a=\"urn:s\" xmlns:b=\"urn:s\" a:k=\"1\" b:k=\"2\"/>") << false;
        QTest::newRow("mismatched tag") << doc("<trk></trkseg>") << false;
        QTest::newRow("junk after root") << (doc(pt) + "x") << false;
        QTest::newRow("second root") << (doc(pt) + "<gpx/>") << false;
        // XML forbids the sequence ]]> in ordinary text, even with no CDATA section open.
        QTest::newRow("cdata end in text")
            << doc("<wpt lat=\"1\" lon=\"1\"><name>a]]>b</name></wpt>") << false;
        QTest::newRow("control character")
            << doc("<wpt lat=\"1\" lon=\"1\"><name>a\x01</name></wpt>") << false;
        // \xC3 announces a two-byte character, but the "(" after it is not a continuation byte.
        QTest::newRow("invalid utf-8") << doc("<wpt lat=\"1\" lon=\"1\"><name>a\xC3(</name></wpt>") << false;
        // The three bytes follow the usual UTF-8 pattern but decode to U+D800, half of a surrogate
        // pair, which UTF-8 excludes.
        QTest::newRow("surrogate") << doc("<wpt lat=\"1\" lon=\"1\"><name>\xED\xA0\x80</name></wpt>")
                                   << false;
        // Valid UTF-8 this time, but U+FFFE is not a character XML allows.
        QTest::newRow("U+FFFE") << doc("<wpt lat=\"1\" lon=\"1\"><name>\xEF\xBF\xBE</name></wpt>") << false;
        // XML predefines just amp, lt, gt, apos and quot; nbsp comes from HTML and needs a
        // declaration.
        QTest::newRow("undefined entity")
            << doc("<wpt lat=\"1\" lon=\"1\"><name>&nbsp;</name></wpt>") << false;
        QTest::newRow("char reference to NUL")
            << doc("<wpt lat=\"1\" lon=\"1\"><name>&#0;</name></wpt>") << false;
        QTest::newRow("double hyphen in comment") << doc("<!-- a -- b -->" + pt) << false;
        // HEAD is 39 bytes, so the cut at 60 falls 21 bytes into the root tag, inside its xmlns
        // value.
        QTest::newRow("truncated") << doc(pt).left(60) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("attribute without space")
            << doc("<trk><trkseg><trkpt lat=\"1\"lon=\"2\"/></trkseg></trk>") << false;
        QTest::newRow("lt in attribute") << doc("<wpt lat=\"1\" lon=\"1\" x=\"<\"/>") << false;
        // 3003 letters become 1001 open <a> tags, which with the root makes 1002 levels. None of
        // them is closed.
        QTest::newRow("too deep") << (GPX_OPEN + QByteArray(1001 * 3, 'x').replace("xxx", "<a>") + "</gpx>")
                                  << false;
        // The length is given because the literal contains NUL bytes: 2 for the byte order mark
        // plus 2 for each of the 6 characters of <gpx/>.
        QTest::newRow("utf-16") << QByteArray::fromRawData("\xFF\xFE<\0g\0p\0x\0/\0>\0", 14) << false;
    }

    void sameAsFullReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fast);
        const Outcome full = read(bytes, false);
        const Outcome quick = read(bytes, true);
        const QString diff = difference(full, quick);
        // Content is checked before the route, so a wrong reading is reported ahead of an
        // unexpected handover.
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(quick.fast, fast);
    }

    // A long track in several chunks: constructs cut at every buffer boundary.
    void largeFileAcrossChunks()
    {
        QByteArray body = "<trk><trkseg>";
        // A point takes about 98 bytes, so 40000 of them give roughly 3.9 million, above the 3 MiB
        // demanded below. Shortening the text or the count can break that check.
        for (int i = 0; i < 40000; ++i)
            body += "<trkpt lat=\"" + QByteArray::number(45 + i * 1e-5, 'f', 7) + "\" lon=\"" +
                    QByteArray::number(7 + i * 1e-5, 'f', 7) + "\"><ele>" + QByteArray::number(i) +
                    "</ele><time>2024-01-01T10:00:00Z</time></trkpt>\n";
        body += "</trkseg></trk><wpt lat=\"45.1\" lon=\"7.1\"><name>end</name></wpt>";
        const QByteArray bytes = doc(body);
        QVERIFY(bytes.size() > 3 * (1 << 20));
        const Outcome full = read(bytes, false);
        const Outcome quick = read(bytes, true);
        QVERIFY(quick.fast);
        QCOMPARE(quick.data.trackPoints.size(), 40000);
        const QString diff = difference(full, quick);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Every GPX fixture of the suite, and the real-world corpus where it is present.
    void realFiles()
    {
        QStringList files;
        // A folder that does not exist simply yields no files, so without the corpus the suite's
        // own fixtures are still read.
        for (const QString &dir : QStringList{test::dataFile(QStringLiteral("gpx")),
                                              test::sharedDir() + QStringLiteral("/corpus/gpx")}) {
            QDirIterator it(dir, {QStringLiteral("*.gpx")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        }
        QVERIFY(!files.isEmpty());
        int fast = 0;
        for (const QString &path : files) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const Outcome full = read(bytes, false);
            const Outcome quick = read(bytes, true);
            const QString diff = difference(full, quick);
            QVERIFY2(diff.isEmpty(), qPrintable(path + ": " + diff));
            // The flag adds 1 or 0. How many real files go the fast way depends on what is
            // present, so the check at the end asks only for more than none.
            fast += quick.fast;
        }
        qInfo("%d of %lld files read by the fast path", fast, static_cast<long long>(files.size()));
        QVERIFY(fast > 0);
    }

    // Random edits of a seed file around the characters that matter to XML; both readers
    // must agree on every one (a fixed seed keeps the run repeatable).
    void mutationsAgree()
    {
        // All choices draw on this one sequence, so adding or reordering a draw changes every
        // later round.
        QRandomGenerator rng(20261221);
        // Besides single characters there are whole openers and closers, and \xC3 and \xA9, the
        // two halves of "é". The NUL needs the explicit length, as a plain "\0" literal would
        // convert to an empty array.
        const QByteArray specials[] = {"<",
                                       ">",
                                       "&",
                                       ";",
                                       "\"",
                                       "'",
                                       "/",
                                       "!",
                                       "?",
                                       "[",
                                       "]",
                                       "-",
                                       ":",
                                       "=",
                                       "\r",
                                       "\n",
                                       "\t",
                                       " ",
                                       "x",
                                       "\xC3",
                                       "\xA9",
                                       QByteArray(1, '\0'),
                                       "&#",
                                       "]]>",
                                       "<!--",
                                       "-->",
                                       "<![CDATA[",
                                       "<?",
                                       "?>",
                                       "xmlns",
                                       "xmlns:x=\"\"",
                                       "&amp;",
                                       "lat",
                                       "\xEF\xBB\xBF"};
        int fastCount = 0;
        for (int round = 0; round < 4000; ++round) {
            // Each round starts from the intact seed, so damage does not pile up and one to three
            // edits can leave a file the scanner still reads.
            QByteArray bytes = SEED;
            const int edits = 1 + int(rng.bounded(3));
            for (int k = 0; k < edits; ++k) {
                // The bound is exclusive, so at may equal the size: an insertion can then land at
                // the very end, while removing or truncating there changes nothing. It also works
                // once a truncation has emptied the array, since bounded(1) is 0.
                const int at = int(rng.bounded(bytes.size() + 1));
                switch (rng.bounded(4)) {
                case 0:
                    bytes.remove(at, 1 + int(rng.bounded(4)));
                    break;
                case 1:
                    bytes.insert(at, specials[rng.bounded(int(std::size(specials)))]);
                    break;
                case 2:
                    bytes.truncate(at);
                    break;
                default:
                    // Needs its own range check, because overwriting requires an existing byte.
                    // Any of the 256 values may land here, including ones that break the UTF-8.
                    if (at < bytes.size()) bytes[at] = char(rng.bounded(256));
                    break;
                }
            }
            const Outcome full = read(bytes, false);
            const Outcome quick = read(bytes, true);
            const QString diff = difference(full, quick);
            // The bytes may hold NULs or broken UTF-8, so they are printed percent-encoded, with
            // common markup characters left readable. The message alone is then enough to rebuild
            // the failing input.
            QVERIFY2(diff.isEmpty(),
                     qPrintable(QStringLiteral("round %1: %2\n%3")
                                    .arg(round)
                                    .arg(diff, QString::fromLatin1(bytes.toPercentEncoding(" <>=\"/:")))));
            fastCount += quick.fast;
        }
        // Asks that more than 100 of the 4000 rounds were really read by the scanner, so that
        // handovers alone cannot pass the test.
        QVERIFY(fastCount > 100);
    }
};

VEXA_CORE_TEST_MAIN(TestGpxFastScan)
#include "test_gpxfastscan.moc"
