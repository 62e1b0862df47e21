#include "testmain.h"

#include "files/digitalexport.h"
#include "files/iconindex.h"
#include "sheet/iconlibrary.h"

#include <QtTest>

#include <QSettings>

#include <nlohmann/json.hpp>
#include <zip.h>

using namespace vexa;
using Json = nlohmann::ordered_json;

namespace {

// Answers the export's questions from a script and records what was asked.
struct ScriptedQuestions : ExportQuestions
{
    QString zipAnswer;
    QList<bool> yesAnswers;
    QStringList asked; // titles of the save dialog, texts of the questions
    QString proposed;
    QString filter;

    QString zipPath(const QString &title, const QString &proposedPath, const QString &f) override
    {
        asked << title;
        proposed = proposedPath;
        filter = f;
        return zipAnswer;
    }
    bool yes(const QString &title, const QString &text) override
    {
        asked << title + QLatin1Char('|') + text;
        return yesAnswers.isEmpty() ? false : yesAnswers.takeFirst();
    }
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ZipEntry
{
    QString name;
    bool deflated = false;
    QByteArray data;
};

QList<ZipEntry> unzip(const QString &path)
{
    QList<ZipEntry> out;
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return out;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        ZipEntry e;
        e.name = QString::fromUtf8(st.name);
        e.deflated = st.comp_method == ZIP_CM_DEFLATE;
        if (zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0)) {
            e.data.resize(qsizetype(st.size));
            zip_fread(f, e.data.data(), st.size);
            zip_fclose(f);
        }
        out << e;
    }
    zip_close(z);
    return out;
}

// A saved roadbook whose icons exercise every lookup rule, and the folders that hold them.
struct Fixture
{
    QTemporaryDir root;
    QString doc, res, prog, out;

    Fixture()
    {
        doc = root.filePath("docs/trip.json");
        res = root.filePath("res");
        prog = root.filePath("prog");
        out = root.filePath("out");
        QDir().mkpath(out);
        const QString user = user_icons_dir();
        QDir(user).removeRecursively();
        writeFile(QDir(user).filePath("t01.png"), "user t01");
        writeFile(QDir(res).filePath("Icons/t01.png"), "resource t01");
        writeFile(QDir(res).filePath("Icons/sub/fRaNa.png"), "frana");
        writeFile(QDir(res).filePath("Icons/dup.png"), "dup top");
        writeFile(QDir(res).filePath("Icons/a/dup.png"), "dup nested");
        writeFile(QDir(user).filePath("z/deep.png"), "deep user");
        writeFile(QDir(res).filePath("Icons/deep.png"), "deep resource");
        writeFile(QDir(prog).filePath("_internal/Icons/P03.svg"), "<svg/>");
        writeFile(QDir(prog).filePath("Icons/notes.txt"), "not an image");

        Json icons = Json::array({
            {{"file", "icons/Frana.PNG"},
             {"angle", 10.5},
             {"size", 28},
             {"flipX", true},
             {"name", "Frana.PNG"}},
            {{"file", ""}, {"name", "frana.png"}},
            {{"file", "C:\\Users\\pilot\\Icons\\t01.png"}},
            {{"file", "icons/ReadMe"}},
            {{"file", "/any/where/dup.png"}, {"pos", {1.5, -2.0}}},
            {{"file", "icons/deep.png"}},
            {{"file", " icons/P03.svg "}},
        });
        for (int i = 1; i <= 16; ++i)
            icons.push_back(
                {{"file", QStringLiteral("icons/m%1.png").arg(i, 2, 10, QLatin1Char('0')).toStdString()}});
        Json document = {
            {"meta",
             {{"titolo", "Giro dell'Etna 24"},
              {"km_totali", "12.34"},
              {"note_count", 2},
              {"extra", {1, 2.5}}}},
            {"notes",
             Json::array({{{"num", 1}, {"idx", 0}, {"testo", "città"}, {"icons", icons}},
                          {{"num", 2}, {"idx", 1}, {"icons", Json::array({{{"file", "icons/t01.png"}}})}}})},
            {"track", Json::array({{{"lat", 45.0}, {"lon", 9.0}}, {{"lat", 45.1}, {"lon", 9.1}}})},
        };
        writeFile(doc, QByteArray::fromStdString(document.dump(4)));
    }

    QStringList dirs() const { return _search_dirs(res, prog); }
    QString folder() const { return QDir(out).filePath("Vexa_Reader_pack"); }
};

} // namespace

class TestDigitalExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchFolders()
    {
        const QString cwd = QDir::currentPath();
        QStringList expected{user_icons_dir(), QDir(cwd).filePath("Icons"),
                             QDir(cwd).filePath("_internal/Icons"), "/prog/Icons", "/prog/_internal/Icons"};
        QCOMPARE(_search_dirs(QString(), QStringLiteral("/prog")), expected);
    }

    void fullExport()
    {
        Fixture fx;
        QSettings(QStringLiteral("Dunel"), QStringLiteral("VexaEditor"))
            .setValue(QStringLiteral("mapbox/token"), QStringLiteral("pk.SECRET-TOKEN-4711"));
        ScriptedQuestions q;
        q.zipAnswer = QDir(fx.out).filePath("etna");
        const ExportResult r = esporta_digitale(fx.doc, q, fx.dirs());

        QCOMPARE(q.asked, QStringList{"Esporta digitale (ZIP per Vexa Reader)"});
        QCOMPARE(q.proposed, fx.root.filePath("docs/giro-dell-etna-24_Vexa_Reader_pack.zip"));
        QCOMPARE(q.filter, QStringLiteral("ZIP (*.zip)"));
        QCOMPARE(r.outcome, ExportResult::Outcome::Done);
        const QString zip = QDir(fx.out).filePath("etna.zip");
        QCOMPARE(r.zipPath, zip);
        QVERIFY(!QFile::exists(QDir(fx.out).filePath("Vexa_Reader_pack.zip")));
        QCOMPARE(r.title, QStringLiteral("Esporta digitale"));
        QCOMPARE(r.status, QStringLiteral("Esportazione digitale completata."));

        QStringList report{"OK!",
                           "",
                           "Cartella: " + fx.folder(),
                           "ZIP: " + zip,
                           "",
                           "Icone richieste: 22",
                           "Icone copiate: 6",
                           "Icone mancanti: 16",
                           "Riferimenti riscritti (lower): 3",
                           "",
                           "Mancanti (prime 15):"};
        for (int i = 1; i <= 15; ++i)
            report << QStringLiteral(" - m%1.png").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(r.text, report.join('\n'));
        // The box's details hold every missing name, the sixteenth included.
        QStringList missing;
        for (int i = 1; i <= 16; ++i)
            missing << QStringLiteral("m%1.png").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(r.details, missing.join('\n'));

        // Entries in order; one file per lower-case name, taken by folder precedence and
        // each folder before its sub-folders.
        const QList<ZipEntry> entries = unzip(zip);
        QStringList names;
        for (const ZipEntry &e : entries)
            names << e.name;
        QCOMPARE(names, (QStringList{"Vexa_Reader_pack/", "Vexa_Reader_pack/icons/",
                                     "Vexa_Reader_pack/vexa.json", "Vexa_Reader_pack/icons/deep.png",
                                     "Vexa_Reader_pack/icons/dup.png", "Vexa_Reader_pack/icons/frana.png",
                                     "Vexa_Reader_pack/icons/p03.svg", "Vexa_Reader_pack/icons/t01.png"}));
        for (const ZipEntry &e : entries.mid(2))
            QVERIFY2(e.deflated, qPrintable(e.name));
        QCOMPARE(entries[3].data, QByteArray("deep user"));
        QCOMPARE(entries[4].data, QByteArray("dup top"));
        QCOMPARE(entries[5].data, QByteArray("frana"));
        QCOMPARE(entries[7].data, QByteArray("user t01"));
        QCOMPARE(QDir(fx.folder()).entryList(QDir::Files), QStringList{"vexa.json"});
        QCOMPARE(QDir(fx.folder() + "/icons").entryList(QDir::Files).size(), 5);

        // vexa.json: the document whole, icon paths rewritten, LF and 2-space layout.
        const QByteArray bytes = entries[2].data;
        QCOMPARE(bytes, readAll(fx.folder() + "/vexa.json"));
        QVERIFY(!bytes.contains('\r'));
        QVERIFY(bytes.startsWith("{\n  \"meta\": {\n    \"titolo\": \"Giro dell'Etna 24\",\n"));
        QVERIFY(bytes.contains("\"testo\": \"città\""));
        const Json pack = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        QCOMPARE(pack["meta"]["extra"], Json({1, 2.5}));
        const Json &icons = pack["notes"][0]["icons"];
        const QStringList files{"icons/frana.png", "icons/frana.png", "icons/t01.png", "icons/readme",
                                "icons/dup.png",   "icons/deep.png",  "icons/p03.svg"};
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(QString::fromStdString(icons[i]["file"].get<std::string>()), files[i]);
        QCOMPARE(icons[0]["angle"].get<double>(), 10.5);
        QCOMPARE(icons[0]["name"].get<std::string>(), std::string("Frana.PNG"));
        QCOMPARE(icons[4]["pos"], Json({1.5, -2.0}));
        QCOMPARE(icons[8]["file"].get<std::string>(), std::string("icons/m02.png"));

        QVERIFY(!readAll(zip).contains("SECRET-TOKEN"));
        QVERIFY(!bytes.contains("SECRET-TOKEN"));
    }

    void zipNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("final");
        QTest::newRow("extension added") << "trip"
                                         << "trip.zip";
        QTest::newRow("extension in capitals kept") << "Trip.ZIP"
                                                    << "Trip.ZIP";
        QTest::newRow("first name needs no move") << "Vexa_Reader_pack.zip"
                                                  << "Vexa_Reader_pack.zip";
        QTest::newRow("first name in another case") << "vexa_reader_pack.ZIP"
                                                    << "Vexa_Reader_pack.zip";
    }
    void zipNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, final);
        Fixture fx;
        writeFile(QDir(fx.out).filePath("trip.zip"), "an older file in the way");
        ScriptedQuestions q;
        q.zipAnswer = QDir(fx.out).filePath(chosen);
        const ExportResult r = esporta_digitale(fx.doc, q, fx.dirs());
        QCOMPARE(r.outcome, ExportResult::Outcome::Done);
        QCOMPARE(r.zipPath, QDir(fx.out).filePath(final));
        QCOMPARE(unzip(r.zipPath).size(), 8);
        const QStringList zips = QDir(fx.out).entryList({"*.zip", "*.ZIP"}, QDir::Files);
        QVERIFY2(zips.contains(final), qPrintable(zips.join(',')));
        if (final != QLatin1String("Vexa_Reader_pack.zip")) QVERIFY(!zips.contains("Vexa_Reader_pack.zip"));
    }

    void regeneratingAsksFirst()
    {
        Fixture fx;
        ScriptedQuestions q;
        q.zipAnswer = QDir(fx.out).filePath("a.zip");
        QCOMPARE(esporta_digitale(fx.doc, q, fx.dirs()).outcome, ExportResult::Outcome::Done);
        writeFile(fx.folder() + "/stale.txt", "left from before");

        const QString question =
            "Esporta digitale|La cartella '" + fx.folder() + "' esiste già.\nVuoi rigenerarla?";
        q.asked.clear();
        q.yesAnswers = {false};
        QCOMPARE(esporta_digitale(fx.doc, q, fx.dirs()).outcome, ExportResult::Outcome::Cancelled);
        QCOMPARE(q.asked.last(), question);
        QVERIFY(QFile::exists(fx.folder() + "/stale.txt"));

        q.asked.clear();
        q.yesAnswers = {true};
        QCOMPARE(esporta_digitale(fx.doc, q, fx.dirs()).outcome, ExportResult::Outcome::Done);
        QCOMPARE(q.asked.last(), question);
        QVERIFY(!QFile::exists(fx.folder() + "/stale.txt"));
        QVERIFY(QFile::exists(fx.folder() + "/vexa.json"));
    }

    void notSaved_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("never saved") << QString();
        QTest::newRow("file gone") << QStringLiteral("/nonexistent/trip.json");
    }
    void notSaved()
    {
        QFETCH(QString, path);
        ScriptedQuestions q;
        const ExportResult r = esporta_digitale(path, q, {});
        QCOMPARE(r.outcome, ExportResult::Outcome::NotSaved);
        QCOMPARE(r.title, QStringLiteral("Esporta digitale"));
        QCOMPARE(r.text, QStringLiteral("Prima salva il roadbook (CTRL+S)."));
        QVERIFY(q.asked.isEmpty());
    }

    void cancelledZipDialogWritesNothing()
    {
        Fixture fx;
        ScriptedQuestions q;
        QCOMPARE(esporta_digitale(fx.doc, q, fx.dirs()).outcome, ExportResult::Outcome::Cancelled);
        QVERIFY(QDir(fx.out).isEmpty());
    }

    void failures()
    {
        Fixture fx;
        ScriptedQuestions q;
        q.zipAnswer = QDir(fx.out).filePath("a.zip");
        writeFile(fx.doc, "{ not json");
        ExportResult r = esporta_digitale(fx.doc, q, fx.dirs());
        QCOMPARE(r.outcome, ExportResult::Outcome::Failed);
        QVERIFY(r.text.startsWith("Errore esportazione:\n"));
        QVERIFY(r.text.size() > QString("Errore esportazione:\n").size());
        QVERIFY(QDir(fx.out).isEmpty());

        // A file where the pack folder must go: asked, then the folder cannot be made.
        Fixture fx2;
        writeFile(fx2.folder(), "a file, not a folder");
        q.yesAnswers = {true};
        q.zipAnswer = QDir(fx2.out).filePath("a.zip");
        r = esporta_digitale(fx2.doc, q, fx2.dirs());
        QCOMPARE(r.outcome, ExportResult::Outcome::Failed);
        QVERIFY(r.text.startsWith("Errore esportazione:\n"));
        QVERIFY(!QFile::exists(QDir(fx2.out).filePath("a.zip")));
    }
};

VEXA_CORE_TEST_MAIN(TestDigitalExport)
#include "test_digitalexport.moc"
