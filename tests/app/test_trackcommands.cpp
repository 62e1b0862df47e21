/*
 * Drives loading, thinning, inverting and saving a GPX track through the main window, with queued
 * answers in place of real dialogs. A test queues its answers in the order the dialogs will
 * appear, calls the command, and then checks the boxes recorded, the status text and the track
 * left behind. Expected results of a load often come from importing the same file again directly,
 * so these checks are about what the window does with an import result. Refusal tests first fill
 * the window with a recognisable earlier track and verify that it survives.
 */
#include <QApplication>

#include "common/paths.h"
#include "testmain.h"
#include "windowfixture.h"

#include "track/gpximport.h"
#include "track/gpxwriter.h"
#include "track/statustext.h"
#include "track/trackmath.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>

using vexa::MainWindow;
using vexa::test::ScriptedDialogs;
using namespace vexa::test;

namespace {

// The same path goes to the scripted file dialog and to import_gpx_file, so the window and the
// expected values are based on one file.
QString corpus(const QString &name)
{
    return realGpx(name);
}

QString status(MainWindow &w)
{
    return w.statusBar()->currentMessage();
}

// Stops the whole program if the file cannot be opened, because QVERIFY contains a plain return
// and cannot be used in a function that returns a value. The file is closed when f goes out of
// scope, so the caller gets the path of a complete file. Folders inside name are not created.
QString writeFile(QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

// A file that cannot be opened gives an empty array, so a missing output shows up as a failed
// comparison with the expected document.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString BLUE_HILLS = QStringLiteral("togeojson__blue_hills.gpx");

} // namespace

// The Track menu's commands through the dialog seam: the boxes, the status texts and the state
// they leave.
class TestTrackCommands : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;
    // One folder for the whole test object, not one per test, so files written by different tests
    // need different names. It is deleted with the object.
    QTemporaryDir m_files;

    // A window holding a previous, edited roadbook with voice notes.
    void givePreviousTrack(MainWindow &w)
    {
        // The 5 points, the name "previous" and the single voice note are what the refusal tests
        // look for afterwards. The modified flag makes carica_gpx ask before anything else; tests
        // not concerned with that question clear it again.
        w.database_traccia = makeTrack(5, 2);
        w.nome_file_gpx = QStringLiteral("previous");
        w.file_modificato_flag = true;
        w.roadbook_caricato = true;
        w.wpt_audio = {QVariantMap{{"audio_id", "audio_001_1"}}};
    }

private Q_SLOTS:
    // Runs before each test and each table row, while m_files is left as it is.
    void init() { m_fx.startCase(); }

    // The dialog, the state and the views after a load; No declines the offer.
    void load()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        // Answers are used in the order they are queued: first the path for the file dialog, then
        // the button for the offer to reduce points.
        d.answer(corpus(BLUE_HILLS));
        d.answerButton(QMessageBox::No);
        w.carica_gpx();

        QCOMPARE(d.shown.size(), 2);
        QCOMPARE(d.shown[0].kind, QStringLiteral("open"));
        QCOMPARE(d.shown[0].title, QStringLiteral("Seleziona un file GPX"));
        QCOMPARE(d.shown[0].dir, vexa::documents_folder());
        QCOMPARE(d.shown[0].filter, QStringLiteral("File GPX (*.gpx)"));

        // A second import of the file supplies the expected text, counts and track. The literal
        // 1243 and 46 in the status check further down keep the test from merely comparing the
        // importer with itself.
        const vexa::GpxImportResult expected = vexa::import_gpx_file(corpus(BLUE_HILLS));
        QCOMPARE(d.shown[1].kind, QStringLiteral("message"));
        QCOMPARE(d.shown[1].icon, QMessageBox::Question);
        QCOMPARE(d.shown[1].title, vexa::t(QStringLiteral("rdp.title")));
        QCOMPARE(d.shown[1].text, expected.offer.text);
        QCOMPARE(d.shown[1].buttons, (QStringList{"Yes", "No"}));
        QCOMPARE(d.shown[1].defaultButton, QStringLiteral("No"));

