/*
 * Builds small roadbook JSON documents, writes them to a temporary folder, runs the `check`
 * command on them through runCli and judges the exit code, the output and the error text. The two
 * builders paste race data into the notes as raw JSON text, so invalid values go in as easily as
 * valid ones. One test reads the findings back as JSON, another compares the output bytes with
 * what the reader, the checks and the JSON writer give when called directly. The expected codes
 * are 0 without error findings, 1 with them and 2 when no check could be made.
 */
#include "clirun.h"

#include "common/catalogue.h"
#include "files/roadbookreader.h"
#include "sheet/iconlibrary.h"
#include "track/racechecks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace vexa;
using namespace vexa::test;

namespace {

// Three notes 5 km apart on a meridian, then a plain point; race data per note (JSON text).
QByteArray roadbook(const QByteArray &n1, const QByteArray &n2, const QByteArray &n3)
{
    QByteArray notes;
    const QByteArray race[] = {n1, n2, n3};
    for (int i = 0; i < 3; ++i) {
        if (i) notes += ',';
        // An empty race text leaves the `openrally` member out altogether, which is not the same
        // document as one with an empty object.
        notes += QByteArray(R"({"num":)") + QByteArray::number(i + 1) + R"(,"idx":)" + QByteArray::number(i) +
                 R"(,"testo":"")" + (race[i].isEmpty() ? QByteArray() : ",\"openrally\":" + race[i]) + '}';
    }
    return R"({"meta":{"titolo":"t"},"notes":[)" + notes +
           R"(],"track":[{"lat":44,"lon":8},{"lat":44.045,"lon":8},{"lat":44.09,"lon":8},{"lat":44.135,"lon":8}]})";
}

// Notes `spacingDeg` apart on a meridian, each with the race data given (JSON text or none),
// then a plain point.
QByteArray roadbookOf(const QList<QByteArray> &races, double spacingDeg)
{
    QByteArray notes, track;
    // Runs one step past the last note: with 2 races it writes track points 0, 1 and 2 but leaves
    // before a third note, so the closing plain point exists even for an empty list.
    for (int i = 0; i <= races.size(); ++i) {
        if (i) track += ',';
        // Nine decimals keep the tiny spacings apart: a step of 0.000001 gives 44.000001000, which
        // a shorter form could round back to 44.
        track += R"({"lat":)" + QByteArray::number(44.0 + i * spacingDeg, 'f', 9) + R"(,"lon":8})";
        if (i == races.size()) break;
        if (i) notes += ',';
        notes += R"({"num":)" + QByteArray::number(i + 1) + R"(,"idx":)" + QByteArray::number(i) +
                 R"(,"testo":"")" + (races[i].isEmpty() ? QByteArray() : ",\"openrally\":" + races[i]) + '}';
    }
    return R"({"meta":{"titolo":"t"},"notes":[)" + notes + R"(],"track":[)" + track + "]}";
}

} // namespace

class TestRaceCli : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // The file is flushed and closed when `f` goes out of scope, so the bytes are on disk before
    // the caller hands the path to the command.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return path;
    }

