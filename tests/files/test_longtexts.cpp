// Strings far longer than any real text are cut while they are read, so one hostile string
// cannot multiply in memory; every shorter text reads exactly as written.
#include "packanswers.h"
#include "testmain.h"

#include "common/jsonbounded.h"
#include "files/digitalexport.h"
#include "files/roadbookreader.h"
#include "sheet/iconlibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <istream>
#include <iterator>

using namespace vexa;

namespace {

// Runs the bytes through LongStringsCut with the given limit and returns what comes out. The
// filter works while it is being read, so the count goes to *cut only after the stream has been
// drained.
std::string throughCut(const QByteArray &in, std::size_t limit, int *cut)
{
    MemoryStreamBuffer memory(in.constData(), in.constData() + in.size());
    LongStringsCut filter(memory, limit);
    std::istream stream(&filter);
    // Stream buffer iterators take the raw bytes, white space included; formatted reads would skip
    // it and spoil a byte for byte comparison.
    std::string out{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    *cut = filter.cut();
    return out;
}

using test::Answers;
using test::noIcons;

// The title is pasted in as JSON text, so the caller escapes quotes and backslashes itself. The
// two track points are what readersCutAndSay counts later.
QByteArray roadbook(const QByteArray &title)
{
    return "{\"meta\": {\"titolo\": \"" + title +
           "\"}, \"notes\": [{\"num\": 1, \"idx\": 0, \"testo\": \"Start\"}], "
           "\"track\": [{\"lat\": 45.0, \"lon\": 7.0}, {\"lat\": 45.001, \"lon\": 7.001}]}";
}

} // namespace

class TestLongTexts : public QObject
{
    Q_OBJECT

private slots:
    void cutAtWholeCharacters_data()
    {
        // Each row becomes one run of cutAtWholeCharacters, which fetches these columns by name
        // and type.
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<int>("cut");
        // Limit 8 bytes of JSON text per string.
        QTest::newRow("short texts unchanged") << QByteArray("{\"a\":\"abcdefgh\",\"b\":[1e400,\"x\\\"y\"]}")
                                               << QByteArray("{\"a\":\"abcdefgh\",\"b\":[1e400,\"x\\\"y\"]}") << 0;
        // Twelve bytes against a limit of 8: "abcdefgh" stays, "ijkl" goes, and the closing quote
        // and the 2 after it still come through.
        QTest::newRow("value") << QByteArray("[\"abcdefghijkl\",2]") << QByteArray("[\"abcdefgh\",2]") << 1;
        QTest::newRow("key") << QByteArray("{\"abcdefghijk\":1}") << QByteArray("{\"abcdefgh\":1}") << 1;
        // Seven letters leave room for one byte, but the letter after them takes two (c3 a8). Both
        // are kept, so the string ends at 9 bytes rather than in the middle of a character.
        QTest::newRow("UTF-8 sequence finished") << QByteArray("[\"abcdefg\xc3\xa8xyz\"]")
                                                 << QByteArray("[\"abcdefg\xc3\xa8\"]") << 1;
        QTest::newRow("escape finished") << QByteArray("[\"abcdefg\\nXYZ\"]") << QByteArray("[\"abcdefg\\n\"]") << 1;
        // The backslash is byte 8 and the escape needs six bytes, so 13 remain.
        QTest::newRow("unicode escape finished")
            << QByteArray("[\"abcdefg\\u00e9XYZ\"]") << QByteArray("[\"abcdefg\\u00e9\"]") << 1;
        // Both halves count as one character: 7 + 12 = 19 bytes stay. Stopping after the first
        // half would leave a lone surrogate, which the JSON parser refuses.
        QTest::newRow("surrogate pair kept whole")
            << QByteArray("[\"abcdefg\\ud83d\\ude00XY\"]") << QByteArray("[\"abcdefg\\ud83d\\ude00\"]") << 1;
        // The dropped tail still has to be read escape by escape. Taking its \" for the end of the
        // string would turn the rest of the document inside out.
        QTest::newRow("escaped quote in the dropped part")
            << QByteArray("[\"abcdefghij\\\"k\\\\\",1,\"ok\"]") << QByteArray("[\"abcdefgh\",1,\"ok\"]") << 1;
        QTest::newRow("two strings") << QByteArray("[\"0123456789\",\"abcdefghij\"]")
                                     << QByteArray("[\"01234567\",\"abcdefgh\"]") << 2;
    }
    void cutAtWholeCharacters()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QFETCH(int, cut);
        int n = -1;
        const std::string got = throughCut(in, 8, &n);
        QCOMPARE(QByteArray::fromStdString(got), out);
        QCOMPARE(n, cut);
        // 1e400 overflows a double and nlohmann refuses it, so that row is checked for its bytes
        // only.
        if (!in.contains("1e400")) QVERIFY(nlohmann::json::accept(got));
    }

