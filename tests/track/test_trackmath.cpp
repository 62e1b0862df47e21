/*
 * Checks the distance, bearing and note-numbering functions on tracks small enough to work out by
 * hand. Many tests put points on the equator, where a degree is the same length both ways and
 * bearings are round numbers; others lay out a right-angled track in metres and add receiver-like
 * noise. The tests build up from single distances and bearings, through directions over a window
 * around a point, to note metrics and renumbering. Two notions of a note are kept apart: metrics
 * want a positive number, while neighbour search and renumbering also accept a 0.
 */
#include "testmain.h"
#include "track/trackmath.h"

#include <QtTest>

#include <cmath>
#include <random>

using namespace vexa;

namespace {

// Without a note argument this makes a plain track point. Only waypoint_nota is set, not the copy
// of the number reached through note().
TrackPoint pt(int i, double lat, double lon, QVariant nota = nullValue())
{
    TrackPoint p;
    p.indice = i;
    p.lat_trackpoint = lat;
    p.lon_trackpoint = lon;
    p.waypoint_nota = nota;
    return p;
}

// A track from east/north offsets in metres around a mid-latitude origin.
Track fromMetres(const QList<QPointF> &en)
{
    constexpr double lat0 = 44.5;
    const double mPerDegLat = EARTH_RADIUS_M * M_PI / 180.0;
    // One scale, taken at the origin's latitude, serves the whole track, which is accurate enough
    // for offsets of a few hundred metres.
    const double mPerDegLon = mPerDegLat * std::cos(lat0 * M_PI / 180.0);
    Track t;
    for (int i = 0; i < en.size(); ++i)
        t.append(pt(i, lat0 + en[i].y() / mPerDegLat, 11.0 + en[i].x() / mPerDegLon));
    return t;
}

// North for `legM` metres, then east for as long, one point every `stepM` metres, each moved
// by up to `noiseM` in both axes from a fixed seed, as a receiver errs: mostly a slowly
// drifting offset (five sixths of the range) and a little jitter from fix to fix (the rest).
// Returns the track and the corner's index.
std::pair<Track, int> rightTurn(double legM, double stepM, double noiseM, unsigned seed = 7)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The phases, up to 3 radians either way, give each seed a different drift at the corner.
    const double phase1 = 3.0 * unit(gen), phase2 = 3.0 * unit(gen);
    QList<QPointF> en;
    // The division is cut to a whole number: 200 m in 1.5 m steps gives 133 steps, so the first
    // leg ends at 199.5 m while the second runs at 200 m. The second loop starts at 1 so that the
    // corner is not added twice, making 2 * perLeg + 1 points.
    const int perLeg = int(legM / stepM);
    for (int i = 0; i <= perLeg; ++i)
        en.append({0.0, i * stepM});
    for (int i = 1; i <= perLeg; ++i)
        en.append({i * stepM, legM});
    // A noise of 3 m splits into 2.5 m of drift and 0.5 m of jitter. The drift changes slowly with
    // the index, so neighbouring points share nearly the same error and their relative direction
    // suffers mostly from the jitter.
    const double drift = noiseM * 5.0 / 6.0, jitter = noiseM / 6.0;
    for (int i = 0; i < en.size(); ++i)
        en[i] += QPointF(drift * std::sin(i / 40.0 + phase1) + jitter * unit(gen),
                         drift * std::cos(i / 55.0 + phase2) + jitter * unit(gen));
    return {fromMetres(en), perLeg};
}

} // namespace

// Lets a whole Track be stored as a test data column. The macro has to stand outside any
// namespace, with the type fully qualified.
Q_DECLARE_METATYPE(vexa::Track)

