// vexa-cli over recorder packs and voice notes, and pack's own icon folders.
#include "clirun.h"
#include "packfixture.h"
#include "testmain.h"

#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexa;
using namespace vexa::test;

namespace {

// Walks the text once, tracking bracket depth and whether it is inside a string. For
// {"a":{"b":1},"c":2} it returns a and c, since b closes at depth 2. The text must be well-formed
// JSON; keys are taken byte by byte and lose any escaped characters.
QStringList keysInOrder(const QByteArray &objectText)
{
    // QJsonObject sorts its keys; the order written is read from the text.
    QStringList keys;
    int depth = 0;
    bool inString = false;
    QString current;
    for (qsizetype i = 0; i < objectText.size(); ++i) {
        const char c = objectText[i];
        // Inside a string, brackets are plain text and must not change the depth.
        if (inString) {
            if (c == '\\') {
                // Skipping the next byte keeps an escaped quote from ending the string.
                ++i;
                continue;
            }
            if (c == '"') {
                inString = false;
                // A key is a string followed by a colon, at depth 1.
                qsizetype j = i + 1;
                // Only spaces are stepped over, so a line break between a key and its colon would
                // hide the key.
                while (j < objectText.size() && objectText[j] == ' ')
                    ++j;
                // A string value is followed by a comma or a closing bracket, never a colon, which
                // is what tells it from a key.
                if (depth == 1 && j < objectText.size() && objectText[j] == ':') keys << current;
            } else {
                current += QLatin1Char(c);
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            current.clear();
        } else if (c == '{' || c == '[') {
            // Arrays count too, so the keys of records inside a list sit at depth 3 and stay out
            // of the result.
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return keys;
}

// A file that cannot be opened reads as empty, so a comparison with expected contents fails on it.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test runs a command and checks its exit code and output. The codes expected are 0 for
// success, 1 when the input is refused, and 2 when an argument or option value is missing.
class TestRecorderCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pack;
    // The same ten-point track as in the pack but without waypoints, for the command that takes a
    // GPX and a separate list.
    QString m_gpx;

private Q_SLOTS:
    void initTestCase()
    {
        // Waypoints 1 and 2 both lie nearest to point 2, at 40 m, so the second one collides.
        // Waypoint 3 goes to point 5 and has no note in the list, so its file name comes from the
        // description.
        const QList<FixtureWpt> wpts{
            {offset(40, 2), "1", {}, {}}, {offset(41, 1), "2", {}, {}}, {offset(100, 2), "3", "d3.m4a", {}}};
        m_pack = m_dir.filePath("drive.zip");
        QVERIFY(
            writeZip(m_pack, {{"drive.gpx", gpxBytes(straightTrack(10), wpts)},
                              {"drive_audio_notes.json", notesJson({note(1, "r1.m4a", offset(40, 2), 1)})},
                              {"r1.m4a", "x"}}));
        m_gpx = m_dir.filePath("plain.gpx");
        // The file is closed when it goes out of scope at the end of this function, before a test
        // reads it.
        QFile f(m_gpx);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(gpxBytes(straightTrack(10)));
    }

    void recorderInfo()
    {
        const CliRun r = runCli({"recorder-info", m_pack});
        QCOMPARE(r.code, 0);
        QCOMPARE(keysInOrder(r.out), (QStringList{"source", "points", "voice_waypoints", "notes",
                                                  "missing_audio", "collisions", "summary"}));
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("source").toString(), QStringLiteral("drive"));
        QCOMPARE(o.value("points").toInt(), 10);
        // Three waypoints less the one that collided.
        QCOMPARE(o.value("voice_waypoints").toInt(), 2);
        QCOMPARE(o.value("collisions").toArray(), QJsonArray{"2"});
        // r1.m4a is in the archive; d3.m4a is named only by the description of waypoint 3 and is
        // not.
        QCOMPARE(o.value("missing_audio").toArray(), QJsonArray{"d3.m4a"});
        QVERIFY(o.value("summary").toString().startsWith(
            "Track imported from Vexa Recorder.\n\nTrackpoints: 10\n"));
        const QJsonArray notes = o.value("notes").toArray();
        // Points 0, 2, 5 and 9: the two ends and the two placed waypoints.
        QCOMPARE(notes.size(), 4);
        const QJsonObject voice = notes[1].toObject();
        QCOMPARE(voice.value("idx").toInt(), 2);
        // The number is padded to three digits and followed by the start time, so note 1 starting
        // at 1 gives 001_1.
        QCOMPARE(voice.value("audio_id").toString(), QStringLiteral("audio_001_1"));
        QCOMPARE(voice.value("file_audio").toString(), QStringLiteral("r1.m4a"));
        QCOMPARE(voice.value("audio_presente_nello_zip").toBool(), true);
        const QJsonObject start = notes[0].toObject();
        // QJsonValue::isNull is false for a missing key, so these checks require the keys to be
        // present with null in them.
        QVERIFY(start.value("audio_id").isNull() && start.value("file_audio").isNull() &&
                start.value("audio_presente_nello_zip").isNull());
        QVERIFY(notes[0].toObject().contains("km_parz"));

        QCOMPARE(runCli({"recorder-info", m_pack, "--thin"}).code, 0);
    }

    void recorderToRoadbook()
    {
        const QString out = m_dir.filePath("drive.json");
        const CliRun r = runCli({"recorder-to-roadbook", m_pack, "-o", out});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QByteArray("Roadbook saved.\n"));
        QVERIFY(QFileInfo::exists(out));
        // Without -o the command has no output path and counts as wrong usage.
        QCOMPARE(runCli({"recorder-to-roadbook", m_pack}).code, 2);
    }

    void placeVoiceNotes()
    {
        const QString notes = m_dir.filePath("v_audio_notes.json");
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The track runs from 0 to 180 m east. Note 2 is 500 m north of it and stays unplaced,
        // while note 1 is 3 m off the line and is placed.
        f.write(notesJson({note(2, "a.m4a", offset(500, 500), 2), note(1, "b.m4a", offset(30, 3), 1)}));
        f.close();
        const CliRun r = runCli({"place-voice-notes", m_gpx, notes});
        QCOMPARE(r.code, 0);
        QCOMPARE(keysInOrder(r.out), (QStringList{"placed", "unplaced", "missing", "report", "status"}));
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("placed").toArray().size(), 1);
        QCOMPARE(o.value("status").toString(), QStringLiteral("Imported 1 voice notes"));
        // Each record's members in their documented order.
        const qsizetype at = r.out.indexOf("\"unplaced\"");
        // Cuts from the first opening brace after the key to the first closing one. This gives a
        // whole record only because the record holds no nested object.
        const QByteArray unplacedText =
            r.out.mid(r.out.indexOf('{', at), r.out.indexOf('}', at) - r.out.indexOf('{', at) + 1);
        QCOMPARE(keysInOrder(unplacedText),
                 (QStringList{"lat", "lon", "flag", "wpt_tipo", "audio_stato", "audio_id", "in_traccia",
                              "numero", "nome", "lat_originale", "lon_originale", "precisione_m",
                              "timestamp_inizio", "timestamp_fine", "file_audio", "origine_zip"}));
        // The list came from a bare JSON file, so there is no archive to name.
        QVERIFY(o.value("unplaced").toArray()[0].toObject().value("origine_zip").isNull());

        // "No voice notes" ends the command: exit 1 with the box on stderr.
        QFile e(m_dir.filePath("empty_audio_notes.json"));
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.write(notesJson({}));
        e.close();
        const CliRun none = runCli({"place-voice-notes", m_gpx, e.fileName()});
        QCOMPARE(none.code, 1);
        // The box goes to stderr as its title on one line and its text on the next.
        QCOMPARE(none.err, QByteArray("Import voice notes\nThe file contains no voice notes.\n"));
    }

