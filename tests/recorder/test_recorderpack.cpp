// The recorder pack import and the ZIP reader under it, over packs the tests write.
#include "packfixture.h"
#include "testmain.h"

#include "common/catalogue.h"
#include "recorder/recorderpack.h"
#include "recorder/voicenotelist.h"
#include "recorder/zipreader.h"
#include "track/trackmath.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexa;
using namespace vexa::test;

namespace {

// The expected texts are spelled out here instead of being looked up, so a change of wording in
// the import fails the tests.
const QString GPX_TEXT = QStringLiteral("Lo ZIP deve contenere un solo file GPX.");
const QString JSON_TEXT = QStringLiteral("Lo ZIP deve contenere un solo file *_audio_notes.json.");
// A prefix: the import adds the detail after the line break, so tests compare either the whole
// text or just this start.
const QString GENERAL = QStringLiteral("Errore durante l\u2019importazione:\n");

// A sound track with no waypoints, for cases where something else in the pack is at fault.
QByteArray plainGpx()
{
    return gpxBytes(straightTrack(10));
}

// A list with the right formato and no notes. It passes the list checks, so a refusal in a test
// that uses it has another cause.
QByteArray emptyNotes()
{
    return notesJson({});
}

// The index is the position in the track, not the note number: in voiceWaypoints, point 5 carries
// note 3.
QVariant info(const Track &track, int i, const char *key)
{
    return track[i].noteView().info.value(QString::fromLatin1(key));
}

} // namespace

