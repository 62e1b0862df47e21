/*
 * Checks the icon library's rules without a window, on real files in temporary folders. A file
 * name is parsed into tab letter, number and label, and the library merges several folders into
 * one sorted list per tab on that basis. Pasting goes from the next free number to a free path and
 * then to a saved PNG; renaming goes from a normalised label to a free path and then to the move
 * on disk. The path functions only propose a name, so the tests create files between calls to
 * change what counts as taken.
 */
#include "sheet/iconlibrary.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace vexa;

namespace {

// Makes the parent folders too. The default single byte is no picture, which is enough where only
// names and paths matter. A failed QVERIFY here leaves this helper only: the failure is recorded,
// but the calling test goes on.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Keeps the list's order, so comparing the result checks sorting as well as content.
QStringList names(const QList<IconFile> &files)
{
    QStringList out;
    for (const IconFile &f : files)
        out << f.name;
    return out;
}

} // namespace

// The tab icon file names, the library's folder precedence and order, and the rules that
// name pasted and renamed icons.
class TestIconLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the form of a name: a tab letter in any case, digits right after it, an
    // optional label, and a picture extension in any case. In rows with an empty prefix the number
    // and label are fillers, as the test returns before comparing them.
    void parsesNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix"); // empty: no tab
        QTest::addColumn<int>("num");
        QTest::addColumn<QString>("label");
        QTest::newRow("number and label") << "t12_curva_dx.png"
                                          << "t" << 12 << "curva dx";
        QTest::newRow("capitals, no label") << "S3.PNG"
                                            << "s" << 3 << "";
        QTest::newRow("webp") << "a5.webp"
                              << "a" << 5 << "";
        // The dash only separates and is dropped, the underscore inside the label becomes a space,
        // and the label keeps its capitals.
        QTest::newRow("dash and jpeg") << "I07-Zona_Rossa.JPEG"
                                       << "i" << 7 << "Zona Rossa";
        QTest::newRow("label trimmed") << "p2__ponte_.jpg"
                                       << "p" << 2 << "ponte";
        QTest::newRow("no separator") << "t3abc.png"
                                      << "t" << 3 << "abc";
        QTest::newRow("capital prefix") << "P06_ferrovia.png"
                                        << "p" << 6 << "ferrovia";
        QTest::newRow("letter after prefix") << "tx1.png"
                                             << "" << 0 << "";
        QTest::newRow("word") << "terrain.png"
                              << "" << 0 << "";
        QTest::newRow("no tab letter") << "x1_a.png"
                                       << "" << 0 << "";
        QTest::newRow("other extension") << "t1_a.gif"
                                         << "" << 0 << "";
        QTest::newRow("no extension") << "t1_a"
                                      << "" << 0 << "";
    }
    void parsesNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, prefix);
        QFETCH(int, num);
        QFETCH(QString, label);
        const std::optional<IconFile> f = parse_icon_file_name(name);
        QCOMPARE(bool(f), !prefix.isEmpty());
        // Refused names stop here; below, the optional is dereferenced and the first letter of the
        // prefix is read, which an empty one does not have.
        if (!f) return;
        QCOMPARE(QString(f->prefix), prefix);
        QCOMPARE(f->num, num);
        QCOMPARE(f->label, label);
        // With a prefix given, only that tab takes it.
        QVERIFY(parse_icon_file_name(name, prefix.at(0)));
        // Asks with a tab that is surely the wrong one: 'a' for terrain names, 't' for all others.
        QVERIFY(
            !parse_icon_file_name(name, prefix == QLatin1String("t") ? QLatin1Char('a') : QLatin1Char('t')));
    }

    // The width is the picture's width scaled to a height of 35, rounded with halves going to the
    // even number, then held between 24 and 120. So 10 × 100 gives 3.5 and is raised to 24, while
    // 101 × 70 gives 50.5 and becomes 50.
    void tileWidthAndTooltip_data()
    {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<int>("width");
        QTest::newRow("wide picture held at 120") << QSize(350, 35) << 120;
        QTest::newRow("tall picture held at 24") << QSize(10, 100) << 24;
        QTest::newRow("square") << QSize(128, 128) << 35;
        QTest::newRow("half rounds down to even") << QSize(101, 70) << 50; // 50.5
        QTest::newRow("half rounds up to even") << QSize(103, 70) << 52;   // 51.5
        // With the height taken as 1, 2 * 35 / 1 is 70; this also avoids a division by zero.
        QTest::newRow("zero height counts as one") << QSize(2, 0) << 70;
    }
    void tileWidthAndTooltip()
    {
        QFETCH(QSize, natural);
        QFETCH(int, width);
        QCOMPARE(icon_tile_width(natural), width);
        // The tooltip has the capital tab letter, the number padded to at least two digits, and
        // the label only if there is one. These checks do not depend on the row.
        QCOMPARE(icon_tooltip(QLatin1Char('t'), 12, QStringLiteral("curva dx")),
                 QStringLiteral("T12 · curva dx"));
        QCOMPARE(icon_tooltip(QLatin1Char('a'), 5, QString()), QStringLiteral("A05"));
        QCOMPARE(icon_tooltip(QLatin1Char('s'), 123, QString()), QStringLiteral("S123"));
    }

    // Folders in precedence order: a user file hides a program file of the same name (in any
    // case); a missing folder is passed over; numbers compare as numbers, labels in lower case.
    void listsATab()
    {
        QTemporaryDir root;
        const QString user = root.filePath("user"), program = root.filePath("Icons"),
                      internal = root.filePath("_internal/Icons");
        // The two files differ in content, but the winner is recognised below by its path.
        touch(user + "/t1_a.png", "user");
        touch(program + "/T1_A.png", "program");
        touch(program + "/t10_a.png");
        touch(program + "/t2_b.png");
        touch(internal + "/t3_b.png");
        touch(internal + "/t3_A.png");
        touch(program + "/tx1.png");
        touch(program + "/terrain.png");
        touch(program + "/a5.webp");
        // Hidden by the program folder's file of the same name, since that folder comes earlier in
        // the list.
        touch(internal + "/t2_b.png", "hidden");
        const IconLibrary lib = IconLibrary::fromFolders({user, root.filePath("missing"), program, internal});

        const QList<IconFile> terrain = lib.tab_files(QLatin1Char('t'));
        // t10 comes last because 10 is compared as a number; as text it would sort before t2. The
        // names tx1 and terrain have no digit after the letter and are left out.
        QCOMPARE(names(terrain), (QStringList{"t1_a.png", "t2_b.png", "t3_A.png", "t3_b.png", "t10_a.png"}));
        QCOMPARE(terrain.at(0).file, user + "/t1_a.png");
        QCOMPARE(terrain.at(1).file, program + "/t2_b.png");
        QCOMPARE(terrain.at(2).label, QStringLiteral("A"));

        const QList<IconFile> alerts = lib.tab_files(QLatin1Char('a'));
        QCOMPARE(names(alerts), QStringList{"a5.webp"});
        QCOMPARE(alerts.at(0).label, QString());
        QVERIFY(lib.tab_files(QLatin1Char('s')).isEmpty());
    }

    // The next number is one more than the highest among the tab's PNG files, and gaps are not
    // filled: with 1 and 7 present it is 8.
    void pasteNames()
    {
        QTemporaryDir dir;
        QCOMPARE(next_paste_number(dir.path(), QLatin1Char('t')), 1);
        QCOMPARE(paste_file_path(dir.path(), QLatin1Char('t'), 1), dir.filePath("t01_icona.png"));
        touch(dir.filePath("t01_icona.png"));
        QCOMPARE(next_paste_number(dir.path(), QLatin1Char('t')), 2);
        // Any case and separator count; other tabs and other extensions do not.
        touch(dir.filePath("T7-x.PNG"));
        touch(dir.filePath("t20.jpg"));
        touch(dir.filePath("a30_z.png"));
        QCOMPARE(next_paste_number(dir.path(), QLatin1Char('t')), 8);
        QCOMPARE(next_paste_number(dir.path(), QLatin1Char('a')), 31);
        // A taken name gets a counter.
        touch(dir.filePath("t08_icona.png"));
        touch(dir.filePath("t08_icona_1.png"));
        // The plain name and the one with _1 both exist, so the counter goes on to 2.
        QCOMPARE(paste_file_path(dir.path(), QLatin1Char('t'), 8), dir.filePath("t08_icona_2.png"));
        QCOMPARE(paste_file_path(dir.path(), QLatin1Char('i'), 123), dir.filePath("i123_icona.png"));
    }

    // Tiles are 35 high with the width held to its limits: 400 × 100 would scale to 140 and is cut
    // to 120, and 10 × 100 would scale to 3.5 and is raised to 24.
    void scalesAndSaves()
    {
        QImage wide(400, 100, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        QCOMPARE(scale_to_tile(wide).size(), QSize(120, 35));
        QImage tall(10, 100, QImage::Format_ARGB32);
        tall.fill(Qt::blue);
        QCOMPARE(scale_to_tile(tall).size(), QSize(24, 35));

        QTemporaryDir dir;
        const QString path = dir.filePath("t01_icona.png");
        // An empty optional means the file was saved; otherwise it holds the failure text.
        QCOMPARE(save_icon_png(path, scale_to_tile(wide)), std::nullopt);
        QImage back(path);
        QCOMPARE(back.size(), QSize(120, 35));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files) == QStringList{"t01_icona.png"}); // no leftovers
        // Saving does not create a missing folder: it reports a failure that names the file.
        const std::optional<QString> failure = save_icon_png(dir.filePath("missing/t02_icona.png"), wide);
        QVERIFY(failure);
        QVERIFY2(failure->contains("t02_icona.png"), qPrintable(*failure));
    }

    // Letters become small, each run of characters other than a-z and 0-9 becomes one underscore,
    // and underscores at the ends are dropped. If nothing remains, the label is "icona", so a file
    // name always has one.
    void normalisesLabels_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::newRow("words") << "Curva Dx!"
                               << "curva_dx";
        QTest::newRow("runs and ends") << "  __a--b c__ "
                                       << "a_b_c";
        // The space and the Ü form a single run, hence one underscore.
        QTest::newRow("accents are other characters") << "Ponte Ünico"
                                                      << "ponte_nico";
        QTest::newRow("nothing left") << " !! "
                                      << "icona";
        QTest::newRow("empty") << ""
                               << "icona";
        QTest::newRow("digits kept") << "km 12"
                                     << "km_12";
    }
    void normalisesLabels()
    {
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QCOMPARE(normalise_icon_label(typed), label);
    }

    void renames()
    {
        QTemporaryDir dir;
        const QString old = dir.filePath("t5_x.png");
        touch(old);
        // Only works out the target: the letter and number stay, the number is padded to two
        // digits, and the file moves in the call to rename_icon_file.
        const std::optional<QString> target = renamed_icon_path(old, 5, normalise_icon_label("Curva Dx!"));
        QCOMPARE(target, dir.filePath("t05_curva_dx.png"));
        QVERIFY(rename_icon_file(old, *target));
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(*target));

        // Its own name is no clash; another file's is.
        QCOMPARE(renamed_icon_path(*target, 5, "curva_dx"), *target);
        // Renaming a file to its own path counts as success, so confirming an unchanged name is no
        // error.
        QVERIFY(rename_icon_file(*target, *target));
        const QString other = dir.filePath("T6_y.png");
        touch(other);
        // The capital T of the old name becomes small in the new one.
        QCOMPARE(renamed_icon_path(other, 6, "z"), dir.filePath("t06_z.png"));
        touch(dir.filePath("t06_z.png"));
        touch(dir.filePath("t06_z_1.png"));
        QCOMPARE(renamed_icon_path(other, 6, "z"), dir.filePath("t06_z_2.png"));

        // Only PNG icons of a tab are renamed.
        QCOMPARE(renamed_icon_path(dir.filePath("t7_a.jpg"), 7, "b"), std::nullopt);
        // The letter x belongs to no tab, so there is no target even though the file is a PNG.
        QCOMPARE(renamed_icon_path(dir.filePath("x7_a.png"), 7, "b"), std::nullopt);
        // A rename never replaces another file.
        QVERIFY(!rename_icon_file(other, dir.filePath("t06_z.png")));
        // The refused rename leaves the source where it was.
        QVERIFY(QFile::exists(other));
    }
};

VEXA_CORE_TEST_MAIN(TestIconLibrary)
#include "test_iconlibrary.moc"
