// The export pack streams the roadbook: "vexa.json" and the report must be exactly what the
// document read whole as a tree gives (pack_document_from_bytes keeps that path).
#include "testmain.h"

#include "common/jsonbounded.h"
#include "files/digitalexport.h"
#include "files/packstream.h"
#include "track/slug.h"

#include <QtTest>

#include <cstring>

using namespace vexa;

namespace {

// Answers the export's questions without a user: hands back the zip path set by the test, keeps
// the path the export proposed for a later check, and agrees to every yes/no question.
struct Answers : ExportQuestions
{
    QString zip;
    QString proposed;
    QString zipPath(const QString &, const QString &proposedPath, const QString &) override
    {
        proposed = proposedPath;
        return zip;
    }
    bool yes(const QString &, const QString &) override { return true; }
};

// A failed check in here returns from this helper only; the calling test goes on, already marked
// as failed. The file is closed, and so flushed, when f goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so a missing output shows up as a mismatch against
// the expected text.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The extra members go before "icons" and must end with a comma. An "icons" passed in there
// becomes the earlier of two equal keys in the note.
QByteArray note(const QByteArray &icons, const QByteArray &more = QByteArray())
{
    return R"({"num":1,"idx":0,"testo":"t",)" + more + R"("icons":)" + icons + "}";
}

// Both arguments are pasted as JSON text: notes may hold several values separated by commas, more
// must end with a comma.
QByteArray doc(const QByteArray &notes, const QByteArray &more = QByteArray())
{
    return R"({"meta":{"titolo":"Giro","km_totali":"1.00"},)" + more + R"("notes":[)" + notes +
           R"(],"track":[{"lat":45.0,"lon":9.0}]})";
}

QByteArray longText(const char *head, qsizetype bytes)
{
    return QByteArray(head) + QByteArray(bytes, 'x');
}

// What the streamed pass writes for bytes in memory.
QByteArray streamed(const QByteArray &bytes, PackScan &scan)
{
    // The scan comes first because the write follows what it found. It is handed back through the
    // reference, so callers can compare its names and counts too. A failure in either pass gives
    // an empty text, which no written object can equal.
    scan = scan_pack_bytes(bytes);
    if (scan.error) return QByteArray();
    std::string text;
    const auto err = write_pack_bytes(bytes, scan, [&](const char *d, std::size_t n) {
        text.append(d, n);
        return true;
    });
    return err ? QByteArray() : QByteArray::fromStdString(text);
}

// Random roadbook-shaped documents, repeated keys and hostile icon names included.
class DocumentGenerator
{
public:
    // The seed fixes the whole sequence of documents, so a failing one comes back on the next run.
    explicit DocumentGenerator(quint32 seed) : m_rng(seed) {}

