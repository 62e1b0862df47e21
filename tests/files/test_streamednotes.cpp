// The notes of a roadbook are read into their points as the parser hands them out; the result
// is the one a whole tree of the document gives, wherever the members stand.
#include "testmain.h"

#include "files/roadbookreader.h"
#include "sheet/iconlibrary.h"

#include <QtTest>

using namespace vexa;

namespace {

// Built once and shared. With an empty list of folders the notes are read without depending on
// icon files of the machine.
const IconLibrary &noIcons()
{
    static const IconLibrary lib = IconLibrary::fromFolders({});
    return lib;
}

// A bare member without the outer braces, so that a row can place it before or after its notes.
// Its two points make 0 and 1 the valid idx values.
const QByteArray TRACK = "\"track\": [{\"lat\": 45.0, \"lon\": 7.0}, {\"lat\": 45.001, \"lon\": 7.001}]";

// "idx:num:caption:road type in:junctions:icons" for every note, in track order.
QString notesOf(const Track &track)
{
    QStringList out;
    for (const TrackPoint &p : track) {
        if (!p.isNote()) continue;
        const NoteContent &c = p.noteView();
        out << QStringLiteral("%1:%2:%3:%4:%5:%6")
                   .arg(p.indice)
                   .arg(p.waypoint_nota.toString(), c.testo.value_or(QStringLiteral("-")))
                   .arg(p.road_type_in)
                   .arg(c.bivio.size())
                   .arg(c.icone ? c.icone->size() : 0);
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each test builds a JSON document in memory, passes it to read_roadbook() and checks the points
// and counters that come back. The order of members matters because notes may arrive before the
// points they belong to exist.
class TestStreamedNotes : public QObject
{
    Q_OBJECT

private slots:
    void asTheWholeTree_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<int>("controls");
        QTest::newRow("notes before the track")
            << "{\"notes\": [{\"idx\": 1, \"num\": 1, \"testo\": \"a\"}], " + TRACK + "}" << QStringLiteral("1:1:a:0:0:0") << 0;
        QTest::newRow("notes after the track")
            << "{" + TRACK + ", \"notes\": [{\"idx\": 0, \"num\": 1, \"testo\": \"a\"}]}" << QStringLiteral("0:1:a:0:0:0") << 0;
        // The first list had a note on point 0, which must be gone and not merged: only point 1 is
        // a note in the result.
        QTest::newRow("a repeated notes member: the last counts")
            << "{\"notes\": [{\"idx\": 0, \"num\": 1, \"testo\": \"first\"}], " + TRACK +
                   ", \"notes\": [{\"idx\": 1, \"num\": 1, \"testo\": \"second\"}]}"
            << QStringLiteral("1:1:second:0:0:0") << 0;
        // The discarded list held a control character in its caption. The count stays 0, so
        // removals in notes that do not survive are not reported.
        QTest::newRow("notes replaced by null")
            << "{\"notes\": [{\"idx\": 0, \"num\": 1, \"testo\": \"x\\u0001y\"}], " + TRACK + ", \"notes\": null}"
            << QString() << 0;
        // Numbers, strings, null and a nested array are passed over, even though that array
        // contains an object with an idx. The note at 5 lies off the two-point track, so its
        // removed character is not counted either; only the one at 0 is, giving "cd" and 1.
        QTest::newRow("elements that are no notes, and a point off the track")
            << "{" + TRACK +
                   ", \"notes\": [1, \"x\", [2, {\"idx\": 0}], null, {\"idx\": 5, \"num\": 1, \"testo\": \"a\\u0001b\"},"
                   " {\"idx\": 0, \"num\": 1, \"testo\": \"c\\u0001d\"}]}"
            << QStringLiteral("0:1:cd:0:0:0") << 1;
        // The second note replaces number and caption but has no road type, so the 3 set by the
        // first one stays.
        QTest::newRow("a later note on the same point")
            << "{" + TRACK +
                   ", \"notes\": [{\"idx\": 0, \"num\": 1, \"road_type_in\": 3, \"testo\": \"a\"},"
                   " {\"idx\": 0, \"num\": 2, \"testo\": \"b\"}]}"
            << QStringLiteral("0:2:b:3:0:0") << 0;
        // The note has no testo, yet the expected caption is empty and not "-": the reader sets an
        // empty caption instead of leaving it unset.
        QTest::newRow("containers inside a note")
            << "{" + TRACK +
                   ", \"notes\": [{\"idx\": 1, \"num\": 1, \"bivio\": [{\"pivot\": [0, 0], \"punta\": [10, 10]}],"
                   " \"icons\": [{\"name\": \"a.png\", \"pos\": [1, 2]}], \"frecce\": {\"in\": 10}}]}"
            << QStringLiteral("1:1::0:1:1") << 0;
        QTest::newRow("notes elsewhere than the root")
            << "{\"meta\": {\"notes\": [{\"idx\": 0, \"num\": 1}]}, " + TRACK + ", \"x\": [{\"notes\": [1]}]}"
            << QString() << 0;
    }
    void asTheWholeTree()
    {
        QFETCH(QByteArray, doc);
        QFETCH(QString, notes);
        QFETCH(int, controls);
        const OpenedRoadbook r = read_roadbook(doc, QStringLiteral("doc.json"), noIcons());
        QCOMPARE(r.outcome, OpenedRoadbook::Outcome::Opened);
        QCOMPARE(notesOf(r.track), notes);
        QCOMPARE(r.captionControlsRemoved, controls);
    }

    // Thousands of notes before a track with unusable elements among its points: each note lands
    // on its point with its number, caption, road type and race findings, however the notes
    // fall into the reader's blocks; notes off the track are left out with what they carried.
    void manyNotesBeforeTheTrack()
    {
        // Every seventh track element is an empty object, so 3500 / 7 = 500 drop out and 3000
        // points remain. With 3100 notes, the last hundred have an idx beyond the track.
        constexpr int elements = 3500, usable = 3000, notes = 3100;
        QByteArray doc = "{\"notes\": [";
        for (int i = 0; i < notes; ++i) {
            if (i) doc += ',';
            // The extras follow different periods, so a note attached to the wrong point shows up.
            // A control character comes at every 500th note, a road type at every third, and a
            // race value at 999, 1999 and 2999.
            doc += "{\"idx\": " + QByteArray::number(i) + ", \"num\": " + QByteArray::number(i + 1) +
                   ", \"testo\": \"n" + QByteArray::number(i) + (i % 500 == 0 ? "\\u0001" : "") + "\"" +
                   (i % 3 == 0 ? ", \"road_type_in\": 2" : "") +
                   (i % 1000 == 999 ? ", \"openrally\": {\"danger\": 5}" : "") + "}";
        }
        doc += "], \"track\": [";
        for (int i = 0; i < elements; ++i) {
            if (i) doc += ',';
            // An empty object has no coordinates and makes no point. Element 6 is the first of
            // these, so element 7 becomes point 6 and receives note 6, with number 7, caption "n6"
            // and road type 2. An idx therefore counts usable points, not places in the array.
            doc += i % 7 == 6 ? QByteArray("{}") : "{\"lat\": 45." + QByteArray::number(i) + ", \"lon\": 7.0}";
        }
        doc += "]}";
        const OpenedRoadbook r = read_roadbook(doc, QStringLiteral("many.json"), noIcons());
        QCOMPARE(r.outcome, OpenedRoadbook::Outcome::Opened);
        QCOMPARE(r.track.size(), qsizetype(usable));
        // Equal to the number of points, since each of them has received exactly one note.
        QCOMPARE(r.note_totali, usable);
        for (int i = 0; i < usable; ++i) {
            const TrackPoint &p = r.track[i];
            QCOMPARE(p.indice, i);
            QCOMPARE(p.waypoint_nota.toInt(), i + 1);
            QCOMPARE(*p.noteView().testo, QStringLiteral("n%1").arg(i));
            QCOMPARE(p.road_type_in, i % 3 == 0 ? 2 : 0);
        }
        QCOMPARE(r.captionControlsRemoved, 6); // notes 0, 500, ... 2500; not 3000, off the track
        QCOMPARE(r.race_dropped.size(), 3); // notes 999, 1999, 2999; not 3099
        for (int k = 0; k < 3; ++k)
            QCOMPARE(r.race_dropped[k].idx, 999 + 1000 * k);
    }

    // Nesting inside the notes counts toward the depth cap like anywhere else.
    void depthCapInsideNotes()
    {
        // 300 nested arrays exceed the cap of 256 by themselves, before the root object, the list
        // and the note around them are counted. They sit in a member named x, so the cap is not
        // limited to the members a note uses.
        const QByteArray deep = QByteArray(300, '[') + QByteArray(300, ']');
        const OpenedRoadbook r =
            read_roadbook("{" + TRACK + ", \"notes\": [{\"idx\": 0, \"x\": " + deep + "}]}", QStringLiteral("d.json"), noIcons());
        QCOMPARE(r.outcome, OpenedRoadbook::Outcome::Failed);
        // The message must name the cap, which shows that the read failed for its depth and not
        // for some other error in the document.
        QVERIFY2(r.status.contains(QLatin1String("256")), qPrintable(r.status));
    }
};

VEXA_CORE_TEST_MAIN(TestStreamedNotes)
#include "test_streamednotes.moc"
