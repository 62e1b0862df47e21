#include "common/catalogue.h"
#include "popplertools.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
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
    // A real guide of 4 to 9 pages that names every menu in its own language, the edit keys,
    // the command bar and the icon tabs, and shows pictures of the program.
    void guide()
    {
        QFETCH(QString, file);
        QFETCH(QString, lang);
        const QString pdf = QDir(test::resourceDir()).filePath(file);
        QVERIFY2(QFileInfo::exists(pdf), qPrintable(pdf));
        const int pages = test::pdfPages(pdf);
        QVERIFY2(pages >= 4 && pages <= 9, qPrintable(QString::number(pages)));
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
        // The everyday entries, the OpenRally export, recent files, recovery and the reduction.
        const char *more[] = {"menu.new_roadbook",     "menu.edit",        "menu.recent_files",
                              "menu.export_openrally", "action.fit_track", "recovery.title",
                              "recovery.restore",      "recovery.discard", "action.reduce_track_points",
                              "hint.load_track_first"};
        QList<const char *> all(std::begin(keys), std::end(keys));
        all.append(QList<const char *>(std::begin(more), std::end(more)));
        for (const char *key : all) {
            const QString title = Catalogue::instance().t(lang, QString::fromLatin1(key), {});
            QVERIFY2(text.contains(title), qPrintable(QStringLiteral("%1: %2").arg(key, title)));
        }
        for (const QString &keyName :
             {QStringLiteral("W"), QStringLiteral("T"), QStringLiteral("Del"), QStringLiteral("M"),
              QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("Ctrl\\+N"),
              QStringLiteral("Ctrl\\+Z"), QStringLiteral("Ctrl\\+2")})
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(keyName))),
                     qPrintable(keyName));
        // The sample page is printed from a drawn roadbook of the Blue Hills, Massachusetts.
        QVERIFY(text.contains(QStringLiteral("Blue Hills, Massachusetts")));
        int pictures = 0;
        for (const auto &img : test::pdfImages(pdf))
            pictures += img.width >= 300;
        QVERIFY(pictures >= 3);
    }

    // A heading always has its text under it on the same page: no page ends with a heading.
    void noPageEndsWithAHeading()
    {
        QFETCH(QString, file);
        QFETCH(QString, lang);
        const QString pdf = QDir(test::resourceDir()).filePath(file);
        QFile source(test::dataFile(QStringLiteral("../../resources/help/guide_%1.md").arg(lang)));
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
        QStringList headings;
        static const QRegularExpression heading(QStringLiteral("^#+\\s+(.*)$"));
        for (const QString &line : QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'))) {
            const auto m = heading.match(line);
            if (m.hasMatch()) headings << m.captured(1).remove(QStringLiteral("**")).simplified();
        }
        QVERIFY(headings.size() > 20);
        QStringList endings;
        const int pages = test::pdfPages(pdf);
        for (int page = 1; page < pages; ++page) {
            const QString text =
                test::runTool("pdftotext", {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                            QString::number(page), pdf, QStringLiteral("-")});
            QStringList lines = text.split(QLatin1Char('\n'));
            lines.removeIf([](const QString &l) { return l.simplified().isEmpty(); });
            if (lines.isEmpty()) continue;
            const QString last = lines.last().simplified();
            if (headings.contains(last)) endings << QStringLiteral("page %1: %2").arg(page).arg(last);
        }
        QVERIFY2(endings.isEmpty(), qPrintable(endings.join(QLatin1Char('\n'))));
    }
    void noPageEndsWithAHeading_data() { guide_data(); }
};

VEXA_CORE_TEST_MAIN(TestHelpGuides)
#include "test_helpguides.moc"
