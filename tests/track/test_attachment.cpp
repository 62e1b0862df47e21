// Waypoint attachment through the index against the definition, on the inputs that used to be
// costly: a track standing still where its waypoints lie, positions repeated far apart in the
// track, waypoints far from it.
#include "testmain.h"

#include "track/gpximport.h"
#include "track/nearestpointindex.h"

#include <QRandomGenerator>

#include <cmath>

using namespace vexa;

namespace {

// Passes over a few places again and again, stands still at some of them, and holds exact
// repeats both consecutive (standing still) and far apart (later passages).
GeoPosList passages(QRandomGenerator &rng, int n)
{
    GeoPosList pts;
    double lat = 45.0, lon = 7.0;
    while (pts.size() < n) {
        switch (rng.bounded(4)) {
        case 0: // stand still
            for (int k = 0, m = rng.bounded(1, 40); k < m && pts.size() < n; ++k)
                pts.append({lat, lon});
            break;
        case 1: // pass an earlier stretch again, exactly
            if (pts.size() > 20) {
                const int from = rng.bounded(static_cast<int>(pts.size()) - 10);
                for (int k = 0; k < 10 && pts.size() < n; ++k)
                    pts.append(pts[from + k]);
                lat = pts.last().lat;
                lon = pts.last().lon;
            }
            break;
        default:
            for (int k = 0; k < 15 && pts.size() < n; ++k) {
                lat += (rng.generateDouble() - 0.5) * 2e-4;
                lon += (rng.generateDouble() - 0.5) * 2e-4;
                pts.append({lat, lon});
            }
        }
    }
    return pts;
}

// The route planner's attachment by its definition: every candidate within the slack of the
// brute-force nearest distance, then the association.
std::optional<QString> referenceExplorer(const GpxData &data, QList<ImportedWaypoint> &out)
{
    out.clear();
    for (const GpxWaypoint &w : data.waypoints) {
        ImportedWaypoint e;
        e.nome_wpt = w.name;
        e.descrizione_wpt = w.desc;
        QList<PointMatch> candidates;
        const PointMatch m = nearest_point_brute_force(data.trackPoints, w.lat, w.lon, &candidates,
                                                       EXPLORER_CANDIDATE_SLACK_M);
        e.indice_traccia = m.index;
        e.distanza_aggancio_m = m.distance_m;
        e.vexa_passaggi_candidati = candidates;
        out.append(e);
    }
    return associa_passaggi_gpx_explorer(out, static_cast<int>(data.trackPoints.size()) - 1);
}

GpxData explorerData(const GeoPosList &pts, const QList<GpxWaypoint> &wpts)
{
    GpxData d;
    d.creator = QStringLiteral("Vexa Explorer");
    d.trackPoints = pts;
    d.waypoints = wpts;
    return d;
}

} // namespace

