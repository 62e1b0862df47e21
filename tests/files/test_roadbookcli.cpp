#include "clirun.h"
#include "testmain.h"

#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "track/gpximport.h"
#include "track/trackmath.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace vexa;

namespace {

using Run = test::CliRun;

Run cli(const QStringList &args)
{
    return test::runCli(args);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString corpusFile()
{
    return test::realGpx(QStringLiteral("commons-dost__Ennstalerhuette_und_Tamischbachturm.gpx"));
}

} // namespace

class TestRoadbookCli : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void gpxToRoadbookWritesWhatSaveWrites_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("title");
        QTest::newRow("source name as title")
            << QStringList() << "commons-dost__Ennstalerhuette_und_Tamischbachturm";
        QTest::newRow("given title") << QStringList{"--title", "Giro dell'Etna"} << "Giro dell'Etna";
    }
    void gpxToRoadbookWritesWhatSaveWrites()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, title);
        const QString out = m_dir.filePath("cli.json");
        const Run r = cli(QStringList{"gpx-to-roadbook", corpusFile(), "-o", out} + extra);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QByteArray("Roadbook saved.\n"));

        const GpxImportResult imported = import_gpx_file(corpusFile());
        QVERIFY(imported.ok);
        const QString expected = m_dir.filePath("editor.json");
        QVERIFY(save_roadbook_file(expected, imported.track, {title, {}}, IconLibrary()).ok);
        QCOMPARE(readAll(out), readAll(expected));
    }

    void roadbookInfoAndPack()
    {
        const QString doc = m_dir.filePath("giro.json");
        QCOMPARE(cli({"gpx-to-roadbook", corpusFile(), "--thin", "-o", doc}).code, 0);

        const Run info = cli({"roadbook-info", doc});
        QCOMPARE(info.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(info.out).object();
        QCOMPARE(o.value("source").toString(), QStringLiteral("giro"));
        const QJsonArray notes = o.value("notes").toArray();
        QVERIFY(notes.size() >= 2);
        QCOMPARE(notes.last().toObject().value("num").toInt(), notes.size());
        QCOMPARE(o.value("status").toString(),
                 QStringLiteral("Opened: giro.json  |  Notes: %1").arg(notes.size()));
        QVERIFY(o.value("points").toInt() > notes.size());

        const QString zip = m_dir.filePath("packs/giro.zip");
        for (int round = 0; round < 2; ++round) { // the second run regenerates the folder
            const Run pack = cli({"pack", doc, "-o", zip});
            QCOMPARE(pack.code, 0);
            const QString text = QString::fromUtf8(pack.out);
            QVERIFY(text.startsWith("OK!\n\nCartella: " + m_dir.filePath("packs/Vexa_Reader_pack") + '\n'));
            QVERIFY(text.contains("\nZIP: " + zip + '\n'));
            QVERIFY(QFile::exists(zip));
        }
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("not a roadbook")
            << QStringList{"roadbook-info", "@bad"} << 1 << "— — 0 punti — Error opening roadbook: ";
        QTest::newRow("pack never saved")
            << QStringList{"pack", "@missing", "-o", "@x.zip"} << 1 << "Esporta digitale";
        QTest::newRow("pack needs -o")
            << QStringList{"pack", "@bad"} << 2 << "vexa-cli pack: needs -o OUT.zip";
        QTest::newRow("gpx needs -o")
            << QStringList{"gpx-to-roadbook", "in.gpx"} << 2 << "vexa-cli gpx-to-roadbook: needs -o OUT.json";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, firstLine);
        QFile bad(m_dir.filePath("bad"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not json");
        bad.close();
        for (QString &a : args)
            if (a.startsWith('@')) a = m_dir.filePath(a.mid(1));
        const Run r = cli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(QString::fromUtf8(r.err).startsWith(firstLine), r.err.constData());
        QVERIFY(r.out.isEmpty());
    }
};

VEXA_CORE_TEST_MAIN(TestRoadbookCli)
#include "test_roadbookcli.moc"