    QByteArray root()
    {
        // One to six members, each key drawn anew from the list, so keys repeat often. "notes" and
        // "meta" stand in the list twice and come up two times in six each. The root is always an
        // object, which the tree path needs.
        return members(1 + pick(6), {"meta", "notes", "track", "notes", "a", "meta"}, [&](const char *k) {
            // Five times in six "notes" is an array of up to three notes; otherwise it is any
            // value, so that a "notes" of the wrong type is covered as well.
            if (!std::strcmp(k, "notes")) return pick(6) ? array(pick(4), [&] { return noteValue(); }) : any(1);
            if (!std::strcmp(k, "meta"))
                return members(pick(4), {"titolo", "title", "x"}, [&](const char *) { return pick(3) ? name() : any(2); });
            return any(1);
        });
    }

private:
    // Gives 0 to n - 1, so as a condition pick(6) is true five times in six and pick(8) == 0 holds
    // once in eight.
    int pick(int n) { return int(m_rng.bounded(n)); }
    QByteArray scalar()
    {
        // These are pieces of JSON text, not C++ values, so numbers beyond a double or 64 bits
        // reach the document exactly as spelled here.
        static const char *const values[] = {"0", "-0", "1e400", "0.1", "1e-7", "18446744073709551615", "-12",
                                             "true", "false", "null", "\"\"", "\"t\\u00e8\\n\\\"\"", "2.50",
                                             "[]", "{}", "-1.5E-10", "123456789012345678901234"};
        return values[pick(int(std::size(values)))];
    }
    QByteArray name()
    {
        // Already quoted and escaped for JSON. Some differ only in case, folder or surrounding
        // blanks; others are blank, lack a suffix or name only a folder.
        static const char *const names[] = {"\"A.PNG\"", "\"a.png\"", "\"x/B.svg\"", "\"..\"", "\"\"", "\"  \"",
                                            "\"C:\\\\d\\\\Q.Jpg\"", "\"noext\"", "\"dir/\"", "\"\u00c8.webp\"",
                                            "\"b.png\"", "\" B.PNG \""};
        return names[pick(int(std::size(names)))];
    }
    template <typename F> QByteArray array(int n, F item)
    {
        QByteArrayList items;
        for (int i = 0; i < n; ++i)
            items << item();
        return "[" + items.join(',') + "]";
    }
    // Draws n keys independently, which is what produces the repeated ones, and passes the chosen
    // key on so that the value can depend on it.
    template <typename F> QByteArray members(int n, std::initializer_list<const char *> keys, F value)
    {
        QByteArrayList out;
        for (int i = 0; i < n; ++i) {
            const char *k = keys.begin()[pick(int(keys.size()))];
            out << "\"" + QByteArray(k) + "\":" + value(k);
        }
        return "{" + out.join(',') + "}";
    }
    QByteArray any(int depth)
    {
        // Past depth 3 only scalars are made, which ends the recursion: any(1) nests at most three
        // containers before it reaches scalar(). Above that, draws 0 and 3 both fall to the
        // default, so half of the values are scalars.
        switch (depth > 3 ? 0 : pick(4)) {
        case 1:
            return array(pick(4), [&] { return any(depth + 1); });
        case 2:
            return members(pick(5), {"a", "b", "file", "icons", "notes"}, [&](const char *) { return any(depth + 1); });
        default:
            return scalar();
        }
    }
    QByteArray iconValue()
    {
        if (pick(8) == 0) return any(3);
        return members(pick(5), {"file", "name", "angle", "file", "name", "pos"}, [&](const char *k) {
            // The pick(4) is drawn only for "file" and "name": three in four get a name, the rest
            // any value, so numbers and containers turn up where a name belongs.
            return (!std::strcmp(k, "file") || !std::strcmp(k, "name")) && pick(4) ? name() : any(3);
        });
    }
    QByteArray noteValue()
    {
        if (pick(8) == 0) return any(2);
        return members(pick(6), {"icons", "num", "testo", "icons", "bivio"}, [&](const char *k) {
            if (!std::strcmp(k, "icons")) return pick(6) ? array(pick(5), [&] { return iconValue(); }) : any(2);
            return any(2);
        });
    }

    QRandomGenerator m_rng;
};

// The streamed text and what the scan gathered, against the tree's; the scan for more checks.
PackScan sameScanAsTree(const QByteArray &document, const PackDocument &tree)
{
    PackScan scan;
    const QByteArray text = streamed(document, scan);
    // On failure QCOMPARE leaves the enclosing function with a plain return, which a function
    // returning a PackScan does not allow. The lambda takes that return; callers have to ask
    // currentTestFailed() afterwards.
    [&] {
        QCOMPARE(text, QByteArray::fromStdString(tree.text));
        QStringList names;
        // The names are taken in the order the scan holds them, so the comparison covers their
        // order as well as their spelling.
        for (const auto &[lower, name] : scan.names)
            names << name;
        QCOMPARE(names, tree.iconNames);
        QCOMPARE(scan.unusableNames, tree.unusableNames);
        QCOMPARE(scan.rewritten, tree.rewritten);
    }();
    return scan;
}

} // namespace

