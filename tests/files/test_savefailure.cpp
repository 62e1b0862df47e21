// Every writer under failure: the old file stays byte-identical, nothing is left behind, and
// the message names the path and the system's reason.
#include "clirun.h"
#include "testmain.h"

#include "common/atomicfile.h"
#include "files/digitalexport.h"
#include "files/openrallyexport.h"
#include "files/packarchive.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "track/gpxwriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

using namespace vexa;

namespace {

// Fixed 29-byte content. Tests plant it at the target before a write and compare it afterwards, so
// a truncated, replaced or partly overwritten file shows up as a difference.
const QByteArray OLD = "the previous file, as it was\n";

Track bigTrack()
{
    Track track;
    // A fixed seed gives the same coordinates on each run. Random fractions also give long
    // numbers, so 20000 points produce text well over the 64 KiB and 128 KiB limits used below.
    QRandomGenerator rng(7);
    for (int i = 0; i < 20000; ++i) {
        TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 45.0 + rng.generateDouble() * 0.1;
        p.lon_trackpoint = 7.0 + rng.generateDouble() * 0.1;
        // Just the two ends are notes, numbered 1 and 2. A caller that takes mid(0, 50) therefore
        // gets a small track with a single note, on its first point.
        p.waypoint_nota = (i == 0 || i == 19999) ? QVariant(i == 0 ? 1 : 2) : nullValue();
        track.append(p);
    }
    return track;
}

// A pack folder whose archive is far larger than the limits below (random digits barely compress).
QString packFolder(const QTemporaryDir &dir)
{
    const QString folder = dir.filePath("src/Vexa_Reader_pack");
    QDir().mkpath(folder + "/icons");
    QByteArray json = "{\"meta\": {}, \"notes\": [], \"track\": [";
    QRandomGenerator rng(3);
    // Each value has up to ten digits plus a comma, so 30000 of them make about 320 kB of JSON
    // before compression.
    for (int i = 0; i < 30000; ++i)
        json += (i ? "," : "") + QByteArray::number(rng.generate());
    json += "]}";
    QFile f(folder + "/vexa.json");
    if (f.open(QIODevice::WriteOnly)) f.write(json);
    return folder;
}

// Runs writer `kind` to `path`; the failure text, or nullopt.
std::optional<QString> runWriter(const QString &kind, const QString &path, const QString &pack)
{
    // Built on the first call and shared by later rows, so the 20000 points are generated once per
    // process. It is const, so no writer can change the input of the next one.
    static const Track track = bigTrack();
    if (kind == "roadbook") {
        // The writers report failure in different shapes, which are reduced here to one: text
        // means failure, nullopt means success. This one has an ok flag beside its status text,
        // the GPX writer returns an optional box, and the others already return optional text.
        const SaveResult r =
            save_roadbook_file(path, track, RoadbookMeta{"Giro", {}}, IconLibrary::fromFolders({}));
        return r.ok ? std::nullopt : std::optional<QString>(r.status);
    }
    if (kind == "gpx") {
        const auto box = write_gpx_file(path, track, "traccia");
        return box ? std::optional<QString>(box->text) : std::nullopt;
    }
    if (kind == "pack zip") return write_pack_archive(path, pack);
    if (kind == "openrally") return write_openrally_gpx(path, track, "Giro");
    // Any other kind, "helper" in the rows below, goes straight to the atomic write with 1 MiB of
    // data and no format of its own.
    return write_file_atomically(path, QByteArray(1 << 20, 'x'));
}

// Hidden and system entries are included so that a leftover temporary with a dotted name is seen
// too. Sorting by name lets two listings be compared directly as lists.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A file that cannot be opened gives a marker instead of an empty array, so a lost or locked file
// is not mistaken for an empty one and never equals OLD.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeOld(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(OLD) == OLD.size();
}

// The child of the kill test: starts a write, says so, and waits to be killed.
int holdWrite(const char *path)
{
    // The writer is opened and filled but never committed, which is the state the kill must hit. A
    // true result from open() is the failure case here, hence the test without a negation. Exit
    // codes 2 and 3 tell a failed start from a child that nobody killed.
    AtomicFileWriter w(QString::fromLocal8Bit(path));
    if (w.open() || !w.write(QByteArray(1 << 20, 'y'))) return 2;
    std::printf("writing\n");
    // Standard output is a pipe to the parent and so is fully buffered; without the flush the
    // parent would wait for a line still held in this process. The sleep that follows keeps the
    // writer alive, but ends the child after a minute if the parent is gone.
    std::fflush(stdout);
    ::sleep(60);
    return 3;
}

} // namespace

