/*
 * Checks how a track leaves as GPX, along with the helpers for file names and for reversing a
 * track. The tests build small tracks in memory with fivePoints or twoNotes, call the function
 * under test and compare its result, down to the bytes for the document. roundTrip and
 * writeFailure go through real files in temporary folders, and the former reads its file back with
 * the importer, which ties writer and reader to one format. Functions that can refuse or fail hand
 * back a message box, and an empty result means success.
 */
#include "testmain.h"

#include "track/gpximport.h"
#include "track/gpxwriter.h"
#include "track/slug.h"
#include "track/trackinversion.h"
#include "track/trackmath.h"

#include <QFile>

using namespace vexa;

namespace {

// Five points without notes; tests that need notes set waypoint_nota themselves. The coordinates
// include a negative longitude, a negative latitude, whole degrees and one value with seven
// decimals, which the six-decimal output has to round.
Track fivePoints()
{
    const double coords[5][2] = {
        {45.0, -7.25}, {45.0001, 9.1234567}, {45.0002, 7.0}, {-0.5, 12.5}, {46.0, 8.0}};
    Track t;
    for (const auto &c : coords) {
        TrackPoint p;
        p.lat_trackpoint = c[0];
        p.lon_trackpoint = c[1];
        // A null value marks a point without a note, which is why fallbackTrackName expects no wpt
        // from this track.
        p.waypoint_nota = nullValue();
        t.append(p);
    }
    // Runs after the last append, once the list is complete.
    reindex(t);
    return t;
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty, so a caller that depends on the file has to
    // rule out emptiness itself.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A track whose only notes are start and finish, with note content and road types to follow.
Track twoNotes(int n)
{
    Track t;
    for (int i = 0; i < n; ++i) {
        TrackPoint p;
        p.lat_trackpoint = 44.0 + i * 1e-3;
        p.lon_trackpoint = 8.0;
        // With n = 6, point 0 is note 1 and point 5 is note 2. With n = 1 the start wins and there
        // is no note 2.
        p.waypoint_nota = (i == 0 || i == n - 1) ? QVariant(i == 0 ? 1 : 2) : nullValue();
        // The two types are kept out of step: point 1 has 1 and 3. A reversal that swapped in and
        // out, or left the types at their old index, would show.
        p.road_type_in = i % 5;
        p.road_type_out = (i + 2) % 5;
        t.append(p);
    }
    reindex(t);
    // The start alone gets cap_hdr, so after a reversal that value tells where the start's content
    // went. With a single point, first and last are the same and its text ends as "finish".
    t.first().note().testo = QStringLiteral("start");
    t.first().note().cap_hdr = 12.0;
    t.last().note().testo = QStringLiteral("finish");
    return t;
}

} // namespace

class TestGpxExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Declaration line, then one line: notes as wpt before the trk, 6-decimal coordinates,
    // escaped names.
    void documentBytes()
    {
        Track t = fivePoints();
        t[0].waypoint_nota = 1;
        t[2].waypoint_nota = 2;
        t[4].waypoint_nota = 3;
        const QByteArray expected = readAll(test::dataFile(QStringLiteral("gpx/export_expected.gpx")));
        // Tells a missing fixture apart from a wrong document.
        QVERIFY(!expected.isEmpty());
        // The title holds <, >, & and a non-ASCII letter, so the byte comparison covers both
        // escaping and encoding.
        QCOMPARE(gpx_document(t, QStringLiteral("Giro <Lago> & Monti è")), expected);
    }

    void fallbackTrackName()
    {
        const QByteArray doc = gpx_document(fivePoints(), QString());
        QVERIFY(doc.contains("<trk><name>traccia</name><trkseg>"));
        QVERIFY(!doc.contains("<wpt"));
    }

    // The written file reads back: the same points, each note's waypoint on its point.
    void roundTrip()
    {
        QTemporaryDir dir;
        Track t = fivePoints();
        t[0].waypoint_nota = 1;
        t[1].waypoint_nota = 2;
        t[4].waypoint_nota = 3;
        const QString path = dir.filePath(QStringLiteral("giro.gpx"));
        QVERIFY(!write_gpx_file(path, t, QStringLiteral("giro")));
        const GpxImportResult r = import_gpx_file(path);
        QVERIFY(r.ok);
        QCOMPARE(r.points(), 5);
        QCOMPARE(r.gpxWaypoints, 3);
        // The importer makes notes of start and finish anyway, so index 1 is the one that shows a
        // waypoint landing on its own point.
        QCOMPARE(waypoint_indices(r.track), (QList<int>{0, 1, 4}));
        // 9.1234567 was written with six decimals, so it comes back rounded up in the last place.
        QCOMPARE(r.track[1].lon_trackpoint, 9.123457);
    }

    // A failed write reports a box and leaves the file that was there untouched.
    void writeFailure()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
        f.close();
        // The parent of this path is a plain file, so opening it fails whatever rights the user
        // has.
        const auto box = write_gpx_file(blocker + QStringLiteral("/x.gpx"), fivePoints(), QString());
        QVERIFY(box);
        QCOMPARE(box->icon, BoxMessage::Icon::Critical);
        QVERIFY(box->text.startsWith(QLatin1String("Impossibile salvare il file GPX:\n")));
        QCOMPARE(readAll(blocker), QByteArray("keep"));

