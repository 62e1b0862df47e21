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
        const QStringList files = icons.entryList(QDir::Files, QDir::Name);
        QMap<QChar, int> perTab;
        QSet<QString> lowerNames;
        for (const QString &name : files) {
            const std::optional<IconFile> f = parse_icon_file_name(name);
            QVERIFY2(f, qPrintable(name + QStringLiteral(": follows no tab's pattern")));
            QVERIFY2(name.endsWith(QLatin1String(".png")), qPrintable(name));
            QVERIFY2(!f->label.isEmpty(), qPrintable(name + QStringLiteral(": no label")));
            QVERIFY2(!lowerNames.contains(name.toLower()),
                     qPrintable(name + QStringLiteral(": twice in lower case")));
            lowerNames.insert(name.toLower());
            QImageReader reader(icons.filePath(name));
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(name + QStringLiteral(": ") + reader.errorString()));
            QCOMPARE(image.height(), 128);
            QVERIFY2(image.hasAlphaChannel(), qPrintable(name));
            // Signs are square pictures; so are the others (a 35 px tile each).
            QCOMPARE(image.width(), image.height());
            // Something is drawn, and the corners stay transparent on the roadbook symbols.
            if (f->prefix != QLatin1Char('s')) QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            ++perTab[f->prefix];
        }
        QVERIFY2(perTab.value('t') >= 25, qPrintable(QString::number(perTab.value('t'))));
        QVERIFY2(perTab.value('a') >= 12, qPrintable(QString::number(perTab.value('a'))));
        QVERIFY2(perTab.value('i') >= 15, qPrintable(QString::number(perTab.value('i'))));
        QVERIFY2(perTab.value('p') >= 20, qPrintable(QString::number(perTab.value('p'))));
        QVERIFY2(perTab.value('s') >= 18, qPrintable(QString::number(perTab.value('s'))));
        QVERIFY(files.size() >= 90);

        // Names other parts of the program rely on.
        for (const char *name :
             {"P06_ferrovia.png", "a01_pericolo_1.png", "a02_pericolo_2.png", "a03_pericolo_3.png"})
            QVERIFY2(files.contains(QLatin1String(name)), name);
        // Every tab lists them all through the library.
        const IconLibrary lib = IconLibrary::fromFolders({icons.path()});
        int listed = 0;
        for (const QChar prefix : {'t', 'a', 'i', 'p', 's'})
            listed += int(lib.tab_files(prefix).size());
        QCOMPARE(listed, int(files.size()));
    }
};

VEXA_CORE_TEST_MAIN(TestShippedIcons)
#include "test_shippedicons.moc"