// Each test writes its own pack, runs the import and checks the returned result. A failed import
// is read from failure, a good one from the track, the counts and the boxes.
class TestRecorderPack : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A name may be used again, because writeZip truncates: refusals writes each row to the same
    // path.
    QString pack(const QString &name, const Members &members)
    {
        const QString path = m_dir.filePath(name);
        if (!writeZip(path, members)) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The summary and offer texts are compared in English, so the language must be fixed
        // before any test runs.
        Catalogue::instance().setLang(QStringLiteral("en"));
        // Without a working ffmpeg the recording is empty. Failing here makes Qt Test skip the
        // remaining tests instead of running them on empty audio.
        QVERIFY(!m4aRecording().isEmpty());
    }

    // Every refusal names its box; none carries a track.
    void refusals_data()
    {
        QTest::addColumn<Members>("members");
        QTest::addColumn<QString>("text");
        const QByteArray gpx = plainGpx();
        const QByteArray json = emptyNotes();
        // The GPX in the subfolder with an upper-case extension must count as the second one, so
        // neither folder nor letter case hides a member.
        QTest::newRow("two GPX, one in a subfolder")
            << Members{{"trip/", {}}, {"a.gpx", gpx}, {"trip/b.GPX", gpx}, {"x_audio_notes.json", json}}
            << GPX_TEXT;
        QTest::newRow("no GPX") << Members{{"x_audio_notes.json", json}} << GPX_TEXT;
        QTest::newRow("no voice-note list") << Members{{"a.gpx", gpx}} << JSON_TEXT;
        // The second list differs in folder and letter case and must still be counted.
        QTest::newRow("two voice-note lists")
            << Members{{"a.gpx", gpx}, {"x_audio_notes.json", json}, {"sub/y_AUDIO_NOTES.json", json}}
            << JSON_TEXT;
        QTest::newRow("wrong formato")
            << Members{{"a.gpx", gpx}, {"x_audio_notes.json", notesJson({}, "Other")}}
            << QStringLiteral("Il JSON delle note vocali non è valido.");
        // The invalid QVariant makes notesJson leave the key out; a missing formato is refused
        // with the same text as a wrong one.
        QTest::newRow("formato missing")
            << Members{{"a.gpx", gpx}, {"x_audio_notes.json", notesJson({}, QVariant())}}
            << QStringLiteral("Il JSON delle note vocali non è valido.");
        // This text is valid JSON, so it gets past the parser and is refused for its shape, under
        // the general prefix.
        QTest::newRow("top level not an object") << Members{{"a.gpx", gpx}, {"x_audio_notes.json", "[1,2]"}}
                                                 << GENERAL + "JSON: the top level is not an object";
        // One point has no length to follow. Two are enough, as noWaypoints shows.
        QTest::newRow("one track point")
            << Members{{"a.gpx", gpxBytes(straightTrack(1))}, {"x_audio_notes.json", json}}
            << QStringLiteral("Il GPX non contiene una traccia valida.");
    }
    void refusals()
    {
        QFETCH(Members, members);
        QFETCH(QString, text);
        const RecorderImportResult r = import_recorder_pack(pack(QStringLiteral("refused.zip"), members));
        QVERIFY(!r.ok);
        QCOMPARE(r.failure.icon, BoxMessage::Icon::Warning);
        QCOMPARE(r.failure.title, QStringLiteral("Importa da Vexa Recorder"));
        QCOMPARE(r.failure.text, text);
        QVERIFY(r.track.isEmpty());
    }

    void brokenInputs()
    {
        // Not a ZIP at all.
        const QString bogus = m_dir.filePath(QStringLiteral("bogus.zip"));
        QFile f(bogus);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a zip archive, just text");
        // The text must be on disk before the import opens the path.
        f.close();
        RecorderImportResult r = import_recorder_pack(bogus);
        QCOMPARE(r.failure.text, QStringLiteral("Il file selezionato non è un archivio ZIP valido."));

        // A file that is gone: the system's reason.
        r = import_recorder_pack(m_dir.filePath(QStringLiteral("missing.zip")));
        QVERIFY2(r.failure.text.startsWith(GENERAL), qPrintable(r.failure.text));
        // The reason comes from the system and can vary, so the test asks only that something
        // follows the prefix.
        QVERIFY(r.failure.text.size() > GENERAL.size());

        // A GPX that is not XML.
        r = import_recorder_pack(pack(QStringLiteral("badgpx.zip"),
                                      {{"a.gpx", "<gpx><trk></gpx>"}, {"x_audio_notes.json", emptyNotes()}}));
        // The trk element is closed by the wrong tag, so the XML parser fails. Its own message
        // follows the prefix and is not compared.
        QVERIFY2(r.failure.text.startsWith(QStringLiteral("Il GPX contenuto nello ZIP non è valido:\n")),
                 qPrintable(r.failure.text));
    }

    // Two members under one name (written with another name, then renamed in place): the pack
    // is refused, never read as if it held one.
    void duplicateMemberNames()
    {
        // Both GPX members hold the same track, so a reader that took either one would succeed;
        // only the duplicate name can cause the refusal.
        const GeoPosList track = straightTrack(4);
        const QString path = pack(QStringLiteral("dup.zip"), {{"a.gpx", gpxBytes(track, {})},
                                                              {"b.gpx", gpxBytes(track, {})},
                                                              {"a_audio_notes.json", emptyNotes()}});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        // A count of two also shows that the compressed data does not contain these bytes by
        // chance, so the replacement touches names only.
        QCOMPARE(bytes.count("b.gpx"), 2); // local header and central directory
        // The names have equal length, so the offsets in the archive stay right, and the checksum
        // covers the contents and not the name.
        bytes.replace("b.gpx", "a.gpx");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const RecorderImportResult r = import_recorder_pack(path);
        QVERIFY(!r.ok);
        QVERIFY(r.track.empty());
        // Two entries with one name are counted as two GPX files, which gives the same refusal as
        // two different names.
        QCOMPARE(r.failure.text, QStringLiteral("Lo ZIP deve contenere un solo file GPX."));
    }

    // Many voice waypoints on one point: the box names 15, the rest are in its details.
    void manyCollisionsFitTheBox()
    {
        const GeoPosList track = straightTrack(4);
        // All twenty lie 40 m east and between 0.1 and 2 m north, so point 2 is nearest to each.
        QList<FixtureWpt> wpts;
        for (int i = 1; i <= 20; ++i)
            wpts.append({offset(40, 0.1 * i), QString::number(i), {}, {}});
        const QString path = pack(QStringLiteral("crowd.zip"),
                                  {{"a.gpx", gpxBytes(track, wpts)}, {"a_audio_notes.json", emptyNotes()}});
        const RecorderImportResult r = import_recorder_pack(path);
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        // The first waypoint takes the point and the other nineteen collide with it.
        QCOMPARE(r.collisions.size(), 19);
        const QStringList lines = r.collisionBox.text.split(QLatin1Char('\n'));
        // The sentence and a blank line, fifteen names, and one line for the rest: 19 - 15 = 4.
        QCOMPARE(lines.size(), 2 + 15 + 1);
        QCOMPARE(lines.last(), QStringLiteral("… (+4)"));
        // The details hold all nineteen names, so shortening the box text loses nothing.
        QCOMPARE(r.collisionBox.details, r.collisions.join(QLatin1Char('\n')));
    }

    // Voice waypoints: names and numbers, file names, keys, collisions, numbering, summary.
    void voiceWaypoints()
    {
        const QByteArray m4a = m4aRecording();
        const GeoPosList track = straightTrack(10); // 0 .. 180 m east
        // Points lie every 20 m, so these go to points 0, 3, 5, 3 and 7. Partenza is not a number
        // and takes its position in the list, counted from one, which is 3.
        const QList<FixtureWpt> wpts{
            {offset(1, 3),
             QStringLiteral("12"),
             {},
             QStringLiteral("2026-05-01T10:00:00Z")},                                // snaps to point 0
            {offset(60, 2), QStringLiteral("5"), QStringLiteral("ignored.m4a"), {}}, // point 3
            {offset(100, -4), QStringLiteral("Partenza"), {}, {}},                   // position 3: note 3
            {offset(62, 1), QStringLiteral("7"), {}, {}},                            // point 3 again
            {offset(140, 0), QStringLiteral("9"), QStringLiteral("sub\\dir/x9.m4a"), {}}, // no note
        };
        // The start has a fraction and the position differs from the waypoint's, so the checks can
        // tell which source a value came from and how the time is cut.
        QVariantMap n12 = note(12, QStringLiteral("rec12.m4a"), offset(0.5, 2.5), 95.6);
        QVariantMap n3 = note(3, QStringLiteral("folder/rec3.m4a"), offset(100, -3), 7);
        // With no nome in the note, the name has to come from the waypoint.
        n3.remove(QStringLiteral("nome"));
        const QVariantMap n5 = note(5, QStringLiteral("rec5.m4a"), offset(60, 2), 11);
        // rec12.m4a sits in a subfolder and rec5.m4a at the top, while rec3.m4a and x9.m4a are
        // left out. Note 0 matches no waypoint.
        const QString path =
            pack(QStringLiteral("voice.zip"),
                 {{"trip/", {}},
                  {"trip/drive.gpx", gpxBytes(track, wpts)},
                  {"trip/drive_audio_notes.json", notesJson({n12, n3, n5, note(0, "zero.m4a")})},
                  {"trip/audio/rec12.m4a", m4a},
                  {"rec5.m4a", m4a}});
        const RecorderImportResult r = import_recorder_pack(path);
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        QCOMPARE(r.sourceName, QStringLiteral("drive"));
        QCOMPARE(r.points(), 10);
        // Five waypoints less the one that found its point taken.
        QCOMPARE(r.voiceWaypoints, 4);
        // Waypoint 5 comes first in the GPX and keeps point 3, so 7 is the one reported, although
        // it lies nearer to the line.
        QCOMPARE(r.collisions, QStringList{QStringLiteral("7")});
        QCOMPARE(r.collisionBox.title, QStringLiteral("Waypoint sovrapposti"));
        QCOMPARE(r.collisionBox.text,
                 QStringLiteral("Alcuni waypoint vocali sono stati associati allo stesso trackpoint:\n\n7"));
        // Names are listed without their folders. zero.m4a is absent too but not reported, because
        // no waypoint uses its note.
        QCOMPARE(r.missingAudio, (QStringList{QStringLiteral("rec3.m4a"), QStringLiteral("x9.m4a")}));

        // Notes: 0 (voice 12, also the start), 3 (voice 5), 5 (Partenza), 7 (voice 9), 9 (finish).
        QList<int> noteIdx;
        for (const TrackPoint &p : r.track)
            if (p.isNote()) noteIdx << p.indice;
        QCOMPARE(noteIdx, (QList<int>{0, 3, 5, 7, 9}));
        for (int k = 0; k < noteIdx.size(); ++k) {
            // Notes are numbered 1 to 5 along the track, whatever the waypoints were called, and
            // the number on the point must agree with the one inside its note.
            QCOMPARE(r.track[noteIdx[k]].waypoint_nota.toInt(), k + 1);
            QCOMPARE(r.track[noteIdx[k]].noteView().waypoint.toInt(), k + 1);
        }
        QCOMPARE(r.notes, 5);

        const Track &t = r.track;
        // Number 12 is padded to 012 and the start 95.6 is cut to 95, not rounded to 96.
        QCOMPARE(info(t, 0, "audio_id").toString(), QStringLiteral("audio_012_95"));
        QCOMPARE(info(t, 0, "file_audio").toString(), QStringLiteral("rec12.m4a"));
        QCOMPARE(info(t, 0, "audio_file").toString(), QStringLiteral("rec12.m4a"));
        QCOMPARE(info(t, 0, "audio_presente_nello_zip").toBool(), true); // found by base name in a folder
        QCOMPARE(info(t, 0, "origine_zip").toString(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(info(t, 0, "audio_timestamp_gpx").toString(), QStringLiteral("2026-05-01T10:00:00Z"));
        QCOMPARE(info(t, 0, "audio_nome").toString(), QStringLiteral("Nota 12"));
        QCOMPARE(info(t, 0, "audio_numero").toInt(), 12);
        // The full start time is kept here; only the id uses the cut value.
        QCOMPARE(info(t, 0, "audio_timestamp_inizio").toDouble(), 95.6);
        QCOMPARE(info(t, 0, "audio_precisione_m").toDouble(), 4.5);
        // This is the position recorded in the note, 2.5 m north, not the waypoint's 3 m and not
        // the track point's.
        QCOMPARE(info(t, 0, "audio_lat_originale").toDouble(), n12.value("latitudine").toDouble());
        QCOMPARE(info(t, 0, "wpt_tipo").toString(), QStringLiteral("posizione"));
        QCOMPARE(info(t, 0, "ha_audio").toBool(), true);
        QCOMPARE(info(t, 0, "audio_stato").toString(), QStringLiteral("da_elaborare"));

        // The note's own file wins over the waypoint's desc.
        QCOMPARE(info(t, 3, "file_audio").toString(), QStringLiteral("rec5.m4a"));
        QCOMPARE(info(t, 3, "audio_id").toString(), QStringLiteral("audio_005_11"));

        // "Partenza" at position 3 takes note 3; the note has no nome: the waypoint's name.
        QCOMPARE(info(t, 5, "audio_numero").toInt(), 3);
        QCOMPARE(info(t, 5, "audio_id").toString(), QStringLiteral("audio_003_7"));
        QCOMPARE(info(t, 5, "file_audio").toString(), QStringLiteral("rec3.m4a"));
        QCOMPARE(info(t, 5, "audio_nome").toString(), QStringLiteral("Partenza"));
        // The note names a file that is not in the archive. The name is kept and only the flag
        // says that the audio is absent.
        QCOMPARE(info(t, 5, "audio_presente_nello_zip").toBool(), false);

        // No note 9: file from desc (cut after the last slash or backslash), _0, own position.
        QCOMPARE(info(t, 7, "audio_id").toString(), QStringLiteral("audio_009_0"));
        QCOMPARE(info(t, 7, "file_audio").toString(), QStringLiteral("x9.m4a"));
        QCOMPARE(info(t, 7, "audio_nome").toString(), QStringLiteral("9"));
        QVERIFY(info(t, 7, "audio_timestamp_inizio").isNull());
        // The waypoint has no north offset, so its latitude is exactly 45 and the nine decimals in
        // the GPX lose nothing.
        QCOMPARE(info(t, 7, "audio_lat_originale").toDouble(), wpts[4].pos.lat);

        // The finish is a plain note.
        QVERIFY(!info(t, 9, "ha_audio").toBool());

        QCOMPARE(r.summary.title, QStringLiteral("Import from Vexa Recorder"));
        // Ten points, four placed waypoints, five notes with the finish included, and the two
        // missing files checked above.
        QCOMPARE(r.summary.text,
                 QStringLiteral("Track imported from Vexa Recorder.\n\nTrackpoints: 10\n"
                                "Voice waypoints: 4\nFinal notes: 5\nMissing audio files: 2"));
        QCOMPARE(r.offer.text, vexa::t(QStringLiteral("rdp.with_waypoints"),
                                       {{QStringLiteral("points"), 10}, {QStringLiteral("waypoints"), 4}}));
    }

    void noWaypoints()
    {
        const RecorderImportResult r = import_recorder_pack(
            pack(QStringLiteral("plain.zip"), {{"a.gpx", gpxBytes(straightTrack(2))},
                                               {"a_audio_notes.json", notesJson({note(1, "r.m4a")})}}));
        QVERIFY(r.ok);
        // With no waypoints only the start and the finish become notes. The voice note in the list
        // creates none by itself, since a note is used only through a waypoint.
        QCOMPARE(r.notes, 2);
        QCOMPARE(r.voiceWaypoints, 0);
        QVERIFY(r.collisionBox.isEmpty());
        QVERIFY(r.summary.text.contains(QStringLiteral("Voice waypoints: 0")));
    }

    // Member names are only compared: a name that climbs out or is absolute is read like
    // any other and nothing is written anywhere. The pack sits three folders deep in a
    // private parent, so anything written by a climbing name would land inside it.
    void hostileNames()
    {
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        const QString deep = parent.filePath(QStringLiteral("a/b/c"));
        QVERIFY(QDir().mkpath(deep));
        const QString path = deep + QStringLiteral("/names.zip");
        // The waypoint at 20 m is named 1, so it goes to point 1 and takes note 1. That links the
        // note's climbing file name to the member stored under the same name.
        QVERIFY(writeZip(path, {{"../x.gpx", gpxBytes(straightTrack(3), {{offset(20, 1), "1", {}, {}}})},
                                {"/etc/x_audio_notes.json", notesJson({note(1, "../../x.m4a")})},
                                {"../../x.m4a", m4aRecording()}}));
        // Lists everything below the parent, hidden and system entries included. Sorting matters
        // because QDirIterator promises no order and the two lists are compared as they are.
        const auto tree = [&] {
            QStringList all;
            QDirIterator it(parent.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) all << it.next();
            all.sort();
            return all;
        };
        // Taken after the pack is written, so the pack is in both lists and only the import can
        // make them differ.
        const QStringList before = tree();
        const RecorderImportResult r = import_recorder_pack(path);
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        // The folder part and the extension are dropped, leaving x from ../x.gpx.
        QCOMPARE(r.sourceName, QStringLiteral("x"));
        QCOMPARE(info(r.track, 1, "file_audio").toString(), QStringLiteral("x.m4a"));
        // Both names are reduced to x.m4a before they are compared, so the recording counts as
        // present.
        QCOMPARE(info(r.track, 1, "audio_presente_nello_zip").toBool(), true);
        QCOMPARE(tree(), before);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/etc/x_audio_notes.json")));
    }

    // Sizes the headers lie about are refused before anything is allocated for them.
    void declaredSizes()
    {
        const QString huge =
            pack(QStringLiteral("huge.zip"), {{"a.gpx", plainGpx()}, {"a_audio_notes.json", emptyNotes()}});
        QVERIFY(patchDeclaredSize(huge, QStringLiteral("a.gpx"), 0xFFFFFFF0u)); // about 4 GiB
        ZipReader zip;
        // Opening succeeds in spite of the size; the limit applies when the member is read, so the
        // other members can still be listed.
        QVERIFY(zip.open(huge));
        // Members keep the order they were written in, so index 0 is a.gpx. The size does not fit
        // in a signed 32-bit number, hence qint64.
        QCOMPARE(zip.members()[0].size, qint64(0xFFFFFFF0u));
        QVERIFY(!zip.read(0));
        QCOMPARE(zip.error(), ZipReader::Error::MemberTooLarge);
        RecorderImportResult r = import_recorder_pack(huge);
        // 4294967280 bytes are sixteen short of 4096 MiB, which rounds to 4096.0 at one decimal.
        QCOMPARE(r.failure.text,
                 GENERAL + QStringLiteral(
                               "a.gpx declares 4096.0 MiB uncompressed, more than the 256.0 MiB allowed"));

        const QString liar =
            pack(QStringLiteral("liar.zip"), {{"a.gpx", plainGpx()}, {"a_audio_notes.json", emptyNotes()}});
        // Forty bytes is under the limit but less than the member really holds, so the size check
        // lets it pass and the mismatch has to be caught while reading.
        QVERIFY(patchDeclaredSize(liar, QStringLiteral("a.gpx"), 40));
        r = import_recorder_pack(liar);
        QVERIFY(!r.ok);
        // The wording after the member name is left open; only the prefix and the name are fixed.
        QVERIFY2(r.failure.text.startsWith(GENERAL + QStringLiteral("a.gpx: ")), qPrintable(r.failure.text));
    }

    void tooManyMembers()
    {
        Members members;
        // The loop includes the limit itself, so it adds one folder more than allowed: d0/ to
        // d100000/ make 100001. Folder entries count towards the limit like files.
        for (int i = 0; i <= ZipReader::MAX_MEMBERS; ++i)
            members.append({QStringLiteral("d%1/").arg(i), {}});
        const QString path = pack(QStringLiteral("many.zip"), members);
        const RecorderImportResult r = import_recorder_pack(path);
        QCOMPARE(r.failure.text,
                 GENERAL + QStringLiteral("the archive holds 100001 members, more than the 100000 allowed"));
    }

    void audioIds_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QString>("id");
        // The number is padded to three digits, and the fraction of the start is dropped.
        QTest::newRow("padded") << qint64(7) << QVariant(95.6) << "audio_007_95";
        // An absent start counts as zero.
        QTest::newRow("absent") << qint64(7) << QVariant() << "audio_007_0";
        // Text is accepted as a start and its spaces are ignored. A number longer than three
        // digits is written in full.
        QTest::newRow("text") << qint64(1234) << QVariant(" 42 ") << "audio_1234_42";
        // A start in milliseconds does not fit in 32 bits, so the value must stay 64 bits wide all
        // the way to the text.
        QTest::newRow("epoch ms") << qint64(3) << QVariant(qlonglong(1714550400123))
                                  << "audio_003_1714550400123";
        // The sign counts towards the width of three, so -5 becomes -05 and not -005.
        QTest::newRow("negative") << qint64(-5) << QVariant() << "audio_-05_0";
        // This number has no positive counterpart in qint64, so code that negated it before
        // padding would overflow. The negative start keeps its sign.
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << QVariant(-1)
                                       << "audio_-9223372036854775808_-1";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << QVariant()
                                 << "audio_9223372036854775807_0";
    }
    void audioIds()
    {
        QFETCH(qint64, number);
        QFETCH(QVariant, start);
        QFETCH(QString, id);
        // The converted start is dereferenced without a check, so each row must use a start that
        // converts.
        QCOMPARE(make_audio_id(number, *whole_number_or_zero(start)), id);
    }
};

// The slots and their _data partners are found by name through the moc output included below, so a
// table must keep the name of its test.
VEXA_CORE_TEST_MAIN(TestRecorderPack)
#include "test_recorderpack.moc"
