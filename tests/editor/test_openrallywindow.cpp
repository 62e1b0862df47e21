/*
 * Drives the main window through the import of an OpenRally GPX file, from the menu, by a drop and
 * from the recent files, with scripted answers in place of real dialogs. foreignRoadbook builds
 * the good file, which is written once for the class and edited in memory to make refused ones.
 * The good cases follow the file into the track, the title, the recent files and the sheet, where
 * the imported tulip shows faintly behind the note's own drawing. The refused cases start from a
 * roadbook already in the window and check that it stays as it was.
 */
#include <QApplication>

#include "../app/windowfixture.h"
#include "editorfixtures.h"
#include "editorwindowfixtures.h"
#include "openrallyhostile.h"
#include "testmain.h"

#include "common/catalogue.h"
#include "common/recentfiles.h"
#include "files/openrallyexport.h"
#include "files/openrallyimport.h"
#include "sheet/noterow.h"
#include "sheet/sheet.h"
#include "sheet/vectorcanvas.h"

#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QStatusBar>

using namespace vexa;
using namespace vexa::test;

namespace {

// A foreign roadbook: three waypoints on a track, the middle one with a tulip drawn in SVG (a
// thick blue turn to the right) that the organiser will redraw.
QByteArray foreignRoadbook()
{
    // The blue is strong and not a grey, so that the test can recognise the picture by colour
    // after it has been faded on the sheet.
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"220\" height=\"159\" viewBox=\"0 0 220 159\">"
        "<path d=\"M110 150 L110 80 L180 40\" stroke=\"#1030c0\" stroke-width=\"12\" fill=\"none\"/>"
        "<circle cx=\"110\" cy=\"80\" r=\"9\" fill=\"#1030c0\"/></svg>";
    // The refused cases change this text with literal replacements. If the namespace version, the
    // distance 0.39 or the start of the wpm element is spelled differently here, a replacement
    // finds nothing and its case becomes a valid file.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"other\" "
                     "xmlns:openrally=\"http://www.openrally.org/xmlschemas/GpxExtensions/v1.0.3\">\n"
                     "<metadata><name>Baja Test</name></metadata>\n";
    const double lons[] = {7.0, 7.005, 7.01};
    const char *captions[] = {"Partenza", "Bivio a destra, pista", "Arrivo"};
    for (int i = 0; i < 3; ++i) {
        // 0.005 degrees of longitude at latitude 45 are about 0.39 km, so the odometer reads 0.00,
        // 0.39 and 0.78 and agrees with the track.
        out += "<wpt lat=\"45.0\" lon=\"" + QByteArray::number(lons[i], 'f', 6) + "\"><desc>" + captions[i] +
               "</desc><extensions><openrally:distance>" + QByteArray::number(i * 0.39, 'f', 2) +
               "</openrally:distance>";
        // The raw SVG goes into CDATA, so the parser sees the drawing as text and not as child
        // elements of the tulip.
        if (i == 1)
            out += "<openrally:cap>60</openrally:cap><openrally:tulip><![CDATA[" + svg +
                   "]]></openrally:tulip><openrally:wpm open=\"800\" clear=\"90\"/>";
        out += "</extensions></wpt>\n";
    }
    out += "<trk><trkseg>";
    // Eleven points, 0.001 degrees apart from 7.000 to 7.010. The waypoints fall exactly on points
    // 0, 5 and 10, which is why the tests look for note 2 at index 5.
    for (int i = 0; i <= 10; ++i)
        out += "<trkpt lat=\"45.0\" lon=\"" + QByteArray::number(7.0 + 0.001 * i, 'f', 6) + "\"/>";
    return out + "</trkseg></trk></gpx>\n";
}

} // namespace

class TestOpenRallyWindow : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;
    QTemporaryDir m_dir;
    // Written once before the first case and read by the others; the refused cases write to a file
    // of their own.
    QString m_foreign;