        // The opposite case: a successful write replaces the existing file whole, with nothing of
        // the previous text left over.
        const QString target = dir.filePath(QStringLiteral("old.gpx"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous content that is longer than nothing");
        old.close();
        QVERIFY(!write_gpx_file(target, fivePoints(), QStringLiteral("n")));
        QCOMPARE(readAll(target), gpx_document(fivePoints(), QStringLiteral("n")));
    }

    // One point is refused and five are accepted; the export itself is not called.
    void refusal()
    {
        Track one = fivePoints().mid(0, 1);
        const auto box = gpx_export_refusal(one);
        QVERIFY(box);
        QCOMPARE(box->title, QStringLiteral("Nessuna traccia"));
        QCOMPARE(box->text, QStringLiteral("Carica prima una traccia."));
        QVERIFY(!gpx_export_refusal(fivePoints()));
    }

    // The extension is matched without regard to case and at the end of the name only, so
    // "trip.gpx.bak" still gains a ".gpx".
    void suffix_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("upper-case extension kept") << "/d/trip.GPX"
                                                   << "/d/trip.GPX";
        QTest::newRow("no extension") << "/d/trip"
                                      << "/d/trip.gpx";
        QTest::newRow("other extension") << "/d/trip.gpx.bak"
                                         << "/d/trip.gpx.bak.gpx";
    }

    void suffix()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(with_gpx_suffix(chosen), written);
    }

    // The rows fix the rule: lower case, each run of characters outside a-z and 0-9 becomes one
    // hyphen, and hyphens at the ends go. In "Città di Perù" the à and the space after it form one
    // run, and the final ù is dropped, which gives "citt-di-per".
    void slug_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("words") << "  Giro del Lago  "
                               << "giro-del-lago";
        QTest::newRow("accents are other characters") << "Città di Perù"
                                                      << "citt-di-per";
        QTest::newRow("runs and ends") << "--A_B  c!!"
                                       << "a-b-c";
        QTest::newRow("digits") << "Tappa 12"
                                << "tappa-12";
        QTest::newRow("nothing left") << " ¿¡ "
                                      << "roadbook";
        QTest::newRow("empty") << ""
                               << "roadbook";
    }

    void slug()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Qualified because inside this class plain slug means the test method.
        QCOMPARE(vexa::slug(text), expected);
    }

    // The folder comes from the last path, the name from the title or, if that is blank, from the
    // source. Blankness has to be decided before slugging: the slug of "  " is "roadbook", which
    // would hide the source name.
    void proposedPath_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("title wins") << "/data/rb/doc.json"
                                    << " Gran Tour "
                                    << "raw"
                                    << "/data/rb/gran-tour.gpx";
        QTest::newRow("source name") << "/data/rb/doc.json"
                                     << "  "
                                     << "Track 01"
                                     << "/data/rb/track-01.gpx";
        // The expected path is built at run time, since it depends on the folder the test runs in.
        QTest::newRow("nothing: traccia, working folder") << ""
                                                          << ""
                                                          << "" << QDir::current().filePath("traccia.gpx");
    }

    void proposedPath()
    {
        QFETCH(QString, last);
        QFETCH(QString, title);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(proposed_gpx_path(last, title, source), expected);
    }

    // Reversal: the old finish becomes note 1 with its content, road types stay with their
    // points; a second inversion restores everything.
    void inversion()
    {
        const Track original = twoNotes(6);
        Track t = original;
        const InversionResult r = inverti_gpx(t);
        QCOMPARE(r.outcome, InversionResult::Outcome::Inverted);
        QCOMPARE(r.statusAction, QStringLiteral("Invertita la traccia"));
        QCOMPARE(t.size(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(t[i].indice, i);
            // Point i of the reversed track is point 5 - i of the original, while indice above
            // counts from 0 again.
            QCOMPARE(t[i].lat_trackpoint, original[5 - i].lat_trackpoint);
            QCOMPARE(t[i].road_type_in, original[5 - i].road_type_in);
            QCOMPARE(t[i].road_type_out, original[5 - i].road_type_out);
        }
        // Note numbers follow the new order while content travels with its point: the old finish
        // was note 2 and is now note 1, still with its own text.
        QCOMPARE(t[0].waypoint_nota, QVariant(1));
        QCOMPARE(t[5].waypoint_nota, QVariant(2));
        QVERIFY(t[3].waypoint_nota.isNull());
        QCOMPARE(*t[0].noteView().testo, QStringLiteral("finish"));
        QCOMPARE(*t[5].noteView().cap_hdr, 12.0);

        // Works on the already reversed track, so each point must be back at its first index.
        QCOMPARE(inverti_gpx(t).outcome, InversionResult::Outcome::Inverted);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(t[i].lat_trackpoint, original[i].lat_trackpoint);
            QCOMPARE(t[i].waypoint_nota, original[i].waypoint_nota);
            QCOMPARE(t[i].content, original[i].content);
        }
    }

    void inversionRefusals()
    {
        // A note in the middle makes three, with the finish renumbered to 3 to keep the sequence.
        // The refusal must leave the track as it was, so the first text is still "start".
        Track three = twoNotes(6);
        three[2].waypoint_nota = 2;
        three[5].waypoint_nota = 3;
        const InversionResult r = inverti_gpx(three);
        QCOMPARE(r.outcome, InversionResult::Outcome::Refused);
        QCOMPARE(r.box.title, QStringLiteral("Operazione non consentita"));
        QCOMPARE(r.box.text,
                 QStringLiteral("Puoi invertire solo se esistono le sole due note iniziali/finali."));
        QCOMPARE(three[0].noteView().testo, std::optional<QString>(QStringLiteral("start")));

        Track single = twoNotes(1);
        QCOMPARE(inverti_gpx(single).outcome, InversionResult::Outcome::TooFewPoints);

        // Two points are the shortest track that can be inverted, and both are notes.
        Track pair = twoNotes(2);
        QCOMPARE(inverti_gpx(pair).outcome, InversionResult::Outcome::Inverted);
        QCOMPARE(waypoint_indices(pair), (QList<int>{0, 1}));
    }
};

VEXA_CORE_TEST_MAIN(TestGpxExport)
#include "test_gpxexport.moc"