        QCOMPARE(w.database_traccia.size(), expected.points());
        QCOMPARE(w.num_punti_traccia, expected.points());
        // The track takes its name from the file name without folder and extension, and the title
        // field is filled with the same text.
        QCOMPARE(w.nome_file_gpx, QStringLiteral("togeojson__blue_hills"));
        QCOMPARE(w.title_edit->text(), QStringLiteral("togeojson__blue_hills"));
        QVERIFY(!w.file_modificato_flag);
        QCOMPARE(w.note_totali, expected.notes);
        QCOMPARE(w.lbl_note->text(), QString::number(expected.notes));
        // The full-precision total is compared first. The label is the same number cut to two
        // decimals.
        QCOMPARE(w.km_totali, vexa::total_km(expected.track));
        QCOMPARE(w.lbl_km->text(), QString::number(vexa::total_km(expected.track), 'f', 2));
        QCOMPARE(status(w),
                 QStringLiteral("togeojson__blue_hills — 1243 punti — Caricata traccia con 46 WPT"));
        // The reduction stays available because the offer was declined and the track is
        // unmodified. Inverting is off, as it needs exactly the two end notes.
        QVERIFY(w.act_riduci_punti_rdp->isEnabled());
        QVERIFY(!w.act_inverti_gpx->isEnabled());
    }

    // Yes to the offer thins at once: the modified flag is set and thinning is off.
    void loadAndThin()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        d.answer(corpus(QStringLiteral("ruby-gpx__big.gpx")));
        d.answerButton(QMessageBox::Yes);
        w.carica_gpx();
        // The offer has a wording of its own for a file without waypoints, and names the 7968
        // points present before thinning.
        QCOMPARE(d.last().text, vexa::t(QStringLiteral("rdp.without_waypoints"), {{"points", 7968}}));
        // Just a decrease is required, so a change of threshold does not break the test. The
        // status check below uses the resulting size, not a fixed number.
        QVERIFY(w.database_traccia.size() < 7968);
        QVERIFY(w.file_modificato_flag);
        QVERIFY(!w.act_riduci_punti_rdp->isEnabled());
        QVERIFY(w.act_inverti_gpx->isEnabled());
        QVERIFY2(status(w).startsWith(QStringLiteral("ruby-gpx__big — %1 punti — Duplicati eliminati: ")
                                          .arg(w.database_traccia.size())),
                 qPrintable(status(w)));
        // The two notes kept by the thinning are also the reason why inverting is enabled above.
        QVERIFY(status(w).endsWith(QStringLiteral(" punti; 2 note protette")));
    }

    // The window's route planner association: the lowest candidate after the previous
    // choice, or the message naming the waypoint (its file position when it has no name).
    void explorerAssociation()
    {
        QList<vexa::ImportedWaypoint> list(2);
        // Each candidate pairs a track index with a distance. The first waypoint takes index 2.
        // The second is nearer to 2 (0.5) than to 8 (0.52), but must come later on the track, so
        // it gets 8 and the distance that belongs to it.
        list[0].vexa_passaggi_candidati = QList<vexa::PointMatch>{{2, 1.0}, {8, 1.01}};
        list[1].vexa_passaggi_candidati = QList<vexa::PointMatch>{{2, 0.5}, {8, 0.52}};
        // An empty result means success, and the list has then been filled in place. The function
        // is static, so no window is needed.
        QVERIFY(!MainWindow::_associa_passaggi_gpx_explorer(list, 9));
        QCOMPARE(list[0].indice_traccia, 2);
        QCOMPARE(list[1].indice_traccia, 8);
        QCOMPARE(list[1].distanza_aggancio_m, 0.52);

        // The first call consumed the candidates; the second waypoint now has none after 2.
        list[0].vexa_passaggi_candidati = QList<vexa::PointMatch>{{2, 1.0}};
        // With index 2 taken by the first waypoint, the second has nothing left that lies after
        // it.
        list[1].vexa_passaggi_candidati = QList<vexa::PointMatch>{{2, 0.5}};
        const auto message = MainWindow::_associa_passaggi_gpx_explorer(list, 9);
        // Neither entry is given a name, so list[1] is reported as waypoint 2. value_or turns an
        // unexpected success into an empty string, which fails the comparison instead of reading
        // an empty optional.
        QCOMPARE(message.value_or(QString()),
                 QStringLiteral("Non è possibile associare il waypoint 2 rispettando l'ordine dei passaggi nel "
                                "GPX di Vexa Explorer. Verifica che waypoint e traccia appartengano allo "
                                "stesso percorso."));
    }

    // Unsaved changes: the prompt comes first; Cancel stops before the file dialog.
    void loadAsksBeforeDroppingChanges()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        givePreviousTrack(w);
        d.answerButton(QMessageBox::Cancel);
        w.carica_gpx();
        QCOMPARE(questionsAsked(d), 1);
        // The question is the sole entry recorded, which proves that the file dialog was not
        // opened.
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(w.nome_file_gpx, QStringLiteral("previous"));
    }

    // Cancelling the file dialog keeps everything, the voice notes and the roadbook mark too.
    void loadCancelled()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        givePreviousTrack(w);
        // Agreeing to drop the changes is not yet dropping them: the old track may go just when a
        // new one has been read. The empty path queued next is what a cancelled file dialog
        // returns.
        d.answerButton(QMessageBox::No); // drop the changes
        d.answer(QString());             // then cancel the file dialog
        w.carica_gpx();
        QCOMPARE(w.database_traccia.size(), 5);
        QVERIFY(w.roadbook_caricato);
        QCOMPARE(w.wpt_audio.size(), 1);
    }

    // Covers what can stop a load: a file that is not well-formed, one without a track, waypoints
    // that overlap, bad coordinates and a missing file. The icon is stored as an int and converted
    // back to one for the comparison. The title also tells loadFailures which rows get a further
    // question.
    void loadFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::newRow("not well-formed")
            << corpus("jpx__GPX_invalid_extensions.gpx") << int(QMessageBox::Critical) << "GPX non valido";
        QTest::newRow("no track") << corpus("togeojson__wpt.gpx") << int(QMessageBox::Warning)
                                  << "Traccia non valida";
        QTest::newRow("overlapping waypoints")
            << corpus("gpsbabel__lowrance-v2.gpx") << int(QMessageBox::Warning) << "Waypoint sovrapposti";
        QTest::newRow("many overlapping waypoints")
            << corpus("gpsbabel__expertgps.gpx") << int(QMessageBox::Warning) << "Waypoint sovrapposti";
        QTest::newRow("unreadable coordinates")
            << corpus("togeojson__bad.gpx") << int(QMessageBox::Critical) << "Errore caricamento";
        QTest::newRow("missing file")
            << "/nonexistent/x.gpx" << int(QMessageBox::Critical) << "Errore caricamento";
    }

    // Every refusal shows its box and leaves the previous roadbook whole.
    void loadFailures()
    {
        QFETCH(QString, file);
        QFETCH(int, icon);
        QFETCH(QString, title);
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        givePreviousTrack(w);
        // Without this the question about unsaved changes would come first and take the file path
        // as its answer.
        w.file_modificato_flag = false;
        d.answer(file);
        // Overlapping waypoints are followed by the offer to leave them out: No keeps the refusal.
        const bool overlapping = title == QLatin1String("Waypoint sovrapposti");
        // The overlap case shows two boxes after the file dialog, so it needs two more answers: Ok
        // for the warning and No for the offer.
        if (overlapping) {
            d.answerButton(QMessageBox::Ok);
            d.answerButton(QMessageBox::No);
        }
        // Taken before the load, because loading puts its own text in the status line and a
        // refusal has to restore the earlier one.
        const QString statusBefore = status(w);
        w.carica_gpx();
        QCOMPARE(d.shown.size(), overlapping ? 3 : 2);
        // Index 0 is the file dialog and index 1 the refusal. In the overlap rows d.last() is a
        // different box, the offer that follows.
        const auto &box = d.shown[1];
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.title, title);
        QCOMPARE(box.text, vexa::import_gpx_file(file).failure.text);
        QCOMPARE(box.details, vexa::import_gpx_file(file).failure.details);
        if (overlapping) {
            QCOMPARE(d.last().icon, QMessageBox::Question);
            QCOMPARE(d.last().text, QStringLiteral("Load the track leaving out the overlapping waypoints?"));
            QCOMPARE(d.last().buttons, (QStringList{"Yes", "No"}));
            QCOMPARE(d.last().defaultButton, QStringLiteral("No"));
        }
        // The overlap rows queue an answer for each of their three dialogs. The other rows queue
        // none for the error box, so they are left out of this check.
        if (overlapping) QCOMPARE(d.unanswered, 0);
        // These are the values set by givePreviousTrack. If any of them changed, part of the
        // rejected file or of its clean-up reached the window.
        QCOMPARE(w.database_traccia.size(), 5);
        QCOMPARE(w.nome_file_gpx, QStringLiteral("previous"));
        QVERIFY(w.roadbook_caricato);
        QCOMPARE(w.wpt_audio.size(), 1);
        // The status line no longer says the file is loading.
        QCOMPARE(status(w), statusBefore);
        QVERIFY(!status(w).contains(QStringLiteral("Loading")));
    }

    // Yes after the overlap box loads the track without the colliding waypoints and says how
    // many were left out; the point reduction offer follows as after any load.
    void loadLeavingOutOverlapping_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop planner, 86 waypoints") << corpus("gpsbabel__expertgps.gpx");
        QTest::newRow("marine plotter, 69 waypoints") << corpus("gpsbabel__lowrance-v2.gpx");
    }
    void loadLeavingOutOverlapping()
    {
        QFETCH(QString, file);
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        givePreviousTrack(w);
        w.file_modificato_flag = false;
        d.answer(file);
        // Together with the file path these make four answers for four dialogs. A dialog more,
        // fewer or in another place would shift the answers and break the counts below.
        d.answerButton(QMessageBox::Ok);  // the overlap box
        d.answerButton(QMessageBox::Yes); // leave them out
        d.answerButton(QMessageBox::No);  // no thinning
        w.carica_gpx();
        QCOMPARE(d.unanswered, 0);
        QCOMPARE(d.shown.size(), 4);
        QCOMPARE(d.shown[1].title, QStringLiteral("Waypoint sovrapposti"));
        QCOMPARE(d.shown[3].title, vexa::t(QStringLiteral("rdp.title")));

        vexa::GpxImportOptions skip;
        // The same import with overlapping waypoints skipped gives the result the window should
        // arrive at after the Yes.
        skip.skipOverlapping = true;
        const vexa::GpxImportResult expected = vexa::import_gpx_file(file, skip);
        QVERIFY(expected.ok);
        // Makes sure the sample still has overlaps; with none left out, the rest of the test would
        // prove nothing.
        QVERIFY(expected.leftOut > 0);
        QCOMPARE(d.shown[3].text, expected.offer.text);
        QCOMPARE(w.database_traccia.size(), expected.points());
        QCOMPARE(w.note_totali, expected.notes);
        QVERIFY(!w.file_modificato_flag);
        // A successful load clears the roadbook mark and the old voice notes, the opposite of what
        // loadFailures expects after a refusal.
        QVERIFY(!w.roadbook_caricato);
        QVERIFY(w.wpt_audio.isEmpty());
        QCOMPARE(status(w), vexa::action_status_text(w.nome_file_gpx, expected.points(), expected.statusAction));
        QVERIFY2(status(w).endsWith(QStringLiteral("%1 overlapping waypoints left out").arg(expected.leftOut)),
                 qPrintable(status(w)));
    }

    // A box naming 85 overlapping waypoints lists 15 and keeps the rest in its details, so it
    // fits a 1000-pixel screen with its button.
    void overlapBoxFitsTheScreen()
    {
        const vexa::GpxImportResult r = vexa::import_gpx_file(corpus("gpsbabel__expertgps.gpx"));
        QCOMPARE(r.failure.title, QStringLiteral("Waypoint sovrapposti"));
        // The details hold one waypoint per line with no line break at the end, so the number of
        // lines is the breaks plus one. The box text shows 15 of the 85 and counts the others as
        // (+70).
        QCOMPARE(r.failure.details.count('\n') + 1, 85);
        QVERIFY(r.failure.text.contains(QStringLiteral("\n… (+70)\n")));
        // A real message box is built here, as the scripted dialogs have no size to measure.
        // show() returns at once, where exec() would wait for a click.
        QMessageBox box(QMessageBox::Warning, r.failure.title, r.failure.text, QMessageBox::Ok);
        box.setDetailedText(r.failure.details);
        box.show();
        QVERIFY2(box.height() < 700, qPrintable(QString::number(box.height())));
        const QString shots =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
        // The folder is created first, since saving an image does not create one. The picture is
        // for looking at; whether it was saved does not affect the result.
        QDir().mkpath(shots);
        box.grab().save(QDir(shots).filePath(QStringLiteral("overlap_box.png")));
    }

    // A large file cut off halfway is refused as a whole; nothing of it replaces the track.
    void loadTruncatedLargeFile()
    {
        QByteArray bytes = "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
        // Each point lies 0.00001 degrees north of the one before, and six decimals keep that
        // step, so all 200000 latitudes differ.
        for (int i = 0; i < 200000; ++i)
            bytes += QStringLiteral("<trkpt lat=\"%1\" lon=\"7.0\"><ele>1</ele></trkpt>\n")
                         .arg(45.0 + i * 1e-5, 0, 'f', 6)
                         .toLatin1();
        bytes += "</trkseg></trk></gpx>\n";
        // Half of the bytes still contain a great many complete points, but the closing tags are
        // gone. A reader that handed over points as it went would have replaced the track before
        // meeting the error.
        const QString path = writeFile(m_files, QStringLiteral("cut.gpx"), bytes.left(bytes.size() / 2));
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        givePreviousTrack(w);
        w.file_modificato_flag = false;
        d.answer(path);
        w.carica_gpx();
        QCOMPARE(d.last().title, QStringLiteral("GPX non valido"));
        // Just the beginning is compared, because the rest of the message carries the detail of
        // the reading error.
        QVERIFY(d.last().text.startsWith(QStringLiteral("Errore nella lettura del GPX:\n")));
        QCOMPARE(w.database_traccia.size(), 5);
        QCOMPARE(w.nome_file_gpx, QStringLiteral("previous"));
    }

    void reduceRefusals()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        givePreviousTrack(w);
        // Both reasons to refuse hold here, a loaded roadbook and unsaved changes. The roadbook is
        // tested first and is reported in the status line alone, without a box.
        w.riduci_punti_rdp(w.soglia_rdp_default);
        QCOMPARE(status(w),
                 QStringLiteral("previous — 5 punti — Riduzione punti non consentita su un roadbook."));
        QVERIFY(d.shown.isEmpty());

        // Removing the roadbook mark leaves the modified flag as the remaining reason, and this
        // one is reported in a box.
        w.roadbook_caricato = false;
        w.riduci_punti_rdp(w.soglia_rdp_default);
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.last().icon, QMessageBox::Warning);
        QCOMPARE(d.last().title, QStringLiteral("Operazione non consentita"));
        QCOMPARE(d.last().text,
                 QStringLiteral("Il file è stato modificato. Salva o ricarica prima di ridurre i punti."));
        QCOMPARE(w.database_traccia.size(), 5);
    }

    void nothingToReduce()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        w.database_traccia = makeTrack(3, 0);
        w.database_traccia[0].waypoint_nota = 1;
        w.database_traccia[2].waypoint_nota = 2;
        w.nome_file_gpx = QStringLiteral("giro");
        // The track was assigned directly, so the menu rules have not run and the entry is still
        // disabled as built. trigger() does nothing on a disabled action.
        w.act_riduci_punti_rdp->setEnabled(true);
        w.act_riduci_punti_rdp->trigger();
        QCOMPARE(status(w), QStringLiteral("Nessun punto da ridurre: giro (3 punti)"));
        // A reduction that removes nothing must not mark the track as changed.
        QVERIFY(!w.file_modificato_flag);
    }

    void invert()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        w.database_traccia = makeTrack(6, 3);
        w.nome_file_gpx = QStringLiteral("giro");
        // Called directly, not through the menu, to show that the command checks the notes itself
        // even when the menu state is not there to prevent it.
        w.inverti_gpx();
        QCOMPARE(d.last().icon, QMessageBox::Warning);
        QCOMPARE(d.last().title, QStringLiteral("Operazione non consentita"));
        QCOMPARE(d.last().text,
                 QStringLiteral("Puoi invertire solo se esistono le sole due note iniziali/finali."));
        QVERIFY(!w.file_modificato_flag);

        // Turns the three notes into the two the command accepts, with number 2 on the last of the
        // 6 points.
        w.database_traccia[1].waypoint_nota = vexa::nullValue();
        w.database_traccia[5].waypoint_nota = 2;
        w.database_traccia[2].waypoint_nota = vexa::nullValue();
        // Read before the inversion, since afterwards this point should be the first one.
        const double lastLat = w.database_traccia.last().lat_trackpoint;
        w.update_menu_traccia();
        QVERIFY(w.act_inverti_gpx->isEnabled());
        w.act_inverti_gpx->trigger();
        QCOMPARE(w.database_traccia.first().lat_trackpoint, lastLat);
        QVERIFY(w.file_modificato_flag);
        QCOMPARE(w.lbl_note->text(), QStringLiteral("2"));
        QCOMPARE(status(w), QStringLiteral("giro — 6 punti — Invertita la traccia"));
        // The single box is the refusal from the first half; the accepted inversion must not show
        // another.
        QCOMPARE(d.shown.size(), 1);
    }

    void saveWithoutTrack()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        w.salva_gpx();
        // One entry, and it is the warning: the check for a track comes before the save dialog,
        // for which no answer is queued.
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.last().icon, QMessageBox::Warning);
        QCOMPARE(d.last().title, QStringLiteral("Nessuna traccia"));
        QCOMPARE(d.last().text, QStringLiteral("Carica prima una traccia."));
    }

    // The proposal, the extension added, the bytes written and the status; the modified flag
    // stays as it was.
    void save()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        w.database_traccia = makeTrack(4, 2);
        w.nome_file_gpx = QStringLiteral("sorgente");
        w.file_modificato_flag = true;
        // The folder of the last roadbook is where the save dialog should start. Neither rb nor
        // doc.json exists, as just the path is used.
        w.last_roadbook_path = m_files.filePath(QStringLiteral("rb/doc.json"));
        // The proposed name comes from the title, not from the source name: outer spaces removed,
        // lower case, inner spaces turned into hyphens, which gives giro-del-lago.gpx.
        w.title_edit->setText(QStringLiteral("  Giro del Lago  "));
        // Chosen without an extension, so the file has to appear as trip.gpx.
        const QString chosen = m_files.filePath(QStringLiteral("trip"));
        d.answer(chosen);
        w.act_salva_gpx->trigger();
        QCOMPARE(d.shown[0].kind, QStringLiteral("save"));
        QCOMPARE(d.shown[0].title, QStringLiteral("Salva traccia GPX"));
        QCOMPARE(d.shown[0].dir, m_files.filePath(QStringLiteral("rb/giro-del-lago.gpx")));
        QCOMPARE(d.shown[0].filter, QStringLiteral("File GPX (*.gpx)"));
        // The document is written with the source name "sorgente", although the proposed file name
        // was taken from the title.
        QCOMPARE(readAll(chosen + QStringLiteral(".gpx")),
                 vexa::gpx_document(w.database_traccia, QStringLiteral("sorgente")));
        QCOMPARE(status(w), QStringLiteral("sorgente — 4 punti — Salvata traccia GPX"));
        QVERIFY(w.file_modificato_flag);
    }

    void saveFailure()
    {
        ScriptedDialogs d;
        MainWindow w(&d, nullptr, m_fx.options());
        w.database_traccia = makeTrack(4, 2);
        // An ordinary file is used where a folder is expected, so out.gpx cannot be created below
        // it. This does not depend on the permissions of the account running the test.
        const QString blocker = writeFile(m_files, QStringLiteral("plainfile"), "x");
        d.answer(QString(blocker + QStringLiteral("/out.gpx")));
        w.salva_gpx();
        // The save dialog and then the error box. The end of the error text comes from the failure
        // itself, so just its beginning is compared.
        QCOMPARE(d.shown.size(), 2);
        QCOMPARE(d.last().icon, QMessageBox::Critical);
        QCOMPARE(d.last().title, QStringLiteral("Salva traccia GPX"));
        QVERIFY(d.last().text.startsWith(QStringLiteral("Impossibile salvare il file GPX:\n")));
        // A failed write must not leave a status line that reports success.
        QVERIFY(!status(w).contains(QStringLiteral("Salvata")));
    }
};

// Ties the class to the test program; the generated moc code is included after it because the
// class is declared in this source file.
VEXA_GUI_TEST_MAIN(TestTrackCommands)
#include "test_trackcommands.moc"
