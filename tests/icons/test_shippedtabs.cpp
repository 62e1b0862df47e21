#include <QApplication>

#include "testmain.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QTabWidget>
#include <QtTest>

using namespace vexa;

// The shipped symbol set in the real window: every tab shows all its pictures as tiles, the
// tooltips speak the interface language, and each tab is saved to build/screenshots/ for a
// look by eye at the size the user sees.
class TestShippedTabs : public QObject
{
    Q_OBJECT
    test::WindowFixture m_fx;

private Q_SLOTS:
    void showsEveryTab()
    {
        m_fx.startCase();
        const QDir shipped(QDir(test::resourceDir()).filePath(QStringLiteral("Icons")));
        const QDir icons(m_fx.programDir.filePath(QStringLiteral("Icons")));
        QVERIFY(QDir().mkpath(icons.path()));
        QMap<QChar, int> perTab;
        for (const QString &name : shipped.entryList({QStringLiteral("*.png")}, QDir::Files)) {
            QVERIFY(QFile::copy(shipped.filePath(name), icons.filePath(name)));
            ++perTab[name.at(0).toLower()];
        }
        test::ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, m_fx.options());
        w.resize(1400, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.set_language(QStringLiteral("en"));

        const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
        QDir().mkpath(dir);
        for (const QChar prefix : {'t', 'a', 'i', 'p', 's'}) {
            w.tabs->setCurrentIndex(w._tabs_idx.value(prefix));
            QCOMPARE(w.icon_tabs->tiles(prefix).size(), perTab.value(prefix));
            QCoreApplication::processEvents();
            const QImage shot = w.tabs->grab().toImage();
            QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("icon_tab_%1.png").arg(prefix))));
        }
        // A few tiles by what their tooltip says, in English and after a switch to Spanish.
        auto tip = [&w](QChar prefix, int index) { return w.icon_tabs->tiles(prefix).at(index)->toolTip(); };
        QCOMPARE(tip('p', w.icon_tabs->tiles('p').size() - 1), QStringLiteral("P60 · restaurant"));
        QCOMPARE(tip('t', 0), QStringLiteral("T01 · bump"));
        w.set_language(QStringLiteral("es"));
        QCOMPARE(tip('t', 0), QStringLiteral("T01 · badén"));
        QCOMPARE(tip('i', 0), QStringLiteral("I01 · combustible"));
    }
};

VEXA_GUI_TEST_MAIN(TestShippedTabs)
#include "test_shippedtabs.moc"
