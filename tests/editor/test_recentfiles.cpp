/*
 * Exercises the recent files list, and two small path helpers, on real files in a temporary
 * folder. The list lives in a persistent settings store that every RecentFiles object shares, so
 * the store is emptied before each test and a fresh object can read back what another one added.
 * Most list tests go through add() and compare entries(), while one writes the settings array
 * directly to imitate damage. The tests of file kinds and of the starting folder do not use the
 * list.
 */
#include "testmain.h"

#include "common/appsettings.h"
#include "common/paths.h"
#include "common/recentfiles.h"

#include <QFile>
#include <QSettings>

using namespace vexa;

class TestRecentFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The file has to exist on disk, since remove_missing() drops an entry by that alone. An
    // existing file of the same name is emptied.
    QString touch(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }
    // Cuts entries down to bare file names, so that expected lists need not hold the temporary
    // folder's path.
    static QStringList paths(const QList<RecentFile> &list)
    {
        QStringList out;
        for (const RecentFile &e : list)
            out << QFileInfo(e.path).fileName();
        return out;
    }

private Q_SLOTS:
    void init() { RecentFiles().clear(); }

    void keepsOrderMovesReopenedFirstAndCapsAtTen()
    {
        RecentFiles r;
        // f0 to f11 are twelve files for ten places, so f0 and f1 fall out and f11, the last one
        // added, stands first.
        for (int i = 0; i < 12; ++i)
            r.add(touch(QStringLiteral("f%1.gpx").arg(i)), FileKind::Gpx);
        QStringList expected;
        for (int i = 11; i >= 2; --i)
            expected << QStringLiteral("f%1.gpx").arg(i);
        QCOMPARE(paths(r.entries()), expected);

        // Reopening one moves it first, once, keeping the others' order; the kind follows.
        r.add(m_dir.filePath(QStringLiteral("./f5.gpx")), FileKind::Gpx);
        // The path went in with a "./" in it, so f5 appearing once shows that the two spellings
        // were taken for the same file.
        expected.removeAll(QStringLiteral("f5.gpx"));
        expected.prepend(QStringLiteral("f5.gpx"));
        QCOMPARE(paths(RecentFiles().entries()), expected); // read back from the store

        r.add(touch(QStringLiteral("rb.json")), FileKind::Roadbook);
        r.add(touch(QStringLiteral("pack.zip")), FileKind::RecorderPack);
        const QList<RecentFile> list = r.entries();
        // The list was full before these two additions, so two older entries have left to make
        // room.
        QCOMPARE(list.size(), RecentFiles::MAX_ENTRIES);
        QCOMPARE(list[0].kind, FileKind::RecorderPack);
        QCOMPARE(list[1].kind, FileKind::Roadbook);
        QCOMPARE(list[2].kind, FileKind::Gpx);
    }

    void dropsMissingFilesKeepingTheRest()
    {
        RecentFiles r;
        const QString a = touch(QStringLiteral("a.json")), b = touch(QStringLiteral("b.gpx")),
                      c = touch(QStringLiteral("c.zip"));
        r.add(a, FileKind::Roadbook);
        r.add(b, FileKind::Gpx);
        r.add(c, FileKind::RecorderPack);
        QFile::remove(b);
        QCOMPARE(r.remove_missing(), QStringList{b});
        QCOMPARE(paths(r.entries()), (QStringList{"c.zip", "a.json"}));
        // The first call already took the entry out of the list, so there is nothing left to
        // report.
        QCOMPARE(r.remove_missing(), QStringList{});
        r.remove(a);
        QCOMPARE(paths(r.entries()), QStringList{"c.zip"});
    }

    void damagedStoreEntriesAreSkipped()
    {
        {
            // The inner block ends the settings object, whose destructor flushes pending changes,
            // before RecentFiles reads the store.
            QSettings s(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
            s.beginWriteArray(QStringLiteral("recent/files"), 3);
            s.setArrayIndex(0);
            s.setValue("path", "/x/a.gpx");
            s.setValue("kind", "gpx");
            s.setArrayIndex(1);
            s.setValue("path", "/x/b.gpx");
            // Entry 1 has an unknown kind and entry 2 has no path, so only entry 0 remains. It is
            // listed although no such file was created: reading the list does not look for the
            // files.
            s.setValue("kind", "spreadsheet");
            s.setArrayIndex(2);
            s.setValue("kind", "roadbook");
            s.endArray();
        }
        QCOMPARE(RecentFiles().entries(), (QList<RecentFile>{{"/x/a.gpx", FileKind::Gpx}}));
    }

    void kindByExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind"); // -1: not a file the editor opens
        QTest::newRow("gpx") << "/t/route.gpx" << int(FileKind::Gpx);
        QTest::newRow("GPX upper") << "C:/T/ROUTE.GPX" << int(FileKind::Gpx);
        QTest::newRow("roadbook") << "/t/rb.json" << int(FileKind::Roadbook);
        QTest::newRow("recorder pack") << "/t/day1.ZIP" << int(FileKind::RecorderPack);
        QTest::newRow("pdf") << "/t/rb.pdf" << -1;
        QTest::newRow("no extension") << "/t/gpx" << -1;
        // Only the last suffix counts, here txt.
        QTest::newRow("gpx inside the name") << "/t/a.gpx.txt" << -1;
    }

    void kindByExtension()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        const auto k = file_kind_for(path);
        // An empty result becomes -1, so one int column covers both outcomes.
        QCOMPARE(k ? int(*k) : -1, kind);
    }

    void dialogsStartInAFolderThatExists()
    {
        const QString home = m_dir.path();
        const QString docs = m_dir.filePath(QStringLiteral("Documenti"));
        QCOMPARE(documents_folder_for(docs, home), home);
        QCOMPARE(documents_folder_for(QString(), home), home);
        QDir().mkpath(docs);
        // The same call gave home before the folder was made, so the disk is looked at on each
        // call.
        QCOMPARE(documents_folder_for(docs, home), docs);
        QVERIFY(QFileInfo(documents_folder()).isDir());
    }
};

VEXA_CORE_TEST_MAIN(TestRecentFiles)
#include "test_recentfiles.moc"
