#include "testmain.h"

#include "track/trackmath.h"
#include "track/trackthinning.h"

#include <cmath>
#include <limits>

using namespace vexa;

namespace {

constexpr double M_PER_DEG = 6371000.0 * M_PI / 180.0; // metres per degree on the equator

TrackPoint point(double lat, double lon, bool note = false)
{
    TrackPoint p;
    p.lat_trackpoint = lat;
    p.lon_trackpoint = lon;
    p.waypoint_nota = note ? QVariant(0) : nullValue();
    return p;
}

// Points along the equator at the given distances east of 0°, metres.
Track eastward(const QList<double> &metres, const QList<int> &notes = {})
{
    Track t;
    for (int i = 0; i < metres.size(); ++i)
        t.append(point(0.0, metres[i] / M_PER_DEG, notes.contains(i)));
    reindex(t);
    return t;
}

// Each point's original index, recovered from a marker kept in road_type_out.
QList<int> origins(const Track &t)
{
    QList<int> out;
    for (const TrackPoint &p : t)
        out.append(p.road_type_out);
    return out;
}

Track tagged(Track t)
{
    for (int i = 0; i < t.size(); ++i)
        t[i].road_type_out = i;
    return t;
}

std::vector<int> range(int a, int b)
{
    std::vector<int> v;
    for (int i = a; i <= b; ++i)
        v.push_back(i);
    return v;
}

} // namespace

