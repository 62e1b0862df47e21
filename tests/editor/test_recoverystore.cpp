/*
 * Tests the store that keeps recovery snapshots in a folder shared by several sessions, and the
 * clock that decides when a snapshot is written. A session is a group of files with one base name:
 * a .lock whose first line is the owner's process id, a .json with the document and an .info
 * describing it. claim_orphans() offers a snapshot only when no live owner holds it, so the tests
 * set up owners that are alive, dead or destroyed. A claimed candidate can be read, then released
 * for a later claim or discarded with its files. The clock is tested apart, with made-up times and
 * no files.
 */
#include "testmain.h"

#include "files/recoverysnapshot.h"

#include <QFile>
#include <QProcess>

using namespace vexa;

namespace {

// The id of a process that has ended.
qint64 deadPid()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    // The caller checks for an id above 0, so a process that could not start fails the test there.
    if (!p.waitForStarted()) return 0;
    // Must be read before the process ends, because QProcess reports 0 once nothing is running.
    const qint64 pid = p.processId();
    // Waiting also collects the ended child, so its id does not linger in the process table.
    p.waitForFinished();
    return pid;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so compare only with text that is not empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRecoveryStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void snapshotLifecycle()
    {
        QTemporaryDir dir;
        RecoveryStore store(dir.filePath(QStringLiteral("rec")));
        // open() and write() return an optional that holds nothing on success.
        QCOMPARE(store.open(), std::nullopt);
        QVERIFY(!store.has_snapshot());
        RecoveryInfo info;
        info.time = QDateTime::fromString(QStringLiteral("2026-03-01T10:20:30"), Qt::ISODate);
        info.source_name = QStringLiteral("giro");
        info.roadbook_path = QStringLiteral("/home/u/giro.json");
        QCOMPARE(store.write("{\"doc\":1}", info), std::nullopt);
        QVERIFY(store.has_snapshot());
        QCOMPARE(readFile(store.snapshot_path()), QByteArray("{\"doc\":1}"));
        QVERIFY(store.snapshot_path().startsWith(dir.filePath(QStringLiteral("rec"))));
        store.remove_snapshot();
        QVERIFY(!store.has_snapshot());
        QCOMPARE(store.write("{\"doc\":2}", info), std::nullopt);
        // An orderly close takes the snapshot and the lock with it, so the next start finds
        // nothing to recover.
        store.close();
        QVERIFY(QDir(dir.filePath(QStringLiteral("rec"))).isEmpty());
    }

