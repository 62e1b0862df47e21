/*
 * Builds roads with known turns and checks what suggest_notes proposes as notes: where, how sharp,
 * on which side and with which caption. Road steers a point over a flat local grid and records
 * noisy fixes, which the tests pass on with the indices of the notes already present, usually from
 * ends(). Because the geometry is known in advance, a test can compare a suggestion with the
 * corner it drew, or require silence where the road is straight. The last tests score longer
 * generated roads by recall, precision and rate instead. The caption language is global state,
 * reset before each test.
 */
#include "testmain.h"
#include "turntrack.h"

#include "common/catalogue.h"
#include "track/notesuggest.h"
#include "track/trackmath.h"
#include "track/trackthinning.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using namespace vexa;

namespace {

// Metres in one degree of latitude on a sphere of 6371 km radius, about 111195.
constexpr double M_PER_DEG = 6371000.0 * M_PI / 180.0;

// Draws a road in metres from a start heading: straight runs and arcs, sampled every `spacing`
// metres, with optional uniform noise of `noise` metres east and north from a fixed seed.
class Road
{
public:
    explicit Road(double spacing = 10.0, double noise = 0.0, quint32 seed = 7)
        : m_spacing(spacing), m_noise(noise), m_rng(seed)
    {
        // The origin is recorded before any movement, so points() is never empty and index 0 is
        // the start.
        record();
    }
    Road &straight(double metres)
    {
        advance(metres, 0.0);
        return *this;
    }
    // Turns by `deg` (right positive) along an arc of radius `radius`.
    Road &turn(double deg, double radius)
    {
        const double len = std::abs(deg) * M_PI / 180.0 * radius;
        // Spreads the turn evenly over the arc. turn(90, 12) gives 18.85 m at about 4.77 degrees
        // per metre; advance() moves in whole steps, so it covers 19 m and turns about 90.7
        // degrees. The lower bound avoids dividing by zero when the angle or radius is 0, and
        // advance() then does nothing.
        advance(len, deg / std::max(len, 1e-9));
        return *this;
    }
    // Stands still for `fixes` fixes.
    Road &stop(int fixes)
    {
        // Neither the position nor the countdown to the next fix changes: with noise the fixes
        // scatter around one place, without it they are identical.
        for (int k = 0; k < fixes; ++k) record();
        return *this;
    }
    // Rides `metres` without recording.
    Road &gap(double metres)
    {
        // advance() runs the countdown down even when not recording. Putting it back makes the
        // next fix fall as far after the gap as it was due before it, so gap(600) at 14 m spacing
        // leaves about 614 m between two fixes.
        const double keep = m_toNext;
        m_recording = false;
        advance(metres, 0.0);
        m_recording = true;
        m_toNext = keep;
        return *this;
    }
    // The true position without noise, which need not coincide with any recorded fix.
    GeoPos here() const { return geo(m_x, m_y); }
    GeoPosList points() const { return m_pts; }
    Track track() const
    {
        Track t;
        for (int i = 0; i < m_pts.size(); ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = m_pts[i].lat;
            p.lon_trackpoint = m_pts[i].lon;
            // The same two notes that ends() names by index, for the overload that reads existing
            // notes from the track itself.
            p.waypoint_nota = (i == 0 || i == m_pts.size() - 1) ? QVariant(i == 0 ? 1 : 2) : nullValue();
            t.append(p);
        }
        return t;
    }

private:
    static GeoPos geo(double x, double y)
    {
        // A degree of longitude shrinks with latitude, so east offsets are divided by about 0.707
        // times the metres of a degree. The cosine stays fixed at 45 degrees, which suits offsets
        // that are small beside the Earth's radius.
        return {45.0 + y / M_PER_DEG, 9.0 + x / (M_PER_DEG * std::cos(45.0 * M_PI / 180.0))};
    }
    void record()
    {
        // The noise goes into the recorded fix and not into m_x and m_y, so errors do not build up
        // along the road. A noise of 0 draws no random numbers.
        const double nx = m_noise ? (m_rng.generateDouble() * 2 - 1) * m_noise : 0.0;
        const double ny = m_noise ? (m_rng.generateDouble() * 2 - 1) * m_noise : 0.0;
        m_pts.append(geo(m_x + nx, m_y + ny));
    }
    // Moves in 0.25 m steps, turning the heading a little before each one. The heading is in
    // radians clockwise from north, hence sine for east and cosine for north.
    void advance(double metres, double degPerM)
    {
        const double step = 0.25;
        for (double done = 0; done < metres; done += step) {
            m_h += degPerM * step * M_PI / 180.0;
            m_x += std::sin(m_h) * step;
            m_y += std::cos(m_h) * step;
            m_toNext -= step;
            if (m_toNext <= 0) {
                // Adding the spacing instead of assigning it carries any overshoot forward, so
                // fixes keep their average distance. At most one fix is recorded per step, so the
                // spacing must not be below 0.25 m.
                m_toNext += m_spacing;
                if (m_recording) record();
            }
        }
    }
    double m_spacing;
    double m_noise;
    QRandomGenerator m_rng;
    // The first fix after the start comes at 10 m whatever the spacing: with 5 m spacing the fixes
    // lie at 0, 10, 15, 20 and so on.
    double m_x = 0, m_y = 0, m_h = 0, m_toNext = 10.0;
    bool m_recording = true;
    GeoPosList m_pts;
};

// Uses the same origin and scale as Road, for tests that place points by hand.
GeoPos atMetres(double x, double y)
{
    return {45.0 + y / M_PER_DEG, 9.0 + x / (M_PER_DEG * std::cos(45.0 * M_PI / 180.0))};
}

double metresBetween(const GeoPos &a, const GeoPos &b)
{
    return haversine_m(a.lat, a.lon, b.lat, b.lon);
}

// Needs at least one point: an empty list would give 0 and -1.
std::vector<int> ends(const GeoPosList &pts)
{
    return {0, static_cast<int>(pts.size()) - 1};
}

} // namespace

