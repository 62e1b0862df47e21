/*
 * Checks the way from OpenRally GPX to a track with notes and back to GPX, through a roadbook
 * document and through the command line. A typical case imports a file or bytes built on the spot,
 * looks at the notes, exports them and compares the result with the first state, while the schema
 * validator judges the written file. raceTrack supplies the notes for the export cases, and the
 * table of refused files serves both the direct import and the command line. The cases share a
 * temporary folder but use different file names in it, so they do not depend on the order they run
 * in.
 */
#include "testmain.h"

#include "clirun.h"
#include "editorfixtures.h"
#include "openrallycheck.h"
#include "openrallyhostile.h"

#include "common/captionfit.h"
#include "common/catalogue.h"
#include "common/sheetformat.h"
#include "files/openrallyexport.h"
#include "files/openrallyimport.h"
#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "track/trackmath.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QProcess>
#include <QStringEncoder>

using namespace vexa;
using namespace vexa::test;

namespace {

// A track whose notes carry every kind of race member, a long caption and an empty one.
Track raceTrack(const QString &iconFolder)
{
    // The notes filled here sit at track points 0, 2, 4 and 6. The export writes one waypoint per
    // note, so the tests below find them again as exported waypoints 0, 1, 2 and 3.
    Track t = richTrack(iconFolder);
    NoteContent &start = t[0].note();
    // An empty map stands for a member that is just present, such as dz; a filled map holds
    // attributes, and a plain value is the element's text. The map sorts by key, so the order
    // written here has no effect on the order in the file.
    start.openrally = {{QStringLiteral("dss"), QVariantMap{{QStringLiteral("name"), QStringLiteral("SS1")}}},
                       {QStringLiteral("dz"), QVariantMap{}},
                       {QStringLiteral("speed"), 50}};
    NoteContent &junction = t[2].note();
    // The data's danger wins over the danger icon the note carries.
    junction.openrally = {{QStringLiteral("danger"), 1},
                          {QStringLiteral("wpm"), QVariantMap{{QStringLiteral("open"), 800},
                                                              {QStringLiteral("clear"), 90},
                                                              {QStringLiteral("name"), QStringLiteral("W1")}}},
                          {QStringLiteral("fuel"), true}};
    NoteContent &cap = t[4].note();
    cap.cap_hdr = 12.0; // whole degrees: the file keeps no fraction
    // These are 49 characters, one under the 50 the import keeps, so the round trip can expect the
    // caption back uncut while it still needs several lines in the picture.
    cap.testo = QStringLiteral("attraversamento torrente pericoloso sassi mobili!");
    // The reset of 0.0 is there on purpose as a member whose value is zero: the round trip
    // compares whole maps, so a writer that took zero for absent would lose the key and fail.
    cap.openrally = {{QStringLiteral("fz"), QVariantMap{}},
                     {QStringLiteral("neutralization"), 900},
                     {QStringLiteral("timecontrol"), QVariantMap{{QStringLiteral("allowed"), 60}}},
                     {QStringLiteral("reset"), 0.0},
                     {QStringLiteral("stop"), 3}};
    // This note has the empty caption, so its exported waypoint, number 3, has neither a text nor
    // a notes picture.
    t[6].note().openrally = {{QStringLiteral("ass"), QVariantMap{}}, {QStringLiteral("medical"), true}};
    return t;
}

} // namespace

// The temporary folder lives as long as the test object and is removed with it. A new case that
// writes a file needs a name of its own, since files from earlier cases are still there.
class TestOpenRallyImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString icons() const { return m_dir.filePath(QStringLiteral("icons")); }