// Tests of what remains on disk and what is said when a write cannot finish. Most are table
// driven: a _data slot lists writers and conditions, and the slot of the same name builds the
// condition in a fresh temporary folder, runs one writer and compares the folder with its earlier
// state. Some rows need the right to mount a filesystem or an ordinary user, and are skipped
// elsewhere.
class TestSaveFailure : public QObject
{
    Q_OBJECT

    QStringList writers() const { return {"roadbook", "gpx", "pack zip", "openrally", "helper"}; }

private Q_SLOTS:
    void failures_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        // Five writers times five conditions make 25 rows. The reason column holds the system's
        // English error text, so the messages must carry that text untranslated.
        for (const QString &w : writers()) {
            QTest::newRow(qPrintable(w + ", file size limit")) << w << "size limit"
                                                               << "File too large";
            QTest::newRow(qPrintable(w + ", full disk")) << w << "full disk"
                                                         << "No space left on device";
            QTest::newRow(qPrintable(w + ", target is a folder")) << w << "folder"
                                                                  << "Is a directory";
            QTest::newRow(qPrintable(w + ", target links to a folder")) << w << "folder link"
                                                                        << "Is a directory";
            QTest::newRow(qPrintable(w + ", missing folder")) << w << "missing"
                                                              << "No such file or directory";
        }
    }

    void failures()
    {
        QFETCH(QString, writer);
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString pack = packFolder(dir);
        QString folder = dir.filePath("out");
        QDir().mkpath(folder);
        QString target = QDir(folder).filePath("target");
        bool mounted = false;

        // The mount comes before the old file is written, because a filesystem mounted later would
        // hide it. The old file thus lies on the same 128 KiB disk that the new one has to fill.
        if (failure == "full disk") {
            // A small filesystem of its own; where none can be mounted the row is skipped.
            const int rc = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=128k", "tmpfs", folder});
            if (rc != 0) QSKIP("no small tmpfs can be mounted here");
            mounted = true;
        }
        if (failure == "folder") QVERIFY(QDir().mkpath(target));
        if (failure == "folder link") {
            QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
            QVERIFY(QFile::link(dir.filePath("elsewhere"), target));
        }
        // The parent folders are deliberately not created. Both listings are then empty, and a
        // writer that made the path and left a file in it would be caught by their comparison.
        if (failure == "missing") {
            folder = dir.filePath("no/such/folder");
            target = QDir(folder).filePath("target");
        } else if (failure != "folder" && failure != "folder link") {
            QVERIFY(writeOld(target));
        }
        // Taken after the condition is set up and before the writer runs, so it holds the planted
        // file, folder or link and nothing else.
        const QStringList before = QFileInfo::exists(folder) ? entries(folder) : QStringList();

        std::optional<QString> message;
        if (failure == "size limit") {
            struct rlimit old;
            getrlimit(RLIMIT_FSIZE, &old);
            struct rlimit small = old;
            // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged
            // process can raise the soft one again afterwards. The helper's 1 MiB, for example, is
            // cut off at 65536 bytes.
            small.rlim_cur = 64 * 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            message = runWriter(writer, target, pack); // the process goes on: SIGXFSZ is ignored
            // Restored before any check, since the limit covers the whole process and would also
            // hit later rows and the test's own output files.
            setrlimit(RLIMIT_FSIZE, &old);
        } else {
            message = runWriter(writer, target, pack);
        }

        // The listing and the content are read while the small disk is still mounted, because
        // unmounting a tmpfs discards its files. The checks come after the unmount: a failed check
        // returns from the function at once and would leave the mount behind.
        const QStringList after = QFileInfo::exists(folder) ? entries(folder) : QStringList();
        const QByteArray kept =
            failure == "folder" || failure == "folder link" || failure == "missing" ? QByteArray() : contents(target);
        if (mounted) QProcess::execute("umount", {folder});

        QVERIFY2(message, "the write was reported as done");
        QVERIFY2(message->contains(reason), qPrintable(*message));
        QVERIFY2(message->contains(QDir::toNativeSeparators(target)), qPrintable(*message));
        // Equal listings mean that no temporary was left and that the target's name did not
        // vanish.
        QCOMPARE(after, before);
        if (failure == "size limit" || failure == "full disk") QCOMPARE(kept, OLD);
        if (failure == "folder") QVERIFY(QFileInfo(target).isDir());
        if (failure == "folder link") {
            // isDir() follows the link while isSymLink() looks at the link itself, so both
            // together show that it still exists and still leads to a folder. The empty
            // destination shows that nothing was written through it.
            QVERIFY(QFileInfo(target).isSymLink() && QFileInfo(target).isDir());
            QVERIFY(QDir(dir.filePath("elsewhere")).isEmpty());
        }
        // The old file's own path is never named twice.
        QCOMPARE(message->count(QDir::toNativeSeparators(target)), 1);
    }

    // The PDF (a program of its own here) and the pack's chosen ZIP refuse a link to a folder
    // as they refuse the folder: the link stays, nothing is written where it leads.
    void folderLinksRefused_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("link");
        for (const QString w : {"pdf", "pack"}) {
            QTest::newRow(qPrintable(w + QString(", folder"))) << w << false;
            QTest::newRow(qPrintable(w + QString(", link to a folder"))) << w << true;
        }
    }
    void folderLinksRefused()
    {
        QFETCH(QString, writer);
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString doc = dir.filePath("trip.json");
        // Fifty points keep the document small; what is tested here is the target, not the size of
        // the output.
        QVERIFY(save_roadbook_file(doc, bigTrack().mid(0, 50), RoadbookMeta{"Giro", {}}, IconLibrary::fromFolders({}))
                    .ok);
        const QString target = dir.filePath(writer == "pdf" ? "out.pdf" : "out.zip");
        const QString elsewhere = dir.filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        if (link)
            QVERIFY(QFile::link(elsewhere, target));
        else
            QVERIFY(QDir().mkpath(target));
        QString said;
        if (writer == "pdf") {
            const test::CliRun r = test::runCli({"pdf", doc, "-o", target});
            said = QString::fromUtf8(r.out + r.err);
            QVERIFY2(r.code > 0, qPrintable(said));
        } else {
            // Stands in for the user: it returns the prepared ZIP path and says yes to each
            // question, so a refusal can only come from the export itself and not from a declined
            // prompt.
            struct Answers : ExportQuestions
            {
                QString zip;
                QString zipPath(const QString &, const QString &, const QString &) override { return zip; }
                bool yes(const QString &, const QString &) override { return true; }
            } answers;
            answers.zip = target;
            const ExportResult r = esporta_digitale(doc, answers, {});
            QCOMPARE(r.outcome, ExportResult::Outcome::Failed);
            said = r.text;
        }
        QVERIFY2(said.contains("Is a directory"), qPrintable(said));
        QVERIFY2(said.contains(QDir::toNativeSeparators(target)), qPrintable(said));
        // In the link rows the target must still be a link, in the folder rows still a real
        // folder; replacing one by the other would fail here.
        QCOMPARE(QFileInfo(target).isSymLink(), link);
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(QDir(elsewhere).isEmpty());
        QVERIFY(QDir(target).isEmpty());
    }

    // The pack into a folder it cannot write names the system's reason for the folder it
    // could not make, not a missing folder further down.
    void packIntoUnwritableFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only disk") << "read-only" << "Read-only file system";
        QTest::newRow("no write permission") << "permission" << "Permission denied";
    }
    void packIntoUnwritableFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString doc = dir.filePath("trip.json");
        QVERIFY(save_roadbook_file(doc, bigTrack().mid(0, 50), RoadbookMeta{"Giro", {}}, IconLibrary::fromFolders({}))
                    .ok);
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        bool mounted = false;
        if (kind == "read-only") {
            if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=128k", "tmpfs", out}) != 0)
                QSKIP("no read-only tmpfs can be mounted here");
            mounted = true;
        } else {
            // The superuser can write despite the permission bits, so the export would succeed and
            // the row would prove nothing.
            if (::geteuid() == 0) QSKIP("permissions do not bind the superuser");
            // Read and execute without write: the folder can still be listed and entered, but no
            // entry can be created in it.
            QVERIFY(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        struct Answers : ExportQuestions
        {
            QString zip;
            QString zipPath(const QString &, const QString &, const QString &) override { return zip; }
            bool yes(const QString &, const QString &) override { return true; }
        } answers;
        answers.zip = QDir(out).filePath("trip.zip");
        const ExportResult r = esporta_digitale(doc, answers, {});
        // Unmounted before the checks, which may return early. Write permission is then given back
        // so that the temporary folder can be removed; after the unmount that call reaches the
        // folder underneath, not the read-only disk.
        if (mounted) QProcess::execute("umount", {out});
        QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(r.outcome, ExportResult::Outcome::Failed);
        // The whole text is compared, so the path must be the pack folder beside the chosen ZIP,
        // not the ZIP itself or a folder such as icons inside the pack.
        QCOMPARE(r.text, "Errore esportazione:\n" + QDir::toNativeSeparators(QDir(out).filePath("Vexa_Reader_pack")) +
                             ": " + reason);
    }

    // Under a file-size limit the PDF command ends normally: a small PDF is written, one
    // over the limit is a write error with its reason, never a silent death by SIGXFSZ.
    void pdfUnderFileSizeLimit_data()
    {
        QTest::addColumn<int>("limitKiB");
        QTest::addColumn<bool>("fits");
        // 32 * 1024 KiB is 33554432 bytes, ample for fifty points, while 4 KiB is 4096 bytes.
        QTest::newRow("32 MiB, the PDF fits") << 32 * 1024 << true;
        QTest::newRow("4 KiB, it does not") << 4 << false;
    }
    void pdfUnderFileSizeLimit()
    {
        QFETCH(int, limitKiB);
        QFETCH(bool, fits);
        QTemporaryDir dir;
        const QString doc = dir.filePath("trip.json");
        QVERIFY(save_roadbook_file(doc, bigTrack().mid(0, 50), RoadbookMeta{"Giro", {}}, IconLibrary::fromFolders({}))
                    .ok);
        const QString pdf = dir.filePath("trip.pdf");
        QProcess p;
        const rlim_t limit = rlim_t(limitKiB) * 1024;
        // The modifier runs in the child between fork and exec, so the limit binds the command
        // alone and this process needs no restoring. Soft and hard limits are both set, so the
        // command cannot raise its own limit without privileges.
        p.setChildProcessModifier([limit] {
            struct rlimit small = {limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &small);
        });
        p.start(QDir(test::resourceDir()).filePath("vexa-cli"), {"pdf", doc, "-o", pdf});
        QVERIFY(p.waitForFinished(120000));
        const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        // A death by signal would be reported as CrashExit, so this check comes before the exit
        // code, which means something only after a normal end.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        if (fits) {
            QVERIFY2(p.exitCode() == 0, qPrintable(said));
            QVERIFY(QFileInfo(pdf).size() > 1000);
        } else {
            QVERIFY2(p.exitCode() > 0, qPrintable(said));
            QVERIFY2(said.contains("File too large"), qPrintable(said));
            QVERIFY(!QFileInfo::exists(pdf));
            // The document is the only entry left: neither a partial PDF nor a temporary remains.
            QCOMPARE(entries(dir.path()), QStringList{"trip.json"});
        }
    }

    // A write killed half way leaves the old file whole; the next write of the same target,
    // by any writer, removes the killed run's temporary.
    void killedMidWrite_data()
    {
        QTest::addColumn<QString>("writer");
        for (const QString &w : writers())
            QTest::newRow(qPrintable(w)) << w;
    }

    void killedMidWrite()
    {
        QFETCH(QString, writer);
        QTemporaryDir dir;
        const QString pack = packFolder(dir);
        const QString folder = dir.filePath("out");
        QDir().mkpath(folder);
        const QString target = QDir(folder).filePath("target");
        QVERIFY(writeOld(target));

        QProcess child;
        // The child is this same test program; main() sees the option and runs holdWrite() instead
        // of the tests.
        child.start(QCoreApplication::applicationFilePath(), {"--hold-write", target});
        // Waiting for the child's line makes sure the kill arrives once the temporary exists and
        // has been given data. Killing on a timer could strike before the write began.
        QVERIFY(child.waitForReadyRead(10000));
        QCOMPARE(child.readAllStandardOutput(), QByteArray("writing\n"));
        // On Unix this sends SIGKILL, which cannot be caught: no destructor runs in the child, so
        // its temporary stays behind as after a real crash.
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(contents(target), OLD);
        QCOMPARE(entries(folder).size(), 2); // the target and the killed run's temporary

        // The leftover came from the plain helper, but each writer in turn must recognise and
        // remove it, so clearing may not depend on which format is being written.
        const auto message = runWriter(writer, target, pack);
        QVERIFY2(!message, qPrintable(message.value_or(QString())));
        QCOMPARE(entries(folder), QStringList{"target"});
        QVERIFY(contents(target) != OLD);
    }

    // A pack folder that is a link is refused before anything is deleted or written; a link
    // inside the pack folder is removed as a link, its target left alone.
    void linkedPackFolder()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("docs/giro.json");
        QDir().mkpath(dir.filePath("docs"));
        QDir().mkpath(dir.filePath("elsewhere"));
        QFile f(doc);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"meta\": {\"titolo\": \"Giro\"}, \"notes\": [], \"track\": []}");
        f.close();
        QVERIFY(writeOld(dir.filePath("elsewhere/keep.txt")));
        QDir().mkpath(dir.filePath("out"));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath("out/Vexa_Reader_pack")));

        struct Answers : ExportQuestions
        {
            QString zip;
            int questions = 0;
            QString zipPath(const QString &, const QString &, const QString &) override { return zip; }
            bool yes(const QString &, const QString &) override
            {
                ++questions;
                return true;
            }
        } a;
        a.zip = dir.filePath("out/giro.zip");
        const ExportResult r = esporta_digitale(doc, a, {});
        QCOMPARE(r.outcome, ExportResult::Outcome::Failed);
        QVERIFY2(r.text.contains("collegamento simbolico") &&
                     r.text.contains(dir.filePath("out/Vexa_Reader_pack")),
                 qPrintable(r.text));
        // The refusal comes before the user is asked anything, so nobody confirms a replacement
        // that cannot happen.
        QCOMPARE(a.questions, 0);
        QCOMPARE(entries(dir.filePath("elsewhere")), QStringList{"keep.txt"});
        QCOMPARE(contents(dir.filePath("elsewhere/keep.txt")), OLD);
        QVERIFY(!QFile::exists(a.zip));

        // A real pack folder holding a link: regenerating it deletes the link only.
        QVERIFY(QFile::remove(dir.filePath("out/Vexa_Reader_pack")));
        QDir().mkpath(dir.filePath("out/Vexa_Reader_pack"));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath("out/Vexa_Reader_pack/icons")));
        const ExportResult again = esporta_digitale(doc, a, {});
        QCOMPARE(again.outcome, ExportResult::Outcome::Done);
        // The counter was still 0 after the refused run, so this single question belongs to the
        // second export, which finds a pack folder already in place.
        QCOMPARE(a.questions, 1);
        QCOMPARE(entries(dir.filePath("elsewhere")), QStringList{"keep.txt"});
        // This holds whether icons is now absent or a real folder; it just may no longer be the
        // link.
        QVERIFY(!QFileInfo(dir.filePath("out/Vexa_Reader_pack/icons")).isSymLink());
        QVERIFY(QFile::exists(a.zip));
    }
};

int main(int argc, char **argv)
{
    // Checked first, so the child of the kill test skips the application object and the test setup
    // and goes straight to its write.
    if (argc == 3 && QByteArray(argv[1]) == "--hold-write") return holdWrite(argv[2]);
    QTemporaryDir vexaHome;
    // The environment is redirected before the application object exists and before any test runs.
    // The temporary folder is declared first in this scope, so it outlives everything that uses
    // it.
    vexa::test::isolateEnvironment(vexaHome);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dunel"));
    QCoreApplication::setApplicationName(QStringLiteral("VexaEditor"));
    TestSaveFailure tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_savefailure.moc"