class TestTrackThinning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void planarDistance_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("expected");
        // Segment from (0, 0) to (0, 0.001) along the equator.
        QTest::newRow("perpendicular") << 0.0005 << 0.0005 << 0.0005 * M_PER_DEG;
        QTest::newRow("beyond the end clamps") << 0.0 << 0.003 << 0.002 * M_PER_DEG;
        QTest::newRow("before the start clamps") << 0.0003 << -0.0004 << 0.0005 * M_PER_DEG;
        QTest::newRow("on the segment") << 0.0 << 0.0007 << 0.0;
    }

    void planarDistance()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, expected);
        QVERIFY(std::fabs(dist_punto_linea_m(lat, lon, 0, 0, 0, 0.001) - expected) < 1e-6);
    }

    // Longitude counts in full, with no cos(latitude); a zero-length segment measures to its end.
    void planarDistanceSpecialCases()
    {
        const double d = dist_punto_linea_m(60.0, 10.001, 60.0005, 10.0, 59.9995, 10.0);
        QVERIFY(std::fabs(d - 0.001 * M_PER_DEG) < 1e-6);
        const double z = dist_punto_linea_m(0.0003, 0.0004, 0, 0, 0, 0);
        QVERIFY(std::fabs(z - 0.0005 * M_PER_DEG) < 1e-6);
    }

    // The near-duplicate rules, each on a small track: which original points stay, and the
    // count removed.
    void nearDuplicates_data()
    {
        QTest::addColumn<QList<double>>("metres");
        QTest::addColumn<QList<int>>("notes");
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<int>("removed");
        QTest::newRow("cluster of plain points")
            << QList<double>{0, 10, 10.3, 10.6, 10.9, 20} << QList<int>{0, 5} << QList<int>{0, 1, 5} << 3;
        QTest::newRow("note replaces the plain point before it")
            << QList<double>{0, 10, 10.5, 20} << QList<int>{0, 2, 3} << QList<int>{0, 2, 3} << 1;
        QTest::newRow("plain point after a note dropped")
            << QList<double>{0, 10, 10.5, 20} << QList<int>{0, 1, 3} << QList<int>{0, 1, 3} << 1;
        QTest::newRow("two notes 0.5 m apart stay")
            << QList<double>{0, 10, 10.5, 20} << QList<int>{0, 1, 2, 3} << QList<int>{0, 1, 2, 3} << 0;
        QTest::newRow("last point replaces a plain neighbour")
            << QList<double>{0, 10, 19.5, 20} << QList<int>{0, 3} << QList<int>{0, 1, 3} << 1;
        QTest::newRow("last point kept after a note")
            << QList<double>{0, 10, 19.5, 20} << QList<int>{0, 2, 3} << QList<int>{0, 1, 2, 3} << 0;
        QTest::newRow("two points untouched")
            << QList<double>{0, 0.1} << QList<int>{} << QList<int>{0, 1} << 0;
    }

    void nearDuplicates()
    {
        QFETCH(QList<double>, metres);
        QFETCH(QList<int>, notes);
        QFETCH(QList<int>, kept);
        QFETCH(int, removed);
        Track t = tagged(eastward(metres, notes));
        QCOMPARE(rimuovi_punti_quasi_duplicati(t, 1.0), removed);
        QCOMPARE(origins(t), kept);
        for (int i = 0; i < t.size(); ++i)
            QCOMPARE(t[i].indice, i);
    }

    // A note taking a plain point's place takes its incoming road type.
    void replacementCarriesRoadType()
    {
        Track t = eastward({0, 10, 10.5, 20}, {0, 2, 3});
        t[1].road_type_in = 3;
        t[2].road_type_in = 1;
        rimuovi_punti_quasi_duplicati(t, 1.0);
        QCOMPARE(t.size(), 3);
        QCOMPARE(t[1].road_type_in, 3);
        QVERIFY(t[1].isNote());
    }

    // The threshold itself is far enough: distance at least s keeps the point.
    void thresholdIsInclusive()
    {
        Track t = eastward({0, 10, 11, 30}, {0, 3});
        const double d = distanza_duplicati_m(t[1].lat_trackpoint, t[1].lon_trackpoint, t[2].lat_trackpoint,
                                              t[2].lon_trackpoint);
        Track atThreshold = t;
        QCOMPARE(rimuovi_punti_quasi_duplicati(atThreshold, d), 0);
        Track beyond = t;
        QCOMPARE(rimuovi_punti_quasi_duplicati(beyond, std::nextafter(d, 2.0)), 1);
    }

    // h is sin²(Δφ/2) + (cos φ1 · cos φ2) · sin²(Δλ/2), the square taken first: multiplying
    // by the sine twice differs in the last bit here, and so would the decision at s.
    void duplicateDistanceSquaresTheSine()
    {
        Track t{point(45.1, 7.2), point(45.100000058913267, 7.2000003066926448), point(45.2, 7.2)};
        reindex(t);
        QCOMPARE(rimuovi_punti_quasi_duplicati(t, 0.024947541696400465), 0);
        QCOMPARE(t.size(), 3);
    }

    void protection_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("isProtected");
        QTest::newRow("GPX waypoint") << "wpt_tipo" << QVariant(QStringLiteral("posizione")) << true;
        QTest::newRow("voice note id") << "audio_id" << QVariant(QStringLiteral("audio_001_5")) << true;
        QTest::newRow("audio file") << "audio_file" << QVariant(QStringLiteral("a.m4a")) << true;
        QTest::newRow("audio file null") << "audio_file" << nullValue() << false;
        QTest::newRow("other key") << "wpt_nome" << QVariant(QStringLiteral("x")) << false;
    }

    // Protected plain points survive a cluster like notes do.
    void protection()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, isProtected);
        Track t = tagged(eastward({0, 10, 10.5, 20}, {0, 3}));
        t[1].note().info.insert(QStringLiteral("wpt_tipo"), QStringLiteral("posizione"));
        t[2].note().info.insert(key, value);
        QCOMPARE(is_duplicate_protected(t[2]), isProtected);
        rimuovi_punti_quasi_duplicati(t, 1.0);
        QCOMPARE(origins(t), isProtected ? (QList<int>{0, 1, 2, 3}) : (QList<int>{0, 1, 3}));
    }

    void rdp_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("notes");
        QTest::addColumn<std::vector<int>>("kept");
        QTest::newRow("straight track keeps six")
            << 200 << QList<int>{0, 199} << std::vector<int>{0, 1, 2, 197, 198, 199};
        std::vector<int> block{0, 1, 2};
        for (int i = 8; i <= 15; ++i)
            block.push_back(i);
        block.insert(block.end(), {27, 28, 29});
        QTest::newRow("notes 10 and 13 protect 8 to 15") << 30 << QList<int>{0, 10, 13, 29} << block;
        QTest::newRow("short track kept whole") << 4 << QList<int>{0, 3} << range(0, 3);
    }

    void rdp()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, notes);
        QFETCH(std::vector<int>, kept);
        QList<double> metres;
        for (int i = 0; i < n; ++i)
            metres.append(i * 5.0);
        QCOMPARE(rdp_kept_indices(eastward(metres, notes), 5.0), kept);
    }

    // A point exactly at the tolerance is dropped; just beyond, it is kept.
    void toleranceIsExclusive()
    {
        Track t = eastward({0, 10, 20, 30, 40, 50, 60}, {0, 6});
        t[3].lat_trackpoint = 4.0 / M_PER_DEG;
        const double d = dist_punto_linea_m(t[3].lat_trackpoint, t[3].lon_trackpoint, t[2].lat_trackpoint,
                                            t[2].lon_trackpoint, t[4].lat_trackpoint, t[4].lon_trackpoint);
        QCOMPARE(rdp_kept_indices(t, d), (std::vector<int>{0, 1, 2, 4, 5, 6}));
        QCOMPARE(rdp_kept_indices(t, std::nextafter(d, 0.0)), range(0, 6));
    }

    // The distance is hypot of the offsets, not the square root of their sum of squares:
    // here the two differ in the last bit, and a point exactly at the tolerance goes.
    void distanceIsHypotOfTheOffsets()
    {
        Track t{point(0.0, 0.0), point(1.1652794755118293e-05, 2.1301725056302949e-05), point(3e-5, 1e-4)};
        reindex(t);
        const double tol = 0.56046106595493739;
        QCOMPARE(dist_punto_linea_m(t[1].lat_trackpoint, t[1].lon_trackpoint, 0.0, 0.0, 3e-5, 1e-4), tol);
        QCOMPARE(rdp_kept_indices(t, tol), (std::vector<int>{0, 2}));
        QCOMPARE(rdp_kept_indices(t, std::nextafter(tol, 0.0)), range(0, 2));
    }

    // Two points at the same greatest distance: the lower index is kept first, and the
    // other (identical) point then lies on the new segment and goes.
    void equalDistancesKeepTheLowerIndex()
    {
        Track t = eastward({0, 10, 20, 30, 30, 40, 50, 60}, {0, 7});
        t[3].lat_trackpoint = t[4].lat_trackpoint = 20.0 / M_PER_DEG;
        QCOMPARE(rdp_kept_indices(t, 5.0), (std::vector<int>{0, 1, 2, 3, 5, 6, 7}));
    }

    // A long winding track: the explicit stack copes, and every kept point is within reach.
    void longTrack()
    {
        Track t;
        for (int i = 0; i < 300000; ++i)
            t.append(point(std::sin(i / 500.0) * 0.01, i * 5.0 / M_PER_DEG));
        t.first().waypoint_nota = 1;
        t.last().waypoint_nota = 2;
        reindex(t);
        const std::vector<int> kept = rdp_kept_indices(t, 5.0);
        QVERIFY(kept.size() > 100 && kept.size() < 30000);
        QCOMPARE(kept.front(), 0);
        QCOMPARE(kept.back(), 299999);
    }

    void refusals()
    {
        const Track original = eastward({0, 0.2, 10, 20, 30}, {0, 4});
        Track t = original;
        ThinningResult r = riduci_punti_rdp(t, 5.0, {true, false, QStringLiteral("giro")});
        QCOMPARE(r.outcome, ThinningResult::Outcome::RefusedRoadbook);
        QCOMPARE(r.statusAction, QStringLiteral("Riduzione punti non consentita su un roadbook."));
        QCOMPARE(t.size(), original.size());

        r = riduci_punti_rdp(t, 5.0, {false, true, QStringLiteral("giro")});
        QCOMPARE(r.outcome, ThinningResult::Outcome::RefusedModified);
        QCOMPARE(r.box.icon, BoxMessage::Icon::Warning);
        QCOMPARE(r.box.title, QStringLiteral("Operazione non consentita"));
        QCOMPARE(r.box.text,
                 QStringLiteral("Il file è stato modificato. Salva o ricarica prima di ridurre i punti."));
        QCOMPARE(t.size(), original.size());
    }

    void nothingToReduce()
    {
        Track t = eastward({0, 10, 20, 30, 40}, {0, 4});
        t[2].lat_trackpoint = 50.0 / M_PER_DEG;
        const ThinningResult r = riduci_punti_rdp(t, 5.0, {false, false, QStringLiteral("giro")});
        QCOMPARE(r.outcome, ThinningResult::Outcome::NothingToReduce);
        QCOMPARE(r.statusPlain, QStringLiteral("Nessun punto da ridurre: giro (5 punti)"));
        QCOMPARE(t.size(), 5);
    }

    // The whole operation: duplicates then RDP; the kept records are the same records, the
    // notes renumbered 1..N, `indice` = position, and the status counts.
    void reduction()
    {
        QList<double> metres{0,  0.3, 5,  10, 15, 20, 25, 30, 35, 40, 45,
                             50, 55,  60, 65, 70, 75, 80, 85, 90, 95, 100};
        Track t = tagged(eastward(metres, {0, 11, 21}));
        for (TrackPoint &p : t) {
            if (p.isNote()) p.waypoint_nota = 7;
        }
        t[11].note().testo = QStringLiteral("bivio");
        const auto content = t[11].content;
        const ThinningResult r = riduci_punti_rdp(t, 5.0, {false, false, QStringLiteral("giro")});
        QCOMPARE(r.outcome, ThinningResult::Outcome::Reduced);
        QCOMPARE(r.duplicatesRemoved, 1);
        QCOMPARE(r.pointsIn, 21);
        QCOMPARE(origins(t), (QList<int>{0, 2, 3, 9, 10, 11, 12, 13, 19, 20, 21}));
        QCOMPARE(r.pointsKept, 11);
        QCOMPARE(r.notes, 3);
        QCOMPARE(r.statusAction,
                 QStringLiteral("Duplicati eliminati: 1; RDP: 21 → 11 punti; 3 note protette"));
        QCOMPARE(t[5].content, content);
        QCOMPARE(t[0].waypoint_nota.toInt(), 1);
        QCOMPARE(t[5].waypoint_nota.toInt(), 2);
        QCOMPARE(t[10].waypoint_nota.toInt(), 3);
        for (int i = 0; i < t.size(); ++i)
            QCOMPARE(t[i].indice, i);
    }

    // Duplicates removed but RDP keeping the rest still counts as a change of the track, so
    // the views and the modified flag follow it.
    void duplicatesOnlyIsAChange()
    {
        Track t = eastward({0, 0.4, 10, 20, 30}, {0, 4});
        const ThinningResult r = riduci_punti_rdp(t, 5.0, {false, false, QStringLiteral("giro")});
        QCOMPARE(r.outcome, ThinningResult::Outcome::Reduced);
        QCOMPARE(r.statusAction, QStringLiteral("Duplicati eliminati: 1; RDP: 4 → 4 punti; 2 note protette"));
        QCOMPARE(t.size(), 4);
    }
};

VEXA_CORE_TEST_MAIN(TestTrackThinning)
#include "test_trackthinning.moc"
