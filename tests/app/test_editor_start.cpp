#include "testmain.h"

#include <QProcess>

// The editor itself starts headless, builds its window and keeps running until told to stop.
class TestEditorStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsHeadlessWithoutMap()
    {
        QProcess editor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VEXA_NO_MAP"), QStringLiteral("1"));
        editor.setProcessEnvironment(env);
        editor.start(QDir(vexa::test::resourceDir()).filePath(QStringLiteral("vexa-editor")), {});
        QVERIFY2(editor.waitForStarted(30000), qPrintable(editor.errorString()));

        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += editor.readAllStandardOutput()).contains("NOTE: []\n"), 30000);
        QTest::qWait(500);
        QCOMPARE(editor.state(), QProcess::Running);

        editor.terminate();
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
