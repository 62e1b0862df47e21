/*
 * Checks how classify() sorts an answer into kinds and how apply() writes a result object into a
 * track. The apply tests build a track from a string of note and plain points, then compare its
 * records from before and after index by index, so a point that moves when it should stay fails as
 * surely as one that stays when it should move. A refused result has to leave the records as they
 * were and report no change.
 */
#include "edittrack.h"
#include "map/trackcorrection.h"
#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace vexa;
using namespace vexa::trackcorrection;
using vexa::test::makeTrack;
using vexa::test::recordsOf;

namespace {

// The stages classify() is told about. A well-formed stage outside this list has to come back as
// Ended, not as Stage.
const QStringList STAGES{"start",  "first",   "last",  "guide",  "ready", "dragging",
                         "target", "preview", "apply", "cancel", "done",  "error"};

// Text that does not parse gives an empty object, not an error, so a mistyped row would reach
// apply() as a result with no keys.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class TestTrackCorrection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void classifyAnswers_data()
    {
        // The kinds travel as int, which QTEST can compare and print without any support for the
        // enum.
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stage");
        const int unusable = int(Answer::Kind::Unusable), stage = int(Answer::Kind::Stage),
                  result = int(Answer::Kind::Result), ended = int(Answer::Kind::Ended);
        // A QVariant holding a null pointer is still a valid QVariant, an empty one is not; both
        // have to be Unusable.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << unusable << "";
        QTest::newRow("no answer") << QVariant() << unusable << "";
        // A known stage name, but as a bare word it is not JSON.
        QTest::newRow("not JSON") << QVariant(QStringLiteral("ready")) << unusable << "";
        QTest::newRow("array") << QVariant(QStringLiteral("[1,2]")) << unusable << "";
        QTest::newRow("object, not as text") << QVariant(QVariantMap{{"stage", "ready"}}) << unusable << "";
        QTest::newRow("stage") << QVariant(QStringLiteral("{\"stage\":\"ready\"}")) << stage << "ready";
        QTest::newRow("unknown stage ends")
            << QVariant(QStringLiteral("{\"stage\":\"zoom\"}")) << ended << "";
        QTest::newRow("result") << QVariant(QStringLiteral("{\"start\":0,\"guide\":1,\"points\":[]}"))
                                << result << "";
        QTest::newRow("cancelled") << QVariant(QStringLiteral("{\"cancelled\":true}")) << ended << "";
    }
    void classifyAnswers()
    {
        QFETCH(QVariant, answer);
        const Answer a = classify(answer, STAGES);
        QTEST(int(a.kind), "kind");
        QTEST(a.stage, "stage");
    }

