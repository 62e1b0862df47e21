/*
 * Runs the digital export from a saved roadbook to a finished ZIP and compares the result down to
 * entry order, file modes and bytes. A test puts a document and icon folders on disk,
 * ScriptedQuestions answers in place of the user, and esporta_digitale() builds the folder
 * Vexa_Reader_pack beside the chosen ZIP and packs it. The returned texts and counts are then
 * checked against that folder and against what unzip() reads back. Replies are used up in order,
 * so a test has to set them before each export.
 */
#include "testmain.h"

#include "files/digitalexport.h"
#include "files/iconindex.h"
#include "files/roadbookreader.h"
#include "sheet/iconlibrary.h"

#include <QtTest>

#include <QImage>
#include <QSettings>

#include <nlohmann/json.hpp>
#include <zip.h>

using namespace vexa;
using Json = nlohmann::ordered_json;

namespace {

// Answers the export's questions from a script and records what was asked.
struct ScriptedQuestions : ExportQuestions
{
    // Left unset, this acts as a cancelled save dialog.
    QString zipAnswer;
    // Taken from the front, one for each question. Once the list is used up the answer is no, so a
    // question a test did not foresee never leads to a folder being replaced.
    QList<bool> yesAnswers;
    QStringList asked; // titles of the save dialog, texts of the questions
    // This and the filter are overwritten by each save dialog, so they hold what the latest one
    // offered.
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
        // Title and text share one entry with a bar between them, so a single comparison covers
        // both.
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

// Holds copies of everything, so an entry stays usable after the archive has been closed.
struct ZipEntry
{
    QString name;
    bool deflated = false;
    QByteArray data;
    // Stays -1 when the attributes cannot be read, a value that no system byte from the archive
    // can take.
    int opsys = -1;
    zip_uint32_t attributes = 0; // external attributes; Unix mode in the high half
};

// Lists the entries by index, that is in the order they have in the archive, which the order
// checks rely on. An archive that cannot be opened gives an empty list, so comparing its names or
// count fails.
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
        // The name belongs to the open archive, so it has to be copied before zip_close().
        e.name = QString::fromUtf8(st.name);
        e.deflated = st.comp_method == ZIP_CM_DEFLATE;
        zip_uint8_t opsys = 0;
        if (zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &opsys, &e.attributes) == 0) e.opsys = opsys;
        if (zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0)) {
            // zip_fread() fills memory it is given and does not grow it, so the array takes the
            // entry's uncompressed size first.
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
    // Deletes the whole tree together with the fixture. The four paths below all lie inside it.
    QTemporaryDir root;
    QString doc, res, prog, out;

    Fixture()
    {
        doc = root.filePath("docs/trip.json");
        res = root.filePath("res");
        prog = root.filePath("prog");
        out = root.filePath("out");
        // Created empty. The ZIP and the pack folder go here, and a cancelled export, or one that
        // fails on a bad document, must leave it empty.
        QDir().mkpath(out);
        const QString user = user_icons_dir();
        // This folder is not under the temporary root and outlives the fixture, so icons left
        // there by an earlier one would otherwise take part in the lookup.
        QDir(user).removeRecursively();
        // t01.png is in two search folders with different contents, so the packed bytes tell which
        // was taken. The user's copy has to win.
        writeFile(QDir(user).filePath("t01.png"), "user t01");
        writeFile(QDir(res).filePath("Icons/t01.png"), "resource t01");
        writeFile(QDir(res).filePath("Icons/sub/fRaNa.png"), "frana");
        // dup.png lies at two depths of one search folder, and the upper one has to win. deep.png
        // is nested in the user folder but at the top of the resource folder, and there the user's
        // wins: the order of folders counts before depth.
        writeFile(QDir(res).filePath("Icons/dup.png"), "dup top");
        writeFile(QDir(res).filePath("Icons/a/dup.png"), "dup nested");
        writeFile(QDir(user).filePath("z/deep.png"), "deep user");
        writeFile(QDir(res).filePath("Icons/deep.png"), "deep resource");
        writeFile(QDir(prog).filePath("_internal/Icons/P03.svg"), "<svg/>");
        // No icon refers to this file, so it must not turn up in the pack.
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
        // m01.png to m16.png exist in no folder. Sixteen is one more than the fifteen names the
        // report lists, which tests its cut-off.
        for (int i = 1; i <= 16; ++i)
            icons.push_back(
                {{"file", QStringLiteral("icons/m%1.png").arg(i, 2, 10, QLatin1Char('0')).toStdString()}});
        // Json keeps its keys in the order written here, and fullExport() compares the opening
        // bytes of vexa.json with it. The member "extra" is there to show that data unrelated to
        // icons passes through with its number types.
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
        // Indented by four, while the pack uses two, so vexa.json cannot pass its layout check as
        // a plain copy of this file.
        writeFile(doc, QByteArray::fromStdString(document.dump(4)));
    }

    QStringList dirs() const { return _search_dirs(res, prog); }
    // The pack folder's name is fixed. Only its parent follows from where the ZIP is put.
    QString folder() const { return QDir(out).filePath("Vexa_Reader_pack"); }
};

} // namespace

class TestDigitalExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchFolders()
    {
        // The working folder is part of the search list, so the expected paths have to be built at
        // run time.
        const QString cwd = QDir::currentPath();
        QStringList expected{user_icons_dir(), QDir(cwd).filePath("Icons"),
                             QDir(cwd).filePath("_internal/Icons"), "/prog/Icons", "/prog/_internal/Icons"};
        // Without a resource folder five places remain: the user's icons, then Icons and
        // _internal/Icons under the working folder, then the same two under the program folder.
        QCOMPARE(_search_dirs(QString(), QStringLiteral("/prog")), expected);
    }

    void fullExport()
    {
        Fixture fx;
        // Puts a private value into the application's settings, so that the last checks can look
        // for it in the ZIP and in vexa.json.
        QSettings(QStringLiteral("Dunel"), QStringLiteral("VexaEditor"))
            .setValue(QStringLiteral("mapbox/token"), QStringLiteral("pk.SECRET-TOKEN-4711"));
        ScriptedQuestions q;
        // Chosen without an extension, so the archive has to end up as etna.zip.
        q.zipAnswer = QDir(fx.out).filePath("etna");
        const ExportResult r = esporta_digitale(fx.doc, q, fx.dirs());

        // The save dialog is all that is asked: the pack folder does not exist yet, so there is
        // nothing to confirm.
        QCOMPARE(q.asked, QStringList{"Esporta digitale (ZIP per Vexa Reader)"});
        // The proposal lies beside the document but is named after its title, not after trip.json.
        // "Giro dell'Etna 24" becomes giro-dell-etna-24, in lower case with hyphens for the blanks
        // and the apostrophe.
        QCOMPARE(q.proposed, fx.root.filePath("docs/giro-dell-etna-24_Vexa_Reader_pack.zip"));
        QCOMPARE(q.filter, QStringLiteral("ZIP (*.zip)"));
        QCOMPARE(r.outcome, ExportResult::Outcome::Done);
        const QString zip = QDir(fx.out).filePath("etna.zip");
        QCOMPARE(r.zipPath, zip);
        // Once the ZIP has its chosen name, no archive may remain under the pack's own name.
        QVERIFY(!QFile::exists(QDir(fx.out).filePath("Vexa_Reader_pack.zip")));
        QCOMPARE(r.title, QStringLiteral("Esporta digitale"));
        QCOMPARE(r.status, QStringLiteral("Esportazione digitale completata."));

        // Requests are counted by lower-case name, so Frana.PNG and frana.png are one. Five names
        // that are found and sixteen m names that are not make 21, and ReadMe, which has no
        // extension, is in neither group. The 3 rewritten references agree with the three file
        // names that hold capitals: Frana.PNG, ReadMe and P03.svg.
        QStringList report{"OK!",
                           "",
                           "Cartella: " + fx.folder(),
                           "ZIP: " + zip,
                           "",
                           "Icone richieste: 21",
                           "Icone copiate: 5",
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
        // The first two entries are folders and have no data to compress, so the check starts at
        // the third.
        for (const ZipEntry &e : entries.mid(2))
            QVERIFY2(e.deflated, qPrintable(e.name));
        // Unpacked, folders are rwxr-xr-x and files rw-r--r--, whatever the writer's own modes.
        for (const ZipEntry &e : entries) {
            const bool folder = e.name.endsWith(QLatin1Char('/'));
            QCOMPARE(e.opsys, int(ZIP_OPSYS_UNIX));
            // In octal the high half shows file type and permissions together: 40755 for a folder,
            // 100644 for a regular file.
            QCOMPARE(QString::number(e.attributes >> 16, 8), QString(folder ? "40755" : "100644"));
            QCOMPARE(bool(e.attributes & 0x10), folder);
        }
        // The indexes follow the list of names above: 3 is deep.png, 4 dup.png, 5 frana.png and 7
        // t01.png.
        QCOMPARE(entries[3].data, QByteArray("deep user"));
        QCOMPARE(entries[4].data, QByteArray("dup top"));
        QCOMPARE(entries[5].data, QByteArray("frana"));
        QCOMPARE(entries[7].data, QByteArray("user t01"));
        // The pack folder stays on disk beside the ZIP, with the same document and icons in it.
        QCOMPARE(QDir(fx.folder()).entryList(QDir::Files), QStringList{"vexa.json"});
        QCOMPARE(QDir(fx.folder() + "/icons").entryList(QDir::Files).size(), 5);

        // vexa.json: the document whole, icon paths rewritten, LF and 2-space layout.
        const QByteArray bytes = entries[2].data;
        QCOMPARE(bytes, readAll(fx.folder() + "/vexa.json"));
        QVERIFY(!bytes.contains('\r'));
        QVERIFY(bytes.startsWith("{\n  \"meta\": {\n    \"titolo\": \"Giro dell'Etna 24\",\n"));
        QVERIFY(bytes.contains("\"testo\": \"città\""));
        // Parsed with explicit bounds, so the parser takes exactly the bytes read from the
        // archive.
        const Json pack = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        QCOMPARE(pack["meta"]["extra"], Json({1, 2.5}));
        const Json &icons = pack["notes"][0]["icons"];
        // Whatever stood before the name, be it a Windows folder, an absolute path or a blank,
        // each reference becomes icons/ and the lower-case file name. ReadMe is rewritten too,
        // although it is not counted as an icon.
        const QStringList files{"icons/frana.png", "icons/frana.png", "icons/t01.png", "icons/readme",
                                "icons/dup.png",   "icons/deep.png",  "icons/p03.svg"};
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(QString::fromStdString(icons[i]["file"].get<std::string>()), files[i]);
        // Beside `file`, the members keep their values: the angle is still 10.5, the name still
        // has its capitals and the position is unchanged.
        QCOMPARE(icons[0]["angle"].get<double>(), 10.5);
        QCOMPARE(icons[0]["name"].get<std::string>(), std::string("Frana.PNG"));
        QCOMPARE(icons[4]["pos"], Json({1.5, -2.0}));
        // Seven references come before the m names, so index 7 is m01 and index 8 is m02. An icon
        // that was not found still keeps its reference in the document.
        QCOMPARE(icons[8]["file"].get<std::string>(), std::string("icons/m02.png"));

        QVERIFY(!readAll(zip).contains("SECRET-TOKEN"));
        QVERIFY(!bytes.contains("SECRET-TOKEN"));
    }

    // One icon under several spellings (case, a Windows folder, a pack folder) is found by the
    // drawing side and the pack alike, and counted and packed as the one file it is.
    void spellingsDrawnAndPacked()
    {
        QTemporaryDir root;
        const QString lib = root.filePath("lib");
        QDir().mkpath(lib + "/nested");
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(lib + "/nested/a04_attenzione.png"));
        const QStringList spellings{"A04_Attenzione.PNG", "C:\\Roadbooks\\Icons\\a04_attenzione.png",
                                    "icons/a04_ATTENZIONE.png", " a04_attenzione.png "};
        Json icons = Json::array();
        for (const QString &s : spellings)
            icons.push_back({{"file", s.toStdString()}});
        const Json document = {
            {"meta", {{"titolo", "spellings"}}},
            {"notes", Json::array({{{"num", 1}, {"idx", 0}, {"icons", icons}}})},
            {"track", Json::array({{{"lat", 45.0}, {"lon", 9.0}}, {{"lat", 45.1}, {"lon", 9.1}}})},
        };
        const QByteArray bytes = QByteArray::fromStdString(document.dump());
        const QString doc = root.filePath("doc.json");
        writeFile(doc, bytes);

        // Drawing: every spelling is read back as the library file the painters open.
        const OpenedRoadbook opened = read_roadbook(bytes, doc, IconLibrary::fromFolders({lib}));
        QCOMPARE(opened.outcome, OpenedRoadbook::Outcome::Opened);
        // The note has idx 0, so its icons hang on the first track point. A note without icons
        // would give an empty list here and fail at the size check, not at the access.
        const QList<IconRecord> read = opened.track[0].noteView().icone.value_or(QList<IconRecord>());
        QCOMPARE(read.size(), spellings.size());
        // No spelling mentions the nested folder, so the full path can only come from a search of
        // the library by file name.
        for (const IconRecord &icon : read)
            QCOMPARE(icon.file, lib + "/nested/a04_attenzione.png");

        // Packing: one name requested, one file copied, one file in the ZIP.
        ScriptedQuestions q;
        q.zipAnswer = root.filePath("out/p.zip");
        QDir().mkpath(root.filePath("out"));
        // lib is the only search folder, so an icon left in the user's folder cannot be found in
        // its place.
        const ExportResult r = esporta_digitale(doc, q, {lib});
        QCOMPARE(r.outcome, ExportResult::Outcome::Done);
        // The four spellings end in the same lower-case name and count as one request, so the
        // numbers are 1 requested, 1 copied and 0 missing.
        QCOMPARE(r.requested, 1);
        QCOMPARE(r.copied, 1);
        QCOMPARE(r.missing, 0);
        QVERIFY(r.text.contains("Icone richieste: 1\nIcone copiate: 1\nIcone mancanti: 0"));
        QStringList names;
        for (const ZipEntry &e : unzip(r.zipPath))
            names << e.name;
        // The filter drops the folder entries and vexa.json, so what remains is the packed icon
        // alone.
        QCOMPARE(names.filter("/icons/a04"), QStringList{"Vexa_Reader_pack/icons/a04_attenzione.png"});
    }

    // Names that would name no file, or a folder, are left out of vexa.json and reported
    // missing; every `file` and `name` left names one file inside the pack's icons folder.
    void unusableNamesLeftOut_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");    // the icon's `name` member; empty: none
        QTest::addColumn<QString>("written"); // `file` in vexa.json; empty: left out
        QTest::addColumn<QString>("missing"); // as listed; empty: not missing
        // Two dots would point to the folder above icons, so the reference is left out and
        // reported as it was spelled.
        QTest::newRow("dot dot") << "icons/.." << QString() << QString() << "icons/..";
        QTest::newRow("empty") << "" << QString() << QString() << "\"\"";
        // Nothing follows the slash, so this names the folder itself and no file.
        QTest::newRow("bare folder") << "icons/" << QString() << QString() << "icons/";
        QTest::newRow("dot") << "." << QString() << QString() << ".";
        QTest::newRow("blank") << "  " << QString() << QString() << "\"\"";
        // The folders are cut off and the rest, evil.png, is a usable name. The reference is
        // therefore written, but no search folder has the file, so it is reported missing as well.
        QTest::newRow("climbing") << "../../../../tmp/evil.png" << QString() << "icons/evil.png"
                                  << "evil.png";
        QTest::newRow("climbing name") << "icons/ok.png" << "../../../../tmp/Evil.png"
                                       << "icons/ok.png" << QString();
        QTest::newRow("unusable name") << "icons/ok.png" << ".." << "icons/ok.png" << QString();
        // A backslash separates folders too. What remains is OK.png, which is found as ok.png, so
        // nothing is missing.
        QTest::newRow("windows folder") << "C:\\x\\..\\OK.png" << QString() << "icons/ok.png" << QString();
    }
    void unusableNamesLeftOut()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(QString, missing);
        QTemporaryDir root;
        const QString lib = root.filePath("lib");
        writeFile(lib + "/ok.png", "ok");
        Json icon = {{"file", file.toStdString()}};
        // Added only when the row gives one, so icons without the member are covered as well.
        if (!name.isEmpty()) icon["name"] = name.toStdString();
        const Json document = {
            {"meta", {{"titolo", "names"}}},
            {"notes", Json::array({{{"num", 1}, {"idx", 0}, {"icons", Json::array({icon})}}})},
            {"track", Json::array({{{"lat", 45.0}, {"lon", 9.0}}, {{"lat", 45.1}, {"lon", 9.1}}})},
        };
        const QString doc = root.filePath("doc.json");
        writeFile(doc, QByteArray::fromStdString(document.dump()));
        ScriptedQuestions q;
        q.zipAnswer = root.filePath("p.zip");
        const ExportResult r = esporta_digitale(doc, q, {lib});
        QCOMPARE(r.outcome, ExportResult::Outcome::Done);
        // A usable name without a file and an unusable name share one list and one count.
        QCOMPARE(r.missingNames, missing.isEmpty() ? QStringList() : QStringList{missing});
        QCOMPARE(r.missing, missing.isEmpty() ? 0 : 1);
        if (!missing.isEmpty()) QVERIFY(r.text.contains(" - " + missing));

        const QByteArray bytes = readAll(QDir(root.path()).filePath("Vexa_Reader_pack/vexa.json"));
        const Json pack = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        const Json &icons = pack["notes"][0]["icons"];
        // An icon whose file is left out goes as a whole, not just its `file` member. The array
        // stays in the note, empty.
        QCOMPARE(int(icons.size()), written.isEmpty() ? 0 : 1);
        if (written.isEmpty()) return;
        QCOMPARE(QString::fromStdString(icons[0]["file"].get<std::string>()), written);
        // A `name` may be absent from the pack, but one that is present has to be a plain file
        // name without any folder part.
        if (icons[0].contains("name")) {
            const QString n = QString::fromStdString(icons[0]["name"].get<std::string>());
            QVERIFY2(!n.contains('/') && !n.contains('\\') && n != "." && n != ".." && !n.isEmpty(),
                     qPrintable(n));
        }
        // The same rules for the pack document the command line writes.
        const PackDocument pd = pack_document_from_bytes(QByteArray::fromStdString(document.dump()));
        QVERIFY(!pd.error);
        // Compares text, so it also fixes the spacing of one blank after the colon.
        QVERIFY(QByteArray::fromStdString(pd.text).contains(("\"file\": \"" + written + "\"").toUtf8()));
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
        // The chosen name differs from the pack's own archive name only by case, and the result
        // takes the pack's spelling: vexa_reader_pack.ZIP ends up as Vexa_Reader_pack.zip.
        QTest::newRow("first name in another case") << "vexa_reader_pack.ZIP"
                                                    << "Vexa_Reader_pack.zip";
    }
    void zipNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, final);
        Fixture fx;
        // In the first row this is the very name the ZIP will get, so the export has to replace an
        // existing file.
        writeFile(QDir(fx.out).filePath("trip.zip"), "an older file in the way");
        ScriptedQuestions q;
        q.zipAnswer = QDir(fx.out).filePath(chosen);
        const ExportResult r = esporta_digitale(fx.doc, q, fx.dirs());
        QCOMPARE(r.outcome, ExportResult::Outcome::Done);
        QCOMPARE(r.zipPath, QDir(fx.out).filePath(final));
        // Two folders, vexa.json and five icons make 8. The older file's text is no archive and
        // would give 0 entries.
        QCOMPARE(unzip(r.zipPath).size(), 8);
        // Listing the folder gives the names as they are stored. A plain existence check would
        // accept any case on a file system that ignores case.
        const QStringList zips = QDir(fx.out).entryList({"*.zip", "*.ZIP"}, QDir::Files);
        QVERIFY2(zips.contains(final), qPrintable(zips.join(',')));
        // A ZIP under the pack's own name may remain only when that is the final name.
        if (final != QLatin1String("Vexa_Reader_pack.zip")) QVERIFY(!zips.contains("Vexa_Reader_pack.zip"));
    }

    void regeneratingAsksFirst()
    {
        Fixture fx;
        ScriptedQuestions q;
        q.zipAnswer = QDir(fx.out).filePath("a.zip");
        QCOMPARE(esporta_digitale(fx.doc, q, fx.dirs()).outcome, ExportResult::Outcome::Done);
        // A marker that no export writes. Whether it survives tells if the folder was kept or made
        // anew.
        writeFile(fx.folder() + "/stale.txt", "left from before");

        const QString question =
            "Esporta digitale|La cartella '" + fx.folder() + "' esiste già.\nVuoi rigenerarla?";
        q.asked.clear();
        q.yesAnswers = {false};
        QCOMPARE(esporta_digitale(fx.doc, q, fx.dirs()).outcome, ExportResult::Outcome::Cancelled);
        // The save dialog is recorded first, so the question about the folder is the last entry.
        QCOMPARE(q.asked.last(), question);
        QVERIFY(QFile::exists(fx.folder() + "/stale.txt"));

        q.asked.clear();
        q.yesAnswers = {true};
        QCOMPARE(esporta_digitale(fx.doc, q, fx.dirs()).outcome, ExportResult::Outcome::Done);
        QCOMPARE(q.asked.last(), question);
        // Regenerating removes the old folder instead of writing over it, otherwise files from an
        // earlier pack would stay behind.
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
        // No replies and no search folders are given: an unsaved roadbook has to be turned away
        // before the first question.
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
        // zipAnswer was never set, so the save dialog counts as cancelled.
        QCOMPARE(esporta_digitale(fx.doc, q, fx.dirs()).outcome, ExportResult::Outcome::Cancelled);
        // Not even the pack folder may be made before the user has chosen where the ZIP goes.
        QVERIFY(QDir(fx.out).isEmpty());
    }

    void failures()
    {
        Fixture fx;
        ScriptedQuestions q;
        q.zipAnswer = QDir(fx.out).filePath("a.zip");
        // The file exists, so the export gets past the check for a saved roadbook and fails on its
        // contents: the outcome is Failed, not NotSaved.
        writeFile(fx.doc, "{ not json");
        ExportResult r = esporta_digitale(fx.doc, q, fx.dirs());
        QCOMPARE(r.outcome, ExportResult::Outcome::Failed);
        QVERIFY(r.text.startsWith("Errore esportazione:\n"));
        // Something has to follow the heading, so the user gets a cause. Its wording is left open.
        QVERIFY(r.text.size() > QString("Errore esportazione:\n").size());
        QVERIFY(QDir(fx.out).isEmpty());

        // A file where the pack folder must go: asked, then the folder cannot be made.
        Fixture fx2;
        writeFile(fx2.folder(), "a file, not a folder");
        // The question has to be answered yes, or the export would end as cancelled before it
        // tries to make the folder.
        q.yesAnswers = {true};
        q.zipAnswer = QDir(fx2.out).filePath("a.zip");
        r = esporta_digitale(fx2.doc, q, fx2.dirs());
        QCOMPARE(r.outcome, ExportResult::Outcome::Failed);
        QVERIFY(r.text.startsWith("Errore esportazione:\n"));
        // The failure comes before packing, so no ZIP may appear.
        QVERIFY(!QFile::exists(QDir(fx2.out).filePath("a.zip")));
    }
};

VEXA_CORE_TEST_MAIN(TestDigitalExport)
#include "test_digitalexport.moc"
