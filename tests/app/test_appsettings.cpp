/*
 * Checks where the program looks for user icons, for its data files and for stored settings. The
 * path rules are tested through functions that take their inputs as arguments, so one machine can
 * check the Windows and the other results; a separate test goes through the real environment
 * variable. The settings test writes to the same persistent store that the tested functions read,
 * so it clears its two keys before and after use.
 */
#include "common/appsettings.h"
#include "common/paths.h"
#include "testmain.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QFile>
#include <QDir>

class TestAppSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The home and data folders are fixed in the test body; the rows vary only APPDATA and the
    // platform flag. When APPDATA is set it wins on either platform. Otherwise Windows builds the
    // path from the home folder plus AppData/Roaming, and other systems use the data folder.
    void userIconDirRule_data()
    {
        QTest::addColumn<QString>("appData");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("APPDATA set, Windows")
            << "C:/Users/ana/AppData/Roaming" << true << "C:/Users/ana/AppData/Roaming/VexaEditor/Icons";
        QTest::newRow("APPDATA set, elsewhere") << "/srv/appdata" << false << "/srv/appdata/VexaEditor/Icons";
        QTest::newRow("APPDATA unset, Windows") << "" << true << "/home/ana/AppData/Roaming/VexaEditor/Icons";
        QTest::newRow("APPDATA unset, elsewhere") << "" << false << "/home/ana/.local/share/VexaEditor/Icons";
    }
    void userIconDirRule()
    {
        QFETCH(QString, appData);
        QFETCH(bool, windows);
        QFETCH(QString, expected);
        QCOMPARE(vexa::userIconDirFor(appData, QStringLiteral("/home/ana"),
                                      QStringLiteral("/home/ana/.local/share"), windows),
                 expected);
    }

    void userIconDirFollowsEnvironment()
    {
        const QByteArray saved = qgetenv("APPDATA");
        qputenv("APPDATA", QByteArray("/tmp/vexa-appdata"));
        QCOMPARE(vexa::userIconDir(), QStringLiteral("/tmp/vexa-appdata/VexaEditor/Icons"));
        qputenv("APPDATA", saved);
    }

    // A build or portable folder holds the map page beside the program; an installed program
    // finds its files in <prefix>/share/vexa-editor.
    void programDataDirFollowsLayout()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir r(root.path());
        QVERIFY(r.mkpath(QStringLiteral("build/bin")));
        // Only build/bin gets a map page. usr/bin stays without one, so the lookup has to move on
        // to the share folder beside it.
        QFile page(r.filePath(QStringLiteral("build/bin/mappa.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        QVERIFY(r.mkpath(QStringLiteral("usr/bin")));
        QVERIFY(r.mkpath(QStringLiteral("usr/share/vexa-editor")));
        QVERIFY(r.mkpath(QStringLiteral("opt/bare")));

        QCOMPARE(vexa::program_data_dir_for(r.filePath(QStringLiteral("build/bin"))),
                 r.filePath(QStringLiteral("build/bin")));
        QCOMPARE(vexa::program_data_dir_for(r.filePath(QStringLiteral("usr/bin"))),
                 r.filePath(QStringLiteral("usr/share/vexa-editor")));
        // Neither layout: the program's folder, where a missing map page is then reported.
        QCOMPARE(vexa::program_data_dir_for(r.filePath(QStringLiteral("opt/bare"))),
                 r.filePath(QStringLiteral("opt/bare")));
    }

    void storedSettingsWinOverDefaults()
    {
        QSettings s(vexa::SETTINGS_ORGANIZATION, vexa::SETTINGS_APPLICATION);
        // Settings outlive the process, and a failed check returns before the removals at the end,
        // so leftovers of an earlier run are cleared first; they would hide the defaults.
        s.remove(vexa::setting::DEFAULT_LOGO);
        s.remove(vexa::setting::OFFICIAL_PAGE);
        QCOMPARE(vexa::defaultLogoPath(QStringLiteral("/opt/vexa")),
                 QStringLiteral("/opt/vexa/logo/vexa_logo.png"));
        // No page configured (the build sets none): nothing to open.
        QCOMPARE(vexa::officialPageUrl(), std::optional<QUrl>());

        s.setValue(vexa::setting::DEFAULT_LOGO, QStringLiteral("/data/club.png"));
        s.setValue(vexa::setting::OFFICIAL_PAGE, QStringLiteral("https://club.example/vexa"));
        QCOMPARE(vexa::defaultLogoPath(QStringLiteral("/opt/vexa")), QStringLiteral("/data/club.png"));
        QCOMPARE(vexa::officialPageUrl(), std::optional<QUrl>(QUrl(QStringLiteral("https://club.example/vexa"))));

        // An address that is no address counts as none.
        s.setValue(vexa::setting::OFFICIAL_PAGE, QStringLiteral("not a url"));
        // QUrl's tolerant parsing accepts this text as a relative path, so a validity check alone
        // would not give the empty result expected here.
        QCOMPARE(vexa::officialPageUrl(), std::optional<QUrl>());
        s.remove(vexa::setting::DEFAULT_LOGO);
        s.remove(vexa::setting::OFFICIAL_PAGE);
    }
};

VEXA_CORE_TEST_MAIN(TestAppSettings)
#include "test_appsettings.moc"
