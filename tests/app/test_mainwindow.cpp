#include <QApplication>

#include "app/mainwindow.h"
#include "scripteddialogs.h"
#include "testmain.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

using vexa::MainWindow;
using vexa::test::ScriptedDialogs;

class TestMainWindow : public QObject
{
    Q_OBJECT

    static vexa::MainWindowOptions noMap()
    {
        vexa::MainWindowOptions o;
        o.loadMap = false;
        return o;
    }

private Q_SLOTS:
    void constructsWithoutMap()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, noMap());
        QCOMPARE(w.windowTitle(), QStringLiteral("Vexa Editor"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Pronto"));
        QCOMPARE(w.menuBar()->actions().size(), 9);
        QCOMPARE(w.tabs->count(), 5);
        QCOMPARE(w.lbl_km->text(), QStringLiteral("0.00"));
        QCOMPARE(w.lbl_note->text(), QStringLiteral("0"));
        QVERIFY(dialogs.shown.isEmpty());
    }
};

VEXA_GUI_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
