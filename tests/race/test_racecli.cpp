#include "clirun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace vexa::test;

namespace {

// Three notes 5 km apart on a meridian, then a plain point; race data per note (JSON text).
QByteArray roadbook(const QByteArray &n1, const QByteArray &n2, const QByteArray &n3)
{
    QByteArray notes;
    const QByteArray race[] = {n1, n2, n3};
    for (int i = 0; i < 3; ++i) {
        if (i) notes += ',';
        notes += QByteArray(R"({"num":)") + QByteArray::number(i + 1) + R"(,"idx":)" + QByteArray::number(i) +
                 R"(,"testo":"")" + (race[i].isEmpty() ? QByteArray() : ",\"openrally\":" + race[i]) + '}';
    }
    return R"({"meta":{"titolo":"t"},"notes":[)" + notes +
           R"(],"track":[{"lat":44,"lon":8},{"lat":44.045,"lon":8},{"lat":44.09,"lon":8},{"lat":44.135,"lon":8}]})";
}

} // namespace

class TestRaceCli : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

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
        QTest::newRow("warnings only") << roadbook(R"({"danger":3})", "", "") << 0
                                       << QStringList{"1:warning:danger3-without-wps"};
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
            QCOMPARE(o.keys().size(), 4);
            QVERIFY(!o.value("text").toString().isEmpty());
            seen.append(QStringLiteral("%1:%2:%3").arg(o.value("num").toInt()).arg(o.value("level").toString(),
                                                                                   o.value("code").toString()));
        }
        QCOMPARE(seen, found);
    }

    void languages()
    {
        const QString path = write(QStringLiteral("l.json"), roadbook(R"({"danger":3})", "", ""));
        const CliRun it = runCli({QStringLiteral("check"), path, QStringLiteral("--lang"), QStringLiteral("it")});
        QVERIFY2(it.out.contains("Pericolo 3"), it.out.constData());
    }

    void unreadableFile()
    {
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
