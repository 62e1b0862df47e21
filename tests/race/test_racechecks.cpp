/*
 * Builds small tracks in memory from JSON race data, runs the race roadbook checks on them and
 * compares the findings by note number, code, level and text. Most fixtures go from single-quoted
 * text through a JSON parse into one map per note on a north-going line, where the spacing alone
 * decides which distance rules can fire. Other cases place the points by hand to control latitude
 * order, indices or note marks. The findings are then followed through their two further outlets,
 * the callback walk and the JSON text, whole or in pieces. Cleaning of raw members, default radii
 * and danger levels read from icons are tested directly, without a track.
 */
#include "testmain.h"

#include "common/catalogue.h"
#include "track/racechecks.h"
#include "track/racedata.h"
#include "track/trackmath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace vexa;

namespace {

// JSON written with single quotes, for readable fixtures.
QByteArray J(const char *text)
{
    // Every single quote is turned into a double one, so a fixture cannot hold an apostrophe
    // inside a string value.
    return QByteArray(text).replace('\'', '"');
}

// One note per point on a meridian, `spacingM` apart, then one plain point; each note gets the race data given as
// JSON text (a list of objects, one per note).
Track noteLine(const QByteArray &races, double spacingM)
{
    // Text that does not parse yields an empty list, and the track then holds only the closing
    // point, with no note to check. A mistyped fixture therefore shows up as missing findings, not
    // as a parse error.
    const QVariantList list = QJsonDocument::fromJson(races).toVariant().toList();
    Track t;
    // Metres become degrees of latitude on a sphere of radius 6371000 m, where one degree is about
    // 111195 m: a spacing of 3000 gives a step of about 0.02698 degrees. Since longitude stays
    // fixed, the distance between neighbours is the spacing itself, with no cosine correction.
    const double step = spacingM / (6371000.0 * M_PI / 180.0);
    for (int i = 0; i < list.size(); ++i) {
        TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 44.0 + i * step;
        p.lon_trackpoint = 8.0;
        // Note numbers start at 1 while indices start at 0, so note 2 sits at indice 1. Tests that
        // pass read issues rely on this shift.
        p.waypoint_nota = i + 1;
        p.note().openrally = list[i].toMap();
        t.append(p);
    }
    // A plain point closes the track: a roadbook of one point has no notes.
    TrackPoint end;
    end.indice = int(list.size());
    end.lat_trackpoint = 44.0 + list.size() * step;
    end.lon_trackpoint = 8.0;
    end.waypoint_nota = nullValue();
    t.append(end);
    rinumera_waypoints(t);
    return t;
}

// Keeps the order of the findings and any repeats, so a note that breaks one rule twice lists its
// code twice.
QStringList codesAt(const QList<RaceFinding> &findings, int num)
{
    QStringList codes;
    for (const RaceFinding &f : findings)
        if (f.num == num) codes.append(f.code);
    return codes;
}

// Looks at the whole roadbook whatever the note, which is what a clean fixture needs: the code
// must be absent everywhere, not just on one note.
bool anyCode(const QList<RaceFinding> &findings, const QString &code)
{
    return std::any_of(findings.begin(), findings.end(), [&](const RaceFinding &f) { return f.code == code; });
}

} // namespace

class TestRaceChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each rule with a roadbook that raises it (on note `num`) and one that does not.
    void eachRule_data()
    {
        // The values of each row below are streamed in this column order, and QtTest checks their
        // types. That is why the spacings are written as 300.0 and not 300: an int does not fit a
        // double column.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QByteArray>("raising");
        QTest::addColumn<double>("raisingSpacing");
        QTest::addColumn<int>("num");
        QTest::addColumn<QByteArray>("clean");
        QTest::addColumn<double>("cleanSpacing");

        // Wide enough that these rows test their own rule without notes counting as too close, a
        // limit the rows below place between 9 and 11 m.
        const double far = 3000;
        QTest::newRow("dz without speed") << "dz-without-speed" << "error" << J("[{'dz':{}},{'fz':{}}]")
                                          << far << 1 << J("[{'dz':{},'speed':50},{'fz':{}}]") << far;
        QTest::newRow("fz with speed") << "fz-with-speed" << "error"
                                       << J("[{'dz':{},'speed':50},{'fz':{},'speed':50}]") << far << 2
                                       << J("[{'dz':{},'speed':50},{'fz':{}}]") << far;
        // The finding belongs to the zone left open, note 1, and not to note 3, whose dz reveals
        // it.
        QTest::newRow("dz closed by another dz") << "dz-not-closed" << "error"
                                                 << J("[{'dz':{},'speed':50},{},{'dz':{},'speed':30},{'fz':{}}]")
                                                 << far << 1
                                                 << J("[{'dz':{},'speed':50},{'fz':{}},{'dz':{},'speed':30},{'fz':{}}]")
                                                 << far;
        // In the clean fixture note 2 carries both fz and dz: it closes the first zone and opens a
        // second, which note 3 closes. This holds only if fz is handled before dz on the same
        // note.
        QTest::newRow("dz open at the end") << "dz-not-closed" << "error" << J("[{},{'dz':{},'speed':50}]")
                                            << far << 2 << J("[{'dz':{},'speed':50},{'fz':{},'dz':{},'speed':70},{'fz':{}}]")
                                            << far;
        QTest::newRow("fz without dz") << "fz-without-dz" << "error" << J("[{},{'fz':{}}]") << far << 2
                                       << J("[{'dz':{},'speed':50},{'fz':{}}]") << far;
        // An fz uses up the open zone, so a second one on note 3 has nothing to close. In the
        // clean fixture the empty note between dz and fz leaves the zone open.
        QTest::newRow("fz after a closed zone") << "fz-without-dz" << "error"
                                                << J("[{'dz':{},'speed':50},{'fz':{}},{'fz':{}}]") << far << 3
                                                << J("[{'dz':{},'speed':50},{},{'fz':{}}]") << far;
        // A second neutralization before any fn leaves the first one unclosed, and the finding
        // names note 1, where that one began.
        QTest::newRow("neutralisation not closed") << "neutralization-not-closed" << "error"
                                                   << J("[{'neutralization':600},{'neutralization':300},{'fn':{}}]")
                                                   << far << 1 << J("[{'neutralization':600},{'fn':{}}]") << far;
        // A neutralization of 0 still counts as begun: the rule must test that the member is
        // present, not that its value is non-zero.
        QTest::newRow("fn without neutralisation") << "fn-without-neutralization" << "error"
                                                   << J("[{'fn':{}}]") << far << 1
                                                   << J("[{'neutralization':0},{'fn':{}}]") << far;
        // Circles overlap when their radii together reach past the distance between the notes.
        // With clear set to 100 on both, 200 m fits within the 300 m spacing; the raising fixture
        // leaves clear out, so the larger defaults apply.
        QTest::newRow("default radii overlap") << "radii-overlap" << "error" << J("[{'wpm':{}},{'wpv':{}}]")
                                               << 300.0 << 2 << J("[{'wpm':{'clear':100}},{'wpv':{'clear':100}}]")
                                               << 300.0;
        // The circles belong to notes 1 and 3, 2000 m apart, with a plain note between them, so
        // comparing neighbours alone would miss the overlap. 90 + 2000 = 2090 m is too much, while
        // 90 + 1800 = 1890 m fits.
        QTest::newRow("given radii overlap") << "radii-overlap" << "error"
                                             << J("[{'wps':{'clear':90}},{},{'wpc':{'clear':2000}}]") << 1000.0 << 3
                                             << J("[{'wps':{'clear':90}},{},{'wpc':{'clear':1800}}]") << 1000.0;
        // The two spacings bracket the limit, and the later note of the pair carries the finding.
        QTest::newRow("notes too close") << "notes-too-close" << "warning" << J("[{},{}]") << 9.0 << 2
                                         << J("[{},{}]") << 11.0;
        QTest::newRow("danger 3 without wps") << "danger3-without-wps" << "warning" << J("[{'danger':3}]")
                                              << far << 1 << J("[{'danger':3,'wps':{}},{'danger':2}]") << far;
        // Two dss in a row at the start are accepted; only a dss that follows another kind of
        // waypoint is reported.
        QTest::newRow("dss not first") << "dss-not-first" << "warning" << J("[{'wpm':{}},{'dss':{}}]") << far
                                       << 2 << J("[{'dss':{}},{'dss':{}},{'wpm':{}}]") << far;
        // The finding falls on the waypoint that comes after the ass, here note 3, and not on the
        // ass itself. A following note with only fuel is no waypoint for this rule and raises
        // nothing.
        QTest::newRow("ass not last") << "ass-not-last" << "warning" << J("[{'ass':{}},{},{'wpm':{}}]") << far
                                      << 3 << J("[{'wpm':{}},{'ass':{}},{'fuel':true}]") << far;
        // The clean fixture sits on accepted edges: stop may be 0 and reset may have a fraction.
        QTest::newRow("invalid value") << "invalid-value" << "error" << J("[{'danger':7}]") << far << 1
                                       << J("[{'danger':2,'speed':50,'stop':0,'reset':1.5,'medical':true}]")
                                       << far;
        // A radius of 0 is refused and 1 accepted, so 1 is the smallest whole radius that passes.
        QTest::newRow("invalid radius") << "invalid-value" << "error" << J("[{},{'wpm':{'open':0}}]") << far
                                        << 2 << J("[{},{'wpm':{'open':1,'clear':90,'name':'12'}}]") << far;
    }
    void eachRule()
    {
        QFETCH(QString, code);
        QFETCH(QString, level);
        QFETCH(QByteArray, raising);
        QFETCH(double, raisingSpacing);
        QFETCH(int, num);
        QFETCH(QByteArray, clean);
        QFETCH(double, cleanSpacing);

        // The fixture may raise other codes as well; the row asks only that its own code is among
        // those on the expected note.
        const QList<RaceFinding> raised = race_check(noteLine(raising, raisingSpacing));
        QVERIFY2(codesAt(raised, num).contains(code), qPrintable(codesAt(raised, num).join(',')));
        for (const RaceFinding &f : raised) {
            if (f.code != code) continue;
            QCOMPARE(race_level_name(f.level), level);
            QVERIFY(!f.text.isEmpty());
            // A message that begins with the catalogue key would show that the key itself was
            // handed out in place of a readable text.
            QVERIFY(!f.text.startsWith(QLatin1String("race.check")));
        }
        QVERIFY(!anyCode(race_check(noteLine(clean, cleanSpacing)), code));
    }

    // The validation radii that count: the given clear, else the rules' default, else none.
    void clearRadii()
    {
        QCOMPARE(race_clear_radius("wps", QVariantMap{}), 90);
        QCOMPARE(race_clear_radius("wpm", QVariantMap{{"clear", 30}}), 30);
        // A negative clear counts as not given and falls back to the default of 200, the same as
        // an empty map would.
        QCOMPARE(race_clear_radius("wpm", QVariantMap{{"clear", -3}}), 200);
        QCOMPARE(race_clear_radius("dss", QVariantMap{}), 0);
        QCOMPARE(race_default_radii("wpm").open, 800);
        // Elements without a default overlap nothing unless the organiser gives a radius.
        QVERIFY(!anyCode(race_check(noteLine(J("[{'dss':{}},{'checkpoint':{}}]"), 5)), "radii-overlap"));
        // 5 + 5 = 10 m of radius over 5 m of distance: the same two notes overlap as soon as both
        // have a radius.
        QVERIFY(anyCode(race_check(noteLine(J("[{'dss':{'clear':5}},{'checkpoint':{'clear':5}}]"), 5)),
                        "radii-overlap"));
    }

    // Findings come in note order, each naming its note; broken members found on reading are
    // reported on their notes as invalid values.
    void orderAndReadIssues()
    {
        const Track t = noteLine(J("[{'fz':{}},{'danger':3},{'dz':{}}]"), 3000);
        // The issue names its note by indice, so 1 means the second point, note 2. Its value is
        // the JSON text as read, quotes included.
        const QList<RaceFinding> f = race_check(t, {{1, {"speed", "\"fast\""}}});
        QStringList seen;
        for (const RaceFinding &x : f)
            seen.append(QStringLiteral("%1:%2").arg(x.num).arg(x.code));
        // The read issue on note 2 is sorted in among the rule findings and not added at the end,
        // which puts it at position 2 for the text checks below.
        QCOMPARE(seen, (QStringList{"1:fz-without-dz", "2:danger3-without-wps", "2:invalid-value",
                                    "3:dz-without-speed", "3:dz-not-closed"}));
        QVERIFY(f[2].text.contains("speed"));
        QVERIFY(f[2].text.contains("fast"));
    }

    void json()
    {
        const QList<RaceFinding> f = race_check(noteLine(J("[{'danger':3}]"), 3000));
        QCOMPARE(f.size(), 1);
        const QByteArray out = race_findings_json(f);
        // Compared as bytes, so the order of the keys num, level, code, text is part of the
        // format, as is the newline that ends it.
        QVERIFY(out.startsWith(J("{'findings':[{'num':1,'level':'warning','code':'danger3-without-wps','text':'")));
        QVERIFY(out.endsWith("\"}]}\n"));
        QCOMPARE(race_findings_json({}), QByteArray("{\"findings\":[]}\n"));
    }

    // A note meeting many rules lists them in the rules' order, whichever pass found them;
    // overlaps come by the earlier note's number even when the circles lie out of latitude
    // order. The walk hands out exactly what race_check lists.
    void manyFindingsPerNote()
    {
        // Note 2 lies south of note 1 and note 3 between them; all within 10 m along the track.
        const double m = 1.0 / (6371000.0 * M_PI / 180.0);
        // In metres the notes lie at 0, -5 and -2, so the pairs are 5, 3 and 2 m apart and all
        // circles overlap. Note 2 has fz and dz together: its fz finds no zone open, then its dz
        // opens one that note 3's dz cuts off.
        const QList<QPair<double, QByteArray>> notes = {
            {0.0, J("{'wpm':{},'fz':{}}")},
            {-5.0 * m, J("{'wpm':{},'dz':{},'fz':{},'danger':3}")},
            {-2.0 * m, J("{'wps':{},'dz':{},'speed':50,'dss':{},'danger':7}")},
        };
        Track track;
        // The extra round adds the closing plain point one degree north, about 111 km away, far
        // from every circle.
        for (int i = 0; i <= notes.size(); ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 44.0 + (i < notes.size() ? notes[i].first : 1.0);
            p.lon_trackpoint = 8.0;
            p.waypoint_nota = nullValue();
            if (i < notes.size()) {
                p.waypoint_nota = i + 1;
                p.note().openrally = QJsonDocument::fromJson(notes[i].second).toVariant().toMap();
            }
            track.append(p);
        }
        rinumera_waypoints(track);
        // The indices here run from 0 to 3, so the issue on 9 matches no note and must leave no
        // finding. The two on indice 2 belong to note 3 and stand apart in the list to test that
        // they are gathered in order.
        const QList<RaceReadIssue> issues = {{2, {"stop", "-4"}}, {9, {"speed", "1"}}, {2, {"reset", "\"x\""}}};

        const QList<RaceFinding> f = race_check(track, issues);
        QStringList seen;
        for (const RaceFinding &x : f)
            seen.append(QStringLiteral("%1:%2").arg(x.num).arg(x.code));
        QCOMPARE(seen, (QStringList{"1:fz-without-dz", "2:dz-without-speed", "2:dz-not-closed", "2:fz-without-dz",
                                    "2:radii-overlap", "2:notes-too-close", "2:danger3-without-wps",
                                    "3:dz-not-closed", "3:radii-overlap", "3:radii-overlap", "3:notes-too-close",
                                    "3:dss-not-first", "3:invalid-value", "3:invalid-value", "3:invalid-value"}));
        // Expected texts come from the same catalogue as the findings, so the comparison does not
        // depend on the language in use.
        const auto text = [](const char *code, const QVariantMap &params) {
            return vexa::t(QStringLiteral("race.check.") + QLatin1String(code), params);
        };
        QCOMPARE(f[4].text, text("radii-overlap", {{"n", 2}, {"other", 1}}));
        QCOMPARE(f[8].text, text("radii-overlap", {{"n", 3}, {"other", 1}}));
        QCOMPARE(f[9].text, text("radii-overlap", {{"n", 3}, {"other", 2}}));
        // Closeness is measured to the previous note only: note 1 is just 2 m from note 3, yet
        // note 3 has a single such finding, against note 2.
        QCOMPARE(f[10].text, text("notes-too-close", {{"n", 3}, {"other", 2}}));
        // Held members first, then those dropped on reading in the order they were reported.
        QCOMPARE(f[12].text, text("invalid-value", {{"n", 3}, {"member", "danger"}, {"value", "7"}}));
        QCOMPARE(f[13].text, text("invalid-value", {{"n", 3}, {"member", "stop"}, {"value", "-4"}}));
        QCOMPARE(f[14].text, text("invalid-value", {{"n", 3}, {"member", "reset"}, {"value", "\"x\""}}));

        QList<RaceFinding> walked;
        race_check_each(track, issues, [&](const RaceFinding &x) { walked.append(x); });
        QCOMPARE(walked.size(), f.size());
        for (int i = 0; i < f.size(); ++i) {
            QCOMPARE(walked[i].num, f[i].num);
            QCOMPARE(walked[i].idx, f[i].idx);
            QCOMPARE(walked[i].level, f[i].level);
            QCOMPARE(walked[i].code, f[i].code);
            QCOMPARE(walked[i].text, f[i].text);
        }
        int calls = 0;
        // Issues alone produce nothing: without points there is no note to report them on.
        race_check_each(Track{}, issues, [&](const RaceFinding &) { ++calls; });
        QCOMPARE(calls, 0);

        // Indices that left their positions name the same notes; the read issues follow them.
        Track shifted = track;
        // Shifting every indice by 100 separates it from the list position. Code that used one for
        // the other would lose the notes or attach the issues wrongly, while numbers and texts
        // must stay the same.
        for (TrackPoint &p : shifted)
            p.indice += 100;
        QList<RaceReadIssue> shiftedIssues = issues;
        for (RaceReadIssue &issue : shiftedIssues)
            issue.idx += 100;
        const QList<RaceFinding> g = race_check(shifted, shiftedIssues);
        QCOMPARE(g.size(), f.size());
        for (int i = 0; i < f.size(); ++i) {
            QCOMPARE(g[i].num, f[i].num);
            QCOMPARE(g[i].idx, f[i].idx + 100);
            QCOMPARE(g[i].code, f[i].code);
            QCOMPARE(g[i].text, f[i].text);
        }
    }

    // The check's notes are the metrics' notes: numbers, numeric text or a `waypoint` count,
    // zero, negatives, other text and nulls do not.
    void notesAsTheMetricsCountThem()
    {
        // The notes are at positions 0, 3, 6 and 7: the 1, the text 4, the empty mark that gets a
        // waypoint count of 5 below, and the 7.
        const QVariantList marks = {1, QVariant(), 0, "4", -2, "x", QVariant(), 7, "0"};
        Track track;
        for (int i = 0; i < marks.size(); ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 44.0 + i * 1e-5; // about a metre apart
            p.lon_trackpoint = 8.0;
            p.waypoint_nota = marks[i].isValid() ? marks[i] : nullValue();
            if (i == 6) p.note().waypoint = 5;
            track.append(p);
        }
        const QList<WaypointMetrics> metrics = compute_waypoint_metrics(track);
        QCOMPARE(metrics.size(), 4);
        QStringList expected, seen;
        // Starts at the second note because the first has none before it. The counted notes are at
        // most about 3.3 m apart, so each later one must give one too-close finding, and a point
        // wrongly counted or skipped would change the list.
        for (int k = 1; k < metrics.size(); ++k)
            expected.append(QStringLiteral("%1@%2").arg(metrics[k].num).arg(metrics[k].idx));
        for (const RaceFinding &f : race_check(track))
            if (f.code == QLatin1String("notes-too-close")) seen.append(QStringLiteral("%1@%2").arg(f.num).arg(f.idx));
        QCOMPARE(seen, expected);
    }

    // The writer's pieces put together are race_findings_json's bytes: none, a few with text
    // that needs escaping (quotes, control characters, a lone surrogate), and enough to span
    // several pieces.
    void streamedJson_data()
    {
        QTest::addColumn<QList<RaceFinding>>("findings");
        QTest::addColumn<int>("minPieces");
        QTest::newRow("none") << QList<RaceFinding>{} << 1;
        RaceFinding odd;
        odd.num = 7;
        odd.code = "invalid-value";
        // The null character and the lone surrogate are appended as QChar values, since neither
        // can be written plainly in the literal. A lone surrogate has no valid UTF-8 form, so both
        // ways of writing must treat it alike.
        odd.text = QStringLiteral("quote \" back \\ tab \t nul ") + QChar(0) + QStringLiteral(" é ") + QChar(0xD800);
        RaceFinding warn;
        warn.num = 8;
        warn.level = RaceFinding::Level::Warning;
        warn.code = "notes-too-close";
        warn.text = "plain";
        QTest::newRow("escaping") << QList<RaceFinding>{odd, warn, odd} << 1;
        // 3001 empty notes 1 m apart give a too-close finding on each but the first, about 3000 in
        // all, enough to fill at least three pieces.
        QTest::newRow("many") << race_check(noteLine(J("[") + J("{},").repeated(3000) + J("{}]"), 1.0)) << 3;
    }
    void streamedJson()
    {
        QFETCH(QList<RaceFinding>, findings);
        QFETCH(int, minPieces);
        QByteArray streamed;
        int pieces = 0;
        RaceFindingsJsonWriter writer([&](const QByteArray &piece) {
            streamed += piece;
            ++pieces;
        });
        for (const RaceFinding &f : findings)
            writer.add(f);
        // Needed before comparing: only here does the writer learn that no finding follows, so
        // that the list can be closed. With no findings at all the output still has to appear.
        writer.finish();
        QCOMPARE(streamed, race_findings_json(findings));
        QVERIFY(pieces >= minPieces);
        // Parsing the result checks the bytes against something other than the project's own
        // writer: they must be valid JSON with one entry per finding.
        const QJsonDocument doc = QJsonDocument::fromJson(streamed);
        QCOMPARE(doc.object().value("findings").toArray().size(), findings.size());
    }

    // Cleaning keeps valid and unknown members and drops only what breaks a rule.
    void cleaning()
    {
        // Accepted and refused values are mixed: 3.0 and 800.0 are whole and pass, whereas the
        // text 50, a stop of -1, an allowed of 1.5, a clear of 0, a media of false and a dz that
        // is no object are dropped.
        const QVariantMap raw = QJsonDocument::fromJson(J("{'danger':3.0,'speed':'50','stop':-1,'reset':0.5, 'wpm':{'name':'12','open':800.0,'clear':0,'extra':'x'},'timecontrol':{'allowed':1.5}, 'fuel':true,'media':false,'dz':7,'village':true,'future':{'a':[1,2]}}")).toVariant().toMap();
        QList<RaceInvalidMember> dropped;
        const QVariantMap kept = race_clean(raw, &dropped);
        QStringList names;
        for (const auto &d : dropped)
            names.append(d.member);
        // Sorted so that the test does not fix the order in which members are dropped. A bad value
        // inside an element is named by its path, and the rest of that element stays.
        names.sort();
        QCOMPARE(names, (QStringList{"dz", "media", "speed", "stop", "timecontrol.allowed", "wpm.clear"}));
        // The value was written as 3.0; cleaning stores whole numbers as int, so later readers
        // meet one type.
        QCOMPARE(kept.value("danger").typeId(), int(QMetaType::Int));
        QCOMPARE(kept.value("wpm").toMap(), (QVariantMap{{"name", "12"}, {"open", 800}, {"extra", "x"}}));
        QCOMPARE(kept.value("timecontrol").toMap(), QVariantMap{});
        QCOMPARE(kept.value("reset").toDouble(), 0.5);
        QVERIFY(kept.contains("village"));
        QVERIFY(kept.contains("future"));
        // Cleaning must be complete in one pass: a second look at its result finds nothing left to
        // refuse.
        QVERIFY(race_invalid_members(kept).isEmpty());

        // A huge value is quoted short.
        QList<RaceInvalidMember> big;
        race_clean({{"danger", QString(100000, QLatin1Char('x'))}}, &big);
        QCOMPARE(big.size(), 1);
        // The 61 characters include the opening quote, so 100000 letters cannot flood a message.
        QCOMPARE(big[0].value.size(), 61);
        QVERIFY(big[0].value.startsWith(QLatin1String("\"xxx")));
    }

    void iconDanger()
    {
        IconRecord a, b, c;
        a.name = "a01_pericolo_1.svg";
        // Only the file is set here, with a folder, capitals and another extension, so the level
        // must be found without a name and whatever the case.
        b.file = "/x/A03_Pericolo_3.PNG";
        c.name = "a04_attenzione.svg";
        QCOMPARE(race_icon_danger({}), 0);
        QCOMPARE(race_icon_danger({c}), 0);
        QCOMPARE(race_icon_danger({a, c}), 1);
        // With levels 1 and 3 present the higher one counts, while an icon without a level, as in
        // the line above, does not lower the result.
        QCOMPARE(race_icon_danger({a, b}), 3);
    }
};

// The moc output is included after this because the Q_OBJECT class lives in a .cpp file; QtTest
// finds the slots and their _data partners through that generated code.
VEXA_CORE_TEST_MAIN(TestRaceChecks)
#include "test_racechecks.moc"