class TestTrackMath : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void equatorDegree()
    {
        // 6371 km times pi / 180. At the equator a degree of longitude and one of latitude must
        // give the same length.
        QCOMPARE(haversine_km(0, 0, 0, 1), 111.19492664455873);
        QCOMPARE(haversine_km(0, 0, 1, 0), 111.19492664455873);
        Track t{pt(0, 0, 0, 1), pt(1, 0, 1, 2)};
        QCOMPARE(QString::number(total_km(t), 'f', 2), QStringLiteral("111.19"));
    }

    void bearings_data()
    {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("expected");
        QTest::newRow("east") << 0.0 << 0.0 << 0.0 << 1.0 << 90.0;
        QTest::newRow("north") << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
        QTest::newRow("west") << 0.0 << 1.0 << 0.0 << 0.0 << 270.0;
        QTest::newRow("south") << 0.0 << 0.0 << -1.0 << 0.0 << 180.0;
        // Two equal positions have no direction; the agreed answer is 0, not NaN or an error.
        QTest::newRow("same point") << 45.0 << 7.0 << 45.0 << 7.0 << 0.0;
    }
    void bearings()
    {
        QFETCH(double, lat1);
        QFETCH(double, lon1);
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, expected);
        const double b = bearing_deg(pt(0, lat1, lon1), pt(1, lat2, lon2));
        // Compared without wrapping, so a result just under 360 for due north would fail.
        QVERIFY2(std::abs(b - expected) < 1e-9, qPrintable(QString::number(b)));
        QVERIFY(b >= 0.0 && b < 360.0);
    }

    void bearingOfGenericRecords()
    {
        const QVariantMap a{{"lat", 0.0}, {"lng", 0.0}};
        // Records may name their coordinates in several ways and hold numbers as text: here the
        // latitude is the string "0" and the longitude is under "x".
        const QVariantMap b{{"latitude", "0"}, {"x", 1}};
        QVERIFY(std::abs(bearing_deg(a, b) - 90.0) < 1e-9);
        // The first key present wins, even over a later usable one.
        const QVariantMap c{{"lat_trackpoint", 1.0}, {"y", 50.0}, {"lon_trackpoint", 0.0}};
        QVERIFY(std::abs(bearing_deg(a, c) - 0.0) < 1e-9);

        const QVariantMap noLon{{"lat", 1.0}};
        const QVariantMap textLat{{"lat", "north"}, {"lon", 1.0}};
        // A missing longitude and a latitude that is not a number end in the same exception and
        // the same message, as does NaN in a typed point, except that only the type is checked
        // there.
        for (const QVariantMap &bad : {noLon, textLat}) {
            try {
                bearing_deg(a, bad);
                QFAIL("expected a failure");
            } catch (const BearingError &e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("lat/lon mancanti nel punto"));
            }
        }
        QVERIFY_THROWS_EXCEPTION(BearingError, bearing_deg(pt(0, NAN, 1), pt(1, 0, 0)));
    }

    void inOutBearings()
    {
        Track one{pt(0, 0, 0, 1)};
        // A single point has no direction, so both values are empty.
        QVERIFY(!bearing_in_out(one, 0).first && !bearing_in_out(one, 0).second);

        Track two{pt(0, 0, 0, 1), pt(1, 0, 1, 2)};
        // The first and last points get the fixed pair 180 and 0, whatever the track does: the
        // real direction here is 90.
        for (int i : {0, 1}) {
            const auto [in, out] = bearing_in_out(two, i);
            QCOMPARE(*in, 180.0);
            QCOMPARE(*out, 0.0);
        }
        // An index outside the track gives empty values instead of an out-of-range access.
        QVERIFY(!bearing_in_out(two, 2).first);
        QVERIFY(!bearing_in_out(two, -1).second);

        // Inner point: the two segments that meet there, not the directions to notes.
        Track three{pt(0, 0, 0, 1), pt(1, 0, 1), pt(2, 1, 1, 2)};
        const auto [in, out] = bearing_in_out(three, 1);
        QVERIFY(std::abs(*in - 90.0) < 1e-9);
        QVERIFY(std::abs(*out - 0.0) < 1e-9);
    }

    // The directions over the along-track window: null expected values are NaN.
    void windowedBearings_data()
    {
        QTest::addColumn<Track>("track");
        QTest::addColumn<int>("idx");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::addColumn<double>("tolerance");

        for (unsigned seed : {1u, 7u, 42u}) {
            const auto [dense, corner] = rightTurn(200.0, 1.5, 3.0, seed);
            QTest::addRow("dense right turn, seed %u", seed) << dense << corner << 0.0 << 90.0 << 10.0;
        }

        // Neighbours 25 m apart: exactly the two segments meeting at the point.
        const Track thin = rightTurn(200.0, 25.0, 4.0).first;
        // Index 8 is the corner (200 / 25) and the others lie on the legs. One 25 m step already
        // fills the window, so the result must equal the plain bearings, noise included.
        for (int idx : {1, 5, 8, 9, 14}) {
            QTest::addRow("thinned, point %d", idx)
                << thin << idx << bearing_deg(thin[idx - 1], thin[idx])
                << bearing_deg(thin[idx], thin[idx + 1]) << 0.0;
        }

        // Ten points 1.5 m apart: the window runs off both ends, to the first and last point.
        QList<QPointF> shortEn;
        // The 0.4 m bump at point 3 makes the two directions differ: about 84.9 degrees coming in
        // over 4.5 m and 92.5 going out over 9 m. Without it both would be about 90 and a mix-up
        // would go unseen.
        for (int i = 0; i < 10; ++i)
            shortEn.append({i * 1.5, i == 3 ? 0.4 : 0.0});
        const Track shortTrack = fromMetres(shortEn);
        QTest::newRow("window stops at the ends")
            << shortTrack << 3 << bearing_deg(shortTrack[0], shortTrack[3])
            << bearing_deg(shortTrack[3], shortTrack[9]) << 0.0;
        QTest::newRow("end points") << shortTrack << 0 << 180.0 << 0.0 << 0.0;

        // 3 m steps: the window spans seven of them (21 m) either side of point 50.
        Track holeInside = rightTurn(100.0, 3.0, 0.0).first;
        // A hole on one side of the point empties both directions, not just the one it lies in.
        holeInside[50 - 4].lon_trackpoint = NAN;
        QTest::newRow("no position inside the window") << holeInside << 50 << double(NAN) << double(NAN) << 0.0;
        Track holeAhead = rightTurn(100.0, 3.0, 0.0).first;
        holeAhead[50 + 6].lat_trackpoint = NAN;
        QTest::newRow("no position ahead in the window") << holeAhead << 50 << double(NAN) << double(NAN) << 0.0;
        Track holeBeyond = rightTurn(100.0, 3.0, 0.0).first;
        // Point 30 is outside the 43 to 57 window, so its missing latitude must not matter.
        holeBeyond[50 - 20].lat_trackpoint = NAN;
        QTest::newRow("no position beyond the window")
            << holeBeyond << 50 << bearing_deg(holeBeyond[43], holeBeyond[50])
            << bearing_deg(holeBeyond[50], holeBeyond[57]) << 0.0;
    }

    void windowedBearings()
    {
        QFETCH(Track, track);
        QFETCH(int, idx);
        QFETCH(double, in);
        QFETCH(double, out);
        QFETCH(double, tolerance);
        const auto [gotIn, gotOut] = bearing_in_out(track, idx);
        // The columns are plain doubles, so NaN stands for "no value expected". It has to be
        // handled first, since NaN never compares equal.
        if (std::isnan(in)) {
            QVERIFY(!gotIn && !gotOut);
            return;
        }
        QVERIFY(gotIn && gotOut);
        // The remainder folds the difference into -180 to 180, so 359 and 0 are 1 degree apart.
        // The incoming direction is close to north, where this wrap occurs.
        auto off = [](double a, double b) { return std::abs(std::remainder(a - b, 360.0)); };
        if (tolerance == 0.0) {
            QCOMPARE(*gotIn, in);
            QCOMPARE(*gotOut, out);
        } else {
            QVERIFY2(off(*gotIn, in) <= tolerance, qPrintable(QString::number(*gotIn)));
            QVERIFY2(off(*gotOut, out) <= tolerance, qPrintable(QString::number(*gotOut)));
            // Also checks the turn itself: both directions could be within tolerance while their
            // errors add up to more than 10 degrees.
            const double turn = std::remainder(*gotOut - *gotIn, 360.0);
            QVERIFY2(std::abs(turn - 90.0) <= tolerance, qPrintable(QString::number(turn)));
        }
    }

    void metricsSmallTracks()
    {
        QVERIFY(compute_waypoint_metrics({}).isEmpty());
        // A lone point gives no metrics even when it is a note, and neither does a track without
        // notes.
        QVERIFY(compute_waypoint_metrics({pt(0, 0, 0, 1)}).isEmpty());
        QVERIFY(compute_waypoint_metrics({pt(0, 0, 0), pt(1, 0, 1)}).isEmpty());

        const auto m = compute_waypoint_metrics({pt(0, 0, 0, 1), pt(1, 0, 1, 2)});
        QCOMPARE(m.size(), 2);
        QCOMPARE(m[0].num, 1);
        QCOMPARE(m[0].km_parz, 0.0);
        QCOMPARE(m[1].idx, 1);
        QCOMPARE(m[1].km_parz, 111.19492664455873);
        QCOMPARE(m[1].km_prog, 111.19492664455873);
    }

    void metricsCountOnlyPositiveNumbers()
    {
        // The number may be text, as in "3", but 0, -2 and "x" do not count.
        Track t{pt(0, 0, 0, 1), pt(1, 0, 0.5, QStringLiteral("3")), pt(2, 0, 1, 0),
                pt(3, 0, 1.5, -2), pt(4, 0, 2, QStringLiteral("x")), pt(5, 0, 2.5)};
        t[5].note().waypoint = 7; // the copy counts even when waypoint_nota is null
        QVERIFY(positiveNumber(1e300)); // huge numbers count, without overflow
        QVERIFY(positiveNumber(0.5));   // any number above 0 counts
        QVERIFY(!positiveNumber(QVariant(true)));
        const auto m = compute_waypoint_metrics(t);
        QCOMPARE(m.size(), 3);
        QCOMPARE(m[0].idx, 0);
        QCOMPARE(m[1].idx, 1);
        // Metrics number the notes by their order, so the one marked "3" becomes 2.
        QCOMPARE(m[1].num, 2);
        QCOMPARE(m[2].idx, 5);
        QCOMPARE(m[2].num, 3);
        // Distances run along the track, through every point.
        QVERIFY(std::abs(m[2].km_prog - haversine_km(0, 0, 0, 2.5)) < 1e-9);
        QVERIFY(std::abs(m[2].km_parz - (m[2].km_prog - m[1].km_prog)) < 1e-12);
    }

    void identicalPointsAddNothing()
    {
        Track t{pt(0, 45, 7, 1), pt(1, 45, 7), pt(2, 45, 7.001, 2)};
        // The repeated point adds a segment of length zero, so the total equals the single real
        // stretch.
        QCOMPARE(total_km(t), haversine_km(45, 7, 45, 7.001));
        QCOMPARE(bearing_deg(t[0], t[1]), 0.0);
    }

    void neighboursAndRenumbering()
    {
        Track t{pt(0, 0, 0, 1), pt(1, 0, 1), pt(2, 0, 2, 0), pt(3, 0, 3), pt(4, 0, 4, 9)};
        QCOMPARE(find_prev_wp_idx(t, 0), std::nullopt);
        // The search starts beyond the given index: from note 2 the previous one is 0, not 2
        // itself.
        QCOMPARE(*find_prev_wp_idx(t, 2), 0);
        QCOMPARE(*find_prev_wp_idx(t, 3), 2); // a note still marked 0 is a note here
        QCOMPARE(*find_next_wp_idx(t, 2), 4);
        QCOMPARE(find_next_wp_idx(t, 4), std::nullopt);
        QCOMPARE(waypoint_indices(t), (QList<int>{0, 2, 4}));

        rinumera_waypoints(t);
        QCOMPARE(t[0].waypoint_nota.toInt(), 1);
        QCOMPARE(t[2].waypoint_nota.toInt(), 2);
        QCOMPARE(t[4].waypoint_nota.toInt(), 3);
        // Renumbering writes both places that hold the number, so they cannot disagree.
        QCOMPARE(t[4].noteView().waypoint.toInt(), 3);
        QVERIFY(t[1].waypoint_nota.isNull());
        // Plain points are left alone: no content is created for them.
        QVERIFY(!t[1].content);

        // A middle note turned back into a track point: numbers close up, and the next
        // note's partial covers both former stretches.
        t[2].waypoint_nota = nullValue();
        // Both places have to be cleared, because a number left in the copy is enough for the
        // metrics to count the point as a note.
        t[2].note().waypoint = QVariant();
        rinumera_waypoints(t);
        QCOMPARE(t[4].waypoint_nota.toInt(), 2);
        const auto m = compute_waypoint_metrics(t);
        QCOMPARE(m.size(), 2);
        // With only the two end notes left, the last partial is the whole track, 4 degrees or
        // about 444.8 km.
        QVERIFY(std::abs(m[1].km_parz - total_km(t)) < 1e-12);
    }
};

VEXA_CORE_TEST_MAIN(TestTrackMath)
#include "test_trackmath.moc"
