#include <QApplication>

#include "../app/windowfixture.h"
#include "editorfixtures.h"
#include "testmain.h"

#include "files/recoverysnapshot.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "track/gpximport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStatusBar>

using namespace vexa;
using namespace vexa::test;

namespace {

// The real editor, headless, loading and editing `gpx` through its test hook; its data
// folder (and so its recovery folder) is under `dataHome`.
class EditorChild
{
public:
    QProcess process;
    QByteArray out;

    bool start(const QString &dataHome, const QString &gpx)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VEXA_NO_MAP"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("VEXA_AUTOSAVE_IDLE_MS"), QStringLiteral("300"));
        env.insert(QStringLiteral("VEXA_TEST_EDIT_GPX"), gpx);
        process.setProcessEnvironment(env);
        process.start(QDir(resourceDir()).filePath(QStringLiteral("vexa-editor")), {});
        return process.waitForStarted(30000);
    }
    bool edited()
    {
        out += process.readAllStandardOutput();
        return out.contains("TEST-EDIT-DONE\n");
    }
    void killHard()
    {
        process.kill(); // SIGKILL: no close event, no destructor
        process.waitForFinished(30000);
    }
    ~EditorChild()
    {
        if (process.state() != QProcess::NotRunning) killHard();
    }
};

QStringList snapshots(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("session-*.json")}, QDir::Files);
}

} // namespace

class TestCrashRecovery : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;

    MainWindowOptions options(const QString &recoveryDir)
    {
        MainWindowOptions o = m_fx.options(resourceDir());
        o.recoveryDir = recoveryDir;
        o.offerRecovery = false;
        o.autosaveIdleMs = 200;
        return o;
    }

    // The document the child holds after its hook: the same load and edit, done here.
    static QByteArray expectedDocument(const QString &gpx, const QString &programDir)
    {
        GpxImportResult r = import_gpx_file(gpx);
        for (TrackPoint &p : r.track) {
            if (!p.isNote()) continue;
            p.note().testo = QStringLiteral("RECOVERY TEST");
            p.note().cap_hdr = 123.0;
            break;
        }
        RoadbookMeta meta{r.sourceName, {}};
        const QString logo = defaultLogoPath(programDir);
        if (QFileInfo::exists(logo)) meta.logo_path = QFileInfo(logo).absoluteFilePath();
        return roadbook_document(r.track, meta, IconLibrary(programDir));
    }