private Q_SLOTS:
    void exitStatusAndFindings_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("found"); // "num:level:code"
        QTest::newRow("clean") << roadbook(R"({"dz":{},"speed":50})", R"({"fz":{}})", "") << 0 << QStringList{};
        // A warning is listed but leaves the exit code at 0.
        QTest::newRow("warnings only") << roadbook(R"({"danger":3})", "", "") << 0
                                       << QStringList{"1:warning:danger3-without-wps"};
        // The findings follow the notes, and note 3 yields two: its zone has no speed and no later
        // note closes it. The 9 on note 2 is reported as an invalid value.
        QTest::newRow("errors in note order")
            << roadbook(R"({"fz":{}})", R"({"danger":9})", R"({"dz":{}})") << 1
            << QStringList{"1:error:fz-without-dz", "2:error:invalid-value", "3:error:dz-without-speed",
                           "3:error:dz-not-closed"};
    }
    void exitStatusAndFindings()
    {
        QFETCH(QByteArray, doc);
        QFETCH(int, code);
        QFETCH(QStringList, found);
        const CliRun run = runCli({QStringLiteral("check"), write(QStringLiteral("r.json"), doc)});
        QCOMPARE(run.code, code);
        const QJsonArray list = QJsonDocument::fromJson(run.out).object().value("findings").toArray();
        QStringList seen;
        for (const auto &v : list) {
            const QJsonObject o = v.toObject();
            // Exactly num, level, code and text; a new member in the output has to be allowed for
            // here.
            QCOMPARE(o.keys().size(), 4);
            QVERIFY(!o.value("text").toString().isEmpty());
            // The text depends on the language, so it is only required to be there; the comparison
            // rests on number, level and code, as in "1:warning:danger3-without-wps".
            seen.append(QStringLiteral("%1:%2:%3").arg(o.value("num").toInt()).arg(o.value("level").toString(),
                                                                                   o.value("code").toString()));
        }
        QCOMPARE(seen, found);
    }

    // The findings go out as they are found, byte for byte what the whole list gives: many
    // kinds with several on a note and members dropped on reading (with text that needs
    // escaping), none at all, and more than one write's worth.
    void streamedOutput_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<int>("code");
        const QList<QByteArray> kinds = {
            R"({"wpm":{},"fz":{},"danger":3})",
            "{\"wpm\":{},\"dz\":{},\"speed\":\"f\\\"a\\u0001st\",\"stop\":-1}",
            R"({"wps":{"clear":5000},"dss":{},"neutralization":60,"danger":2})",
            "",
            R"({"ass":{},"fn":{},"danger":9})",
            R"({"wpv":{},"dz":{},"speed":40,"fz":{}})",
        };
        // 0.00005 degrees on a meridian is about 5.6 m, so these six notes stand very close
        // together.
        QTest::newRow("many kinds") << roadbookOf(kinds, 0.00005) << 1;
        QTest::newRow("none") << roadbook(R"({"dz":{},"speed":50})", R"({"fz":{}})", "") << 0;
        // 2000 empty entries give notes without race data about 11 cm apart; code 0 means that
        // none of what is found may be an error.
        QTest::newRow("many") << roadbookOf(QList<QByteArray>(2000), 0.000001) << 0;
    }
    void streamedOutput()
    {
        QFETCH(QByteArray, doc);
        QFETCH(int, code);
        const QString path = write(QStringLiteral("s.json"), doc);
        const CliRun run = runCli({QStringLiteral("check"), path, QStringLiteral("--lang"), QStringLiteral("es")});
        QCOMPARE(run.code, code);

        const QString before = Catalogue::instance().lang();
        // The finding texts come from the catalogue, so the direct call must speak the language
        // the command was given or the bytes would differ.
        Catalogue::instance().setLang(QStringLiteral("es"));
        const OpenedRoadbook r = open_roadbook_file(path, IconLibrary());
        // Members dropped on reading are no longer in the track, so they have to be passed to the
        // checks separately.
        const QByteArray whole = race_findings_json(race_check(r.track, r.race_dropped));
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave Spanish set for the tests that follow.
        Catalogue::instance().setLang(before);
        QCOMPARE(run.out, whole);
    }

    void languages()
    {
        const QString path = write(QStringLiteral("l.json"), roadbook(R"({"danger":3})", "", ""));
        const CliRun it = runCli({QStringLiteral("check"), path, QStringLiteral("--lang"), QStringLiteral("it")});
        QVERIFY2(it.out.contains("Pericolo 3"), it.out.constData());
    }

    void unreadableFile()
    {
        // Three ways to get code 2: a file that is not there, one that is not JSON, and no path at
        // all. The missing file must also leave the output empty, with the message in the error
        // text.
        const CliRun missing = runCli({QStringLiteral("check"), m_dir.filePath(QStringLiteral("none.json"))});
        QCOMPARE(missing.code, 2);
        QVERIFY(missing.out.isEmpty());
        QVERIFY(missing.err.contains("Error opening roadbook"));
        const CliRun broken = runCli({QStringLiteral("check"), write(QStringLiteral("b.json"), "{not json")});
        QCOMPARE(broken.code, 2);
        const CliRun usage = runCli({QStringLiteral("check")});
        QCOMPARE(usage.code, 2);
    }
};

VEXA_CORE_TEST_MAIN(TestRaceCli)
#include "test_racecli.moc"