    // Across the filter's reading blocks, a long string still ends in one place.
    void cutAcrossBlocks()
    {
        // Only the first string passes the limit of 100000; the ten b's after it show that
        // counting starts again for the next string.
        const QByteArray in = "[\"" + QByteArray(300000, 'a') + "\",\"" + QByteArray(10, 'b') + "\"]";
        int n = 0;
        const std::string got = throughCut(in, 100000, &n);
        QCOMPARE(n, 1);
        QCOMPARE(QByteArray::fromStdString(got), "[\"" + QByteArray(100000, 'a') + "\",\"" + QByteArray(10, 'b') + "\"]");
    }

    // Each reader cuts a hostile title and says so; a real document reads byte for byte.
    void readersCutAndSay()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray longTitle(qsizetype(JSON_MAX_STRING_BYTES) + 4096, 'T');
        const QByteArray hostile = roadbook(longTitle);
        const QByteArray normal = roadbook("Giro \\u00e8 \\\"bello\\\"");
        const QString path = dir.filePath(QStringLiteral("long.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(hostile), hostile.size());
        f.close();

        const QString said = json_strings_cut_text(1);
        QVERIFY(said.contains(QLatin1String("16")));
        // The same document is read once from the file and once from memory, and both ways must
        // cut and report alike.
        for (const OpenedRoadbook &r : {open_roadbook_file(path, noIcons()), read_roadbook(hostile, path, noIcons())}) {
            QCOMPARE(r.outcome, OpenedRoadbook::Outcome::Opened);
            // The title is plain ASCII, so its length in QChars equals its length in bytes.
            QCOMPARE(r.title.size(), qsizetype(JSON_MAX_STRING_BYTES));
            QCOMPARE(r.longTextsCut, 1);
            QVERIFY2(r.status.endsWith(said), qPrintable(r.status.right(200)));
            QCOMPARE(r.track.size(), 2);
        }
        const BoundedJson tree = read_json_file_bounded(path);
        QVERIFY(!tree.error);
        QCOMPARE(tree.stringsCut, 1);
        QCOMPARE(tree.value["meta"]["titolo"].get_ref<const std::string &>().size(), JSON_MAX_STRING_BYTES);
        QCOMPARE(parse_json_bounded(hostile.constData(), hostile.constData() + hostile.size()).stringsCut, 1);
        Answers answers;
        answers.zip = dir.filePath(QStringLiteral("pack.zip"));
        const ExportResult packed = esporta_digitale(path, answers, {});
        QCOMPARE(packed.outcome, ExportResult::Outcome::Done);
        QVERIFY2(packed.text.contains(said), qPrintable(packed.text));

        const OpenedRoadbook r = read_roadbook(normal, path, noIcons());
        QCOMPARE(r.title, QStringLiteral("Giro \u00e8 \"bello\""));
        QCOMPARE(r.longTextsCut, 0);
        QVERIFY(!r.status.contains(said));
        const BoundedJson plain = parse_json_bounded(normal.constData(), normal.constData() + normal.size());
        QCOMPARE(plain.stringsCut, 0);
        // An ordered_json dumps its members in the order read, so this also catches members that
        // changed places ("num" comes before "idx" in the note).
        QCOMPARE(plain.value.dump(), nlohmann::ordered_json::parse(normal.toStdString()).dump());
    }
};

VEXA_CORE_TEST_MAIN(TestLongTexts)
#include "test_longtexts.moc"
