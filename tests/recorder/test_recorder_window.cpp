// The Import menu in the window: the recorder pack replaces the track only when it is sound,
// the voice notes replace only the marker lists.
#include <QApplication>

#include "common/paths.h"
#include "packfixture.h"
#include "testmain.h"
#include "windowfixture.h"

#include "track/trackmath.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

using namespace vexa;
using namespace vexa::test;

// Each test queues its dialog answers before it triggers an import, then reads the record of what
// was shown. This checks which boxes came up, and in what order, as well as the state left in the
// window.
class TestRecorderWindow : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;
    // Holds the archives and lists the tests write, and is removed with the test object.
    QTemporaryDir m_dir;
    // Written once in initTestCase and only read afterwards, so the tests can share it.
    QString m_pack;

    // Stops the whole run when the archive cannot be written, since the checks after it would say
    // nothing about the window.
    QString zip(const QString &name, const Members &members)
    {
        const QString path = m_dir.filePath(name);
        if (!writeZip(path, members)) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The window gets a pointer to the dialogs, so they must outlive it. Each test declares d
    // before w, and locals are destroyed in reverse order.
    std::unique_ptr<MainWindow> window(ScriptedDialogs &d)
    {
        return std::make_unique<MainWindow>(&d, nullptr, m_fx.options());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // With points 20 m apart, waypoint 1 at 41 m goes to point 2, waypoint 2 at 101 m to point
        // 5, and waypoint 3 at 99 m to point 5 as well. That gives one collision. The recording
        // r3.m4a is named by a note but is not in the archive.
        const QList<FixtureWpt> wpts{
            {offset(41, 2), "1", {}, {}}, {offset(101, 2), "2", {}, {}}, {offset(99, 1), "3", {}, {}}};
        m_pack = zip(QStringLiteral("drive.zip"),
                     {{"drive.gpx", gpxBytes(straightTrack(10), wpts)},
                      {"drive_audio_notes.json",
                       notesJson({note(1, "r1.m4a", offset(41, 2), 1), note(2, "r2.m4a", offset(101, 2), 2),
                                  note(3, "r3.m4a", offset(99, 1), 3)})},
                      {"r1.m4a", "x"},
                      {"r2.m4a", "x"}});
    }
    void init() { m_fx.startCase(); }

    void importReplacesTrack()
    {
        ScriptedDialogs d;
        auto w = window(d);
        // The old track, marker list and roadbook flag are set to values that differ from what a
        // good import leaves, so each check below proves a change.
        w->database_traccia = makeTrack(5, 2);
        w->wpt_audio = {QVariantMap{{"audio_id", "old"}}};
        w->roadbook_caricato = true;
        // An edit is committed first so that the undo stack holds one entry. Without it the empty
        // stack checked after the import would prove nothing.
        w->edit_history->reset(true);
        w->edit_history->begin(QStringLiteral("undo.thinning"), EditHistory::Refresh::WholeTrack);
        w->database_traccia.removeLast();
        QVERIFY(w->edit_history->commit());
        QCOMPARE(w->edit_history->stack().count(), 1);
        d.answer(m_pack); // the file dialog
        w->act_importa_recorder->trigger();

        QCOMPARE(d.shown[0].kind, QStringLiteral("open"));
        QCOMPARE(d.shown[0].title, QStringLiteral("Importa da Vexa Recorder"));
        QCOMPARE(d.shown[0].filter, QStringLiteral("Archivio Vexa Recorder (*.zip)"));
        QCOMPARE(d.shown[0].dir, vexa::documents_folder());
        QStringList titles;
        // The first entry is the file dialog, checked above, so the titles start from the second.
        for (const auto &s : d.shown.mid(1))
            titles << s.title;
        QCOMPARE(titles, (QStringList{"Waypoint sovrapposti", "Import from Vexa Recorder", t("rdp.title")}));
        // Waypoint 3 is named because waypoint 2 comes earlier in the GPX and already holds point
        // 5.
        QCOMPARE(d.shown[1].text,
                 QStringLiteral("Alcuni waypoint vocali sono stati associati allo stesso trackpoint:\n\n3"));
        QCOMPARE(d.shown[3].defaultButton, QStringLiteral("No"));

        QCOMPARE(w->database_traccia.size(), 10);
        QCOMPARE(w->nome_file_gpx, QStringLiteral("drive"));
        QCOMPARE(w->title_edit->text(), QStringLiteral("drive"));
        // The four notes are the start, points 2 and 5, and the finish; the third waypoint adds
        // none because it shares point 5.
        QCOMPARE(w->note_totali, 4);
        QCOMPARE(w->lbl_note->text(), QStringLiteral("4"));
        QCOMPARE(w->num_punti_traccia, 10);
        QVERIFY(w->wpt_audio.isEmpty());
        QVERIFY(!w->roadbook_caricato);
        QVERIFY(!w->file_modificato_flag);
        QCOMPARE(w->edit_history->stack().count(), 0); // a new track: nothing to undo

        // No unsaved changes: the next import asks no question.
        d.clear();
        // A null path from the file dialog ends the import there, so one dialog is recorded and no
        // question.
        d.answer(QString());
        w->importa_da_vexa_recorder();
        QCOMPARE(questionsAsked(d), 0);
        QCOMPARE(d.shown.size(), 1);
    }

    // A refused pack leaves the track, the notes and the voice notes as they were.
    void refusalKeepsTrack()
    {
        ScriptedDialogs d;
        auto w = window(d);
        w->database_traccia = makeTrack(5, 2);
        w->nome_file_gpx = QStringLiteral("before");
        w->wpt_audio = {QVariantMap{{"audio_id", "old"}}};
        // The archive has a sound GPX but no voice-note list, so the refusal comes from the
        // missing list alone.
        const QString bad = zip(QStringLiteral("bad.zip"), {{"a.gpx", gpxBytes(straightTrack(3))}});
        w->importa_da_vexa_recorder(bad); // a path: no file dialog
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.last().icon, QMessageBox::Warning);
        QCOMPARE(d.last().text, QStringLiteral("Lo ZIP deve contenere un solo file *_audio_notes.json."));
        QCOMPARE(w->database_traccia.size(), 5);
        // The count of notes shows that the points kept their contents, not just their number.
        QCOMPARE(count_notes(w->database_traccia), 2);
        QCOMPARE(w->nome_file_gpx, QStringLiteral("before"));
        QCOMPARE(w->wpt_audio.size(), 1);
    }

    void unsavedChangesAsked()
    {
        ScriptedDialogs d;
        auto w = window(d);
        w->database_traccia = makeTrack(5, 2);
        w->file_modificato_flag = true;
        w->roadbook_caricato = true;
        d.answerButton(QMessageBox::Cancel);
        w->importa_da_vexa_recorder();
        QCOMPARE(questionsAsked(d), 1);
        // Cancel stops the import before the file dialog, so the question is the only entry.
        QCOMPARE(d.shown.size(), 1);
        QVERIFY(!w->roadbook_caricato); // cleared before any question
        QCOMPARE(w->database_traccia.size(), 5);
    }

    void voiceNotes()
    {
        ScriptedDialogs d;
        auto w = window(d);
        // Without a track: the warning and no dialog.
        w->importa_note_audio();
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.last().text, t("audio_import.open_track_first"));

        // Builds ten points on the pack's own line and numbers just the two ends: i = 0 gets note
        // 1, i = 9 gets note 2, and the points between get a null value. The temporary track lives
        // until the loop ends.
        for (const TrackPoint &p : [] {
                 Track tr;
                 const GeoPosList g = straightTrack(10);
                 for (int i = 0; i < g.size(); ++i) {
                     TrackPoint p;
                     p.indice = i;
                     p.lat_trackpoint = g[i].lat;
                     p.lon_trackpoint = g[i].lon;
                     p.waypoint_nota = i == 0 || i == 9 ? QVariant(i ? 2 : 1) : nullValue();
                     tr << p;
                 }
                 return tr;
             }())
            w->database_traccia << p;
        d.clear();
        d.answer(m_pack);
        w->act_importa_audio->trigger();
        QCOMPARE(d.shown[0].title, QStringLiteral("Import Vexa Recorder voice notes"));
        QCOMPARE(d.shown[0].filter,
                 QStringLiteral("Vexa Recorder (*.zip *_audio_notes.json);;Archivio ZIP (*.zip);;"
                                "JSON note audio (*_audio_notes.json)"));
        QCOMPARE(d.last().title, QStringLiteral("Import voice notes"));
        // All three notes lie within about 2.3 m of a track point. Notes 2 and 3 are both placed
        // though point 5 is nearest to each, so the one-waypoint-per-point rule of the pack import
        // does not apply here. Only r3.m4a is missing.
        QVERIFY2(d.last().text.startsWith(QStringLiteral("Voice notes imported: 3\nNot positioned: 0\n"
                                                         "Missing audio files: 1")),
                 qPrintable(d.last().text));
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Imported 3 voice notes"));
        QCOMPARE(w->wpt_audio.size(), 3);
        QVERIFY(!w->file_modificato_flag);

        // Importing again replaces the markers; a failure keeps them.
        const QString bare = m_dir.filePath(QStringLiteral("one_audio_notes.json"));
        QFile f(bare);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // This note is 5 m east but 50 m north of the line, too far to be placed. It must end up
        // in the list of unplaced markers while the three earlier ones disappear.
        f.write(notesJson({note(7, "r7.m4a", offset(5, 50))}));
        // Closing flushes the bytes to disk before the window opens the same path.
        f.close();
        w->importa_note_audio(bare);
        QCOMPARE(w->wpt_audio.size(), 0);
        QCOMPARE(w->wpt_audio_non_collocati.size(), 1);
        w->importa_note_audio(zip(QStringLiteral("nolist.zip"), {{"x.txt", "x"}}));
        QCOMPARE(d.last().text, t("audio_import.one_json_required"));
        // The archive without a list is refused, so the unplaced marker from the import before it
        // is still there.
        QCOMPARE(w->wpt_audio_non_collocati.size(), 1);
    }
};

// The class is declared in this source file, so the moc output included below is what makes its
// slots known to Qt.
VEXA_GUI_TEST_MAIN(TestRecorderWindow)
#include "test_recorder_window.moc"