private Q_SLOTS:
    void init() { m_fx.startCase(); }

    void killedEditorIsRestoredByteForByte()
    {
        QTemporaryDir home;
        const QString gpx = home.filePath(QStringLiteral("giro.gpx"));
        QVERIFY(QFile::copy(dataFile(QStringLiteral("gpx/encoding_utf-8.gpx")), gpx));
        const QByteArray gpxBytes = readAll(gpx);
        const QString folder = home.filePath(QStringLiteral("data/Dunel/VexaEditor/recovery"));

        EditorChild child;
        QVERIFY(child.start(home.filePath(QStringLiteral("data")), gpx));
        QTRY_VERIFY_WITH_TIMEOUT(child.edited(), 15000);
        // Written after the idle time, into the data folder, never over the user's file.
        QTRY_COMPARE_WITH_TIMEOUT(snapshots(folder).size(), 1, 10000);
        const QString snapshotPath = QDir(folder).filePath(snapshots(folder).first());
        QTRY_VERIFY_WITH_TIMEOUT(!readAll(snapshotPath).isEmpty(), 30000);
        const QByteArray snapshot = readAll(snapshotPath);
        QCOMPARE(snapshot, expectedDocument(gpx, resourceDir()));
        QCOMPARE(readAll(gpx), gpxBytes);

        // While it runs, a second instance neither offers nor touches its snapshot.
        {
            ScriptedDialogs d;
            MainWindow second(&d, nullptr, options(folder));
            QVERIFY(!second.offer_recovery());
            QVERIFY(d.shown.isEmpty());
            QCOMPARE(readAll(snapshotPath), snapshot);
        }

        child.killHard();
        QCOMPARE(child.process.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(snapshotPath));
        QString infoPath = snapshotPath;
        infoPath.replace(QStringLiteral(".json"), QStringLiteral(".info"));
        const QDateTime written = QDateTime::fromString(
            QJsonDocument::fromJson(readAll(infoPath)).object().value(QStringLiteral("time")).toString(),
            Qt::ISODateWithMs);
        QVERIFY(written.isValid());
        QVERIFY(qAbs(written.secsTo(QFileInfo(snapshotPath).lastModified())) <= 2);
        const QString time =
            QLocale::c().toString(written.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));

        // The next start offers it with its time; Restore brings the same document back.
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options(folder));
        d.answer(0); // Restore
        QVERIFY(w.offer_recovery());
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.last().kind, QStringLiteral("custom"));
        QCOMPARE(d.last().buttons, (QStringList{"Restore", "Discard"}));
        QVERIFY2(d.last().text.contains(time), qPrintable(d.last().text + " / " + time));
        QVERIFY(d.last().text.contains(QStringLiteral("(giro)")));
        QVERIFY(w.file_modificato_flag); // still unsaved work
        QCOMPARE(w.title_edit->text(), QStringLiteral("giro"));
        QVERIFY(!QFileInfo::exists(snapshotPath)); // taken over by this window
        QCOMPARE(snapshots(folder).size(), 1);

        // The restored state is not the user's file: an edit undone leaves the work unsaved.
        IconRecord icon;
        icon.file = QStringLiteral("/icons/a_stop.png");
        icon.name = QStringLiteral("a_stop.png");
        w.sheet->_save_icons_for_note(1, {icon});
        QVERIFY(w.act_undo->isEnabled());
        w.act_undo->trigger();
        QVERIFY(w.file_modificato_flag);

        // Saving writes exactly the document the killed editor held.
        const QString saved = home.filePath(QStringLiteral("saved.json"));
        d.answer(saved);
        QCOMPARE(w.salva_roadbook(), MainWindow::SaveOutcome::Saved);
        QCOMPARE(readAll(saved), snapshot);
        QCOMPARE(snapshots(folder).size(), 0); // a save removes the copy
    }

    void unreadableSnapshotIsSetAsideNotOfferedAgain()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("rec"));
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(QStringLiteral("session-1-dead.json")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
        f.close();
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options(folder));
        w.database_traccia = makeTrack(3, 2);
        d.answer(0); // Restore
        QVERIFY(!w.offer_recovery());
        QCOMPARE(d.shown.size(), 2);
        QCOMPARE(d.last().kind, QStringLiteral("message"));
        const QString aside = QDir(folder).filePath(QStringLiteral("damaged-session-1-dead.json"));
        QVERIFY(d.last().text.contains(QDir::toNativeSeparators(aside)));
        QCOMPARE(readAll(aside), QByteArray("{ not json"));
        QCOMPARE(w.database_traccia.size(), 3); // the window's track is untouched
        QVERIFY(!w.offer_recovery());
        QCOMPARE(d.shown.size(), 2);
    }

    void discardAndTheWaysASnapshotGoes()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("rec"));
        // A window with unsaved work writes its copy once idle.
        {
            ScriptedDialogs d;
            auto w = std::make_unique<MainWindow>(&d, nullptr, options(folder));
            w->database_traccia = makeTrack(6, 3);
            w->file_modificato_flag = true;
            QTRY_COMPARE_WITH_TIMEOUT(snapshots(folder).size(), 1, 30000);
            // "No" at the prompt gives the changes, and their copy, up.
            d.answerButton(QMessageBox::No);
            QVERIFY(w->warning_chiudiSovrascrivi());
            QCOMPARE(snapshots(folder).size(), 0);
            // Idle again with unsaved work: a new copy; a clean close removes it.
            QTest::keyClick(w.get(), Qt::Key_Shift);
            QTRY_COMPARE_WITH_TIMEOUT(snapshots(folder).size(), 1, 30000);
            w->file_modificato_flag = false;
            QTRY_COMPARE_WITH_TIMEOUT(snapshots(folder).size(), 0, 30000); // saved/reloaded elsewhere
            w->file_modificato_flag = true;
            QTRY_COMPARE_WITH_TIMEOUT(snapshots(folder).size(), 1, 30000);
            w->file_modificato_flag = false; // nothing left to ask
            QVERIFY(w->close());
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
            // A window that goes without a close (as at a crash) leaves its copy.
            auto crashed = std::make_unique<MainWindow>(&d, nullptr, options(folder));
            crashed->database_traccia = makeTrack(4, 2);
            crashed->file_modificato_flag = true;
            QTRY_COMPARE_WITH_TIMEOUT(snapshots(folder).size(), 1, 30000);
        }
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, options(folder));
        d.answer(1); // Discard
        QVERIFY(!w.offer_recovery());
        QCOMPARE(d.shown.size(), 1);
        QVERIFY(w.database_traccia.isEmpty());
        QCOMPARE(snapshots(folder).size(), 0);
        // Nothing is offered twice.
        MainWindow again(&d, nullptr, options(folder));
        QVERIFY(!again.offer_recovery());
        QCOMPARE(d.shown.size(), 1);
    }
};

VEXA_GUI_TEST_MAIN(TestCrashRecovery)
#include "test_crashrecovery.moc"
