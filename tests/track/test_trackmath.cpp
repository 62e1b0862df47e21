#include "testmain.h"
#include "track/trackmath.h"

#include <QtTest>

#include <cmath>

using namespace vexa;

namespace {

TrackPoint pt(int i, double lat, double lon, QVariant nota = nullValue())
{
    TrackPoint p;
    p.indice = i;
    p.lat_trackpoint = lat;
    p.lon_trackpoint = lon;
    p.waypoint_nota = nota;
    return p;
}

} // namespace

class TestTrackMath : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void equatorDegree()
    {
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
        QVERIFY2(std::abs(b - expected) < 1e-9, qPrintable(QString::number(b)));
        QVERIFY(b >= 0.0 && b < 360.0);
    }

    void bearingOfGenericRecords()
    {
        const QVariantMap a{{"lat", 0.0}, {"lng", 0.0}};
        const QVariantMap b{{"latitude", "0"}, {"x", 1}};
        QVERIFY(std::abs(bearing_deg(a, b) - 90.0) < 1e-9);
        // The first key present wins, even over a later usable one.
        const QVariantMap c{{"lat_trackpoint", 1.0}, {"y", 50.0}, {"lon_trackpoint", 0.0}};
        QVERIFY(std::abs(bearing_deg(a, c) - 0.0) < 1e-9);

        const QVariantMap noLon{{"lat", 1.0}};
        const QVariantMap textLat{{"lat", "north"}, {"lon", 1.0}};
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
        QVERIFY(!bearing_in_out(one, 0).first && !bearing_in_out(one, 0).second);

        Track two{pt(0, 0, 0, 1), pt(1, 0, 1, 2)};
        for (int i : {0, 1}) {
            const auto [in, out] = bearing_in_out(two, i);
            QCOMPARE(*in, 180.0);
            QCOMPARE(*out, 0.0);
        }
        QVERIFY(!bearing_in_out(two, 2).first);
        QVERIFY(!bearing_in_out(two, -1).second);

        // Inner point: the two segments that meet there, not the directions to notes.
        Track three{pt(0, 0, 0, 1), pt(1, 0, 1), pt(2, 1, 1, 2)};
        const auto [in, out] = bearing_in_out(three, 1);
        QVERIFY(std::abs(*in - 90.0) < 1e-9);
        QVERIFY(std::abs(*out - 0.0) < 1e-9);
    }

    void metricsSmallTracks()
    {
        QVERIFY(compute_waypoint_metrics({}).isEmpty());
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
        QCOMPARE(total_km(t), haversine_km(45, 7, 45, 7.001));
        QCOMPARE(bearing_deg(t[0], t[1]), 0.0);
    }

    void neighboursAndRenumbering()
    {
        Track t{pt(0, 0, 0, 1), pt(1, 0, 1), pt(2, 0, 2, 0), pt(3, 0, 3), pt(4, 0, 4, 9)};
        QCOMPARE(find_prev_wp_idx(t, 0), std::nullopt);
        QCOMPARE(*find_prev_wp_idx(t, 2), 0);
        QCOMPARE(*find_prev_wp_idx(t, 3), 2); // a note still marked 0 is a note here
        QCOMPARE(*find_next_wp_idx(t, 2), 4);
        QCOMPARE(find_next_wp_idx(t, 4), std::nullopt);
        QCOMPARE(waypoint_indices(t), (QList<int>{0, 2, 4}));

        rinumera_waypoints(t);
        QCOMPARE(t[0].waypoint_nota.toInt(), 1);
        QCOMPARE(t[2].waypoint_nota.toInt(), 2);
        QCOMPARE(t[4].waypoint_nota.toInt(), 3);
        QCOMPARE(t[4].noteView().waypoint.toInt(), 3);
        QVERIFY(t[1].waypoint_nota.isNull());
        QVERIFY(!t[1].content);

        // A middle note turned back into a track point: numbers close up, and the next
        // note's partial covers both former stretches.
        t[2].waypoint_nota = nullValue();
        t[2].note().waypoint = QVariant();
        rinumera_waypoints(t);
        QCOMPARE(t[4].waypoint_nota.toInt(), 2);
        const auto m = compute_waypoint_metrics(t);
        QCOMPARE(m.size(), 2);
        QVERIFY(std::abs(m[1].km_parz - total_km(t)) < 1e-12);
    }
};

VEXA_CORE_TEST_MAIN(TestTrackMath)
#include "test_trackmath.moc"