private Q_SLOTS:
    void importsTheFormatsOwnExample()
    {
        // The example is the one input here that was not produced by this program's own writer, so
        // it shows forms the round trips cannot, such as the older dz and raw SVG.
        const OpenRallyImportResult r =
            import_openrally_file(dataFile(QStringLiteral("openrally/cross-country/example.gpx")));
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        // No track in the file: its 21 waypoints are the track, one note each, in file order.
        QCOMPARE(r.notes, 21);
        QCOMPARE(int(r.track.size()), 21);
        // Notes are numbered from 1 while points count from 0, so point 0 carries note 1. Below,
        // race(18) would therefore be about the note numbered 19.
        for (int i = 0; i < r.track.size(); ++i)
            QCOMPARE(r.track[i].waypoint_nota.toInt(), i + 1);
        const auto race = [&](int i) { return r.track[i].noteView().openrally; };
        // A missing name gives an invalid QVariant, which turns into 0, false or an empty map
        // without complaint. Members that have no value are therefore looked up with contains on
        // race(i) instead.
        const auto member = [&](int i, const char *name) { return race(i).value(QString::fromLatin1(name)); };

        QVERIFY(race(0).isEmpty());
        QVERIFY(race(1).contains(QStringLiteral("dz")));
        QCOMPARE(member(1, "speed").toInt(), 65);
        QCOMPARE(member(3, "danger").toInt(), 3);
        QCOMPARE(member(3, "wps").toMap().value(QStringLiteral("open")).toInt(), 800);
        QCOMPARE(member(3, "wps").toMap().value(QStringLiteral("clear")).toInt(), 90);
        QCOMPARE(member(4, "stop").toInt(), 3);
        QCOMPARE(member(5, "neutralization").toInt(), 900);
        QCOMPARE(member(5, "fuel").toBool(), true);
        QVERIFY(race(6).contains(QStringLiteral("fn")));
        // The older form "<dz>40</dz>" gives the zone's speed.
        QCOMPARE(member(7, "speed").toInt(), 40);
        QVERIFY(race(9).contains(QStringLiteral("dt")));
        QVERIFY(race(10).contains(QStringLiteral("ft")));
        // Attributes arrive as a nested map with a type per name: the waypoint's name stays text
        // even when it is a digit, while open and clear are read as whole numbers.
        const QVariantMap wpm = member(11, "wpm").toMap();
        QCOMPARE(wpm.value(QStringLiteral("name")).toString(), QStringLiteral("1"));
        QCOMPARE(wpm.value(QStringLiteral("open")).toInt(), 1000);
        QCOMPARE(wpm.value(QStringLiteral("clear")).toInt(), 50);
        QCOMPARE(member(17, "wpp").toMap().value(QStringLiteral("name")).toString(), QStringLiteral("7"));

        // Pictures: the PNG as given, raw SVG turned into a data address.
        const QVariantMap &png = r.track[18].noteView().info;
        QVERIFY(png.value(OPENRALLY_TULIP_KEY).toString().startsWith(QLatin1String("data:image/png;base64,iVBOR")));
        QVERIFY(png.value(OPENRALLY_NOTES_KEY).toString().startsWith(QLatin1String("data:image/svg+xml;base64,")));
        const QString svgTulip = r.track[19].noteView().info.value(OPENRALLY_TULIP_KEY).toString();
        QVERIFY(svgTulip.startsWith(QLatin1String("data:image/svg+xml;base64,")));
        // The prefix "data:image/svg+xml;base64," is 26 characters long, so mid(26) leaves the
        // bare base64. Decoding it and finding the circle shows that the drawing's own markup was
        // encoded, not a picture painted from it.
        QVERIFY(QByteArray::fromBase64(svgTulip.mid(26).toLatin1()).contains("<circle"));

        // The last waypoint: cap 360 is north, and the many members at once.
        const NoteContent &last = r.track[20].noteView();
        QCOMPARE(last.cap_hdr, std::optional<double>(0.0));
        QCOMPARE(member(20, "show_coordinates").toBool(), true);
        QCOMPARE(member(20, "wpc").toMap().value(QStringLiteral("name")).toString(), QStringLiteral("ABC"));
        QCOMPARE(member(20, "wpm").toMap().value(QStringLiteral("clear")).toInt(), 200);
        QCOMPARE(member(20, "timecontrol").toMap().value(QStringLiteral("allowed")).toInt(), 60);
        QCOMPARE(member(20, "stop").toInt(), 0);
        QCOMPARE(member(20, "reset").toDouble(), 0.0);
        // These members are checked for presence alone; the second argument puts the missing name
        // in the failure message, as the loop would otherwise not tell which one it was.
        for (const char *m : {"dss", "checkpoint", "ass", "wpe", "wps"})
            QVERIFY2(race(20).contains(QString::fromLatin1(m)), m);

        // Every waypoint stands at 0,0, so the file's odometer and the track disagree: said once.
        QVERIFY(!r.distanceGap.isEmpty());
        QVERIFY2(r.distanceGap.contains(QLatin1String("0.10")), qPrintable(r.distanceGap));
        // The three results for the status line are independent: a distance report does not imply
        // that a caption was cut.
        QCOMPARE(r.captionsCut, 0);

        // Exported again, it validates and keeps its members and pictures.
        const QString out = m_dir.filePath(QStringLiteral("example_again.gpx"));
        // The writer returns an optional failure, so std::nullopt means success. schemaProblems
        // likewise gives an empty string for a valid file, and its text shows up in the output
        // when the comparison fails.
        QCOMPARE(write_openrally_gpx(out, r.track, r.title), std::nullopt);
        QCOMPARE(schemaProblems(out), QString());
        const OpenRallyImportResult again = import_openrally_file(out);
        QVERIFY2(again.ok, qPrintable(again.failure.text));
        for (int i = 0; i < r.track.size(); ++i) {
            QCOMPARE(again.track[i].noteView().openrally, r.track[i].noteView().openrally);
            // The file's own pictures written back unchanged; the rest painted.
            const QString tulip = r.track[i].noteView().info.value(OPENRALLY_TULIP_KEY).toString();
            const QString back = again.track[i].noteView().info.value(OPENRALLY_TULIP_KEY).toString();
            // The branch is needed because the export gives a tulip to notes that came without
            // one. Comparing those with the first import would fail: nothing went in, and a
            // painted PNG comes back.
            if (!tulip.isEmpty())
                QCOMPARE(back, tulip);
            else
                QVERIFY(back.startsWith(QLatin1String("data:image/png;base64,")));
            // No such branch here: a missing key gives an invalid QVariant on both sides, so a
            // note without a notes picture has to come back without one.
            QCOMPARE(again.track[i].noteView().info.value(OPENRALLY_NOTES_KEY),
                     r.track[i].noteView().info.value(OPENRALLY_NOTES_KEY));
        }
    }

    // If this fails together with other schema checks, look at the validator or the schema copy
    // first; if it passes, the fault lies in what the writer produced.
    void theSchemaCopyValidatesTheExample()
    {
        // The validator and the copied schema themselves: the format's example passes.
        QCOMPARE(schemaProblems(dataFile(QStringLiteral("openrally/cross-country/example.gpx"))), QString());
    }

    void roundTripKeepsTrackNotesAndPictures()
    {
        const Track original = raceTrack(icons());
        const QString first = m_dir.filePath(QStringLiteral("first.gpx"));
        QCOMPARE(write_openrally_gpx(first, original, QStringLiteral("Giro")), std::nullopt);
        QCOMPARE(schemaProblems(first), QString());
        // The bytes are kept in memory now, as the reference for the second export at the end.
        const QByteArray firstBytes = readAll(first);

        const OpenRallyImportResult r = import_openrally_file(first);
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        QCOMPARE(r.title, QStringLiteral("Giro"));
        QVERIFY2(r.distanceGap.isEmpty(), qPrintable(r.distanceGap));
        QCOMPARE(r.track.size(), original.size());
        // Notes are compared through the metrics, which list the points that carry one. Equal idx
        // values prove that the import put each note back on the very point it came from, not on a
        // neighbour.
        const QList<WaypointMetrics> before = compute_waypoint_metrics(original);
        const QList<WaypointMetrics> after = compute_waypoint_metrics(r.track);
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i].idx, before[i].idx);
            const NoteContent &a = original[before[i].idx].noteView();
            const NoteContent &b = r.track[after[i].idx].noteView();
            // value_or makes a missing caption equal to an empty one. The file cannot tell them
            // apart, because no desc is written for either.
            QCOMPARE(b.testo.value_or(QString()), a.testo.value_or(QString()));
            // The data's members come back; a danger icon alone comes back as the data's danger.
            QVariantMap expected = a.openrally;
            // The data goes first: the junction has danger 1 in its data and an icon of level 2,
            // so 1 stays expected. A note with just the icon gets the icon's level, since that is
            // what the export wrote for it.
            if (!expected.contains(QStringLiteral("danger")))
                if (const auto level = danger_level(a.icone.value_or(QList<IconRecord>())))
                    expected.insert(QStringLiteral("danger"), *level);
            QCOMPARE(b.openrally, expected);
            QVERIFY(b.info.value(OPENRALLY_TULIP_KEY).toString().startsWith(QLatin1String("data:image/png")));
        }
        QCOMPARE(r.track[4].noteView().cap_hdr, std::optional<double>(12.0));

        // Exported again: the very same file (track, notes, captions, CAPs, members, pictures).
        const QString second = m_dir.filePath(QStringLiteral("second.gpx"));
        QCOMPARE(write_openrally_gpx(second, r.track, r.title), std::nullopt);
        QCOMPARE(schemaProblems(second), QString());
        // Comparing bytes asks more than comparing notes: the writer must give the same output for
        // the same track, and the imported pictures must pass through without being encoded anew.
        // A time stamp in the file would break this.
        QCOMPARE(readAll(second), firstBytes);
    }

    void exportWritesCaptionsAndMembersInTheSchemasForm()
    {
        const Track track = raceTrack(icons());
        const QByteArray bytes = openrally_gpx(track, {});
        QCOMPARE(schemaProblemsOf(bytes, m_dir.filePath(QStringLiteral("members.gpx"))), QString());
        // checkOpenRally reads the bytes back into waypoints and decoded pictures, and collects
        // what it objects to in problems. The list is checked before the indexed reads below.
        const OpenRallyFile o = checkOpenRally(bytes);
        QVERIFY2(o.problems.isEmpty(), qPrintable(o.problems.join(QLatin1Char('\n'))));
        // The caption as text for the readers without pictures; none for an empty caption.
        QCOMPARE(o.wpts[0].desc, QStringLiteral("Partenza"));
        QCOMPARE(o.wpts[3].desc, QString());
        QVERIFY(o.wpts[3].notes.isNull());
        QVERIFY(!bytes.contains("<desc></desc>"));
        // Drawings in CDATA; the literal prefix; members in the schema's form and order.
        QVERIFY(bytes.contains("<openrally:tulip><![CDATA[data:image/png;base64,"));
        QVERIFY(bytes.contains("<openrally:notes><![CDATA[data:image/png;base64,"));
        QVERIFY(bytes.contains("<openrally:dss name=\"SS1\"/>"));
        QVERIFY(bytes.contains("<openrally:wpm name=\"W1\" open=\"800\" clear=\"90\"/>"));
        QVERIFY(bytes.contains("<openrally:timecontrol allowed=\"60\"/>"));
        // The schema fixes the order of the elements, so the position in the file matters here and
        // not just the presence: dz, then speed, then the tulip.
        QVERIFY(bytes.indexOf("<openrally:dz/>") < bytes.indexOf("<openrally:speed>50</openrally:speed>"));
        QVERIFY(bytes.indexOf("<openrally:speed>50") < bytes.indexOf("<openrally:tulip>"));
        QCOMPARE(o.wpts[1].danger, QStringLiteral("1")); // the data's, not the icon's 2
        QCOMPARE(o.wpts[2].danger, QString());
    }

    void importedTulipIsWrittenBackUntilTheNoteHasADrawing()
    {
        Track track = raceTrack(icons());
        // A picture no painter would make: a 3 × 2 PNG.
        QImage tiny(3, 2, QImage::Format_ARGB32);
        tiny.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        tiny.save(&buffer, "PNG");
        const QString uri = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        // The size of the picture tells which one was exported. The note on point 6 has nothing
        // drawn, so its waypoint 3 must show 3 × 2; the junction on point 2 has a drawing, so its
        // waypoint 1 must show the painter's full size although the same picture is stored there.
        track[6].note().info.insert(OPENRALLY_TULIP_KEY, uri); // no drawing of its own
        track[2].note().info.insert(OPENRALLY_TULIP_KEY, uri); // junctions and icons
        const QByteArray bytes = openrally_gpx(track, {});
        QCOMPARE(schemaProblemsOf(bytes, m_dir.filePath(QStringLiteral("imported.gpx"))), QString());
        const OpenRallyFile o = checkOpenRally(bytes);
        QCOMPARE(o.wpts[3].tulip.size(), QSize(3, 2));
        QCOMPARE(o.wpts[1].tulip.size(), QSize(OPENRALLY_TULIP_W, OPENRALLY_TULIP_H));
        // A road type chosen is a drawing of its own too.
        track[6].road_type_in = 2;
        // Nothing else changed since the export above, so the switch from 3 × 2 to the full size
        // is due to the road type alone. That value sits on the track point and not in its note,
        // so the check for a drawing has to look at both.
        QCOMPARE(checkOpenRally(openrally_gpx(track, {})).wpts[3].tulip.size(),
                 QSize(OPENRALLY_TULIP_W, OPENRALLY_TULIP_H));
    }

    void roadbookDocumentKeepsTheImportedPictures()
    {
        // Imported, saved as a roadbook and opened again: the next export still has the file's
        // pictures. A picture planted in the document that is not one is dropped on opening.
        const OpenRallyImportResult r =
            import_openrally_file(dataFile(QStringLiteral("openrally/cross-country/example.gpx")));
        QVERIFY(r.ok);
        const QString json = m_dir.filePath(QStringLiteral("kept.json"));
        QVERIFY(save_roadbook_file(json, r.track, {QStringLiteral("kept"), {}}, IconLibrary()).ok);
        OpenedRoadbook opened = open_roadbook_file(json, IconLibrary());
        QCOMPARE(opened.outcome, OpenedRoadbook::Outcome::Opened);
        // Notes are looked up by their number, not by their position in the track. An unknown
        // number gives an empty map, so a contains on it is simply false.
        const auto info = [](const Track &t, int num) {
            for (const TrackPoint &p : t)
                if (p.waypoint_nota.toInt() == num) return p.noteView().info;
            return QVariantMap();
        };
        // Note 19 has a PNG tulip with an SVG notes picture, and note 20 an SVG tulip, so both
        // kinds of data address go through the document.
        for (int num : {19, 20}) {
            QCOMPARE(info(opened.track, num).value(OPENRALLY_TULIP_KEY), info(r.track, num).value(OPENRALLY_TULIP_KEY));
            QCOMPARE(info(opened.track, num).value(OPENRALLY_NOTES_KEY), info(r.track, num).value(OPENRALLY_NOTES_KEY));
        }
        // Note 1 had no tulip in the file, and saving must not store a painted one as if it had
        // been imported.
        QVERIFY(!info(opened.track, 1).contains(OPENRALLY_TULIP_KEY));

        QByteArray doc = readAll(json);
        const QByteArray tulip = info(r.track, 20).value(OPENRALLY_TULIP_KEY).toString().toLatin1();
        // This guards the replacement below. If the document held the address in another spelling,
        // replace would change nothing and the reopened file would still have its real tulip.
        QVERIFY(doc.contains(tulip));
        doc.replace(tulip, "data:text/html;base64,PHNjcmlwdD4=");
        QVERIFY(writeAll(json, doc));
        opened = open_roadbook_file(json, IconLibrary());
        QCOMPARE(opened.outcome, OpenedRoadbook::Outcome::Opened);
        // One bad picture does not cost the document: it opens, loses that entry, and keeps the
        // notes picture of the same note.
        QVERIFY(!info(opened.track, 20).contains(OPENRALLY_TULIP_KEY));
        QVERIFY(info(opened.track, 20).contains(OPENRALLY_NOTES_KEY));
    }

    void captionFit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shrunk"); // below the full size: 1 yes, 0 no, -1 either
        QTest::addColumn<bool>("grown"); // the picture outgrows the box
        QTest::newRow("short") << "PARTENZA" << 0 << false;
        // Either size is accepted here, because whether the caption fits at 24 pixels depends on
        // the widths of the font the machine really has.
        QTest::newRow("fifty characters") << "ATTRAVERSAMENTO TORRENTE PERICOLOSO SASSI MOBILI!" << -1 << false;
        // A word without spaces offers no place to wrap, so at the smallest size the picture has
        // to become wider than the box. The next row outgrows it in height, with 40 repeats of 12
        // characters.
        QTest::newRow("one long word") << "ATTRAVERSAMENTOTORRENTEPERICOLOSOSASSIMOBILIXYZWK" << 1 << true;
        QTest::newRow("many lines") << QString(QStringLiteral("MOLTO LUNGO ")).repeated(40) << 1 << true;
        QTest::newRow("control characters") << QStringLiteral("BIVIO\tA\x01SX\nORA") << 0 << false;
    }

    void captionFit()
    {
        QFETCH(QString, text);
        QFETCH(int, shrunk);
        QFETCH(bool, grown);
        QFont font(QStringLiteral("Segoe UI"));
        const QSizeF box(OPENRALLY_NOTES_W, OPENRALLY_NOTES_H);
        // The numbers are the largest and the smallest size in pixels and the margin on a side.
        // Sizes are tried between 24 and 12; text that still does not fit makes the picture
        // larger.
        const CaptionFit fit = fit_caption(text, font, box, 24, 12, 6.0);
        // Every word whole, in order, on some line: nothing cut, nothing lost.
        QCOMPARE(fit.lines.join(QLatin1Char(' ')), caption_visible_text(text));
        if (shrunk >= 0) QCOMPARE(fit.font.pixelSize() < 24, shrunk == 1);
        QVERIFY(fit.font.pixelSize() >= 12);
        QCOMPARE(fit.size.width() > box.width() || fit.size.height() > box.height(), grown);
        const QFontMetricsF fm(fit.font);
        // The 12 taken off here is twice the margin of 6, left and right; the height below loses
        // the same at top and bottom. The 0.01 absorbs rounding in the floating-point widths.
        for (const QString &line : fit.lines)
            QVERIFY2(fm.horizontalAdvance(line) <= fit.size.width() - 12 + 0.01, qPrintable(line));
        QVERIFY(fit.lines.size() * fit.line_height <= fit.size.height() - 12 + 0.01);
        for (const QChar c : fit.lines.join(QString()))
            QVERIFY(c.category() != QChar::Other_Control);
    }

    void longCaptionPictureKeepsItsMargins()
    {
        // Once the picture stopped after four lines mid-word; the whole caption now lies inside.
        Track track = raceTrack(icons());
        // Waypoint 2 belongs to track point 4, the one with the 49-character caption.
        const OpenRallyFile o = checkOpenRally(openrally_gpx(track, {}));
        const QImage notes = o.wpts[2].notes.convertToFormat(QImage::Format_ARGB32);
        // The margin checks alone would pass on an empty white picture, so a fair amount of ink is
        // asked for first.
        QVERIFY(darkPixels(notes) > 200);
        for (int x = 0; x < notes.width(); ++x) {
            // A dark pixel in the outermost row or column means that the text ran into the edge.
            // The four sides are checked, top and bottom here, left and right below.
            QVERIFY(qGray(notes.pixel(x, 0)) > 128);
            QVERIFY(qGray(notes.pixel(x, notes.height() - 1)) > 128);
        }
        for (int y = 0; y < notes.height(); ++y) {
            QVERIFY(qGray(notes.pixel(0, y)) > 128);
            QVERIFY(qGray(notes.pixel(notes.width() - 1, y)) > 128);
        }
    }

    void captionsOverTheLimitAreCutAndCounted()
    {
        // The waypoints stand in the file at 7.0, 7.02 and 7.01, out of track order, so the
        // 80-character caption belongs to point 2 and the comment text to point 1. The second has
        // both desc and cmt, the third just cmt, and the first no text at all.
        const QByteArray bytes = gpxHead() + trk(kLine) +
                                 wpt(45.0, 7.0, "<openrally:distance>0</openrally:distance>") +
                                 "<wpt lat=\"45.0\" lon=\"7.02\"><desc>" + QByteArray(80, 'x') +
                                 "</desc><cmt>ignored</cmt><extensions><openrally:distance>1.58</openrally:distance>"
                                 "</extensions></wpt><wpt lat=\"45.0\" lon=\"7.01\"><cmt>dal commento</cmt></wpt></gpx>";
        const OpenRallyImportResult r = import_openrally_bytes(bytes, QStringLiteral("cut"));
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        QCOMPARE(r.notes, 3);
        // Captions are counted, not characters: 30 letters are lost here, yet the count is 1.
        QCOMPARE(r.captionsCut, 1);
        QCOMPARE(*r.track[2].noteView().testo, QString(50, QLatin1Char('x')));
        QCOMPARE(*r.track[1].noteView().testo, QStringLiteral("dal commento"));
        QVERIFY(!r.track[0].noteView().testo);
        // 0.02 degrees of longitude at latitude 45 are about 1.57 km, so the file's 1.58 differs
        // by roughly a hundredth and is not reported.
        QVERIFY2(r.distanceGap.isEmpty(), qPrintable(r.distanceGap));
    }

    // The controls XML lets through (DEL, the C1 range) never reach a caption, and are counted
    // for the status line.
    void captionControlsAreLeftOutAndCounted()
    {
        const QByteArray bytes = gpxHead() + trk(kLine) +
                                 "<wpt lat=\"45.0\" lon=\"7.0\"><desc>bivio&#x7f; a sx&#x85;&#x9f;</desc></wpt>"
                                 "<wpt lat=\"45.0\" lon=\"7.02\"><desc>guado</desc></wpt></gpx>";
        const OpenRallyImportResult r = import_openrally_bytes(bytes, QStringLiteral("controls"));
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        // Here the characters are counted, not the captions: one caption held three of them. They
        // vanish without a space in their place, so the spaces around "a" are the ones already in
        // the text.
        QCOMPARE(r.captionControlsRemoved, 3);
        QCOMPARE(*r.track[0].noteView().testo, QStringLiteral("bivio a sx"));
    }

    void encodingsAsLoadGpxReadsThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("caption");
        // Swaps the first line of the common head for a declaration with the given encoding. The
        // caption's bytes go in as they are, so the caller must supply them in that encoding.
        const auto doc = [](const char *encoding, const QByteArray &desc) -> QByteArray {
            return QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n" +
                   gpxHead().mid(gpxHead().indexOf('\n') + 1) + "<wpt lat=\"45\" lon=\"7\"><desc>" + desc +
                   "</desc></wpt>" + wpt(45.0, 7.01, {}) + trk(kLine) + "</gpx>";
        };
        QTest::newRow("UTF-8") << doc("UTF-8", "Pedaggio 5 \xe2\x82\xac \xc3\xa0") << QStringLiteral("Pedaggio 5 € à");
        QTest::newRow("ISO-8859-1") << doc("ISO-8859-1", "Curva \xe0 destra") << QStringLiteral("Curva à destra");
        // This row tells windows-1252 from ISO-8859-1: byte 0x80 is the euro sign in the first and
        // a control character in the second, while 0xe0 is "à" in both.
        QTest::newRow("windows-1252") << doc("windows-1252", "Pedaggio 5 \x80 \xe0") << QStringLiteral("Pedaggio 5 € à");
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        // The document is put together as UTF-8, decoded, and then encoded as a whole, so that the
        // markup is in UTF-16 too and matches its declaration. The encoder adds the byte order
        // mark.
        const QString text = QString::fromUtf8(doc("UTF-16", "Curva \xc3\xa0 destra"));
        QTest::newRow("UTF-16") << QByteArray(utf16(text)) << QStringLiteral("Curva à destra");
    }

    void encodingsAsLoadGpxReadsThem()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, caption);
        const OpenRallyImportResult r = import_openrally_bytes(bytes, QStringLiteral("enc"));
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        QCOMPARE(r.notes, 2);
        QCOMPARE(r.track[0].noteView().testo.value_or(QString()), caption);
    }

    void sharedPointsGoToTheNearestFreeOne()
    {
        // Two waypoints nearest to one point: the later one takes the free point 8 m away.
        const QList<QPair<double, double>> dense = {{45.0, 7.0}, {45.0, 7.0001}, {45.0, 7.01}};
        // B lies 0.8 m from point 0 and about 7 m from point 1. A comes first and takes point 0,
        // so B moves on to point 1 instead of replacing A or being dropped; point 2, some 800 m
        // off, stays without a note.
        const QByteArray bytes = gpxHead() + trk(dense) + wpt(45.0, 7.0, "", "A") + wpt(45.0, 7.00001, "", "B") +
                                 "</gpx>";
        const OpenRallyImportResult r = import_openrally_bytes(bytes, QStringLiteral("near"));
        QVERIFY2(r.ok, qPrintable(r.failure.text));
        QVERIFY(r.track[0].isNote() && r.track[1].isNote() && !r.track[2].isNote());
        QCOMPARE(r.track[1].noteView().info.value(QStringLiteral("wpt_nome")).toString(), QStringLiteral("B"));
    }

    void hostileInputs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The table is shared with the command line case below and with the window's tests, so a
        // new refused file added to it is tried in those places as well.
        for (const HostileOpenRally &h : hostileOpenRallyFiles())
            QTest::newRow(h.name) << h.bytes << h.message;
    }

    void hostileInputs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const OpenRallyImportResult r = import_openrally_bytes(bytes, QStringLiteral("bad"));
        QVERIFY(!r.ok);
        // A refusal hands over no half-read track, so a caller that forgot to check ok would find
        // nothing to load.
        QVERIFY(r.track.isEmpty());
        QCOMPARE(r.failure.title, t(QStringLiteral("openrally_import.title")));
        QVERIFY2(r.failure.text.contains(message), qPrintable(r.failure.text + QStringLiteral("\n≠ ") + message));
    }

    void cliImportsAndRefusesAsTheEditor()
    {
        const QString json = m_dir.filePath(QStringLiteral("example.json"));
        const CliRun ok = runCli({QStringLiteral("openrally-to-roadbook"),
                                  dataFile(QStringLiteral("openrally/cross-country/example.gpx")), QStringLiteral("-o"),
                                  json});
        QVERIFY2(ok.code == 0, ok.err.constData());
        QVERIFY(ok.out.contains("Imported OpenRally GPX with 21 notes"));
        QVERIFY(ok.out.contains("disagree")); // the odometer report, once
        // These bytes are the reference for the loop below, which names the same file as its
        // output. A command that opened or emptied the output before judging the input would be
        // caught by the comparison.
        const QByteArray saved = readAll(json);
        QVERIFY(saved.contains("\"note_count\": 21"));

        // Each refused file: exit 1 with the box's title and message, and the roadbook already
        // there untouched.
        const QString bad = m_dir.filePath(QStringLiteral("bad.gpx"));
        for (const HostileOpenRally &h : hostileOpenRallyFiles()) {
            QVERIFY(writeAll(bad, h.bytes));
            const CliRun refused = runCli({QStringLiteral("openrally-to-roadbook"), bad, QStringLiteral("-o"), json});
            QVERIFY2(refused.code == 1, h.name);
            // The title stands alone on the first line of the error output and the message
            // follows, the same two texts the editor puts in its box.
            QVERIFY2(refused.err.startsWith("Import OpenRally GPX\n"), h.name);
            QVERIFY2(QString::fromUtf8(refused.err).contains(h.message), qPrintable(QString::fromUtf8(refused.err)));
            QCOMPARE(readAll(json), saved);
        }
    }
};

// The class has Q_OBJECT in a source file, so the moc include after this line has to stay for its
// meta-object code to be built.
VEXA_CORE_TEST_MAIN(TestOpenRallyImport)
#include "test_openrallyimport.moc"