    void secondInstanceNeverTakesALiveSnapshot()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("rec"));
        // Held by pointer so that the test can destroy it halfway without calling close().
        auto first = std::make_unique<RecoveryStore>(folder);
        QCOMPARE(first->open(), std::nullopt);
        QCOMPARE(first->write("first", {QDateTime::currentDateTime(), "a", {}, false}), std::nullopt);

        // A second instance of the same process, and one of another live process.
        RecoveryStore second(folder);
        QCOMPARE(second.open(), std::nullopt);
        QVERIFY(second.claim_orphans().isEmpty());
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(sleeper.waitForStarted());
        // A lock made by hand for the sleeping process. Its first line, the process id, is what
        // ties the snapshot to a living owner.
        writeFile(QDir(folder).filePath("session-other.lock"),
                  QByteArray::number(sleeper.processId()) + "\nx\n");
        writeFile(QDir(folder).filePath("session-other.json"), "other");
        QVERIFY(second.claim_orphans().isEmpty());
        sleeper.kill();
        // Collects the killed child. Until then its id could still be in the process table and
        // count as alive.
        sleeper.waitForFinished();

        // Once its process is gone the other one's snapshot is offered, to one instance only.
        const QList<RecoveryCandidate> found = second.claim_orphans();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].session, QStringLiteral("session-other"));
        QCOMPARE(RecoveryStore::read(found[0]), std::optional<QByteArray>("other"));
        RecoveryStore third(folder);
        QCOMPARE(third.open(), std::nullopt);
        // second now holds "other" and first is still alive, so a third store has nothing to
        // claim.
        QVERIFY(third.claim_orphans().isEmpty());

        // The first instance ending without removing its snapshot (as a crash would) leaves it
        // to the next start; the store that took over "other" releases it for later.
        first.reset();
        // release() gives up the claim but keeps the files, unlike discard() further down, which
        // deletes them.
        second.release(found[0]);
        QList<RecoveryCandidate> later = third.claim_orphans();
        QCOMPARE(later.size(), 2);
        QStringList contents;
        for (const RecoveryCandidate &c : later)
            contents << QString::fromUtf8(*RecoveryStore::read(c));
        // The order in which orphans are found is left open, so the contents are sorted before
        // they are compared.
        contents.sort();
        QCOMPARE(contents, (QStringList{"first", "other"}));
        for (const RecoveryCandidate &c : later)
            third.discard(c);
        QVERIFY(third.claim_orphans().isEmpty());
        QCOMPARE(QDir(folder).entryList({"session-other*"}, QDir::Files), QStringList());
    }

    void staleLockOfADeadProcess()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("rec"));
        QDir().mkpath(folder);
        const qint64 pid = deadPid();
        QVERIFY(pid > 0);
        QVERIFY(!process_alive(pid));
        QVERIFY(process_alive(QCoreApplication::applicationPid()));
        writeFile(QDir(folder).filePath("session-dead.lock"), QByteArray::number(pid) + "\nsession-dead\n");
        writeFile(QDir(folder).filePath("session-dead.json"), "work");
        writeFile(
            QDir(folder).filePath("session-dead.info"),
            R"({"time":"2026-02-03T04:05:06.000Z","source_name":"day2","roadbook_path":"/r/day2.json","roadbook_loaded":true})");
        // A lock without snapshot is clutter and goes.
        writeFile(QDir(folder).filePath("session-empty.lock"), QByteArray::number(pid) + "\n");
        RecoveryStore store(folder);
        // This store was never opened, so claiming does not need a session of its own.
        const QList<RecoveryCandidate> found = store.claim_orphans();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].info.source_name, QStringLiteral("day2"));
        QCOMPARE(found[0].info.roadbook_path, QStringLiteral("/r/day2.json"));
        QVERIFY(found[0].info.roadbook_loaded);
        // The stored text ends in Z, so it has to come back as that instant in UTC.
        QCOMPARE(found[0].info.time, QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC));
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath("session-empty.lock")));
        // The taken-over lock now names this process.
        QVERIFY(readFile(QDir(folder).filePath("session-dead.lock"))
                    .startsWith(QByteArray::number(QCoreApplication::applicationPid()).append('\n')));
    }

    void autosaveClock()
    {
        // The idle span is 60000 ms. tick() takes the current time, whether there are unsaved
        // changes and whether a snapshot exists.
        AutosaveClock c(60000);
        using A = AutosaveClock::Action;
        QCOMPARE(c.tick(1000, false, false), A::None);
        // Idle time counts from the first unsaved change, and restarts with every activity.
        QCOMPARE(c.tick(2000, true, false), A::None);
        // The unsaved change was first seen at 2000, so a write is due at 62000 and this is 1 ms
        // early.
        QCOMPARE(c.tick(61999, true, false), A::None);
        c.activity(50000);
        // The activity at 50000 moved the due time from 62000 to 110000.
        QCOMPARE(c.tick(62000, true, false), A::None);
        QCOMPARE(c.tick(110000, true, false), A::Write);
        c.written();
        QCOMPARE(c.tick(200000, true, true), A::None); // nothing new since
        // The written snapshot is now out of date, and the next write is due at 200000 + 60000 =
        // 260000.
        c.activity(200000);
        QCOMPARE(c.tick(259999, true, true), A::None);
        QCOMPARE(c.tick(260000, true, true), A::Write);
        c.written();
        // Saved: the snapshot goes; the next change starts the count afresh.
        QCOMPARE(c.tick(261000, false, true), A::Remove);
        QCOMPARE(c.tick(262000, false, false), A::None);
        QCOMPARE(c.tick(300000, true, false), A::None);
        // The count began at 300000, when unsaved changes were seen again. The activity at 200000
        // no longer matters.
        QCOMPARE(c.tick(360000, true, false), A::Write);
    }
};

VEXA_CORE_TEST_MAIN(TestRecoveryStore)
#include "test_recoverystore.moc"