    void failures()
    {
        const QString text = m_dir.filePath("text.zip");
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hello");
        f.close();
        const CliRun r = runCli({"recorder-info", text});
        QCOMPARE(r.code, 1);
        QCOMPARE(
            QString::fromUtf8(r.err),
            QStringLiteral("Importa da Vexa Recorder\nIl file selezionato non è un archivio ZIP valido.\n"));
        // The list argument is left out, which is wrong usage and not a refused file.
        QCOMPARE(runCli({"place-voice-notes", m_gpx}).code, 2);
    }

    // Icon folders given on the command line are searched first, in the order given.
    void packIconsDirs()
    {
        Track track;
        for (int i = 0; i < 3; ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 45.0 + 0.001 * i;
            p.lon_trackpoint = 7.0;
            // The points carry notes 1, 2 and 3 in track order, and the middle one gets the icon.
            p.waypoint_nota = i == 1 ? QVariant(2) : (i == 0 ? QVariant(1) : QVariant(3));
            track << p;
        }
        // The document keeps only icons it can find when saved.
        for (const char *d : {"orig", "first", "second"}) {
            // All three folders hold a file of the same name whose content is the folder's own
            // name, so the packed copy tells which folder it came from.
            QDir().mkpath(m_dir.filePath(d));
            QFile png(m_dir.filePath(QString::fromLatin1(d) + "/mine_icon.png"));
            QVERIFY(png.open(QIODevice::WriteOnly));
            png.write(d);
        }
        IconRecord icon;
        icon.file = m_dir.filePath(QStringLiteral("orig/mine_icon.png"));
        icon.name = QStringLiteral("mine_icon.png");
        track[1].note().icone = QList<IconRecord>{icon};
        const QString doc = m_dir.filePath("icons/giro.json");
        QDir().mkpath(m_dir.filePath("icons"));
        // Saving needs the icon in orig to exist already, so the files are written before this
        // call.
        QVERIFY(save_roadbook_file(doc, track, {QStringLiteral("giro"), {}}, IconLibrary()).ok);
        const QString zip = m_dir.filePath("icons/giro.zip");
        CliRun r = runCli({"pack", doc, "-o", zip});
        QCOMPARE(r.code, 0);
        // The icon counts as missing although orig still holds it: without an icon folder on the
        // command line, pack does not find it.
        QVERIFY2(r.out.contains("Icone mancanti: 1"), r.out.constData());
        // The option is given twice with -o in between, so the values must add up wherever they
        // stand. Both folders hold the icon, and the first one given must supply it.
        r = runCli({"pack", doc, "--icons-dir", m_dir.filePath("first"), "-o", zip, "--icons-dir",
                    m_dir.filePath("second")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("Icone copiate: 1"), r.out.constData());
        // Reads the copy in the pack folder beside the ZIP, not the one inside the archive.
        QCOMPARE(readAll(m_dir.filePath("icons/Vexa_Reader_pack/icons/mine_icon.png")), QByteArray("first"));
        // The last option has no value after it, which is wrong usage.
        QCOMPARE(runCli({"pack", doc, "-o", zip, "--icons-dir"}).code, 2);
    }
};

VEXA_CORE_TEST_MAIN(TestRecorderCli)
#include "test_recordercli.moc"