class TestNoteSuggest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and data row. captions() changes the shared
    // language, and the tests that expect Italian captions must not inherit it.
    void init() { Catalogue::instance().setLang(QStringLiteral("it")); }

    void cleanRightAngle()
    {
        Road r(5.0);
        r.straight(300).turn(90, 12);
        const GeoPos corner = r.here();
        r.straight(300);
        const GeoPosList pts = r.points();
        const auto s = suggest_notes(pts, ends(pts));
        QCOMPARE(s.size(), 1);
        QVERIFY2(std::abs(s[0].turn_deg - 90.0) < 8.0, qPrintable(QString::number(s[0].turn_deg)));
        // The point of greatest curvature: the middle of the corner arc (9.4 m before its end).
        QVERIFY(metresBetween(pts[s[0].idx], corner) < 15.0);
        // The caption holds a round figure while turn_deg keeps the measured one, which may differ
        // by several degrees.
        QCOMPARE(s[0].caption, QStringLiteral("DX 90°"));
        QVERIFY(s[0].strength > 0.0 && s[0].strength <= 1.0);
        double km = 0;
        // km_prog is the distance along the track from the first point, adding each segment up to
        // the suggested index, not a straight line.
        for (int i = 0; i < s[0].idx; ++i) km += haversine_km(pts[i].lat, pts[i].lon, pts[i + 1].lat, pts[i + 1].lon);
        QCOMPARE(s[0].km_prog, km);
    }

    void hairpinAndUTurn_data()
    {
        QTest::addColumn<double>("deg");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QString>("caption");
        QTest::newRow("hairpin left") << -180.0 << 8.0 << QStringLiteral("TORNANTE SX");
        QTest::newRow("hairpin right") << 175.0 << 10.0 << QStringLiteral("TORNANTE DX");
        // The arc is only about 6.3 m long against fixes 5 m apart, so nearly the whole reversal
        // happens between neighbouring fixes.
        QTest::newRow("turn on the spot") << -180.0 << 2.0 << QStringLiteral("TORNANTE SX");
    }
    void hairpinAndUTurn()
    {
        QFETCH(double, deg);
        QFETCH(double, radius);
        QFETCH(QString, caption);
        Road r(5.0, 2.0);
        r.straight(300).turn(deg, radius).straight(300);
        const GeoPosList pts = r.points();
        const auto s = suggest_notes(pts, ends(pts));
        QCOMPARE(s.size(), 1);
        QCOMPARE(s[0].caption, caption);
        QVERIFY2(std::abs(s[0].turn_deg) >= 150.0, qPrintable(QString::number(s[0].turn_deg)));
        // The sign carries the side: negative is left, positive is right.
        QCOMPARE(s[0].turn_deg < 0, deg < 0);
    }

    void thresholdAndSetting()
    {
        Road r(5.0);
        r.straight(400).turn(-25, 20).straight(400);
        const GeoPosList pts = r.points();
        // A 25 degree bend is below the default minimum angle; the same points give one suggestion
        // once the minimum is 20.
        QVERIFY(suggest_notes(pts, ends(pts)).isEmpty());
        SuggestOptions o;
        o.minAngleDeg = 20.0;
        const auto s = suggest_notes(pts, ends(pts), o);
        QCOMPARE(s.size(), 1);
        QVERIFY(s[0].turn_deg < -20.0 && s[0].turn_deg > -30.0);
        QCOMPARE(s[0].caption, QStringLiteral("SX"));
    }

    // Jitter, a stop and a recording gap on a straight road, fixes one second apart at 50 km/h.
    void quietStraight_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("jitter") << 0;
        QTest::newRow("stop") << 1;
        QTest::newRow("gap") << 2;
        QTest::newRow("all, thinned") << 3;
    }
    void quietStraight()
    {
        QFETCH(int, what);
        for (quint32 seed = 1; seed <= 10; ++seed) {
            Road r(14.0, 5.0, seed);
            r.straight(1500);
            if (what == 1 || what == 3) r.stop(120);
            if (what == 2 || what == 3) r.gap(600);
            r.straight(1500);
            GeoPosList pts = r.points();
            if (what == 3) {
                Track t = r.track();
                GeoPosList thin;
                // track() numbers its points in the order of points(), so the kept indices can be
                // used directly on pts.
                for (int i : rdp_kept_indices(t, 5.0)) thin.append(pts[i]);
                pts = thin;
            }
            const auto s = suggest_notes(pts, ends(pts));
            QVERIFY2(s.isEmpty(), qPrintable(QStringLiteral("seed %1: %2 at %3").arg(seed).arg(s.size()).arg(
                                       s.isEmpty() ? 0 : s[0].turn_deg)));
        }
    }

    void stopBeforeTurn()
    {
        Road r(6.0, 5.0, 3);
        // The 90 noisy fixes of the stop form a cloud up to 5 m wide each way, just 10 m before
        // the corner. They must neither add a suggestion nor hide the real turn; the 60 degree
        // floor leaves room for the noise.
        r.straight(400).stop(90).straight(10).turn(90, 10).straight(400);
        const GeoPosList pts = r.points();
        const auto s = suggest_notes(pts, ends(pts));
        QCOMPARE(s.size(), 1);
        QVERIFY(s[0].turn_deg > 60.0);
    }

    void spacing()
    {
        // A right then a sharper left 40 m on.
        Road r(4.0);
        // From the middle of one arc to the middle of the other is about 6 + 30 + 6 = 42 m. That
        // is too close for the default gap, so the 110 degree turn wins over the 90 degree one,
        // but far enough for a gap of 30 m.
        r.straight(300).turn(90, 8).straight(30);
        const GeoPos second = r.here();
        r.turn(-110, 6).straight(300);
        const GeoPosList pts = r.points();
        const auto kept = suggest_notes(pts, ends(pts));
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept[0].turn_deg < 0);
        QVERIFY(metresBetween(pts[kept[0].idx], second) < 15.0);
        SuggestOptions o;
        o.minGapM = 30.0;
        const auto both = suggest_notes(pts, ends(pts), o);
        QCOMPARE(both.size(), 2);
        // Suggestions come back in track order, not by strength.
        QVERIFY(both[0].idx < both[1].idx);
        QVERIFY(both[0].turn_deg > 0 && both[1].turn_deg < 0);
        // Once the stronger turn is a note, the weaker one it kept away stays away.
        QVERIFY(suggest_notes(pts, {0, kept[0].idx, int(pts.size()) - 1}).isEmpty());
    }

    void nearExistingNote()
    {
        Road r(5.0);
        r.straight(300).turn(90, 10).straight(300);
        const GeoPosList pts = r.points();
        const auto free = suggest_notes(pts, ends(pts));
        QCOMPARE(free.size(), 1);
        const int at = free[0].idx;
        // 20 m and 40 m before the corner (points 5 m apart).
        QVERIFY(suggest_notes(pts, {0, at - 4, int(pts.size()) - 1}).isEmpty());
        QCOMPARE(suggest_notes(pts, {0, at - 8, int(pts.size()) - 1}).size(), 1);
        // The editor's track: its notes are the existing notes.
        Track t = r.track();
        // Puts a note 10 m after the corner. The last point also carries 2, so this relies on the
        // point being a note and not on its number being unique.
        t[at + 2].waypoint_nota = 2;
        QVERIFY(suggest_notes(t).isEmpty());
    }

    void longStraightIntoBroadBend()
    {
        Road r(14.0, 3.0, 5);
        // The bend is about 73 m long, roughly five fixes, so no single fix shows the whole angle
        // and it has to be gathered over several.
        r.straight(1500).turn(-60, 70);
        r.straight(600);
        const GeoPosList pts = r.points();
        const auto s = suggest_notes(pts, ends(pts));
        QCOMPARE(s.size(), 1);
        QVERIFY2(s[0].turn_deg < -45.0, qPrintable(QString::number(s[0].turn_deg)));
    }

    void thinnedCorner()
    {
        // Only the corners survive a thinning: three points a few hundred metres apart.
        const double dx = 500 * std::sin(70 * M_PI / 180), dy = 500 * std::cos(70 * M_PI / 180);
        const GeoPosList pts{atMetres(0, 0), atMetres(0, 500), atMetres(dx, 500 + dy)};
        const auto s = suggest_notes(pts, ends(pts));
        QCOMPARE(s.size(), 1);
        // The middle point is the only one with a road on both sides, so it is the only possible
        // place for the turn.
        QCOMPARE(s[0].idx, 1);
        QVERIFY(std::abs(s[0].turn_deg - 70.0) < 3.0);
    }

    void tinyAndBrokenTracks()
    {
        // Too few points, a track that never moves and a NaN latitude all give an empty result
        // instead of failing. The list of existing notes may be empty too.
        QVERIFY(suggest_notes(GeoPosList{}, {}).isEmpty());
        QVERIFY(suggest_notes(GeoPosList{{45, 9}, {45.001, 9}}, {}).isEmpty());
        GeoPosList same(500, GeoPos{45, 9});
        QVERIFY(suggest_notes(same, ends(same)).isEmpty());
        GeoPosList nan{{45, 9}, {qQNaN(), 9}, {45.01, 9.01}};
        QVERIFY(suggest_notes(nan, {}).isEmpty());
    }

    void captions_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<double>("deg");
        QTest::addColumn<QString>("caption");
        QTest::newRow("it left 90") << "it" << -88.0 << QStringLiteral("SX 90°");
        QTest::newRow("it right bend") << "it" << 32.0 << QStringLiteral("DX");
        QTest::newRow("it hairpin") << "it" << -170.0 << QStringLiteral("TORNANTE SX");
        QTest::newRow("es right 45") << "es" << 46.0 << QStringLiteral("DER 45°");
        QTest::newRow("es left bend") << "es" << -30.0 << QStringLiteral("IZQ");
        QTest::newRow("es hairpin") << "es" << 160.0 << QStringLiteral("HORQUILLA DER");
        QTest::newRow("en left 120") << "en" << -121.0 << QStringLiteral("L 120°");
        QTest::newRow("en right") << "en" << 40.0 << QStringLiteral("R");
        QTest::newRow("en hairpin") << "en" << -180.0 << QStringLiteral("HAIRPIN L");
    }
    // Checks the wording alone, without a track. Gentle turns give just the side (40 degrees is
    // "R"), sharper ones add a rounded angle (-121 is "L 120°"), and near reversals get the
    // hairpin word.
    void captions()
    {
        QFETCH(QString, lang);
        QFETCH(double, deg);
        QFETCH(QString, caption);
        Catalogue::instance().setLang(lang);
        QCOMPARE(suggestion_caption(deg), caption);
    }

    // The generated roads: turns of 20-180 degrees at known places, 1 s fixes at 20-90 km/h with
    // +-5 m noise, stops and gaps; as recorded and thinned by the editor's own thinning.
    void generatedRoads_data()
    {
        QTest::addColumn<bool>("thinned");
        QTest::newRow("recorded") << false;
        QTest::newRow("thinned") << true;
    }
    void generatedRoads()
    {
        QFETCH(bool, thinned);
        gen::TurnScore total;
        for (quint32 seed = 1; seed <= 3; ++seed) {
            gen::TurnTrackSpec spec;
            spec.seed = seed;
            const gen::TurnTrack road = gen::generateTurnTrack(spec);
            GeoPosList pts = road.points;
            if (thinned) {
                Track t;
                for (const GeoPos &p : pts) {
                    TrackPoint tp;
                    tp.lat_trackpoint = p.lat;
                    tp.lon_trackpoint = p.lon;
                    t.append(tp);
                }
                GeoPosList thin;
                for (int i : rdp_kept_indices(t, 5.0)) thin.append(pts[i]);
                pts = thin;
            }
            GeoPosList at;
            // Scoring works on positions because indices into a thinned list do not match those of
            // the recorded one.
            for (const NoteSuggestion &s : suggest_notes(pts, ends(pts))) at.append(pts[s.idx]);
            const gen::TurnScore sc = gen::scoreSuggestions(road.turns, at);
            // Counts are summed over the seeds before any ratio is taken, so a road with many
            // turns weighs more than one with few.
            total.trueTurns += sc.trueTurns;
            total.found += sc.found;
            total.suggestions += sc.suggestions;
            total.matched += sc.matched;
        }
        qInfo("recall %.3f (%d/%d), precision %.3f (%d/%d)", total.recall(), total.found, total.trueTurns,
              total.precision(), total.matched, total.suggestions);
        QVERIFY(total.recall() >= 0.95);
        QVERIFY(total.precision() >= 0.90);
    }

    void generatedStraightRoad()
    {
        gen::TurnTrackSpec spec;
        spec.seed = 11;
        spec.turns = false;
        spec.km = 100;
        const gen::TurnTrack road = gen::generateTurnTrack(spec);
        const auto s = suggest_notes(road.points, ends(road.points));
        const double per10 = s.size() / (road.roadKm / 10.0);
        qInfo("straight road %.1f km, %d stops, %d gaps: %lld suggestions, %.2f per 10 km", road.roadKm,
              road.stops, road.gaps, static_cast<long long>(s.size()), per10);
        // The road has no turns, so each suggestion is a false one. The limit is a rate: over 100
        // km it allows ten.
        QVERIFY(per10 <= 1.0);
    }
};

VEXA_CORE_TEST_MAIN(TestNoteSuggest)
#include "test_notesuggest.moc"
