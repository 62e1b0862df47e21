/*
 * Checks the OpenRally GPX export by writing tracks, reading the result back with checkOpenRally
 * and comparing it with the figures the sheet uses. The track mostly comes from richTrack, whose
 * four notes become o.wpts[0] to o.wpts[3]; the note at track[2] is the waypoint at index 1. Tests
 * of pictures export twice, with one change to the track in between, and compare the tulip or
 * caption images. The others cover long tracks, the danger level taken from icon names, and a
 * write that fails.
 */
#include "testmain.h"

#include "editorfixtures.h"
#include "openrallycheck.h"

#include "files/openrallyexport.h"
#include "sheet/iconlibrary.h"
#include "common/sheetformat.h"
#include "track/trackmath.h"

#include <QFile>

using namespace vexa;
using namespace vexa::test;

class TestOpenRally : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Covers the whole file in one pass: schema, header, then waypoint by waypoint. An empty
    // optional from the writer means success; a failure returns a text instead.
    void exportPassesTheSchemaRules()
    {
        const Track track = richTrack(m_dir.filePath(QStringLiteral("icons")));
        const QString path = m_dir.filePath(QStringLiteral("out.gpx"));
        // The title has outer spaces and markup characters: the file must hold it trimmed and
        // escaped, as the <name> check below shows.
        QCOMPARE(write_openrally_gpx(path, track, QStringLiteral("  Giro & <prova>  ")), std::nullopt);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(schemaProblems(path), QString());
        QVERIFY(
            bytes.contains("xmlns:openrally=\"http://www.openrally.org/xmlschemas/GpxExtensions/v1.0.3\""));
        QVERIFY(bytes.contains("<name>Giro &amp; &lt;prova&gt;</name>"));

        const OpenRallyFile o = checkOpenRally(bytes);
        QVERIFY2(o.problems.isEmpty(), qPrintable(o.problems.join(QLatin1Char('\n'))));
        QCOMPARE(o.units, QStringLiteral("metric"));
        QCOMPARE(o.distance, fixed_text(total_km(track), 2));
        // Points without a note are written too, as track points; just the notes become waypoints.
        QCOMPARE(o.trkpts, track.size());

        // One waypoint per note, at the odometer the sheet prints.
        const QList<WaypointMetrics> metrics = compute_waypoint_metrics(track);
        QCOMPARE(o.wpts.size(), metrics.size());
        for (int i = 0; i < metrics.size(); ++i) {
            const TrackPoint &p = track.at(metrics[i].idx);
            QCOMPARE(o.wpts[i].name, QString::number(metrics[i].num));
            QCOMPARE(o.wpts[i].distance, fixed_text(metrics[i].km_prog, 2));
            // Positions are written with six decimals, so the expected value is rounded the same
            // way: 45.12345678 becomes 45.123457.
            QCOMPARE(o.wpts[i].lat, std::round(p.lat_trackpoint * 1e6) / 1e6);
            QCOMPARE(o.wpts[i].tulip.size(), QSize(OPENRALLY_TULIP_W, OPENRALLY_TULIP_H));
        }
        // Captions are pictures of the sheet's column size; no caption, no picture.
        QCOMPARE(o.wpts[0].notes.size(), QSize(OPENRALLY_NOTES_W, OPENRALLY_NOTES_H));
        // A blank picture would have the right size as well; the dark pixels show that text was
        // drawn.
        QVERIFY(darkPixels(o.wpts[0].notes) > 50);
        QVERIFY(o.wpts[3].notes.isNull());
        // CAP: the bearing to the next point, the header CAP where set (359.7 shows as 360),
        // none at the last point.
        QCOMPARE(o.wpts[0].cap, QString::number(int(round_half_even(bearing_deg(track[0], track[1])))));
        QCOMPARE(o.wpts[2].cap, QStringLiteral("360"));
        QCOMPARE(o.wpts[3].cap, QString());
        // Danger only on the note carrying the danger icon.
        QCOMPARE(o.wpts[1].danger, QStringLiteral("2"));
        QCOMPARE(o.wpts[0].danger, QString());
        QCOMPARE(o.wpts[2].danger, QString());
    }

    // Notes are written a run at a time: across the runs' edges every waypoint keeps its number,
    // odometer and position, in track order.
    void manyNotesAcrossRuns()
    {
        Track track;
        int number = 0;
        for (int i = 0; i < 700; ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 45.0 + i * 1e-4;
            p.lon_trackpoint = 7.0 + (i % 5) * 1e-4;
            // Each third point, starting with i = 1, has no note. Points 0, 2, 3 and 5 get the
            // numbers 1, 2, 3 and 4, and the 700 points give 467 notes. The latitude grows with
            // each point, so a waypoint written with another point's position is noticed.
            p.waypoint_nota = i % 3 == 1 ? nullValue() : QVariant(++number);
            // Captions are sparse and uneven: point 14 gets "C14", but point 7 has no note and so
            // no caption.
            if (p.isNote() && i % 7 == 0) p.note().testo = QStringLiteral("C%1").arg(i);
            track.append(p);
        }
        const QString path = m_dir.filePath(QStringLiteral("many.gpx"));
        QCOMPARE(write_openrally_gpx(path, track, QStringLiteral("Many")), std::nullopt);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const OpenRallyFile o = checkOpenRally(f.readAll());
        QVERIFY2(o.problems.isEmpty(), qPrintable(o.problems.join(QLatin1Char('\n'))));
        const QList<WaypointMetrics> metrics = compute_waypoint_metrics(track);
        QCOMPARE(metrics.size(), number);
        QCOMPARE(o.wpts.size(), metrics.size());
        for (int i = 0; i < metrics.size(); ++i) {
            QCOMPARE(o.wpts[i].name, QString::number(i + 1));
            QCOMPARE(o.wpts[i].distance, fixed_text(metrics[i].km_prog, 2));
            QCOMPARE(o.wpts[i].lat, std::round(track.at(metrics[i].idx).lat_trackpoint * 1e6) / 1e6);
            // A caption picture exists exactly where the point's index is a multiple of 7, so one
            // that slips to a neighbouring waypoint fails here.
            QCOMPARE(o.wpts[i].notes.isNull(), metrics[i].idx % 7 != 0);
        }
    }

    void tulipShowsJunctionsAndIcons()
    {
        // The same note with and without its junctions and icons: the picture changes, and
        // the danger icon's red shows where it was placed.
        Track track = richTrack(m_dir.filePath(QStringLiteral("icons")));
        const OpenRallyFile full = checkOpenRally(openrally_gpx(track, {}));
        // A reference into the track, so the changes below are part of the second export. It
        // stands for the waypoint at index 1; the one at index 0 must keep its picture.
        NoteContent &n = track[2].note();
        n.bivio_form = BivioForm::Absent;
        n.bivio.clear();
        n.icone = QList<IconRecord>{};
        const OpenRallyFile bare = checkOpenRally(openrally_gpx(track, {}));
        QVERIFY(full.problems.isEmpty() && bare.problems.isEmpty());
        QVERIFY(full.wpts[1].tulip != bare.wpts[1].tulip);
        QCOMPARE(full.wpts[0].tulip, bare.wpts[0].tulip);
        int red = 0;
        const QImage img = full.wpts[1].tulip.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Adds 1 for each clearly red pixel. The limits leave room for blended edges, and
                // the 100 pixels asked for below rule out a few stray ones.
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        QVERIFY2(red > 100, qPrintable(QString::number(red)));
        QCOMPARE(bare.wpts[1].danger, QString());
    }

    void captionsAreDrawnAsTheSheetShowsThem()
    {
        // One line, in capitals with the full mapping (ß → SS): typing either gives one picture.
        Track track = richTrack(m_dir.filePath(QStringLiteral("icons")));
        const OpenRallyFile typed = checkOpenRally(openrally_gpx(track, {}));
        track[2].note().testo = QStringLiteral("BIVIO A DX,\nATTENZIONE SS");
        const OpenRallyFile capitals = checkOpenRally(openrally_gpx(track, {}));
        // Differs from the text before in one letter of a word and in the line break. Without this
        // third export, the equality above would also hold if the captions ignored their text.
        track[2].note().testo = QStringLiteral("BIVIO A SX, ATTENZIONE SS");
        const OpenRallyFile other = checkOpenRally(openrally_gpx(track, {}));
        QVERIFY(typed.problems.isEmpty());
        QCOMPARE(typed.wpts[1].notes, capitals.wpts[1].notes);
        QVERIFY(typed.wpts[1].notes != other.wpts[1].notes);
        QVERIFY(darkPixels(typed.wpts[1].notes) > darkPixels(typed.wpts[0].notes));
    }

    // Each row lists the icons of one note and the level expected from them. Matching ignores case
    // but takes the whole file name, so "a02_pericolo_22.png" gives none.
    void dangerLevels_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("level"); // 0: none
        QTest::newRow("none") << QStringList{} << 0;
        QTest::newRow("plain icon") << QStringList{"t05_guado.png"} << 0;
        QTest::newRow("level 1") << QStringList{"a01_pericolo_1.png"} << 1;
        QTest::newRow("level 3, any case") << QStringList{"A03_Pericolo_3.PNG"} << 3;
        // The highest level stands in the middle, so taking the first or the last icon would give
        // 2 or 1 and fail.
        QTest::newRow("highest wins")
            << QStringList{"a02_pericolo_2.png", "a03_pericolo_3.png", "a01_pericolo_1.png"} << 3;
        QTest::newRow("path, no name") << QStringList{"/icons/sub/a02_pericolo_2.png"} << 2;
        QTest::newRow("similar name") << QStringList{"a02_pericolo_22.png"} << 0;
    }

    void dangerLevels()
    {
        QFETCH(QStringList, names);
        QFETCH(int, level);
        QList<IconRecord> icons;
        for (const QString &n : names) {
            IconRecord r;
            // A name with a slash is stored as the file path and leaves the icon's name empty,
            // which tests that the level can be read from the path as well.
            if (n.contains(QLatin1Char('/')))
                r.file = n;
            else
                r.name = n;
            icons << r;
        }
        // No danger is an empty optional, turned into 0 here to match the table.
        QCOMPARE(danger_level(icons).value_or(0), level);
    }

    void dangerTableNamesShippedIcons()
    {
        // The table and the shipped icon set must not drift apart.
        const IconLibrary shipped =
            IconLibrary::fromFolders({QDir(resourceDir()).filePath(QStringLiteral("Icons"))});
        // The library is built from the shipped folder alone, so an icon in a user's folder cannot
        // hide one that is missing there. Each name in the table must resolve.
        for (auto it = danger_icon_levels().constBegin(); it != danger_icon_levels().constEnd(); ++it)
            QVERIFY2(shipped.resolve(it.key()).has_value(), qPrintable(it.key()));
    }

    void failedWriteKeepsTheOldFile()
    {
        const QString dir = m_dir.filePath(QStringLiteral("ro"));
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(QStringLiteral("old.gpx"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // The folder loses its write permission while old.gpx keeps its own, so what fails is
        // making a new file beside it.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const auto err = write_openrally_gpx(path, richTrack(m_dir.filePath(QStringLiteral("icons"))), {});
        // Restored before the first check that can leave the test, so the temporary folder can be
        // deleted however the test ends.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!err) QSKIP("the folder stays writable (running as root)");
        // The error text starts with the path, so a caller can show it as it is.
        QVERIFY(err->startsWith(path));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
};

VEXA_CORE_TEST_MAIN(TestOpenRally)
#include "test_openrally.moc"
