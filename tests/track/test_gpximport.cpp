/*
 * Imports GPX documents and compares the returned track, notes, waypoint keys and messages with
 * expected values. Most documents are built in memory by helpers that turn points and waypoints
 * into GPX text, save it in a temporary folder and import it, so a test states just the geometry
 * that matters. Two ways of attaching waypoints are covered: to the nearest point, where several
 * on one point are refused or left out, and in travel order for files of one named planner. The
 * last test sets the spatial index against a brute-force search over random tracks.
 */
#include "testmain.h"

#include "common/catalogue.h"
#include "track/gpximport.h"
#include "track/nearestpointindex.h"
#include "track/trackmath.h"

#include <QFile>
#include <QRandomGenerator>

#include <cmath>

using namespace vexa;

namespace {

// A waypoint as gpx() writes it; an empty name or desc still yields an empty element, not a
// missing one.
struct Wpt
{
    double lat, lon;
    QString name;
    QString desc;
};

// A GPX 1.1 document of one track and the given waypoints.
QByteArray gpx(const GeoPosList &points, const QList<Wpt> &wpts,
               const QString &creator = QStringLiteral("test"))
{
    // Creator, names and descriptions go into the XML unescaped, so a fixture must not use
    // characters such as & or <.
    QString s =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"%1\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\">\n")
            .arg(creator);
    for (const Wpt &w : wpts) {
        // Seventeen significant digits bring a double back unchanged from its text, so a waypoint
        // placed on a track point is an exact tie. Name and description share one arg() call,
        // which fills both markers in a single pass and leaves a percent sign in the name alone.
        // notesAndKeys relies on the fixed time T1.
        s +=
            QStringLiteral("<wpt lat=\"%1\" lon=\"%2\"><name>%3</name><time>T1</time><desc>%4</desc></wpt>\n")
                .arg(w.lat, 0, 'g', 17)
                .arg(w.lon, 0, 'g', 17)
                .arg(w.name, w.desc);
    }
    s += QStringLiteral("<trk><trkseg>\n");
    for (const GeoPos &p : points)
        s += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"/>\n").arg(p.lat, 0, 'g', 17).arg(p.lon, 0, 'g', 17);
    s += QStringLiteral("</trkseg></trk></gpx>\n");
    return s.toUtf8();
}

// Points along the equator, 0.0001° (about 11 m) apart.
GeoPosList line(int n)
{
    // The index is also the longitude in units of 1e-4, so a waypoint at 8e-4 belongs to point 8.
    GeoPosList pts;
    for (int i = 0; i < n; ++i)
        pts.append({0.0, i * 1e-4});
    return pts;
}

// Saves the bytes as name.gpx and imports that file with the default options. The name matters
// because the result's sourceName comes from it.
GpxImportResult importBytes(const QByteArray &bytes, const QString &name = QStringLiteral("giro"))
{
    // Static, so the folder is made once and shared by later calls; a call with the same name
    // overwrites the earlier file, whose import has already returned.
    static QTemporaryDir dir;
    const QString path = dir.filePath(name + QStringLiteral(".gpx"));
    QFile f(path);
    // QVERIFY returns without a value and cannot be used in a function that has a result, so a
    // fixture that cannot be written ends the run.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write fixture");
    f.write(bytes);
    f.close();
    return import_gpx_file(path);
}

// Lists the notes by their indice field, not by their position in the list; notesAndKeys checks
// that the two agree.
QList<int> noteIndices(const Track &t)
{
    QList<int> out;
    for (const TrackPoint &p : t) {
        if (p.isNote()) out.append(p.indice);
    }
    return out;
}

