// Hostile documents: each ends within its time and memory bound, with its message, and leaves
// nothing half done.
#include "clirun.h"
#include "packanswers.h"
#include "testmain.h"

#include "files/digitalexport.h"
#include "common/jsonbounded.h"
#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "track/trackpoint.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace vexa;

namespace {

// Example: nested(2) gives "[[0]]". The text grows by only two bytes a level, so even 74,000
// levels stay below 150 KB and the depth alone is what gets refused.
QByteArray nested(int depth, const QByteArray &inner = "0")
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// The optional extra member comes after the track, so a reader meets it only once the usable part
// is behind it. Notes are always empty here; a row that needs one writes its document by hand.
QByteArray document(const QByteArray &meta, const QByteArray &track, const QByteArray &last = QByteArray())
{
    QByteArray doc = "{\"meta\": " + meta + ", \"notes\": [], \"track\": " + track;
    if (!last.isEmpty()) doc += ", \"extra\": " + last;
    return doc + "}";
}

// Two ordinary points, so a document refused with this track is refused for what the row adds to
// it.
const QByteArray TWO_POINTS = "[{\"lat\": 45.0, \"lon\": 7.0}, {\"lat\": 45.001, \"lon\": 7.001}]";

// Returns an empty path when the file cannot be opened or written in full. Callers verify the path
// themselves, since a QVERIFY in here would not stop the calling test.
QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
    return path;
}

// Linux reports this figure in kilobytes, hence the division. It is the highest value since the
// process started and never goes down, so it also covers the tests and rows that ran before.
long peakRssMb()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