class TestAttachment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The index answers as the definition for repeated positions (ties to the lowest index),
    // near and far queries, and the route planner's candidate after a given point.
    void indexMatchesDefinition_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<QString>("shape");
        QTest::newRow("passages") << 11u << "passages";
        QTest::newRow("two places in turn") << 12u << "abab";
        QTest::newRow("one place") << 13u << "same";
    }

    void indexMatchesDefinition()
    {
        QFETCH(quint32, seed);
        QFETCH(QString, shape);
        QRandomGenerator rng(seed);
        GeoPosList pts;
        if (shape == "passages") {
            pts = passages(rng, 5000);
        } else {
            for (int i = 0; i < 3000; ++i)
                pts.append(shape == "same" || i % 2 == 0 ? GeoPos{44.5, 11.3} : GeoPos{44.5001, 11.3});
        }
        const NearestPointIndex index(pts);
        for (int q = 0; q < 200; ++q) {
            const GeoPos &p = pts[rng.bounded(static_cast<int>(pts.size()))];
            double lat = p.lat, lon = p.lon;
            if (q % 3 == 1) {
                lat += (rng.generateDouble() - 0.5) * 1e-3;
                lon += (rng.generateDouble() - 0.5) * 1e-3;
            } else if (q % 3 == 2) { // far away, anywhere on the globe
                lat = (rng.generateDouble() - 0.5) * 180;
                lon = (rng.generateDouble() - 0.5) * 360;
            }
            QList<PointMatch> expected, actual;
            const PointMatch b =
                nearest_point_brute_force(pts, lat, lon, &expected, EXPLORER_CANDIDATE_SLACK_M);
            const PointMatch m = index.nearest(lat, lon, &actual, EXPLORER_CANDIDATE_SLACK_M);
            QCOMPARE(m.index, b.index);
            QCOMPARE(m.distance_m, b.distance_m);
            QCOMPARE(actual.size(), expected.size());
            for (qsizetype k = 0; k < actual.size(); ++k)
                QCOMPARE(actual[k].index, expected[k].index);

            const int after = rng.bounded(-1, static_cast<int>(pts.size()));
            const auto first = std::find_if(expected.cbegin(), expected.cend(),
                                            [after](const PointMatch &c) { return c.index > after; });
            const auto got = index.first_candidate_after(lat, lon, after, EXPLORER_CANDIDATE_SLACK_M);
            QCOMPARE(got.has_value(), first != expected.cend());
            if (got) {
                QCOMPARE(got->index, first->index);
                QCOMPARE(got->distance_m, first->distance_m);
            }
            const int at = rng.bounded(static_cast<int>(pts.size()));
            const auto c = index.candidate_at(lat, lon, at, EXPLORER_CANDIDATE_SLACK_M);
            const bool isCandidate = std::any_of(expected.cbegin(), expected.cend(),
                                                 [at](const PointMatch &e) { return e.index == at; });
            QCOMPARE(c.has_value(), isCandidate);
        }
    }

    // Points that are not positions never win, and a query that is none finds nothing.
    void unusablePositions()
    {
        const GeoPosList pts{{NAN, 7.0}, {45.0, INFINITY}, {45.0, 7.0}, {45.0, 7.0}};
        const NearestPointIndex index(pts);
        const PointMatch m = index.nearest(45.0, 7.001);
        QCOMPARE(m.index, 2);
        QCOMPARE(m.distance_m, nearest_point_brute_force(pts, 45.0, 7.001).distance_m);
        QCOMPARE(index.nearest(NAN, 7.0).index, -1);
        QVERIFY(!index.first_candidate_after(45.0, NAN, -1, 0.05));
    }

    // The route planner's import attaches as the definition does, failures included, with
    // repeated passages, standing still and the start and finish descriptions.
    void explorerMatchesDefinition_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 s = 1; s <= 12; ++s)
            QTest::newRow(qPrintable(QString("seed %1").arg(s))) << s;
    }

    void explorerMatchesDefinition()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        const GeoPosList pts = passages(rng, 3000);
        QList<GpxWaypoint> wpts;
        int at = 0;
        const int count = rng.bounded(2, 25);
        for (int k = 0; k < count; ++k) {
            at = std::min(static_cast<int>(pts.size()) - 1, at + rng.bounded(1, 300));
            GpxWaypoint w;
            w.lat = pts[at].lat + (seed % 3 == 0 ? 0.0 : (rng.generateDouble() - 0.5) * 1e-5);
            w.lon = pts[at].lon;
            w.name = QStringLiteral("W%1").arg(k);
            if (k == 0 && seed % 2) w.desc = QStringLiteral(" Partenza ");
            if (k == count - 1 && seed % 4 == 1) w.desc = QStringLiteral("ARRIVO");
            wpts.append(w);
        }
        const GpxData data = explorerData(pts, wpts);
        QList<ImportedWaypoint> reference;
        const std::optional<QString> failure = referenceExplorer(data, reference);
        const GpxImportResult r = import_gpx_data(data, QStringLiteral("x"));
        if (failure) {
            QVERIFY(!r.ok);
            QCOMPARE(r.failure.title, QStringLiteral("Ordine dei waypoint"));
            QCOMPARE(r.failure.text, *failure);
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        for (const ImportedWaypoint &e : reference) {
            const TrackPoint &p = r.track[e.indice_traccia];
            QCOMPARE(p.noteView().info.value("wpt_nome").toString(), e.nome_wpt);
        }
    }

    // A track standing still under all its waypoints: under the route planner's order each
    // waypoint takes the next point; under any other creator the load is refused as overlapping,
    // with the names past the fifteenth in the box's details.
    void standingStill()
    {
        GeoPosList pts(50000, GeoPos{46.0, 8.0});
        QList<GpxWaypoint> wpts;
        for (int k = 0; k < 40; ++k)
            wpts.append({46.0, 8.0, QStringLiteral("P%1").arg(k), {}, {}});
        const GpxImportResult planner = import_gpx_data(explorerData(pts, wpts), "x");
        QVERIFY2(planner.ok, qPrintable(planner.failure.text));
        for (int k = 0; k < 40; ++k)
            QCOMPARE(planner.track[k].noteView().info.value("wpt_nome").toString(),
                     QStringLiteral("P%1").arg(k));

        GpxData other = explorerData(pts, wpts);
        other.creator = QStringLiteral("Vexa Explorer 2");
        const GpxImportResult refused = import_gpx_data(other, "x");
        QVERIFY(!refused.ok);
        QCOMPARE(refused.failure.title, QStringLiteral("Waypoint sovrapposti"));
        QStringList listed;
        for (int k = 1; k <= 15; ++k)
            listed << QStringLiteral("P%1").arg(k);
        QCOMPARE(refused.failure.text, QStringLiteral("Due o più waypoint sono stati associati allo stesso "
                                                      "trackpoint:\n\n") +
                                           listed.join('\n') +
                                           QStringLiteral("\n… (+24)\n\nIl caricamento è stato annullato."));
        QStringList all;
        for (int k = 1; k < 40; ++k)
            all << QStringLiteral("P%1").arg(k);
        QCOMPARE(refused.failure.details, all.join('\n'));
    }
};

VEXA_CORE_TEST_MAIN(TestAttachment)
#include "test_attachment.moc"