// The tree built by pack_document_from_bytes is the reference throughout. Fixed and random
// documents go through scan and write in memory and are compared with it; the fixed ones also go
// through the export on disk. The remaining tests cover a large object whose order may differ,
// documents that must be refused, and a write whose input or sink does not play along.
class TestPackStream : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameTextAsTheTree_data()
    {
        QTest::addColumn<QByteArray>("document");
        // 101 bytes over the limit, counting the leading L.
        const QByteArray cut = longText("L", qsizetype(JSON_MAX_STRING_BYTES) + 100);
        QTest::newRow("icons and icone") << doc(note(R"([{"file":"A/B.PNG","angle":90.5,"size":28,"flipX":true,)"
                                                     R"("pos":[1.5,-2.0],"name":"x\\B.PNG"}])",
                                                     R"("icone":[{"file":"Keep.PNG"}],)"));
        // Mixes parent folders, blanks, a bare folder, a number and missing members, also with a
        // usable "name" beside an unusable "file" and the other way round. In these raw strings
        // C:\\Dir is JSON for C:\Dir.
        QTest::newRow("hostile names") << doc(note(
            R"([{"file":".."},{"file":""},{"file":"../../x.png"},{"file":"C:\\Dir\\Y.png","name":"C:\\Dir\\Y.png"},)"
            R"({"file":"icons/"},{"file":"  "},{"name":".."},{"file":"","name":"Z.svg"},{"angle":3},)"
            R"({"file":7,"name":"n.webp"},{"file":"ok.png","name":".."},{"file":"readme"}])"));
        // Four entries that are the same name once folder and case are ignored, split over two
        // notes so that the match has to hold from one note to the next.
        QTest::newRow("case variants") << doc(note(R"([{"file":"Frana.PNG"},{"file":"frana.png"}])") + "," +
                                              note(R"([{"file":"x/FRANA.png"},{"file":"FRANA.png"}])"));
        QTest::newRow("unicode and escapes")
            << doc(note("[{\"file\":\"città/Ñandú.PNG\",\"name\":\"\\u00c8\\ud83d\\ude00.png\"}]",
                        "\"città\":\"\\\"q\\\" \\\\ \\/ \\t\\n\\r\\b\\f \\u0001 \\u001f é 😀\","
                        "\"\\u00e9k\":\"\\ud83d\\ude00\","));
        // Things that look like icons but do not stand directly in the "icons" array of a note:
        // deeper in a note, in a nested array, under an unknown root member. Notes that are no
        // objects, and "icons" that is a string or an object, come along too.
        QTest::newRow("nested and unknown members kept")
            << doc(note(R"([{"file":"a.png","x":{"y":[1,{"z":null}],"w":{}},"more":[[],[{}]]},5,"s",[{"file":"B.png"}]])",
                        R"("bivio":[{"pivot":[0,1],"punta":[2,3],"th":2.0,"rt":1}],"extra":{"icons":[{"file":"C.png"}]},)") +
                   R"(,5,"x",[1],{"icons":"no"},{"icons":{"file":"D.png"}})",
                   R"("unknown":{"notes":[{"icons":[{"file":"E.png"}]}]},"list":[true,false,null],)");
        QTest::newRow("numbers") << doc(note("[]"), R"("n":[1e400,-1e400,-0,-0.0,0,18446744073709551615,)"
                                                    R"(18446744073709551616,-9223372036854775808,-9223372036854775809,)"
                                                    R"(123456789012345678901234567890,0.1,1e-7,1E+2,5e-324,1e-400,)"
                                                    R"(1.7976931348623157e308,1e16,1e15,123.456e-5,2.50,-1.5E-10],)");
        QTest::newRow("empty containers") << QByteArray(R"({"meta":{},"notes":[],"a":[],"b":{},"c":[[],{}],"d":[{"e":[]}]})");
        QTest::newRow("empty note icons") << doc(note("[]") + "," + note("[{}]") + "," + note(R"([{"file":".."}])"));
        // The long string serves as an icon name, a value and a key. The ".png" of the icon name
        // lies beyond the limit, so the name is left without it.
        QTest::newRow("strings over the cut")
            << doc(note(R"([{"file":"","name":")" + cut + R"(.png"}])",
                        R"("testo_lungo":")" + cut + R"(",")" + cut + R"(":1,)"));
        QTest::newRow("root repeats notes") << QByteArray(R"({"notes":[{"icons":[{"file":"Old.png"}]}],"meta":{"titolo":"A"},)"
                                                          R"("notes":[{"icons":[{"file":"New.PNG"},{"file":".."}]}]})");
        // In an ordered_json a repeated key keeps its first place and takes its last value: "a"
        // reads as [2] and still stands ahead of "notes". A streaming pass meets that value only
        // after the notes have gone by.
        QTest::newRow("root repeats a key around notes")
            << QByteArray(R"({"a":1,"notes":[{"icons":[{"file":"X.PNG"},{"file":""}]}],"b":{"c":1,"c":2},"a":[2]})");
        // The first note repeats "icons" as another array, the second has a plain 5 before the
        // real one. Only the last "icons" counts, so names met in the earlier ones must not be
        // gathered.
        QTest::newRow("note repeats icons") << doc(note(R"([{"file":"Gone.png"},{"file":""}])",
                                                        R"("icons":[{"file":"first.png"}],"k":1,)") + "," +
                                                   note(R"([{"file":"Z.PNG"}])", R"("k":1,"icons":5,"k":2,)"));
        QTest::newRow("note moves a later value ahead")
            << doc(note(R"([{"file":"Late.PNG"}])", R"("testo":"a","num":2,"icons":[{"file":"early.png"}],"testo":"b",)"));
        QTest::newRow("icon repeats file and name")
            << doc(note(R"([{"file":"a.png","name":"b.png","file":"","name":"C.PNG"},{"file":"..","file":"D.png"},)"
                        R"({"name":"x.png","file":"Y.png","name":".."}])"));
        // The second "meta" replaces the first whole rather than being merged with it, so the
        // title comes from " Due " and nothing of "Uno" may survive.
        QTest::newRow("meta repeats the title")
            << QByteArray(R"({"meta":{"titolo":"Uno","title":"T","titolo":5},"notes":[],"meta":{"title":" Due "}})");
        QByteArray wide = "{";
        // Forty members over 25 keys: k0 to k14 come twice, k0 first with 0 and later with 25,
        // while k15 to k24 come once.
        for (int i = 0; i < 40; ++i)
            wide += "\"k" + QByteArray::number(i % 25) + "\":" + QByteArray::number(i) + ",";
        wide += R"("notes":[]})";
        QTest::newRow("wide object repeating keys") << wide;
        QByteArray wideInOrder = "{";
        for (int i = 0; i < 30; ++i)
            wideInOrder += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        // Here all thirty keys return in the same order, so each number is replaced by "again" in
        // the place where its key first stood.
        for (int i = 0; i < 30; ++i)
            wideInOrder += "\"k" + QByteArray::number(i) + "\":\"again\",";
        wideInOrder += R"("notes":[{"icons":[{"file":"W.png"}]}]})";
        QTest::newRow("wide object repeated in order") << wideInOrder;
        // A blank "titolo" and a "title" that is a number leave no usable title, which leads to
        // the fallback name checked at the end of sameTextAsTheTree.
        QTest::newRow("no title") << QByteArray(R"({"meta":{"titolo":"  ","title":7},"notes":[]})");
        QTest::newRow("white space and nesting")
            << QByteArray("  \r\n{ \"meta\" : { } ,\n\t\"notes\" : [ { \"icons\" : [ { \"file\" : \"A.png\" } ] } ] }  \n");
    }
    void sameTextAsTheTree()
    {
        QFETCH(QByteArray, document);
        const PackDocument tree = pack_document_from_bytes(document);
        QVERIFY2(!tree.error, qPrintable(tree.error.value_or(QString())));

        sameScanAsTree(document, tree);
        // A failed check inside the helper does not stop this function, so it is asked for here
        // before the export runs.
        if (QTest::currentTestFailed()) return;

        // The export itself, through the file.
        QTemporaryDir dir;
        // The base name matters: it is the title expected when the document has none.
        const QString path = dir.filePath("Roadbook 1.json");
        writeFile(path, document);
        Answers a;
        a.zip = dir.filePath("out.zip");
        const ExportResult r = esporta_digitale(path, a, {});
        QCOMPARE(r.outcome, ExportResult::Outcome::Done);
        QCOMPARE(readAll(dir.filePath("Vexa_Reader_pack/vexa.json")), QByteArray::fromStdString(tree.text));
        QCOMPARE(r.requested, int(tree.iconNames.size() + tree.unusableNames.size()));
        // The export gets no icons here, so every name it asks for is reported missing, the usable
        // ones first and then the unusable ones.
        QCOMPARE(r.missingNames, tree.iconNames + tree.unusableNames);
        QCOMPARE(r.rewritten, tree.rewritten);
        QCOMPARE(r.textsCut, parse_json_bounded(document.constData(), document.constData() + document.size()).stringsCut);
        // The tree says "roadbook" when there is no title, while the export knows the file and
        // uses its base name, here "Roadbook 1".
        const QString title = tree.title == QLatin1String("roadbook") ? QStringLiteral("Roadbook 1") : tree.title;
        QCOMPARE(a.proposed, dir.filePath(slug(title) + QStringLiteral("_Vexa_Reader_pack.zip")));
    }

    void randomDocumentsSameAsTheTree()
    {
        DocumentGenerator gen(4711);
        for (int i = 0; i < 2000; ++i) {
            const QByteArray document = gen.root();
            const PackDocument tree = pack_document_from_bytes(document);
            QVERIFY2(!tree.error, document.constData());
            const PackScan scan = sameScanAsTree(document, tree);
            // Stops at the first document that differs, instead of repeating the failure for the
            // rest of the 2000.
            if (QTest::currentTestFailed()) return;
            // Without a title the scan leaves the field empty and the tree fills in "roadbook", so
            // the two are brought together before comparing.
            QCOMPARE(scan.title.isEmpty() ? QStringLiteral("roadbook") : scan.title, tree.title);
        }
    }

    // Repeated keys that would move a later value ahead in a large object: the object is not
    // rebuilt whole; its members and values stay, the winners where they stand.
    void largeReorderedObjectKeepsItsMembers()
    {
        QByteArray notes;
        // Even notes hold an unusable name and a usable one, odd notes a single usable one, so
        // both lists of names are exercised at this size too.
        for (int i = 0; i < 20000; ++i)
            notes += (i ? "," : "") + note(i % 2 ? R"([{"file":"X.PNG"}])" : R"([{"file":".."},{"file":"y.png"}])");
        const QByteArray document = R"({"a":1,"meta":{"titolo":"T"},"notes":[)" + notes + R"(],"a":[2]})";
        const PackDocument tree = pack_document_from_bytes(document);
        PackScan scan;
        const QByteArray text = streamed(document, scan);
        QVERIFY(!text.isEmpty());
        // The texts have to differ here. If they were equal, the object would have been put in the
        // tree's order and the checks below would prove nothing about the large case.
        QVERIFY(text != QByteArray::fromStdString(tree.text));
        // A plain nlohmann::json sorts its keys, so the comparison ignores member order and looks
        // at members and values only.
        const nlohmann::json mine = nlohmann::json::parse(text.constData(), text.constData() + text.size());
        QVERIFY(mine == nlohmann::json::parse(tree.text));
        // The winning "a" is the later one, [2], and it must stay behind "notes". Were it absent,
        // indexOf would give -1 and the check would fail as well.
        QVERIFY(text.indexOf("\"notes\"") < text.indexOf("\"a\": ["));
        QCOMPARE(scan.unusableNames, tree.unusableNames);
        QCOMPARE(scan.rewritten, tree.rewritten);
        QCOMPARE(int(scan.names.size()), int(tree.iconNames.size()));
    }

    // A broken document fails with the reader's own reason and leaves nothing behind.
    void refusedAsTheTreeRefuses_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("syntax") << QByteArray("{ not json");
        QTest::newRow("truncated") << QByteArray(R"({"notes":[{"icons":[{"file":"a.png"})");
        QTest::newRow("trailing text") << QByteArray(R"({"notes":[]} x)");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("string") << QByteArray(R"("roadbook")");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("invalid UTF-8") << QByteArray("{\"meta\":{\"titolo\":\"a\xff\"}}");
        // With the object around them the 300 arrays make 301 levels.
        QTest::newRow("too deep") << "{\"a\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}";
        // The 260 arrays sit below five levels of root, notes, note, icons and icon, so the limit
        // is passed while an icon is being read.
        QTest::newRow("too deep in an icon")
            << R"({"notes":[{"icons":[{"x":)" + QByteArray(260, '[') + QByteArray(260, ']') + "}]}]}";
        QTest::newRow("too long a number") << R"({"n":1)" + QByteArray(5000, '0') + "}";
        // The "numbers" row shows that 1e400 alone is accepted, so the reason reported here has to
        // be the comma before the brace.
        QTest::newRow("large number then syntax") << QByteArray(R"({"n":1e400,})");
    }
    void refusedAsTheTreeRefuses()
    {
        QFETCH(QByteArray, document);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.json");
        writeFile(path, document);
        const BoundedJson tree = read_json_file_bounded(path);
        // A valid array or string gives the reader no error of its own; the pack refuses it for
        // not being an object, with this text.
        const QString reason = tree.error.value_or(QStringLiteral("the document is not a JSON object"));
        // Makes sure the row really is a document to refuse: either the reader failed or the value
        // is no object.
        QVERIFY(!tree.error || !tree.value.is_object());

        QCOMPARE(scan_pack_bytes(document).error.value_or(QString()), reason);
        // The zip goes into a folder of its own, apart from bad.json, so anything left behind by
        // the failed export makes the last check fail.
        QDir(dir.path()).mkdir("out");
        Answers a;
        a.zip = dir.filePath("out/p.zip");
        const ExportResult r = esporta_digitale(path, a, {});
        QCOMPARE(r.outcome, ExportResult::Outcome::Failed);
        QCOMPARE(r.text, "Errore esportazione:\n" + QDir::toNativeSeparators(path) + ": " + reason);
        QVERIFY(QDir(dir.filePath("out")).isEmpty());
    }

    // The second pass follows the first one's plan: a document that no longer matches it is
    // refused rather than written with the wrong members.
    void changedDocumentRefused()
    {
        const QByteArray before = R"({"a":1,"a":2,"notes":[{"icons":[{"file":"A.png"}]}]})";
        // Same repeated "a" as before but one note more, so the members no longer line up with
        // what the scan recorded.
        const QByteArray after = R"({"a":1,"a":2,"notes":[{"icons":[{"file":"A.png"}]},{}]})";
        const PackScan scan = scan_pack_bytes(before);
        QVERIFY(!scan.error);
        std::string text;
        const auto err = write_pack_bytes(after, scan, [&](const char *d, std::size_t n) {
            text.append(d, n);
            return true;
        });
        QCOMPARE(err.value_or(QString()), QStringLiteral("the document changed while it was exported"));

        // A file put in the document's place after the scan, with the same members.
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.json");
        writeFile(path, before);
        const PackScan fileScan = scan_pack_file(path);
        QVERIFY(!fileScan.error);
        const auto keep = [](const char *, std::size_t) { return true; };
        // The untouched file is written without error first, so the refusal below can only come
        // from the change.
        QVERIFY(!write_pack_file(path, fileScan, keep));
        // The new name is as long as the old one, so the size and the members stay the same and
        // only the modification time can give the change away.
        writeFile(path, QByteArray(before).replace("A.png", "B.png"));
        QFile touched(path);
        // setFileTime needs an open file, and ReadWrite keeps the content where WriteOnly would
        // empty it.
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // Set five seconds past the recorded time, because a rewrite this soon after the scan
        // could end up with the same time stamp on a coarse file system.
        QVERIFY(touched.setFileTime(QDateTime::fromMSecsSinceEpoch(fileScan.fileModified + 5000),
                                    QFileDevice::FileModificationTime));
        touched.close();
        QCOMPARE(write_pack_file(path, fileScan, keep).value_or(QString()),
                 QStringLiteral("the document changed while it was exported"));

        // A sink that refuses stops the write; its own reason is the one to report.
        const auto refused = write_pack_bytes(before, scan, [](const char *, std::size_t) { return false; });
        // The result is set, which means the write stopped, but its text is empty: the reason
        // belongs to the sink and the caller has to supply it.
        QVERIFY(refused && refused->isEmpty());
    }
};

VEXA_CORE_TEST_MAIN(TestPackStream)
#include "test_packstream.moc"
