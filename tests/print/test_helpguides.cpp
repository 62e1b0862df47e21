#include "common/catalogue.h"
#include "popplertools.h"
#include "testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

using namespace vexa;

// The three help guides the build lays out next to the programs, where the Help menu opens them.
class TestHelpGuides : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void guide_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("lang");
        QTest::newRow("it") << "Aiuto.pdf"
                            << "it";
        QTest::newRow("es") << "Ayuda.pdf"
                            << "es";
        QTest::newRow("en") << "Help.pdf"
                            << "en";
    }
    // A real guide of 4 to 8 pages that names every menu in its own language, the edit keys,
    // the command bar and the icon tabs, and shows pictures of the program.
    void guide()
    {
        QFETCH(QString, file);
        QFETCH(QString, lang);
        const QString pdf = QDir(test::resourceDir()).filePath(file);
        QVERIFY2(QFileInfo::exists(pdf), qPrintable(pdf));
        const int pages = test::pdfPages(pdf);
        QVERIFY2(pages >= 4 && pages <= 8, qPrintable(QString::number(pages)));
        // One line per paragraph, so titles broken across lines still match.
        QString text = test::runTool("pdftotext", {pdf, "-"});
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = text.simplified();
        const char *keys[] = {
            "menu.file",         "menu.map",          "menu.track",         "menu.import",
            "menu.view",         "menu.edit_points",  "menu.print",         "menu.languages",
            "menu.help",         "action.add_wp",     "action.wp_to_tp",    "action.del_pt",
            "action.move_pt",    "action.add_mid_pt", "action.add_on_line", "action.import_vexa_recorder",
            "action.create_pdf", "tab.terrain",       "tab.alerts",         "tab.info",
            "tab.poi",           "tab.signs",         "tip.add_bivio",      "tip.insert_cap",
            "tip.insert_text"};
        for (const char *key : keys) {
            const QString title = Catalogue::instance().t(lang, QString::fromLatin1(key), {});
            QVERIFY2(text.contains(title), qPrintable(QStringLiteral("%1: %2").arg(key, title)));
        }
        for (const QString &keyName : {QStringLiteral("W"), QStringLiteral("T"), QStringLiteral("Del"),
                                       QStringLiteral("M"), QStringLiteral("A"), QStringLiteral("L")})
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(keyName))),
                     qPrintable(keyName));
        int pictures = 0;
        for (const auto &img : test::pdfImages(pdf))
            pictures += img.width >= 300;
        QVERIFY(pictures >= 3);
    }
};

VEXA_CORE_TEST_MAIN(TestHelpGuides)
#include "test_helpguides.moc"