using test::Answers;
using test::noIcons;

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every JSON reader refuses what it cannot hold safely: the roadbook open, the export pack
    // and the command line that runs both.
    void documents_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // part of the failure text; empty: it opens
        // Taken from the library, so the rows follow its wording.
        const QString deep = json_too_deep_text();
        QTest::newRow("74,000 arrays in meta") << document(nested(74000), TWO_POINTS) << deep;
        // Here the depth comes after a complete track, so a reader that has its points already
        // must still refuse the document.
        QTest::newRow("20,000 arrays in the last member")
            << document("{}", TWO_POINTS, nested(20000)) << deep;
        QTest::newRow("deep inside a track element")
            << document("{}",
                        "[{\"lat\": 1, \"lon\": 2, \"x\": " + nested(5000) + "}, {\"lat\": 1, \"lon\": 3}]")
            << deep;
        // Objects count towards the depth just as arrays do. Together with the next row this
        // brackets the cap: 300 levels inside the outer object are refused, 250 are accepted.
        QTest::newRow("objects nested past the cap")
            << document(QByteArray("{\"a\":").repeated(300) + "0" + QByteArray(300, '}'), TWO_POINTS) << deep;
        QTest::newRow("250 levels open") << document(nested(250), TWO_POINTS) << QString();
        // The length is passed explicitly, because a plain C string would end at its first zero
        // and give an empty document.
        QTest::newRow("a NUL byte") << QByteArray("\0\0\0\0", 4) << QString("syntax error");
        // The last three characters are "}]}", so the text stops right after a number with the
        // point, the track and the document all still open.
        QTest::newRow("truncated") << document("{}", TWO_POINTS).chopped(3) << QString("syntax error");
    }

    void documents()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = writeTemp(dir, "doc.json", bytes);
        QVERIFY(!path.isEmpty());

        const OpenedRoadbook opened = open_roadbook_file(path, noIcons());
        // Given the same path as the file read, so that the two status texts can be compared as a
        // whole.
        const OpenedRoadbook fromBytes = read_roadbook(bytes, path, noIcons());
        const PackDocument pack = pack_document_from_bytes(bytes);
        if (message.isEmpty()) {
            QCOMPARE(opened.outcome, OpenedRoadbook::Outcome::Opened);
            QCOMPARE(fromBytes.outcome, OpenedRoadbook::Outcome::Opened);
            QVERIFY(!pack.error);
        } else {
            QCOMPARE(opened.outcome, OpenedRoadbook::Outcome::Failed);
            QVERIFY2(opened.status.contains(message), qPrintable(opened.status));
            QCOMPARE(fromBytes.status, opened.status);
            QVERIFY(pack.error);
            QVERIFY2(pack.error->contains(message), qPrintable(*pack.error));

            Answers a;
            // A destination is supplied so the export can fail only because of the document, and
            // the check below can tell that no ZIP was left behind.
            a.zip = dir.filePath("out.zip");
            const ExportResult r = esporta_digitale(path, a, {});
            QCOMPARE(r.outcome, ExportResult::Outcome::Failed);
            QVERIFY2(r.text.startsWith("Errore esportazione:\n") && r.text.contains(message),
                     qPrintable(r.text));
            QVERIFY(!QFile::exists(a.zip));
        }
        // Holds for the process so far, so a row that runs past the limit also fails the rows
        // after it.
        QVERIFY2(peakRssMb() < 1024, qPrintable(QString::number(peakRssMb())));
    }

    // The command line ends with a message where it used to crash or run away.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("bytes"); // written to doc.json, when not empty
        QTest::addColumn<QString>("message");
        // The device delivers zero bytes without end, so a reader that waited for the end of the
        // file would never return.
        QTest::newRow("roadbook-info /dev/zero")
            << QStringList{"roadbook-info", "/dev/zero"} << QByteArray() << QString("syntax error");
        // "@doc" and "@out" are placeholders: the temporary folder exists only once the row runs,
        // and the test puts the real paths in.
        QTest::newRow("roadbook-info, deep meta")
            << QStringList{"roadbook-info", "@doc"} << document(nested(74000), TWO_POINTS)
            << json_too_deep_text();
        QTest::newRow("pack, deep last member")
            << QStringList{"pack", "@doc", "-o", "@out"} << document("{}", TWO_POINTS, nested(20000))
            << json_too_deep_text();
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        if (!bytes.isEmpty()) QVERIFY(!writeTemp(dir, "doc.json", bytes).isEmpty());
        for (QString &a : args) {
            if (a == "@doc") a = dir.filePath("doc.json");
            if (a == "@out") a = dir.filePath("out.zip");
        }
        const test::CliRun r = test::runCli(args);
        // The two streams are joined, so the message is accepted on either of them.
        const QString said = QString::fromUtf8(r.out) + QString::fromUtf8(r.err);
        // Zero would mean success, so it fails here, and so does a negative code.
        QVERIFY2(r.code > 0, qPrintable(QString::number(r.code) + " " + said));
        QVERIFY2(said.contains(message), qPrintable(said));
        // Matters for the pack row, where a refused document must not leave an output file.
        QVERIFY(!QFile::exists(dir.filePath("out.zip")));
    }

    // A number beyond a double is one unusable value of its field, never a broken document:
    // the rest opens (from bytes and from the file) and the pack reads it too.
    void outOfRangeNumbers_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<int>("points");
        // A double ends near 1.8e308, so 1e400 does not fit. The first of three points loses its
        // latitude and is dropped, which leaves 2.
        QTest::newRow("latitude") << document("{}", "[{\"lat\": 1e400, \"lon\": 7}, {\"lat\": 45, \"lon\": 7},"
                                                    " {\"lat\": 45.1, \"lon\": 7}]")
                                  << 2;
        // The same overflow in another spelling: minus sign, capital E and explicit plus.
        QTest::newRow("negative longitude")
            << document("{}", "[{\"lat\": 45, \"lon\": -1E+400}, {\"lat\": 45, \"lon\": 7}, {\"lat\": 45.1, \"lon\": 7}]")
            << 2;
        // Too large by its digits alone, with no exponent. The title holds "1e400" as text, which
        // is no number and must not disturb the reading; both points stay.
        QTest::newRow("400-digit integer in meta")
            << document("{\"km_totali\": " + QByteArray(400, '9') + ", \"titolo\": \"1e400\"}", TWO_POINTS) << 2;
        // The bad value costs the note its heading but not the note itself, and the same
        // characters inside its text have to survive.
        QTest::newRow("in a note's heading")
            << QByteArray("{\"meta\": {}, \"notes\": [{\"num\": 1, \"idx\": 0, \"cap_hdr\": 1e400,"
                          " \"testo\": \"a 1e400 b\"}], \"track\": ")
                   + TWO_POINTS + "}"
            << 2;
        // Mixes overflow in both directions with 0.5e-400, which is too small for a double and not
        // too large.
        QTest::newRow("in an unknown member") << document("{}", TWO_POINTS, "[1e400, -2e999, 0.5e-400]") << 2;
    }

    void outOfRangeNumbers()
    {
        QFETCH(QByteArray, doc);
        QFETCH(int, points);
        QTemporaryDir dir;
        const QString path = writeTemp(dir, "doc.json", doc);
        QVERIFY(!path.isEmpty());
        // The bytes and the file go through the same checks, so the two ways of opening cannot
        // drift apart.
        for (const OpenedRoadbook &r : {read_roadbook(doc, path, noIcons()), open_roadbook_file(path, noIcons())}) {
            QVERIFY2(r.outcome == OpenedRoadbook::Outcome::Opened, qPrintable(r.status));
            QCOMPARE(r.track.size(), points);
            for (const TrackPoint &p : r.track)
                QVERIFY(std::isfinite(p.lat_trackpoint) && std::isfinite(p.lon_trackpoint));
            // Rows built with document() have no notes, so this is for the row with the heading:
            // the field is absent and the text unchanged.
            if (r.track[0].isNote()) {
                QVERIFY(!r.track[0].noteView().cap_hdr);
                QCOMPARE(r.track[0].noteView().testo, std::optional<QString>(QStringLiteral("a 1e400 b")));
            }
        }
        const BoundedJson parsed = parse_json_bounded(doc.constData(), doc.constData() + doc.size());
        QVERIFY2(!parsed.error, qPrintable(parsed.error.value_or(QString())));
        const BoundedJson read = read_json_file_bounded(path);
        QVERIFY2(!read.error, qPrintable(read.error.value_or(QString())));
        // Reading from memory and from disk must give the same tree, whatever replaced the number.
        QVERIFY(read.value == parsed.value);
        QVERIFY(!pack_document_from_bytes(doc).error);
    }

    // A file over the cap is refused by its size, before it is read: a sparse 2 GiB file costs
    // no memory and no reading, in the library and in a program of its own.
    void oversizedFileRefusedUnread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.json");
        {
            // The inner block closes the file before anything reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Starts like a proper roadbook, so the opening bytes give no reason for a refusal.
            QVERIFY(f.write("{\"meta\": {}, \"track\": [") > 0);
            // One byte over the cap is the smallest size that must be refused.
            QVERIFY(f.resize(JSON_MAX_BYTES + 1)); // sparse: nothing stored beyond the start
        }
        const OpenedRoadbook opened = open_roadbook_file(path, noIcons());
        QCOMPARE(opened.outcome, OpenedRoadbook::Outcome::Failed);
        QVERIFY2(opened.status.contains(json_too_large_text()), qPrintable(opened.status));
        // Compared as an optional, so a read that reports no error fails here as well.
        QCOMPARE(read_json_file_bounded(path).error, std::optional<QString>(json_too_large_text()));

        const test::CliRun r = test::runCli({"roadbook-info", path});
        QVERIFY2(r.code > 0, r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err + r.out).contains(json_too_large_text()), r.err.constData());
        struct rusage children;
        // Gives the largest child that has ended and been waited for, not the sum, and includes
        // programs run by earlier tests. Loading the whole file would take a child well past the
        // 400 MB allowed.
        getrusage(RUSAGE_CHILDREN, &children);
        QVERIFY2(children.ru_maxrss / 1024 < 400, qPrintable(QString::number(children.ru_maxrss / 1024)));
    }

    // Positions no map can show are unusable points, as in a GPX file; the rest open.
    void coordinates_data()
    {
        QTest::addColumn<QByteArray>("track");
        QTest::addColumn<int>("points"); // -1: the document has no usable point
        QTest::newRow("lat 91") << QByteArray("[{\"lat\": 91, \"lon\": 7}, {\"lat\": 45, \"lon\": 7}, "
                                              "{\"lat\": 45.1, \"lon\": 7}]")
                                << 2;
        QTest::newRow("lon 200") << QByteArray("[{\"lat\": 45, \"lon\": 200}, {\"lat\": 45, \"lon\": 7}]")
                                 << 1;
        // The longitude may also be called "lng", and that spelling has to pass the same range
        // check.
        QTest::newRow("lng -180.5") << QByteArray(
                                           "[{\"lat\": 45, \"lng\": -180.5}, {\"lat\": 45, \"lng\": 7}]")
                                    << 1;
        // Floating-point conversion commonly accepts these words, yet neither gives a position.
        // Only the point at 1, 1 is left.
        QTest::newRow("text inf and nan") << QByteArray("[{\"lat\": \"inf\", \"lon\": 7}, {\"lat\": 45, "
                                                        "\"lon\": \"nan\"}, {\"lat\": 1, \"lon\": 1}]")
                                          << 1;
        QTest::newRow("text 1e400") << QByteArray(
                                           "[{\"lat\": \"1e400\", \"lon\": 7}, {\"lat\": 2, \"lon\": 7}]")
                                    << 1;
        // The limits themselves are valid: the ranges are closed at 90 and 180 on both sides.
        QTest::newRow("limits kept") << QByteArray(
                                            "[{\"lat\": 90, \"lon\": 180}, {\"lat\": -90, \"lon\": -180}]")
                                     << 2;
        // Both points lie just outside, one by latitude and one by longitude, so nothing is left
        // to open.
        QTest::newRow("none usable") << QByteArray(
                                            "[{\"lat\": -90.0001, \"lon\": 0}, {\"lat\": 0, \"lon\": 180.1}]")
                                     << -1;
    }

    void coordinates()
    {
        QFETCH(QByteArray, track);
        QFETCH(int, points);
        const OpenedRoadbook r = read_roadbook(document("{}", track), "doc.json", noIcons());
        // The JSON is sound, so the outcome is NoTrack and not Failed, and there are no points to
        // check afterwards.
        if (points < 0) {
            QCOMPARE(r.outcome, OpenedRoadbook::Outcome::NoTrack);
            QCOMPARE(r.status, QStringLiteral("Roadbook senza traccia."));
            return;
        }
        QCOMPARE(r.outcome, OpenedRoadbook::Outcome::Opened);
        QCOMPARE(r.track.size(), points);
        for (const TrackPoint &p : r.track) {
            QVERIFY(std::abs(p.lat_trackpoint) <= 90 && std::abs(p.lon_trackpoint) <= 180);
        }
    }

    // A document cut at every tenth of its length ends in a message, never in a crash or a
    // partial track; the whole one opens.
    void truncation()
    {
        Track track;
        for (int i = 0; i < 400; ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 45.0 + i * 1e-4;
            p.lon_trackpoint = 7.0 + i * 1e-4;
            // Points 0, 50 and so on up to 350 get the numbers 1 to 8. The last point is a note
            // too, and integer division gives it 399 / 50 + 1 = 8.
            p.waypoint_nota = (i % 50 == 0 || i == 399) ? QVariant(i / 50 + 1) : nullValue();
            // The accented letter and the quotation marks take more than one byte each in UTF-8,
            // so a cut can also fall inside a character.
            if (p.isNote()) p.note().testo = QStringLiteral("nota %1 «è»").arg(i);
            track.append(p);
        }
        const QByteArray whole =
            roadbook_document(track, RoadbookMeta{QStringLiteral("Giro"), {}}, noIcons());
        // The whole document must open first, or the failures below would prove nothing about the
        // cuts.
        QCOMPARE(read_roadbook(whole, "doc.json", noIcons()).outcome, OpenedRoadbook::Outcome::Opened);
        for (int tenth = 0; tenth < 10; ++tenth) {
            // Multiplying before dividing keeps the cuts evenly spread. The first is the empty
            // document, which has to fail like the others; the last keeps nine tenths.
            const QByteArray cut = whole.left(whole.size() * tenth / 10);
            const OpenedRoadbook r = read_roadbook(cut, "doc.json", noIcons());
            QCOMPARE(r.outcome, OpenedRoadbook::Outcome::Failed);
            QVERIFY(r.track.isEmpty());
            QVERIFY(pack_document_from_bytes(cut).error);
        }
    }

    // Duplicate keys keep their first place and take the later value, as before; an object with
    // many members is read in linear time.
    void objects()
    {
        const QByteArray twice = "{\"a\": 1, \"b\": 2, \"a\": 3}";
        const BoundedJson dup = parse_json_bounded(twice.constData(), twice.constData() + twice.size());
        QVERIFY(!dup.error);
        // The second "a" overwrites the value with 3 but stays ahead of "b", where the key first
        // appeared.
        QCOMPARE(QString::fromStdString(dup.value.dump()), QStringLiteral("{\"a\":3,\"b\":2}"));

        QByteArray wide = "{";
        // The keys repeat after 150,000: member 150000 is "k0" again and the last, 199999, is
        // "k49999". Scanning the earlier members for each new key would take more than ten billion
        // comparisons.
        for (int i = 0; i < 200000; ++i)
            wide += (i ? ",\"k" : "\"k") + QByteArray::number(i % 150000) + "\":" + QByteArray::number(i);
        wide += "}";
        const BoundedJson w = parse_json_bounded(wide.constData(), wide.constData() + wide.size());
        QVERIFY(!w.error);
        QCOMPARE(w.value.size(), std::size_t(150000));
        // The later of the two values for "k0", from i = 150000; the next check shows that the key
        // still comes first.
        QCOMPARE(w.value["k0"].get<int>(), 150000);
        QCOMPARE(w.value.begin().key(), std::string("k0"));
    }
};

VEXA_CORE_TEST_MAIN(TestHostileInput)
#include "test_hostileinput.moc"