// A random track with what real ones have: exact repeats of earlier points (a passage
// ridden twice), standing-still clusters and long straights.
GeoPosList randomTrack(QRandomGenerator &rng, double lat0, double lon0, int n)
{
    GeoPosList pts;
    double lat = lat0, lon = lon0, heading = 0.0;
    while (pts.size() < n) {
        // About one round in ten asks for a repeat and one in ten for a cluster. The rest extend
        // the ride, as does a repeat asked for before there are more than 50 points.
        const int mode = rng.bounded(10);
        if (mode == 0 && pts.size() > 50) {
            // Leaves room for the 30 points copied below. With 100 points, from is at most 59 and
            // the last point read is 88.
            const int from = rng.bounded(static_cast<int>(pts.size()) - 40);
            for (int k = 0; k < 30 && pts.size() < n; ++k)
                pts.append(pts[from + k]);
            // Carries on from the end of the copied stretch, so that the next leg joins it without
            // a jump.
            lat = pts.last().lat;
            lon = pts.last().lon;
        } else if (mode == 1) {
            // Shifts of up to 2e-7 degrees are about 2 cm, less than the 0.05 m slack of the index
            // test, so a whole cluster can end up in one candidate list. lat and lon stay put, so
            // the next leg starts where the cluster stood.
            for (int k = 0; k < 20 && pts.size() < n; ++k)
                pts.append({lat + rng.generateDouble() * 2e-7, lon + rng.generateDouble() * 2e-7});
        } else {
            heading += (rng.generateDouble() - 0.5) * 0.6;
            for (int k = 0; k < 25 && pts.size() < n; ++k) {
                // A step is 4.5e-5 degrees of latitude, about 5 m. Dividing by the cosine keeps it
                // about as long towards east or west, and the floor of 0.01 prevents a division by
                // almost zero at the pole.
                lat = std::clamp(lat + 4.5e-5 * std::cos(heading), -90.0, 90.0);
                lon += 4.5e-5 * std::sin(heading) / std::max(0.01, std::cos(lat * M_PI / 180));
                // A step in longitude is at most 0.0045 degrees, so a single turn of 360 brings it
                // back into range.
                if (lon > 180) lon -= 360;
                if (lon < -180) lon += 360;
                pts.append({lat, lon});
            }
        }
    }
    return pts;
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot ending in _data fills the table
// for the slot of the same name, which then runs once per row.
class TestGpxImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString invalidTrack = QStringLiteral("Il GPX non contiene una traccia valida.");
        // A track needs two points; a single one gets the same box as none at all.
        QTest::newRow("one track point") << gpx(line(1), {}) << "Traccia non valida" << invalidTrack;
        // Two good route points do not stand in for a track.
        QTest::newRow("route only")
            << QByteArray("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><rte><rtept lat=\"1\" lon=\"1\"/>"
                          "<rtept lat=\"2\" lon=\"2\"/></rte></gpx>")
            << "Traccia non valida" << invalidTrack;
        // The parser counts columns from zero: ten characters of opening tags and the two of the
        // closing mark come before the name at column 12.
        QTest::newRow("not well-formed")
            << QByteArray("<gpx><trk></gpx>") << "GPX non valido"
            << "Errore nella lettura del GPX:\nmismatched tag: line 1, column 12";
        QTest::newRow("unreadable track point")
            << QByteArray("<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"1\"/>\n<trkpt lat=\"x\" lon=\"1\"/>"
                          "</trkseg></trk></gpx>")
            << "Errore caricamento"
            << "Impossibile caricare il file:\ntrkpt alla riga 2: latitudine non valida \"x\"";
        // The track is good here; a waypoint without a usable position is enough to refuse the
        // file.
        QTest::newRow("waypoint without lon")
            << QByteArray("<gpx><wpt lat=\"1\"/><trk><trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"1\" "
                          "lon=\"2\"/>"
                          "</trkseg></trk></gpx>")
            << "Errore caricamento"
            << "Impossibile caricare il file:\nwpt alla riga 1: attributo lon mancante";
        // Both waypoints land on point 3; the later one in the file is named. An unnamed
        // collider is listed by its index.
        QTest::newRow("overlapping waypoints")
            << gpx(line(10), {{0.0001, 3e-4, "A", ""},
                              {0, 8e-4, "B", ""},
                              {-0.0001, 3e-4, "C", ""},
                              {0, 3.1e-4, "", ""}})
            << "Waypoint sovrapposti"
            << "Due o più waypoint sono stati associati allo stesso trackpoint:\n\nC\n3\n\n"
               "Il caricamento è stato annullato.";
        // The word PARTENZA, read without regard to case and outer blanks, ties the waypoint to
        // point 0, but it lies on point 5, about 56 m further on, so it cannot be placed.
        QTest::newRow("route planner start not at the start")
            << gpx(line(10), {{0, 5e-4, "Via", "  PARTENZA "}}, QStringLiteral("Vexa Explorer"))
            << "Ordine dei waypoint"
            << "Non è possibile associare il waypoint Via rispettando l'ordine dei passaggi nel GPX di "
               "Vexa Explorer. Verifica che waypoint e traccia appartengano allo stesso percorso.";
        // The waypoints sit on points 6 and 2, so the second would have to go back along the
        // track.
        QTest::newRow("route planner order broken, unnamed waypoint")
            << gpx(line(10), {{0, 6e-4, "A", ""}, {0, 2e-4, "", ""}}, QStringLiteral("vexaexplorer"))
            << "Ordine dei waypoint"
            << "Non è possibile associare il waypoint 2 rispettando l'ordine dei passaggi nel GPX di "
               "Vexa Explorer. Verifica che waypoint e traccia appartengano allo stesso percorso.";
    }

    // Every refusal carries its exact box and no track, so the caller's track stays as it was.
    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const GpxImportResult r = importBytes(bytes);
        QVERIFY(!r.ok);
        QCOMPARE(r.failure.title, title);
        QCOMPARE(r.failure.text, text);
        QVERIFY(r.track.isEmpty());
    }

    // Leaving the colliders out keeps the first waypoint of each point in file order, drops
    // exactly the ones the refusal names, and says how many went.
    void skipOverlapping()
    {
        // A lies 11 m north of point 3, C 11 m south and the unnamed one 1 m east, so three
        // waypoints want that point. B has point 8 to itself.
        const QByteArray bytes = gpx(line(10), {{0.0001, 3e-4, "A", ""},
                                                {0, 8e-4, "B", ""},
                                                {-0.0001, 3e-4, "C", ""},
                                                {0, 3.1e-4, "", ""}});
        const GpxImportResult refused = importBytes(bytes);
        QVERIFY(!refused.ok);
        QVERIFY(refused.overlapping);

        // importBytes takes no options, so this test writes its own file.
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("giro.gpx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        GpxImportOptions skip;
        skip.skipOverlapping = true;
        const GpxImportResult r = import_gpx_file(path, skip);
        QVERIFY(r.ok);
        QVERIFY(!r.overlapping);
        // C and the unnamed waypoint go; gpxWaypoints counts just those kept, here A and B.
        QCOMPARE(r.leftOut, 2);
        QCOMPARE(r.gpxWaypoints, 2);
        // 0 and 9 are notes as the ends of the track, 3 and 8 because of A and B.
        QCOMPARE(noteIndices(r.track), (QList<int>{0, 3, 8, 9}));
        QCOMPARE(r.track[3].noteView().info.value(QStringLiteral("wpt_nome")).toString(), QStringLiteral("A"));
        QCOMPARE(r.track[8].noteView().info.value(QStringLiteral("wpt_nome")).toString(), QStringLiteral("B"));
        QCOMPARE(r.statusAction, QStringLiteral("Caricata traccia con 2 WPT — ") +
                                     t(QStringLiteral("status.overlapping_left_out"), {{"n", 2}}));
        QCOMPARE(r.offer.text, t(QStringLiteral("rdp.with_waypoints"), {{"points", 10}, {"waypoints", 2}}));

        // A file without collisions loads the same either way; other refusals stay refusals.
        const QByteArray clean = gpx(line(10), {{0, 3e-4, "A", ""}, {0, 8e-4, "B", ""}});
        // The path is reused for a shorter document, so the old content must be cut first:
        // leftover bytes after the closing root would break the XML.
        QFile g(path);
        QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
        g.write(clean);
        g.close();
        const GpxImportResult plain = import_gpx_file(path);
        const GpxImportResult skipped = import_gpx_file(path, skip);
        QCOMPARE(skipped.leftOut, 0);
        QCOMPARE(skipped.statusAction, plain.statusAction);
        QCOMPARE(noteIndices(skipped.track), noteIndices(plain.track));
        QVERIFY(!import_gpx_file(QStringLiteral("/nonexistent/x.gpx"), skip).ok);
    }

    // The two real files refused for their points of interest: a desktop planner's (86
    // waypoints) and a marine plotter's (69). Left out, as many go as the refusal names.
    void realFilesSkipOverlapping_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("waypoints");
        QTest::newRow("desktop planner") << "gpsbabel__expertgps.gpx" << 86;
        QTest::newRow("marine plotter") << "gpsbabel__lowrance-v2.gpx" << 69;
    }
    void realFilesSkipOverlapping()
    {
        QFETCH(QString, file);
        QFETCH(int, waypoints);
        const QString path = test::realGpx(file);
        const GpxImportResult refused = import_gpx_file(path);
        QVERIFY(!refused.ok);
        QVERIFY(refused.overlapping);
        QCOMPARE(refused.failure.title, QStringLiteral("Waypoint sovrapposti"));
        // The colliders stand in the details, one a line, if there are details, and otherwise in
        // the text. The text has three line breaks besides the one that ends each name: two before
        // the list and one after it. For the names C and 3 that makes 5, and 5 - 3 = 2. The
        // details have no break after the last name, hence the + 1.
        const int named = refused.failure.details.isEmpty()
                              ? int(refused.failure.text.count(QLatin1Char('\n'))) - 3
                              : int(refused.failure.details.count(QLatin1Char('\n'))) + 1;
        GpxImportOptions skip;
        skip.skipOverlapping = true;
        const GpxImportResult r = import_gpx_file(path, skip);
        QVERIFY(r.ok);
        QCOMPARE(r.leftOut, named);
        // A waypoint is either kept or counted as left out, so the two numbers must add up to the
        // file's total, 86 in the first row.
        QCOMPARE(r.gpxWaypoints + r.leftOut, waypoints);
        QVERIFY(r.points() >= 2);
        // Every kept waypoint has a note of its own.
        int attached = 0;
        // Being a note proves nothing, since the ends of the track are notes even without a
        // waypoint; the wpt_nome key marks those that have one. The bool adds 0 or 1 to the count.
        for (const TrackPoint &p : r.track)
            attached += p.isNote() && p.noteView().info.contains(QStringLiteral("wpt_nome"));
        QCOMPARE(attached, r.gpxWaypoints);
        QVERIFY(r.statusAction.endsWith(t(QStringLiteral("status.overlapping_left_out"), {{"n", named}})));
    }

    void missingFile()
    {
        const GpxImportResult r = import_gpx_file(QStringLiteral("/nonexistent/x.gpx"));
        QCOMPARE(r.failure.title, QStringLiteral("Errore caricamento"));
        // Just the fixed opening is compared, because the reason that follows can differ between
        // platforms.
        QVERIFY(r.failure.text.startsWith(QLatin1String("Impossibile caricare il file:\n")));
    }

    // Notes are the first, the last and each attached point, numbered in track order; a
    // waypoint on the first point shares its note; the keys describe the waypoint.
    void notesAndKeys()
    {
        // The waypoints belong to points 12, 0 and 5 in file order, so numbering along the track
        // can be told from numbering by file. The dot in giro.lago checks that just the last
        // suffix is cut from the source name.
        const GpxImportResult r = importBytes(
            gpx(line(20), {{0.00001, 12e-4, "Ponte", "guado"}, {0, 0, "Start", ""}, {0, 5e-4, "Bivio", ""}}),
            QStringLiteral("giro.lago"));
        QVERIFY(r.ok);
        QCOMPARE(r.sourceName, QStringLiteral("giro.lago"));
        QCOMPARE(r.points(), 20);
        QCOMPARE(r.gpxWaypoints, 3);
        // Three waypoints give four notes: points 0, 5 and 12 carry one each, and point 19 is a
        // note as the finish.
        QCOMPARE(r.notes, 4);
        QCOMPARE(noteIndices(r.track), (QList<int>{0, 5, 12, 19}));
        for (int i = 0; i < r.track.size(); ++i) {
            const TrackPoint &p = r.track[i];
            QCOMPARE(p.indice, i);
            QCOMPARE(p.road_type_in, 0);
            QCOMPARE(p.road_type_out, 0);
            QVERIFY(p.isNote() || p.waypoint_nota.isNull());
        }
        QCOMPARE(r.track[0].waypoint_nota.toInt(), 1);
        QCOMPARE(r.track[5].waypoint_nota.toInt(), 2);
        QCOMPARE(r.track[12].waypoint_nota.toInt(), 3);
        QCOMPARE(r.track[19].waypoint_nota.toInt(), 4);
        QVERIFY(!r.track[19].content); // the finish carries no waypoint

        const QVariantMap &info = r.track[12].noteView().info;
        QCOMPARE(info.value("wpt_tipo").toString(), QStringLiteral("posizione"));
        QCOMPARE(info.value("wpt_nome").toString(), QStringLiteral("Ponte"));
        // The keys hold the position given in the file, not that of point 12, whose latitude is 0.
        QCOMPARE(info.value("wpt_lat_originale").toDouble(), 0.00001);
        QCOMPARE(info.value("wpt_lon_originale").toDouble(), 12e-4);
        QCOMPARE(info.value("wpt_timestamp").toString(), QStringLiteral("T1"));
        QCOMPARE(info.value("wpt_descrizione").toString(), QStringLiteral("guado"));
        // value() gives a null variant for an absent key too, so contains() is needed to show that
        // the key is there.
        QVERIFY(info.contains("audio_file") && info.value("audio_file").isNull());
        QCOMPARE(info.value("wpt_distanza_aggancio_m").toDouble(), 1.11); // 1.11195 m
        QCOMPARE(r.track[0].noteView().info.value("wpt_nome").toString(), QStringLiteral("Start"));

        QCOMPARE(r.statusAction, QStringLiteral("Caricata traccia con 3 WPT"));
        QCOMPARE(r.offer.icon, BoxMessage::Icon::Question);
        QCOMPARE(r.offer.title, t(QStringLiteral("rdp.title")));
        QCOMPARE(r.offer.text, t(QStringLiteral("rdp.with_waypoints"),
                                 {{QStringLiteral("points"), 20}, {QStringLiteral("waypoints"), 3}}));
    }

    void withoutWaypoints()
    {
        const GpxImportResult r = importBytes(gpx(line(7), {}));
        QVERIFY(r.ok);
        // Without waypoints the two ends are still notes, and the offer uses a text of its own.
        QCOMPARE(noteIndices(r.track), (QList<int>{0, 6}));
        QCOMPARE(r.statusAction, QStringLiteral("Caricata traccia con 0 WPT"));
        QCOMPARE(r.offer.text, t(QStringLiteral("rdp.without_waypoints"), {{QStringLiteral("points"), 7}}));
    }

    // Exact ties go to the lowest index; a far waypoint is still attached, at its distance.
    void attachment_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("distance");
        // The points are 11.12 m apart, so the middle is 5.56 m from both and point 3 wins as the
        // lower index.
        QTest::newRow("midway between 3 and 4") << 0.0 << 3.5e-4 << 3 << 5.56;
        QTest::newRow("on the repeated point") << 0.0 << 2e-4 << 2 << 0.0;
        // Turns 2000 m into degrees, about 0.018, on a sphere of radius 6,371,000 m. The import
        // must measure with the same radius for the distance to come out as 2000.0.
        QTest::newRow("2 km north of point 7") << 2000.0 / 6371000.0 * 180.0 / M_PI << 7e-4 << 7 << 2000.0;
    }

    void attachment()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, index);
        QFETCH(double, distance);
        GeoPosList pts = line(10);
        pts.append(pts[2]); // the track passes point 2 again at index 10
        // Keeps the repeat at index 10 from being the last point, which is a note anyway; a
        // waypoint wrongly attached there would go unseen.
        pts.append({0.0, 0.0015});
        const GpxImportResult r = importBytes(gpx(pts, {{lat, lon, "W", ""}}));
        QVERIFY(r.ok);
        QCOMPARE(noteIndices(r.track), (QList<int>{0, index, 11}));
        const double d = r.track[index].noteView().info.value("wpt_distanza_aggancio_m").toDouble();
        QCOMPARE(d, distance);
    }

    void explorerCreator_data()
    {
        QTest::addColumn<QString>("creator");
        QTest::addColumn<bool>("explorer");
        // Case, outer blanks and the space between the words do not matter. Anything more, such as
        // a version or a hyphen, makes it an ordinary creator, whose waypoints go to the nearest
        // point.
        QTest::newRow("name") << "Vexa Explorer" << true;
        QTest::newRow("one word") << "vexaexplorer" << true;
        QTest::newRow("blanks and case") << "  VEXA explorer \t" << true;
        QTest::newRow("with a version") << "Vexa Explorer 2.1" << false;
        QTest::newRow("hyphen") << "Vexa-Explorer" << false;
        QTest::newRow("empty") << "" << false;
    }

    void explorerCreator()
    {
        QFETCH(QString, creator);
        QFETCH(bool, explorer);
        QCOMPARE(is_explorer_creator(creator), explorer);
    }

    // A crossroads passed twice, a waypoint at each passage in travel order: the planner's
    // order gives each its own passage; any other creator finds them overlapping.
    void crossroadsPassedTwice()
    {
        GeoPosList pts = line(6);    // 0..5 east
        pts.append({0.0001, 5e-4});  // 6 north
        pts.append({0.0001, 2e-4});  // 7 west
        pts.append({0.0, 2e-4});     // 8 = point 2 again
        pts.append({-0.0001, 2e-4}); // 9 south
        // The second waypoint is off by 1e-9 degrees, about 0.1 mm, so points 2 and 8 are within
        // the slack for both.
        const QList<Wpt> wpts{{0.0, 2e-4, "Incrocio 1", ""}, {0.0, 2.00001e-4, "Incrocio 2", ""}};

        const GpxImportResult planner = importBytes(gpx(pts, wpts, QStringLiteral(" Vexa Explorer ")));
        QVERIFY(planner.ok);
        // Incrocio 1 takes point 2; the next waypoint must come later on the track, so it gets 8.
        QCOMPARE(noteIndices(planner.track), (QList<int>{0, 2, 8, 9}));
        QCOMPARE(planner.track[8].noteView().info.value("wpt_nome").toString(), QStringLiteral("Incrocio 2"));

        // The added 3 turns off the planner's rule: both waypoints go to the lowest index, 2, and
        // collide.
        const GpxImportResult plain = importBytes(gpx(pts, wpts, QStringLiteral("Vexa Explorer 3")));
        QCOMPARE(plain.failure.title, QStringLiteral("Waypoint sovrapposti"));
        QVERIFY(plain.failure.text.contains(QLatin1String("\n\nIncrocio 2\n\n")));
    }

    // "partenza" on the first waypoint pins it to point 0, "arrivo" on the last to the last
    // point, even where an earlier passage lies as close.
    void explorerStartAndFinish()
    {
        GeoPosList loop{{0, 0}, {0, 1e-4}, {1e-4, 1e-4}, {1e-4, 0}, {0, 0}, {0, 1e-4}, {0, 0}};
        // S and F share a place that the track passes at 0, 4 and 6. After M at point 2 the next
        // passage would be 4, so it is the word in the description that brings F to 6.
        const QList<Wpt> wpts{{0, 0, "S", "Partenza"}, {1e-4, 1e-4, "M", ""}, {0, 0, "F", " ARRIVO"}};
        const GpxImportResult r = importBytes(gpx(loop, wpts, QStringLiteral("VexaExplorer")));
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        QCOMPARE(noteIndices(r.track), (QList<int>{0, 2, 6}));
        QCOMPARE(r.track[6].noteView().info.value("wpt_nome").toString(), QStringLiteral("F"));
    }

    // Candidates are the points within 0.05 m of the nearest; a later one outside that slack
    // is not tried.
    void explorerCandidates()
    {
        // The candidate lists are filled by hand, so the choice is tested without a track or an
        // index.
        QList<ImportedWaypoint> list(2);
        list[0].nome_wpt = QStringLiteral("A");
        list[0].vexa_passaggi_candidati = QList<PointMatch>{{4, 1.0}, {9, 1.02}};
        list[1].nome_wpt = QStringLiteral("B");
        // A takes 4, its first candidate. B must come strictly after it: 3 lies before and 4 is
        // taken, so 12 remains although it is the farthest of the three.
        list[1].vexa_passaggi_candidati = QList<PointMatch>{{3, 0.5}, {4, 0.52}, {12, 0.53}};
        // The result tests false when the waypoints have found their places, so the negation means
        // success.
        QVERIFY(!associa_passaggi_gpx_explorer(list, 20));
        QCOMPARE(list[0].indice_traccia, 4);
        QCOMPARE(list[1].indice_traccia, 12);
        // The distance follows the point chosen, 0.53 at 12, not the smallest in the list, 0.5.
        QCOMPARE(list[1].distanza_aggancio_m, 0.53);
        QVERIFY(!list[0].vexa_passaggi_candidati && !list[1].vexa_passaggi_candidati);
    }

    void indexMatchesBruteForce_data()
    {
        // Qt Test checks the type of a value against its column at run time, hence 1u for quint32
        // and 100.0 rather than 100 for double.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<double>("lat0");
        QTest::addColumn<double>("lon0");
        QTest::addColumn<double>("cell");
        QTest::newRow("Alps") << 1u << 45.8 << 7.1 << 100.0;
        // Starts 0.05 degrees short of the 180 meridian, across which neighbouring points have
        // longitudes of opposite sign.
        QTest::newRow("antimeridian") << 2u << -16.5 << 179.95 << 100.0;
        // At this latitude a degree of longitude is just about 58 m, so close points can differ
        // widely in longitude.
        QTest::newRow("near the pole") << 3u << 89.97 << 10.0 << 100.0;
        // The cell size may change how the search runs but not what it finds, so the rows vary it
        // from 10 to 2000.
        QTest::newRow("equator, coarse cells") << 4u << 0.0 << 0.0 << 2000.0;
        QTest::newRow("fine cells") << 5u << 30.0 << -100.0 << 10.0;
    }

    // The index gives exactly the brute-force answer: index, distance and candidate list,
    // for waypoints on points (exact ties with repeated passages), near the track and far away.
    void indexMatchesBruteForce()
    {
        QFETCH(quint32, seed);
        QFETCH(double, lat0);
        QFETCH(double, lon0);
        QFETCH(double, cell);
        // A fixed seed gives the same track and queries in each run, so a failure can be repeated.
        QRandomGenerator rng(seed);
        const GeoPosList pts = randomTrack(rng, lat0, lon0, 6000);
        const NearestPointIndex index(pts, cell);
        for (int q = 0; q < 300; ++q) {
            double lat, lon;
            const GeoPos &p = pts[rng.bounded(static_cast<int>(pts.size()))];
            // Four kinds, 75 queries each: exactly on a point, within 2e-4 degrees (about 22 m) of
            // one, within 0.025 degrees (about 2.8 km), and anywhere on the globe.
            switch (q % 4) {
            case 0:
                lat = p.lat;
                lon = p.lon;
                break;
            case 1:
                lat = p.lat + (rng.generateDouble() - 0.5) * 4e-4;
                lon = p.lon + (rng.generateDouble() - 0.5) * 4e-4;
                break;
            case 2:
                lat = p.lat + (rng.generateDouble() - 0.5) * 0.05;
                lon = p.lon + (rng.generateDouble() - 0.5) * 0.05;
                break;
            default:
                lat = (rng.generateDouble() - 0.5) * 180;
                lon = (rng.generateDouble() - 0.5) * 360;
                break;
            }
            QList<PointMatch> expected, actual;
            const PointMatch b = nearest_point_brute_force(pts, lat, lon, &expected, 0.05);
            const PointMatch m = index.nearest(lat, lon, &actual, 0.05);
            QCOMPARE(m.index, b.index);
            QCOMPARE(m.distance_m, b.distance_m);
            // A failed QCOMPARE leaves the function, so the loop below cannot read past the end of
            // a shorter expected list.
            QCOMPARE(actual.size(), expected.size());
            for (qsizetype k = 0; k < actual.size(); ++k) {
                QCOMPARE(actual[k].index, expected[k].index);
                QCOMPARE(actual[k].distance_m, expected[k].distance_m);
            }
            // Without a list to fill, the search must still come to the same point.
            QCOMPARE(index.nearest(lat, lon).index, b.index);
        }
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after it, so the include
// that follows must stay.
VEXA_CORE_TEST_MAIN(TestGpxImport)
#include "test_gpximport.moc"
