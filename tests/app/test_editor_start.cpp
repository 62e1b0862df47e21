/*
 * Runs the real editor program as a child process, without a display or a map, once plainly and
 * once under a tight file-size limit. A line on its standard output shows that it is up; the test
 * then checks that it stays alive, stops it and searches its error output for widget warnings and
 * assertions.
 */
#include "testmain.h"

#include <QProcess>

#include <sys/resource.h>

// The editor itself starts headless, builds its window and keeps running until told to stop.
class TestEditorStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsHeadlessWithoutMap_data()
    {
        QTest::addColumn<bool>("sizeLimit");
        QTest::newRow("plain") << false;
        // Below the audio client's 64 MiB shared-memory file: the editor must not die of it.
        QTest::newRow("file-size limit of 1 MiB") << true;
    }
    void startsHeadlessWithoutMap()
    {
        QFETCH(bool, sizeLimit);
        QProcess editor;
        if (sizeLimit) {
            editor.setChildProcessModifier([] {
                // This runs in the child before the editor starts, so the test process keeps its
                // own limit. 1 << 20 is 1048576 bytes, set as both soft and hard limit.
                struct rlimit small = {1 << 20, 1 << 20};
                ::setrlimit(RLIMIT_FSIZE, &small);
            });
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VEXA_NO_MAP"), QStringLiteral("1"));
        editor.setProcessEnvironment(env);
        editor.start(QDir(vexa::test::resourceDir()).filePath(QStringLiteral("vexa-editor")), {});
        QVERIFY2(editor.waitForStarted(30000), qPrintable(editor.errorString()));

        QByteArray out;
        // Each read returns only the new bytes, so they are collected: the line may arrive in
        // pieces.
        QTRY_VERIFY_WITH_TIMEOUT((out += editor.readAllStandardOutput()).contains("NOTE: []\n"), 30000);
        QTest::qWait(500);
        QCOMPARE(editor.state(), QProcess::Running);

        editor.terminate();
        // A child that ignores the polite request is killed, so none outlives the test.
        if (!editor.waitForFinished(5000)) {
            editor.kill();
            editor.waitForFinished(5000);
        }
        const QByteArray err = editor.readAllStandardError();
        QVERIFY2(!err.contains("QWidget: ") && !err.contains("ASSERT"), err.constData());
    }
};

VEXA_CORE_TEST_MAIN(TestEditorStart)
#include "test_editor_start.moc"
