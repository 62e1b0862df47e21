/*
 * Imports the GPX files that a corpus manifest lists and checks every result against the
 * manifest's counts and a separate computation of where waypoints belong. corpus_data turns
 * manifest entries into rows, and corpus sorts each file into the refusal or the success its
 * content calls for. The expected attachment comes from a second GpxReader pass and a brute-force
 * nearest search, so the importer's own answer is not the yardstick. main turns a run without the
 * corpus into a distinct exit code.
 */
#include "testmain.h"

#include "track/gpximport.h"
#include "track/gpxreader.h"
#include "track/nearestpointindex.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

using namespace vexa;

namespace {

QString corpusDir()
{
    return test::sharedDir() + QStringLiteral("/corpus/gpx");
}

bool corpusPresent()
{
    // The manifest stands for the whole corpus: corpus_data and main both decide by this one file.
    return QFileInfo::exists(corpusDir() + QStringLiteral("/manifest.json"));
}

// Reported to CTest as skipped (SKIP_RETURN_CODE) when the corpus is not there.
constexpr int SKIPPED = 77;

// Files whose coordinates are not numbers (the corpus README names them).
const QStringList BAD_COORDINATES{QStringLiteral("togeojson__bad.gpx")};

} // namespace

// Every file of the real-world corpus either loads with the manifest's counts and its
// waypoints attached, or is refused with the box its content calls for.
class TestGpxCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void corpus_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        // A skip is not a failure to QTest, so qExec can still return 0 here; main therefore asks
        // corpusPresent() again.
        if (!corpusPresent()) QSKIP("no real-world corpus beside the repository (../shared/corpus/gpx)");
        QFile f(corpusDir() + QStringLiteral("/manifest.json"));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        const QJsonArray entries = QJsonDocument::fromJson(f.readAll()).array();
        // Unparsable JSON gives an empty array, so this floor also catches a damaged manifest.
        QVERIFY(entries.size() >= 40);
        for (const QJsonValue &v : entries) {
            const QJsonObject e = v.toObject();
            QTest::newRow(qPrintable(e.value("file").toString())) << e;
        }
    }

    void corpus()
    {
        QFETCH(QJsonObject, entry);
        const QString file = entry.value("file").toString();
        const QString path = corpusDir() + QLatin1Char('/') + file;
        const GpxImportResult r = import_gpx_file(path);
        if (!r.ok) QVERIFY(r.track.isEmpty()); // a refusal never hands over a partial track

        if (!entry.value("wellformed").toBool()) {
            QCOMPARE(r.failure.title, QStringLiteral("GPX non valido"));
            QVERIFY(r.failure.text.startsWith(QLatin1String("Errore nella lettura del GPX:\n")));
            QVERIFY(r.failure.text.contains(QLatin1String(": line ")));
            return;
        }
        const int trkpt = entry.value("trkpt").toInt();
        const int wpt = entry.value("wpt").toInt();
        // Tested before coordinates and overlaps: a file with fewer than two track points gets
        // this box whatever its waypoints hold.
        if (trkpt < 2) {
            QCOMPARE(r.failure.title, QStringLiteral("Traccia non valida"));
            QCOMPARE(r.failure.text, QStringLiteral("Il GPX non contiene una traccia valida."));
            return;
        }
        // Must return before the direct read below, which requires readFile to succeed.
        if (BAD_COORDINATES.contains(file)) {
            QCOMPARE(r.failure.title, QStringLiteral("Errore caricamento"));
            QVERIFY(r.failure.text.startsWith(QLatin1String("Impossibile caricare il file:\n")));
            return;
        }

        // The expected attachment, by the definition.
        GpxReader reader;
        QVERIFY(reader.readFile(path));
        const GpxData &d = reader.data();
        QCOMPARE(d.trackPoints.size(), trkpt);
        QCOMPARE(d.waypoints.size(), wpt);
        std::set<int> taken;
        bool overlap = false;
        // insert().second is false when the index is already in the set, so two waypoints nearest
        // to point 7 set overlap.
        for (const GpxWaypoint &w : d.waypoints)
            overlap |= !taken.insert(nearest_point_brute_force(d.trackPoints, w.lat, w.lon).index).second;
        if (overlap) {
            QCOMPARE(r.failure.title, QStringLiteral("Waypoint sovrapposti"));
            QVERIFY(r.failure.text.endsWith(QStringLiteral("\n\nIl caricamento è stato annullato.")));
            return;
        }

        QVERIFY2(r.ok, qPrintable(r.failure.title + QLatin1Char(' ') + r.failure.text));
        QCOMPARE(r.points(), trkpt);
        QCOMPARE(r.gpxWaypoints, wpt);
        // Start and finish are notes even without a waypoint, and the set merges them with
        // waypoints already there. With 100 points and waypoints at 0 and 40, the notes are 0, 40
        // and 99, so 3.
        std::set<int> notes = taken;
        notes.insert(0);
        notes.insert(trkpt - 1);
        QCOMPARE(r.notes, static_cast<int>(notes.size()));
        for (const int i : taken)
            QCOMPARE(r.track[i].noteView().info.value("wpt_tipo").toString(), QStringLiteral("posizione"));
        QCOMPARE(r.sourceName + QStringLiteral(".gpx"), file);
    }

    // Names in many scripts arrive intact.
    void names()
    {
        const GpxImportResult r = import_gpx_file(
            test::realGpx(QStringLiteral("commons-dost__Ennstalerhuette_und_Tamischbachturm.gpx")));
        QVERIFY(r.ok);
        QStringList names;
        for (const TrackPoint &p : r.track) {
            if (p.content) names << p.content->info.value("wpt_nome").toString();
        }
        QVERIFY2(names.join(QLatin1Char('|')).contains(QStringLiteral("Ennstalerhütte")),
                 qPrintable(names.join(QLatin1Char('|'))));
    }
};

int main(int argc, char **argv)
{
    // Declared before the application, so it is destroyed after it and the folder lasts for the
    // whole run.
    QTemporaryDir vexaHome;
    vexa::test::isolateEnvironment(vexaHome);
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dunel"));
    QCoreApplication::setApplicationName(QStringLiteral("VexaEditor"));
    TestGpxCorpus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int rc = QTest::qExec(&tc, argc, argv);
    // Only a run without failures becomes 77; a failure keeps its own code even when the corpus is
    // absent.
    return rc == 0 && !corpusPresent() ? SKIPPED : rc;
}
#include "test_gpxcorpus.moc"
