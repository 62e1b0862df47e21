/*
 * Follows a note's race data, the `openrally` member, through the roadbook writer, the reader, the
 * race checks and the pack conversion. Tracks built in memory are saved, opened and saved again to
 * show that values and bytes survive, while hand-written documents show what the reader drops and
 * how it reports it. What is dropped travels beside the track in `race_dropped`, and race_check
 * needs both to report it. Output is parsed with nlohmann's ordered JSON, since the order of
 * members is part of what is tested.
 */
#include "testmain.h"

#include "files/digitalexport.h"
#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "track/racechecks.h"
#include "track/trackmath.h"

#include <QJsonDocument>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace vexa;
using Json = nlohmann::ordered_json;

namespace {

// Single quotes stand for double ones to keep the literals readable, so a value here cannot
// contain an apostrophe. Text that does not parse gives an empty map.
QVariantMap obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).toVariant().toMap();
}

// Four points, notes on the first three: race data on the first two.
Track raceTrack()
{
    Track t;
    for (int i = 0; i < 4; ++i) {
        TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 45.0 + i * 0.01;
        p.lon_trackpoint = 7.0;
        // The null note number makes the fourth point a plain one.
        p.waypoint_nota = i < 3 ? QVariant(i + 1) : nullValue();
        if (i < 3) p.note().testo = QStringLiteral("n%1").arg(i);
        t.append(p);
    }
    // The result is a QVariantMap, which sorts by key, so the order written here is lost and the
    // order in a saved file has to come from the writer. `stop` is 0 to show that zero counts as a
    // value, and `future` is an unknown element with a list, a null and a fraction inside.
    t[0].note().openrally = obj("{'dss':{'name':'SS1'},'wpm':{'name':'12','open':800,'clear':90},'dz':{},"
                                "'speed':50,'danger':3,'fuel':true,'timecontrol':{'allowed':30},'reset':1.25,"
                                "'stop':0,'future':{'list':[1,'a',true,null],'x':2.5}}");
    t[1].note().openrally = obj("{'fz':{},'neutralization':600,'medical':true,'show_coordinates':true}");
    rinumera_waypoints(t);
    return t;
}

// The text is pasted straight after the note's last member, so it must begin with a comma or be
// empty. Only the first of the two notes receives it.
QByteArray docWithNote(const QByteArray &noteMembers)
{
    return QByteArray(R"({"meta":{"titolo":"x"},"notes":[{"num":1,"idx":0,"testo":"a")") + noteMembers +
           R"(},{"num":2,"idx":1,"testo":"b"}],"track":[{"lat":45,"lon":7},{"lat":45.01,"lon":7}]})";
}

} // namespace

class TestRaceFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Save, open and save again: the race data comes back as it was and the bytes repeat.
    void saveOpenRoundTrip()
    {
        const Track track = raceTrack();
        const QByteArray doc = roadbook_document(track, {QStringLiteral("Gara")}, IconLibrary());
        const Json parsed = Json::parse(doc.constData(), doc.constData() + doc.size());
        const Json &first = parsed["notes"][0];
        // After the note's existing members, the known elements in the schema's order.
        QCOMPARE(std::prev(first.end()).key(), std::string("openrally"));
        // Sorted by key the list would start danger, dss, dz, fuel; the writer must give dss, dz,
        // speed, wpm instead, with the unknown `future` last.
        std::vector<std::string> keys;
        for (auto it = first["openrally"].begin(); it != first["openrally"].end(); ++it)
            keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"dss", "dz", "speed", "wpm", "danger", "stop", "reset",
                                                 "timecontrol", "fuel", "future"}));
        // The same holds one level down: name, open, clear, where the sorted map has clear, name,
        // open.
        QCOMPARE(first["openrally"]["wpm"].dump(), std::string(R"({"name":"12","open":800,"clear":90})"));
        // A note without race data gets no member, rather than an empty object.
        QVERIFY(!parsed["notes"][2].contains("openrally"));

        const OpenedRoadbook back = read_roadbook(doc, QStringLiteral("gara.json"), IconLibrary());
        QCOMPARE(int(back.outcome), int(OpenedRoadbook::Outcome::Opened));
        QVERIFY(back.race_dropped.isEmpty());
        QVERIFY(!back.status.contains(QLatin1String("|  Race")));
        // Takes in the third note too, whose race data must come back empty.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(back.track[i].noteView().openrally, track[i].noteView().openrally);
        // The title and the icon library must match the first save, or the bytes could differ for
        // reasons that have nothing to do with race data.
        QCOMPARE(roadbook_document(back.track, {QStringLiteral("Gara")}, IconLibrary()), doc);
    }

    // A document without race data reads and writes exactly as before.
    void withoutRaceData()
    {
        Track track = raceTrack();
        // A point may have no content, and such points are passed over before note() is called.
        for (TrackPoint &p : track)
            if (p.content) p.note().openrally.clear();
        const QByteArray doc = roadbook_document(track, {}, IconLibrary());
        QVERIFY(!doc.contains("openrally"));
        const OpenedRoadbook back = read_roadbook(doc, QStringLiteral("a.json"), IconLibrary());
        for (const TrackPoint &p : back.track)
            QVERIFY(p.noteView().openrally.isEmpty());
        QCOMPARE(roadbook_document(back.track, {}, IconLibrary()), doc);
    }

    // Members that break their rule are left out on open, each named in the one status message;
    // unknown members stay; the checks report what was left out.
    void invalidMembersDropped()
    {
        // Four members break a rule: danger 5, a speed that is text, a negative wpm.open and a
        // fuel that is false. `wpm` itself stays with its valid `clear`, and the unknown `village`
        // is kept.
        const QByteArray doc = docWithNote(
            R"(,"openrally":{"danger":5,"speed":"fast","wpm":{"open":-1,"clear":90},"fuel":false,"village":true})");
        const OpenedRoadbook r = read_roadbook(doc, QStringLiteral("a.json"), IconLibrary());
        QCOMPARE(int(r.outcome), int(OpenedRoadbook::Outcome::Opened));
        QCOMPARE(r.track[0].noteView().openrally,
                 (QVariantMap{{"wpm", QVariantMap{{"clear", 90}}}, {"village", true}}));
        QCOMPARE(r.race_dropped.size(), 4);
        // The names come sorted, not in the order of the document, where speed and wpm stand
        // before fuel.
        QVERIFY2(r.status.contains(QLatin1String("Race data dropped (invalid value): note 1: danger, fuel, speed, wpm.open")),
                 qPrintable(r.status));
        QCOMPARE(r.status.count(QLatin1String("Race data dropped")), 1);

        const QList<RaceFinding> findings = race_check(r.track, r.race_dropped);
        // Four findings for four dropped members, so what stayed in the note adds none of its own.
        QCOMPARE(findings.size(), 4);
        for (const RaceFinding &f : findings) {
            QCOMPARE(f.code, QStringLiteral("invalid-value"));
            QCOMPARE(f.num, 1);
        }
        // The dropped value is quoted in the text, so it has to be carried along with the member's
        // name; danger comes first.
        QVERIFY(findings[0].text.contains(QLatin1String("5")));

        // A member that is not an object at all goes whole.
        const OpenedRoadbook bad = read_roadbook(docWithNote(R"(,"openrally":[1])"), "a.json", IconLibrary());
        QVERIFY(bad.track[0].noteView().openrally.isEmpty());
        // value(0) gives a default entry when the list is empty, so a regression shows as a failed
        // comparison and not as an access out of range.
        QCOMPARE(bad.race_dropped.value(0).member.member, QStringLiteral("openrally"));
        // Null counts as none.
        QVERIFY(read_roadbook(docWithNote(R"(,"openrally":null)"), "a.json", IconLibrary()).race_dropped.isEmpty());
    }

    // A danger level equal to the note's danger icons is theirs after opening.
    void dangerFromIconsOnOpen()
    {
        // The document holds just the icon and the number; whether the level belongs to the icon
        // is worked out on opening, by comparing the two. Here both say 2, while the second
        // document has the same level and no icon.
        const QByteArray withIcon =
            docWithNote(R"(,"icons":[{"file":"icons/a02_pericolo_2.svg","name":"a02_pericolo_2.svg"}],"openrally":{"danger":2})");
        QVERIFY(read_roadbook(withIcon, "a.json", IconLibrary()).track[0].noteView().danger_from_icon);
        const QByteArray byHand = docWithNote(R"(,"openrally":{"danger":2})");
        QVERIFY(!read_roadbook(byHand, "a.json", IconLibrary()).track[0].noteView().danger_from_icon);
    }

    // The reader app's pack keeps the member unchanged.
    void packKeepsRaceData()
    {
        const QByteArray doc = roadbook_document(raceTrack(), {QStringLiteral("Gara")}, IconLibrary());
        const PackDocument pack = pack_document_from_bytes(doc);
        QVERIFY(!pack.error);
        const Json packed = Json::parse(pack.text);
        const Json original = Json::parse(doc.constData(), doc.constData() + doc.size());
        // For the third note value() falls back to null on both sides, so a member that appeared
        // in one of them would be noticed. Comparing dumps also covers the order of members.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(packed["notes"][i].value("openrally", Json()).dump(),
                     original["notes"][i].value("openrally", Json()).dump());
    }
};

VEXA_CORE_TEST_MAIN(TestRaceFiles)
#include "test_racefiles.moc"
