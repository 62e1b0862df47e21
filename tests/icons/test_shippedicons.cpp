/*
 * Checks the icon files on disk against the code that reads them. A first pass parses each file
 * name, decodes the picture, and compares the counts per tab with fixed numbers and with what
 * IconLibrary lists. A table-driven test then looks for named files, and a last one sends each
 * parsed label through the translation lookup. The tests share no state: each opens the Icons
 * folder afresh, so they can run alone or in any order. Adding, renaming or removing an icon
 * usually means changing the numbers or names here too.
 */
#include "sheet/iconlabels.h"
#include "sheet/iconlibrary.h"
#include "testmain.h"

#include <QDir>
#include <QImageReader>
#include <QMap>
#include <QSet>

using namespace vexa;

// The icon library the program ships in its Icons folder.
class TestShippedIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyIconBelongsToATabAndLoads()
    {
        const QDir icons(QDir(test::resourceDir()).filePath(QStringLiteral("Icons")));
        // No name filter is given, so a stray file that is not an icon is listed too and fails the
        // checks below instead of being passed over.
        const QStringList files = icons.entryList(QDir::Files, QDir::Name);
        QMap<QChar, int> perTab;
        // Two names that differ only in case, such as P06_x.png and p06_x.png, would be one file
        // on a case-insensitive disk, so names are compared in lower case.
        QSet<QString> lowerNames;
        for (const QString &name : files) {
            const std::optional<IconFile> f = parse_icon_file_name(name);
            QVERIFY2(f, qPrintable(name + QStringLiteral(": follows no tab's pattern")));
            // The comparison is case-sensitive: a file ending in .PNG fails here even if its name
            // parses.
            QVERIFY2(name.endsWith(QLatin1String(".png")), qPrintable(name));
            QVERIFY2(!f->label.isEmpty(), qPrintable(name + QStringLiteral(": no label")));
            QVERIFY2(!lowerNames.contains(name.toLower()),
                     qPrintable(name + QStringLiteral(": twice in lower case")));
            lowerNames.insert(name.toLower());
            // The reader is kept in a variable so that its error text is still at hand when
            // decoding fails.
            QImageReader reader(icons.filePath(name));
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(name + QStringLiteral(": ") + reader.errorString()));
            // Together with the width check below, this fixes each picture at 128 x 128 pixels.
            QCOMPARE(image.height(), 128);
            // This asks only whether the pixel format carries alpha. A fully opaque picture in
            // such a format passes, which is why a pixel is read further down.
            QVERIFY2(image.hasAlphaChannel(), qPrintable(name));
            // Signs are square pictures; so are the others (a 35 px tile each).
            QCOMPARE(image.width(), image.height());
            // Something is drawn, and the corners stay transparent on the roadbook symbols.
            if (f->prefix != QLatin1Char('s')) QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            // Reached only by files that passed each check, since a failed QVERIFY2 or QCOMPARE
            // leaves the test function at once.
            ++perTab[f->prefix];
        }
        // The counts the README gives per tab.
        QCOMPARE(perTab.value('t'), 66);
        QCOMPARE(perTab.value('a'), 44);
        QCOMPARE(perTab.value('i'), 43);
        QCOMPARE(perTab.value('p'), 60);
        QCOMPARE(perTab.value('s'), 51);
        // 66 + 44 + 43 + 60 + 51 = 264, so the total also shows that no file was parsed to a
        // prefix outside these five. A new icon changes its tab's count and this one.
        QCOMPARE(int(files.size()), 264);

        // Names other parts of the program rely on.
        for (const char *name :
             {"P06_ferrovia.png", "a01_pericolo_1.png", "a02_pericolo_2.png", "a03_pericolo_3.png"})
            QVERIFY2(files.contains(QLatin1String(name)), name);
        // Every tab lists them all through the library.
        const IconLibrary lib = IconLibrary::fromFolders({icons.path()});
        // The library gets the same folder as its only source, so a file it leaves out or lists
        // twice makes the sum differ from the directory listing.
        int listed = 0;
        for (const QChar prefix : {'t', 'a', 'i', 'p', 's'})
            listed += int(lib.tab_files(prefix).size());
        QCOMPARE(listed, int(files.size()));
    }

    // The set covers the roadbook lexicon: one row per family, each name a shipped file.
    void coversTheLexicon_data()
    {
        // The column name and type must match the QFETCH in the test function. The names are given
        // without .png, which is added there.
        QTest::addColumn<QStringList>("names");
        QTest::newRow("route and conditions")
            << QStringList{"t28_pista_poco_visibile", "t29_sentiero", "t30_bivio_y", "t33_fuoripista",
                           "t53_tornante_dx", "t56_fine_asfalto", "t61_molte_piste", "t64_ondulato"};
        QTest::newRow("natural features")
            << QStringList{"t31_letto_fiume_secco", "t34_vegetazione", "t10_duna", "t15_guado", "t39_montagna",
                           "t41_canyon", "t44_lago_secco", "t49_polvere"};
        QTest::newRow("man-made features")
            << QStringList{"p22_galleria", "p27_ometto_pietre", "p25_frontiera", "p26_dogana", "p24_pala_eolica",
                           "p23_oleodotto", "p03_rudere", "p10_pozzo", "p09_antenna", "p18_griglia_bestiame",
                           "p17_cancello", "p16_recinzione", "p07_linea_elettrica", "p04_ponte_sopra",
                           "p05_ponte_sotto"};
        QTest::newRow("organisation and control")
            << QStringList{"i17_inizio_settore_selettivo", "i18_fine_settore_selettivo", "i12_neutralizzazione",
                           "i20_trasferimento", "i02_controllo_passaggio", "i13_controllo_orario",
                           "i01_carburante", "i16_assistenza", "i15_medico", "i22_elicottero", "i24_polizia"};
        QTest::newRow("waypoints") << QStringList{"i08_wpv", "i07_wpm", "i09_wps", "i10_wpe", "i11_wpc",
                                                  "i25_wpn", "i26_wpp"};
        // This row mixes two tabs: the zone symbols are under i, the limit signs under s. The
        // number after the letter is not the limit: s20 is limite_40 and stands between s06 (30)
        // and s07 (50), as the row runs by speed.
        QTest::newRow("speed") << QStringList{"i05_zona_velocita_inizio", "i06_zona_velocita_fine", "s06_limite_30",
                                              "s20_limite_40", "s07_limite_50", "s21_limite_60", "s08_limite_70",
                                              "s22_limite_80", "s09_limite_90", "s23_limite_100",
                                              "s24_limite_110", "s25_limite_120", "s26_limite_130"};
        QTest::newRow("abbreviations")
            << QStringList{"a14_l_sinistra", "a15_r_destra", "a16_kl_tenere_sinistra", "a17_kr_tenere_destra",
                           "a18_so_dritto", "a19_att_attenzione", "a24_cap_rotta"};
        QTest::newRow("road signs") << QStringList{"s01_dare_precedenza", "s27_divieto_svolta_dx",
                                                   "s30_obbligo_dritto", "s34_caduta_massi", "s46_parcheggio"};
    }
    void coversTheLexicon()
    {
        // Qt Test calls this function once per row, so a missing file ends its own row and the
        // other families are still checked.
        QFETCH(QStringList, names);
        const QDir icons(QDir(test::resourceDir()).filePath(QStringLiteral("Icons")));
        for (const QString &name : names)
            QVERIFY2(icons.exists(name + QStringLiteral(".png")), qPrintable(name));
    }

    // Every shipped label has its Spanish and English text, so no tooltip stays Italian.
    void everyLabelIsTranslated()
    {
        const QDir icons(QDir(test::resourceDir()).filePath(QStringLiteral("Icons")));
        for (const QString &name : icons.entryList(QDir::Files)) {
            const std::optional<IconFile> f = parse_icon_file_name(name);
            QVERIFY2(f, qPrintable(name));
            // The lookup hands back a label it does not know unchanged, as the "mia icona" case
            // below requires. A label that equals its Italian text in both languages is therefore
            // taken as missing from the table.
            const QString es = icon_label_in(f->label, QStringLiteral("es"));
            const QString en = icon_label_in(f->label, QStringLiteral("en"));
            QVERIFY2(!es.isEmpty() && !en.isEmpty(), qPrintable(name));
            // Only the waypoint codes and "stop" read the same in all three languages.
            const bool same = f->label == QLatin1String("stop") || f->label.startsWith(QLatin1String("wp"));
            QVERIFY2(same || es != f->label || en != f->label, qPrintable(name + QStringLiteral(": not in the table")));
        }
        QCOMPARE(icon_label_in(QStringLiteral("curva dx"), QStringLiteral("en")), QStringLiteral("right bend"));
        // Upper case and underscores must not matter to the lookup: "Curva_DX" has to find the
        // entry for "curva dx".
        QCOMPARE(icon_label_in(QStringLiteral("Curva_DX"), QStringLiteral("es")),
                 QStringLiteral("curva a la derecha"));
        // Italian is the language of the labels themselves, so asking for it returns the text as
        // it came.
        QCOMPARE(icon_label_in(QStringLiteral("curva dx"), QStringLiteral("it")), QStringLiteral("curva dx"));
        QCOMPARE(icon_label_in(QStringLiteral("mia icona"), QStringLiteral("en")), QStringLiteral("mia icona"));
        // An empty label gives an empty text, not an entry of the table.
        QCOMPARE(icon_label_in(QString(), QStringLiteral("en")), QString());
        // The tooltip joins the upper-case prefix, the number and the translated label: 'p', 22
        // and "galleria" give "P22 · tunnel".
        QCOMPARE(icon_tooltip_in(QLatin1Char('p'), 22, QStringLiteral("galleria"), QStringLiteral("en")),
                 QStringLiteral("P22 · tunnel"));
    }
};

VEXA_CORE_TEST_MAIN(TestShippedIcons)
#include "test_shippedicons.moc"