    // On a track of 6 points; `moved` lists the indices expected to take new positions.
    void applyResults_data()
    {
        // The pairs go to the points right after `start`, and the point after the last pair is the
        // fixed end. Start 1 with two pairs moves 2 and 3 and ends at 4.
        QTest::addColumn<QString>("result");
        QTest::addColumn<QList<int>>("moved");

        QTest::newRow("two inner points")
            << R"({"start":1,"guide":2,"points":[[8,46],[8.5,46.5]]})" << QList<int>{2, 3};
        // The end is 3 + 1 + 1 = 5, the last index of 6 points, so this is the furthest start that
        // works with one pair.
        QTest::newRow("start n-3 with one pair moves n-2")
            << R"({"start":3,"guide":4,"points":[[8,46]]})" << QList<int>{4};
        // Here the end is 4 + 1 + 1 = 6, one past the last index.
        QTest::newRow("start n-2: end would be n")
            << R"({"start":4,"guide":5,"points":[[8,46]]})" << QList<int>{};
        // The guide has to be one of the moved points. With start 1 and one pair only 2 will do;
        // this row and the next try its neighbours 1 and 3.
        QTest::newRow("guide equals start") << R"({"start":1,"guide":1,"points":[[8,46]]})" << QList<int>{};
        QTest::newRow("guide at the end point")
            << R"({"start":1,"guide":3,"points":[[8,46]]})" << QList<int>{};
        QTest::newRow("negative start") << R"({"start":-1,"guide":0,"points":[[8,46]]})" << QList<int>{};
        // Pairs hold longitude first, then latitude, and the limits themselves are allowed.
        QTest::newRow("latitude 90 accepted")
            << R"({"start":0,"guide":1,"points":[[8,90]]})" << QList<int>{1};
        QTest::newRow("longitude -180 accepted")
            << R"({"start":0,"guide":1,"points":[[-180,-90]]})" << QList<int>{1};
        // The first pair is good, yet point 1 has to stay: one bad pair refuses the whole result.
        QTest::newRow("latitude above 90 drops all")
            << R"({"start":0,"guide":1,"points":[[8,46],[8,90.000001]]})" << QList<int>{};
        QTest::newRow("longitude above 180")
            << R"({"start":0,"guide":1,"points":[[180.5,46]]})" << QList<int>{};
        QTest::newRow("pair of three") << R"({"start":0,"guide":1,"points":[[8,46,0]]})" << QList<int>{};
        QTest::newRow("pair of text") << R"({"start":0,"guide":1,"points":[["8","46"]]})" << QList<int>{};
        QTest::newRow("no guide") << R"({"start":0,"points":[[8,46]]})" << QList<int>{};
        QTest::newRow("start as text") << R"({"start":"0","guide":1,"points":[[8,46]]})" << QList<int>{};
        QTest::newRow("points not a list") << R"({"start":0,"guide":1,"points":{}})" << QList<int>{};
        // Valid JSON numbers that fit no int; they have to be refused, not turned into some index.
        QTest::newRow("huge start") << R"({"start":1e300,"guide":1e301,"points":[[8,46]]})" << QList<int>{};
    }
    void applyResults()
    {
        QFETCH(QString, result);
        QFETCH(QList<int>, moved);
        Track t = makeTrack(QStringLiteral("n p p p p n"));
        const QStringList before = recordsOf(t);
        const Applied a = apply(t, json(result.toUtf8().constData()));
        QCOMPARE(a.changed, !moved.isEmpty());
        const QStringList after = recordsOf(t);
        // Compares in both directions: listed points must differ, the others must be identical.
        for (int k = 0; k < t.size(); ++k)
            QCOMPARE(after[k] != before[k], moved.contains(k));
        if (a.changed)
            QCOMPARE(a.scrollTarget, std::optional<int>(json(result.toUtf8().constData())["guide"].toInt()));
    }

    void unchangedPairsChangeNothing()
    {
        Track t = makeTrack(QStringLiteral("n p p n"));
        QJsonArray pairs;
        // With start 0 the pairs fall on points 1 and 2, so each point is given its own position
        // back.
        for (int k : {1, 2})
            pairs.append(QJsonArray{t[k].lon_trackpoint, t[k].lat_trackpoint});
        const QStringList before = recordsOf(t);
        const Applied a = apply(t, QJsonObject{{"start", 0}, {"guide", 1}, {"points", pairs}});
        QVERIFY(!a.changed);
        QVERIFY(!a.scrollTarget);
        QCOMPARE(recordsOf(t), before);
    }

    void movedNoteRecomputesCaps()
    {
        Track t = makeTrack(QStringLiteral("n p n p n"));
        // 1.0 is a marker: a CAP still at 1.0 afterwards was not recomputed.
        for (int k : {0, 2, 4})
            t[k].note().cap_hdr = 1.0;
        const Applied a = apply(t, json(R"({"start":1,"guide":2,"points":[[7.01,45.002]]})"));
        QVERIFY(a.changed);
        QCOMPARE(t[2].lon_trackpoint, 7.01);
        // The moved note points at the next note, the note before points at the moved one.
        QCOMPARE(*t[0].noteView().cap_hdr, bearing_deg(t[0], t[2]));
        QCOMPARE(*t[2].noteView().cap_hdr, bearing_deg(t[2], t[4]));
        // The last note has no next note to point at, so the move leaves its CAP alone.
        QCOMPARE(*t[4].noteView().cap_hdr, 1.0);
        QVERIFY(t[0].noteView().hide_cap_btm && t[2].noteView().hide_cap_btm);

        // A moved plain point touches no CAP.
        Track u = makeTrack(QStringLiteral("n p n"));
        u[0].note().cap_hdr = 1.0;
        QVERIFY(apply(u, json(R"({"start":0,"guide":1,"points":[[7.01,45.001]]})")).changed);
        QCOMPARE(*u[0].noteView().cap_hdr, 1.0);
    }
};

// The class has Q_OBJECT inside a .cpp, so the moc output has to be included after it for the test
// to link.
VEXA_CORE_TEST_MAIN(TestTrackCorrection)
#include "test_trackcorrection.moc"