private Q_SLOTS:
    void initTestCase()
    {
        m_foreign = m_dir.filePath(QStringLiteral("baja.gpx"));
        QVERIFY(writeAll(m_foreign, foreignRoadbook()));
    }

    void init()
    {
        m_fx.startCase();
        // The recent files outlast the object that reads them, so without this the entries of one
        // case would still be there in the next, where the first entry or an empty list is
        // expected.
        RecentFiles().clear();
    }

    void importThroughTheMenuShowsTheImportedTulip()
    {
        // Declared before the window, and so destroyed after it: the window holds a pointer to the
        // dialogs. The answer has to be queued before the action is triggered, because the dialog
        // asks for it during the trigger.
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        w.show();
        d.answer(m_foreign);
        w.act_importa_openrally->trigger();
        QCOMPARE(d.shown.first().kind, QStringLiteral("open"));
        QCOMPARE(int(w.database_traccia.size()), 11);
        QCOMPARE(w.title_edit->text(), QStringLiteral("Baja Test"));
        // A fresh import counts as unmodified, so closing or opening another file right after it
        // need not ask about changes.
        QVERIFY(!w.file_modificato_flag);
        QCOMPARE(RecentFiles().entries().first(), (RecentFile{QFileInfo(m_foreign).absoluteFilePath(), FileKind::OpenRally}));
        // The notes are exactly the waypoints: no extra first or last note as for a bare track.
        QTRY_COMPARE_WITH_TIMEOUT(w._note_idx_by_num.size(), 3, 30000);
        QCOMPARE(w._note_idx_by_num.value(2), 5);
        const TrackPoint &p = w.database_traccia[5];
        QCOMPARE(*p.noteView().testo, QStringLiteral("Bivio a destra, pista"));
        QCOMPARE(p.noteView().cap_hdr, std::optional<double>(60.0));
        QCOMPARE(p.noteView().openrally.value(QStringLiteral("wpm")).toMap().value(QStringLiteral("open")).toInt(), 800);

        // The sheet shows the imported tulip faded under the note's own drawing; others none.
        VectorCanvas *c = w.sheet->row(2)->canvasB;
        QVERIFY(!c->backdrop().isNull());
        // Note 1 came without a tulip, so its canvas must have no backdrop; this rules out a
        // picture set on the wrong row.
        QVERIFY(w.sheet->row(1)->canvasB->backdrop().isNull());
        QImage shown = c->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int faintBlue = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                // The original blue has 16 red and 192 blue, far beyond the difference of 60 asked
                // for. The alpha range is what proves the fading: drawn at full strength the
                // pixels would have alpha 255 and not be counted.
                const QColor px = shown.pixelColor(x, y);
                // The picture's blue at a fraction of its strength over the row's ground.
                faintBlue += px.blue() > px.red() + 60 && px.alpha() > 30 && px.alpha() < 130;
            }
        // Saved before the check below, so that the picture can be looked at even when the count
        // fails. Without the environment variable nothing is written.
        if (const QString dir = qEnvironmentVariable("VEXA_OPENRALLY_SCREENSHOT"); !dir.isEmpty())
            shown.save(QDir(dir).filePath(QStringLiteral("openrally_imported_only.png")));
        QVERIFY2(faintBlue > 500, qPrintable(QString::number(faintBlue)));

        // The organiser redraws over it; a screenshot of that state on request.
        w.sheet->set_recent_note(2);
        // The junction goes to the note marked as recent, so note 2 has to be chosen first. The
        // result is waited for instead of read at once.
        w.sheet->add_junction();
        QTRY_VERIFY_WITH_TIMEOUT(!w.database_traccia[5].noteView().bivio.isEmpty(), 30000);
        if (const QString dir = qEnvironmentVariable("VEXA_OPENRALLY_SCREENSHOT"); !dir.isEmpty()) {
            w.resize(1400, 800);
            w.sheet->_ensure_note_visible(2, false);
            QTest::qWait(200);
            w.grab().save(QDir(dir).filePath(QStringLiteral("openrally_imported_tulip.png")));
            c->grab().save(QDir(dir).filePath(QStringLiteral("openrally_imported_tulip_row.png")));
        }

        // The command removes it, and undo brings it back.
        w.rimuovi_tulip_importato();
        QVERIFY(c->backdrop().isNull());
        QVERIFY(!w.database_traccia[5].noteView().info.contains(OPENRALLY_TULIP_KEY));
        QVERIFY(w.file_modificato_flag);
        w.act_undo->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.database_traccia[5].noteView().info.contains(OPENRALLY_TULIP_KEY), 30000);
        // The canvas is asked for again by row number instead of through c, so the check holds
        // even if undo builds the row anew.
        QTRY_VERIFY_WITH_TIMEOUT(!w.sheet->row(2)->canvasB->backdrop().isNull(), 30000);
    }

    void dropImportsAnOpenRallyFileAsARoadbook()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        w.show();
        dropFiles(w.note_scroll->viewport(), {m_foreign});
        QTRY_COMPARE_WITH_TIMEOUT(int(w.database_traccia.size()), 11, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w._note_idx_by_num.size(), 3, 30000);
        // Not the bare-track load: no thinning offer was made.
        for (const auto &s : d.shown)
            QVERIFY2(s.title != t(QStringLiteral("rdp.title")), qPrintable(s.text));
        QCOMPARE(RecentFiles().entries().first().kind, FileKind::OpenRally);

        // Opened again from the recent files, through the unsaved-changes prompt.
        w.file_modificato_flag = true;
        d.clear();
        // Cancel at the prompt must stop the load before anything changes. The dialogs were
        // cleared just before, so the single question counted below belongs to this opening, and
        // the flag still being set shows that the edited roadbook stayed.
        d.answerButton(QMessageBox::Cancel);
        w._open_recent(m_foreign, FileKind::OpenRally);
        QCOMPARE(questionsAsked(d), 1);
        QVERIFY(w.file_modificato_flag);
    }

    void refusedFilesLeaveTheRoadbook_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fragment");
        QByteArray plain = foreignRoadbook();
        // Both replacements are needed. With just the declaration gone, the prefix would be
        // undeclared and the file would fail as broken XML; without the prefixes too, it is
        // well-formed GPX that has no OpenRally elements.
        plain.replace("xmlns:openrally=\"http://www.openrally.org/xmlschemas/GpxExtensions/v1.0.3\"", "");
        plain.replace("openrally:", "");
        QTest::newRow("no namespace") << plain << QStringLiteral("OpenRally extensions");
        QByteArray old = foreignRoadbook();
        old.replace("v1.0.3", "v1.0.2");
        QTest::newRow("v1.0.2") << old << QStringLiteral("v1.0.2");
        QByteArray abc = foreignRoadbook();
        abc.replace("<openrally:distance>0.39</openrally:distance>", "<openrally:distance>abc</openrally:distance>");
        QTest::newRow("distance abc") << abc << QStringLiteral("\"abc\"");
        QByteArray html = foreignRoadbook();
        // The markup in the address is escaped, so the XML itself is fine and the refusal is about
        // the kind of picture.
        html.replace("<openrally:wpm", "<openrally:notes>data:text/html,&lt;b&gt;</openrally:notes><openrally:wpm");
        QTest::newRow("html picture") << html << QStringLiteral("text/html");
        // And every file of the import's own table, with its whole message.
        for (const HostileOpenRally &h : hostileOpenRallyFiles())
            QTest::newRow(h.name) << h.bytes << h.message;
    }

    void refusedFilesLeaveTheRoadbook()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fragment);
        const QString path = m_dir.filePath(QStringLiteral("refused.gpx"));
        QVERIFY(writeAll(path, bytes));
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        // Five points and the title "Mine" cannot be confused with the import's eleven points and
        // "Baja Test", so a partial load would show in either.
        w.database_traccia = makeTrack(5, 2);
        w.title_edit->setText(QStringLiteral("Mine"));
        d.answer(path);
        w.act_importa_openrally->trigger();
        // Two dialogs: the file choice and one box with the refusal. A third would mean that the
        // same fault was reported twice.
        QCOMPARE(d.shown.size(), 2);
        QCOMPARE(d.last().title, t(QStringLiteral("openrally_import.title")));
        QVERIFY2(d.last().text.contains(fragment), qPrintable(d.last().text));
        QCOMPARE(int(w.database_traccia.size()), 5);
        QCOMPARE(w.title_edit->text(), QStringLiteral("Mine"));
        // A refused file must not be offered again, so it is not entered in the recent files.
        QVERIFY(RecentFiles().entries().isEmpty());
        QCOMPARE(w.statusBar()->currentMessage(), QString()); // no "Loading…" left behind
    }
};

VEXA_GUI_TEST_MAIN(TestOpenRallyWindow)
#include "test_openrallywindow.moc"
