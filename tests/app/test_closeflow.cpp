/*
 * Checks that unsaved work survives, or is knowingly dropped, when the main window is asked to
 * close. A ScriptedDialogs object plays the user: a test queues an answer, sends the close
 * request, then reads the window's visibility, the modified flag and the number of questions
 * asked. The prompt is first called directly, then reached through Exit and close(), and finally
 * combined with a save whose result the test picks. An answer has to be queued before the request,
 * because the prompt runs and ends inside that call.
 */
#include <QApplication>

#include "testmain.h"
#include "windowfixture.h"

#include <QCloseEvent>

using vexa::MainWindow;
using vexa::test::ScriptedDialogs;
using namespace vexa::test;

namespace {

// A window whose roadbook save ends as the test says.
class SaveScripted : public MainWindow
{
public:
    using MainWindow::MainWindow;
    // Set before the close request; it is read at the moment the save runs.
    SaveOutcome outcome = SaveOutcome::Saved;
    int saves = 0;
    // Stands in for the real save, so no file and no save dialog is involved. Only Saved clears
    // the modified flag. Cancelled and Failed leave it set, so a window that stays open still
    // counts as unsaved.
    SaveOutcome salva_roadbook() override
    {
        ++saves;
        if (outcome == SaveOutcome::Saved) file_modificato_flag = false;
        return outcome;
    }
};

} // namespace

// Lets the enum travel inside a QVariant, which the data column and QFETCH of closeAfterYes need.
// The macro specialises a Qt template, so it has to stand at global scope.
Q_DECLARE_METATYPE(MainWindow::SaveOutcome)

class TestCloseFlow : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;

    vexa::MainWindowOptions options(const QString &dir = QString()) { return m_fx.options(dir); }

private Q_SLOTS:
    // QtTest runs this before each test function and again before each data row, so no row builds
    // on the one before it.
    void init() { m_fx.startCase(); }

    void promptAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("Yes") << QVariant(int(QMessageBox::Yes)) << true;
        QTest::newRow("No") << QVariant(int(QMessageBox::No)) << true;
        QTest::newRow("Cancel") << QVariant(int(QMessageBox::Cancel)) << false;
        // An invalid QVariant means that no answer is queued. The prompt must then refuse, just as
        // it does for Cancel.
        QTest::newRow("box closed") << QVariant() << false;
    }

    void promptAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, goOn);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        if (answer.isValid()) dialogs.answer(answer);
        // The result says whether closing may go on, not whether anything was saved, so Yes and No
        // both give true.
        QCOMPARE(w.warning_chiudiSovrascrivi(), goOn);
        const auto &box = dialogs.shown.first();
        QCOMPARE(box.kind, QStringLiteral("message"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Unsaved changes"));
        QCOMPARE(box.text, QStringLiteral("Do you want to save the changes?"));
        QCOMPARE(box.buttons, (QStringList{"Yes", "No", "Cancel"}));
    }

    void closeFlow_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("viaExit");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("questions");
        const QVariant yes{int(QMessageBox::Yes)}, no{int(QMessageBox::No)}, cancel{int(QMessageBox::Cancel)};
        // Without unsaved changes there is nothing to ask: these rows queue no answer and expect 0
        // questions on both ways out.
        QTest::newRow("saved, Exit") << false << true << QVariant() << true << 0;
        QTest::newRow("saved, close button") << false << false << QVariant() << true << 0;
        QTest::newRow("modified, Exit, No") << true << true << no << true << 1;
        QTest::newRow("modified, close button, No") << true << false << no << true << 1;
        // Yes runs the save; its own dialog left unanswered is a cancelled save, and the window closes.
        QTest::newRow("modified, Exit, Yes, save cancelled") << true << true << yes << true << 1;
        QTest::newRow("modified, Exit, Cancel") << true << true << cancel << false << 1;
        QTest::newRow("modified, close button, Cancel") << true << false << cancel << false << 1;
        // Also without a queued answer, but here the flag is set: the question is asked once and
        // the window stays open.
        QTest::newRow("modified, box closed") << true << true << QVariant() << false << 1;
    }

    void closeFlow()
    {
        QFETCH(bool, modified);
        QFETCH(bool, viaExit);
        QFETCH(QVariant, answer);
        QFETCH(bool, closes);
        QFETCH(int, questions);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        w.show();
        // The window must really be on screen first; otherwise a hidden window at the end would
        // not prove that it was closed.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.file_modificato_flag = modified;
        if (answer.isValid()) dialogs.answer(answer);
        if (viaExit)
            w.act_exit->trigger();
        else
            w.close();
        QCOMPARE(w.isVisible(), !closes);
        QCOMPARE(questionsAsked(dialogs), questions);
        // A refused close changes nothing else.
        QCOMPARE(w.file_modificato_flag, modified);
    }

    void closeAfterYes_data()
    {
        QTest::addColumn<MainWindow::SaveOutcome>("outcome");
        QTest::addColumn<bool>("closes");
        QTest::newRow("saved") << MainWindow::SaveOutcome::Saved << true;
        // A cancelled save still lets the window close, although the override leaves the modified
        // flag set.
        QTest::newRow("save dialog cancelled") << MainWindow::SaveOutcome::Cancelled << true;
        // Closing after a failed save would lose the work the user asked to keep.
        QTest::newRow("save failed") << MainWindow::SaveOutcome::Failed << false;
    }

    void closeAfterYes()
    {
        QFETCH(MainWindow::SaveOutcome, outcome);
        QFETCH(bool, closes);
        ScriptedDialogs dialogs;
        SaveScripted w(&dialogs, nullptr, options());
        w.outcome = outcome;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.file_modificato_flag = true;
        dialogs.answerButton(QMessageBox::Yes);
        w.act_exit->trigger();
        // Yes must run the save exactly once, whatever its outcome, and must not lead to a second
        // question.
        QCOMPARE(w.saves, 1);
        QCOMPARE(questionsAsked(dialogs), 1);
        QCOMPARE(w.isVisible(), !closes);
        // After the failed save the flag must still be set, so that the next close request asks
        // again.
        if (!closes) QVERIFY(w.file_modificato_flag);
    }

    void oneQuestionPerCloseRequest()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.file_modificato_flag = true;

        dialogs.answerButton(QMessageBox::Cancel);
        w.act_exit->trigger();
        QVERIFY(w.isVisible());
        QCOMPARE(questionsAsked(dialogs), 1);

        // A new request asks again; once it went through, later requests ask nothing.
        dialogs.answerButton(QMessageBox::No);
        w.act_exit->trigger();
        QVERIFY(!w.isVisible());
        QCOMPARE(questionsAsked(dialogs), 2);
        // The window is already hidden, so the event is sent by hand. A QCloseEvent starts out
        // accepted, so this check fails if the window's handler ignores it.
        QCloseEvent again;
        QApplication::sendEvent(&w, &again);
        QVERIFY(again.isAccepted());
        QCOMPARE(questionsAsked(dialogs), 2);
        QCOMPARE(dialogs.unanswered, 0);
    }
};

VEXA_GUI_TEST_MAIN(TestCloseFlow)
#include "test_closeflow.moc"
