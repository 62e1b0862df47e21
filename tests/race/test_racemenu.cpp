/*
 * Drives a real MainWindow through its Race menu, the context menu of the rows and the findings
 * dock, with scripted answers in place of dialogs and a fake page in place of the map. A test
 * builds its own window over a small track, queues the answers, triggers an entry and then looks
 * at three places that must agree: the race data in the track, the tags and marks in the row, and
 * the undo stack. Answers have to be queued before the trigger, because the question is asked
 * while the action runs. Tests that write race data straight into the track bypass the undo stack
 * and must rebuild the rows themselves.
 */
#include <QApplication>

#include "../edit/edittrack.h"
#include "../edit/fakemappage.h"
#include "app/mainwindow.h"
#include "common/catalogue.h"
#include "map/pointedit.h"
#include "scripteddialogs.h"
#include "sheet/noterow.h"
#include "sheet/racemarks.h"
#include "testmain.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTextEdit>
#include <QUndoStack>
#include <QtTest>

#include <memory>

using namespace vexa;
using vexa::test::FakeMapPage;
using vexa::test::ScriptedDialogs;

// The Race menu and the row menu as the window wires them: each edit one undo step, the tags
// and danger marks in the rows, the danger icons, and the findings dock.
class TestRaceMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The window is given pointers to the dialogs and the page, so both must outlive it. The tests
    // declare them before the window, which makes them go last.
    std::unique_ptr<MainWindow> window(ScriptedDialogs &dialogs, FakeMapPage &page)
    {
        MainWindowOptions o;
        o.loadMap = false;
        o.programDir = m_dir.path();
        auto w = std::make_unique<MainWindow>(&dialogs, nullptr, o);
        // Tests compare Italian words such as "Gara", so the language is fixed and not left to the
        // machine's settings.
        w->set_language(QStringLiteral("it"));
        w->_connect_points_to_map(page, nullptr);
        // Notes and plain points alternate: notes 1, 2, 3 and 4 sit at track indices 0, 2, 4 and
        // 6. Tests that write to database_traccia directly rely on this.
        w->database_traccia = vexa::test::makeTrack(QStringLiteral("n p n p n p n"));
        // Starts the document as unmodified, so that a flag set later can only come from the
        // test's own edits.
        w->file_modificato_flag = false;
        w->refresh_after_track_change(RefreshKind::Load);
        QCoreApplication::processEvents();
        return w;
    }

    // Goes from note number to track index at the time of the call and returns a copy, so a result
    // taken before an edit does not follow it.
    static QVariantMap race(MainWindow &w, int num)
    {
        return w.database_traccia[w._note_idx_by_num.value(num)].noteView().openrally;
    }
    // Reads the tags from the row's widget and not from the track, so it also proves that the row
    // was refreshed.
    static QStringList tags(MainWindow &w, int num)
    {
        return w._note_widgets_by_num.value(num)->tag_strip->texts();
    }
    // The Race menu as it opens for the current note.
    static QAction *raceEntry(MainWindow &w, int num, const QString &name)
    {
        // The entries act on the current note, so it is set first. Emitting aboutToShow runs what
        // opening the menu would run, without a popup on the screen.
        w._current_note_num = num;
        Q_EMIT w.menu_race->aboutToShow();
        return w.menu_race->findChild<QAction *>(QStringLiteral("race.") + name);
    }
    // The menu a right click on the note's column A opens.
    static QAction *rowEntry(MainWindow &w, int num, const QString &name)
    {
        // The event is delivered synchronously and the menu is still open when this returns, so
        // the row menu must not be run as a blocking one: the test would hang here.
        QWidget *colA = w._note_widgets_by_num.value(num)->colA;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), colA->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(colA, &event);
        if (!w.race_row_menu) return nullptr;
        return w.race_row_menu->findChild<QAction *>(QStringLiteral("race.") + name);
    }
    static void undo(MainWindow &w)
    {
        // Goes through the window's own action, then lets queued work finish so that the rows can
        // be read right away.
        w.act_undo->trigger();
        QCoreApplication::processEvents();
    }
    static void redo(MainWindow &w)
    {
        w.act_redo->trigger();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void waypointThroughRowMenu()
    {
        ScriptedDialogs d;
        FakeMapPage page;
        auto w = window(d, page);
        QAction *wpm = rowEntry(*w, 2, QStringLiteral("wpm"));
        QVERIFY(wpm);
        QVERIFY(w->race_row_menu->isVisible());
        QVERIFY(!wpm->isChecked());
        // The answers fill name, open and clear in that order. The name stays text although it
        // looks like a number, while the two radii are stored as integers.
        d.answer(QStringList{"12", "800", "90"});
        wpm->trigger();
        QCOMPARE(d.last().kind, QStringLiteral("form"));
        // The rules' defaults are proposed.
        QCOMPARE(d.last().buttons, (QStringList{"", "800", "200"}));
        const QVariantMap set{{"wpm", QVariantMap{{"name", "12"}, {"open", 800}, {"clear", 90}}}};
        QCOMPARE(race(*w, 2), set);
        QCOMPARE(tags(*w, 2), QStringList{"WPM"});
        QVERIFY(w->file_modificato_flag);
        QVERIFY(w->act_undo->text().contains(t(QStringLiteral("undo.race"))));
        // The menu is opened again because the tick shows the state at opening time.
        QVERIFY(rowEntry(*w, 2, QStringLiteral("wpm"))->isChecked());

        undo(*w);
        QVERIFY(race(*w, 2).isEmpty());
        QVERIFY(tags(*w, 2).isEmpty());
        // Back at the saved state the document counts as unmodified again, so the flag has to
        // follow the undo stack and not merely be switched on by edits.
        QVERIFY(!w->file_modificato_flag);
        redo(*w);
        QCOMPARE(race(*w, 2), set);
        QCOMPARE(tags(*w, 2), QStringList{"WPM"});

        // The caption, while not being written, opens the same menu.
        QWidget *caption = w->_note_widgets_by_num.value(3)->desc_edit->viewport();
        // A QTextEdit receives mouse and context menu events on its viewport, so the event is sent
        // there and not to the edit itself.
        QContextMenuEvent onCaption(QContextMenuEvent::Mouse, QPoint(5, 5), caption->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(caption, &onCaption);
        QVERIFY(w->race_row_menu && w->race_row_menu->findChild<QAction *>(QStringLiteral("race.wps")));

        // A bad radius changes nothing.
        d.answer(QStringList{"", "abc", ""});
        rowEntry(*w, 3, QStringLiteral("wps"))->trigger();
        // The last dialog is a message and no longer the form: the bad "abc" is reported after the
        // form was accepted.
        QCOMPARE(d.last().kind, QStringLiteral("message"));
        QVERIFY(race(*w, 3).isEmpty());
        // Choosing a set type again removes it.
        rowEntry(*w, 2, QStringLiteral("wpm"))->trigger();
        QVERIFY(race(*w, 2).isEmpty());
    }

    void speedZoneThroughRaceMenu()
    {
        ScriptedDialogs d;
        FakeMapPage page;
        auto w = window(d, page);
        QCOMPARE(w->menu_race->title(), QStringLiteral("Gara"));
        // Opening a zone asks for its speed, and the answer is stored beside `dz` as a number of
        // its own.
        d.answer(QStringLiteral("50"));
        raceEntry(*w, 1, QStringLiteral("dz"))->trigger();
        QCOMPARE(d.last().kind, QStringLiteral("text"));
        QCOMPARE(race(*w, 1), (QVariantMap{{"dz", QVariantMap{}}, {"speed", 50}}));
        QCOMPARE(tags(*w, 1), QStringList{"DZ 50"});
        raceEntry(*w, 3, QStringLiteral("fz"))->trigger();
        QCOMPARE(tags(*w, 3), QStringList{"FZ"});
        // Two steps for three stored members: `dz` and `speed` were set together and must be
        // undone together.
        QCOMPARE(w->edit_history->stack().count(), 2);

        // The last edit goes first, so the FZ tag disappears while note 1 keeps its own.
        undo(*w);
        QVERIFY(tags(*w, 3).isEmpty());
        QCOMPARE(tags(*w, 1), QStringList{"DZ 50"});
        undo(*w);
        QVERIFY(race(*w, 1).isEmpty());
        redo(*w);
        redo(*w);
        QCOMPARE(tags(*w, 1), QStringList{"DZ 50"});
        QCOMPARE(tags(*w, 3), QStringList{"FZ"});

        // A cancelled question is no step.
        raceEntry(*w, 2, QStringLiteral("neutralization"))->trigger();
        // No answer was queued for this question, which therefore counts as cancelled; the stack
        // stays at the two steps redone above.
        QCOMPARE(w->edit_history->stack().count(), 2);
        // Without a current note the entries are off.
        w->_current_note_num.reset();
        Q_EMIT w->menu_race->aboutToShow();
        QVERIFY(!w->menu_race->findChild<QAction *>(QStringLiteral("race.dz"))->isEnabled());
        // The check concerns the whole roadbook, so it needs no current note.
        QVERIFY(w->act_verifica_roadbook->isEnabled());
    }

    void dangerLevels()
    {
        ScriptedDialogs d;
        FakeMapPage page;
        auto w = window(d, page);
        // Puts the row's danger text, the level of its km box and its distance into one string,
        // for example "!!!|3|" and the distance. isHidden() is used because the window is never
        // shown in this test, and isVisible() would be false for every label.
        const auto marks = [&](int num) {
            NoteRow *r = w->_note_widgets_by_num.value(num);
            return QStringLiteral("%1|%2|%3").arg(r->lbl_danger->isHidden() ? QString() : r->lbl_danger->text())
                .arg(r->km_box->level()).arg(r->lbl_prog->text());
        };
        // Kept from before the first edit, to show that the danger marks leave the distance text
        // alone.
        const QString km = w->_note_widgets_by_num.value(2)->lbl_prog->text();
        raceEntry(*w, 2, QStringLiteral("danger.3"))->trigger();
        QCOMPARE(race(*w, 2).value("danger").toInt(), 3);
        QCOMPARE(marks(2), "!!!|3|" + km);
        rowEntry(*w, 2, QStringLiteral("danger.2"))->trigger();
        QCOMPARE(marks(2), "!!|2|" + km);
        undo(*w);
        QCOMPARE(marks(2), "!!!|3|" + km);
        // Level 0 removes the member instead of storing a zero. Chosen after an undo, it also
        // replaces the undone step to level 2 on the stack.
        raceEntry(*w, 2, QStringLiteral("danger.0"))->trigger();
        QCOMPARE(marks(2), "|0|" + km);
        QVERIFY(!race(*w, 2).contains("danger"));
        // The stack now holds level 3 and then level 0, so the first undo returns to 3 and the
        // second to no level. The redo that follows gives 3.
        undo(*w);
        undo(*w);
        QCOMPARE(marks(2), "|0|" + km);
        redo(*w);
        QCOMPARE(marks(2), "!!!|3|" + km);
    }

    // The danger icons set the level unless it was set by hand; removing one clears only its own.
    void dangerIcons()
    {
        ScriptedDialogs d;
        FakeMapPage page;
        auto w = window(d, page);
        // One icon has a path in `file` and the other a bare name; both must lead to their level.
        IconRecord a02;
        a02.file = QStringLiteral("/x/a02_pericolo_2.svg");
        a02.name = QStringLiteral("a02_pericolo_2.svg");
        IconRecord a03 = a02;
        a03.file = a03.name = QStringLiteral("a03_pericolo_3.svg");

        w->_save_icons_for_note(2, {a02});
        QCOMPARE(race(*w, 2).value("danger").toInt(), 2);
        QCOMPARE(w->_note_widgets_by_num.value(2)->lbl_danger->text(), QStringLiteral("!!"));
        w->_save_icons_for_note(2, {a03});
        QCOMPARE(race(*w, 2).value("danger").toInt(), 3);
        // One step with the icon: undoing it takes the level back too.
        undo(*w);
        // The undo must also restore that this level belongs to the icon, because removing the
        // icons next is expected to clear it.
        QCOMPARE(race(*w, 2).value("danger").toInt(), 2);
        w->_save_icons_for_note(2, {});
        QVERIFY(!race(*w, 2).contains("danger"));

        // Set by hand first, the 1 survives both the arrival of a level 3 icon and its removal.
        raceEntry(*w, 4, QStringLiteral("danger.1"))->trigger();
        w->_save_icons_for_note(4, {a03});
        QCOMPARE(race(*w, 4).value("danger").toInt(), 1);
        w->_save_icons_for_note(4, {});
        QCOMPARE(race(*w, 4).value("danger").toInt(), 1);
    }

    // Markers and the other entries each toggle one element.
    void markersAndControls()
    {
        ScriptedDialogs d;
        FakeMapPage page;
        auto w = window(d, page);
        for (const char *m : {"fuel", "show_coordinates", "medical", "helicopter", "police", "fire", "spectators", "media"})
            raceEntry(*w, 1, QString::fromLatin1(m))->trigger();
        raceEntry(*w, 1, QStringLiteral("checkpoint"))->trigger();
        d.answer(QStringLiteral("30"));
        raceEntry(*w, 1, QStringLiteral("timecontrol"))->trigger();
        // A decimal comma is accepted: "2,5" is stored as 2.5.
        d.answer(QStringLiteral("2,5"));
        raceEntry(*w, 1, QStringLiteral("reset"))->trigger();
        d.answer(QStringLiteral("120"));
        raceEntry(*w, 1, QStringLiteral("neutralization"))->trigger();
        raceEntry(*w, 3, QStringLiteral("fn"))->trigger();
        const QVariantMap r = race(*w, 1);
        for (const char *m : {"fuel", "show_coordinates", "medical", "helicopter", "police", "fire", "spectators", "media"})
            QCOMPARE(r.value(QString::fromLatin1(m)), QVariant(true));
        QCOMPARE(r.value("checkpoint"), QVariant(QVariantMap{}));
        QCOMPARE(r.value("timecontrol"), QVariant(QVariantMap{{"allowed", 30}}));
        QCOMPARE(r.value("reset").toDouble(), 2.5);
        QCOMPARE(r.value("neutralization").toInt(), 120);
        // What the menu writes must pass the same rules that decide which members are invalid.
        QVERIFY(race_invalid_members(r).isEmpty());
        // Note 1 carries twelve elements but shows three tags; the markers and `reset` add none to
        // the strip.
        QCOMPARE(tags(*w, 1), (QStringList{"DN", "CP", "CO"}));
        QCOMPARE(tags(*w, 3), QStringList{"FN"});
        raceEntry(*w, 1, QStringLiteral("fuel"))->trigger();
        QVERIFY(!race(*w, 1).contains("fuel"));
        // Eight markers, four further entries on note 1, `fn` on note 3 and the removal of `fuel`:
        // 8 + 4 + 1 + 1 = 14 steps.
        QCOMPARE(w->edit_history->stack().count(), 14);
    }

    // A note turned into a plain point takes its race data with it.
    void plainPointDropsRaceData()
    {
        // Index 2 is the second note. No window is involved: the conversion works on the track
        // alone.
        Track track = vexa::test::makeTrack(QStringLiteral("n p n p n"));
        track[2].note().openrally = {{"wps", QVariantMap{}}, {"danger", 3}};
        QVERIFY(pointedit::trasforma_waypoint_in_trackpoint(track, 2).changed);
        QVERIFY(track[2].noteView().openrally.isEmpty());
    }

    void checkDockSelectsTheNote()
    {
        ScriptedDialogs d;
        FakeMapPage page;
        auto w = window(d, page);
        // The zone opened with a speed on note 1 is closed on note 3, so the one thing left to
        // find is the danger 3 without a wps on note 2.
        w->database_traccia[0].note().openrally = {{"dz", QVariantMap{}}, {"speed", 50}};
        w->database_traccia[2].note().openrally = {{"danger", 3}};
        w->database_traccia[4].note().openrally = {{"fz", QVariantMap{}}};
        // The members were written straight into the track, so the rows have to be rebuilt from it
        // before they are used.
        w->rebuild_notes_from_db();
        QVERIFY(w->act_verifica_roadbook->shortcut() == QKeySequence(QStringLiteral("Ctrl+Shift+V")));
        w->act_verifica_roadbook->trigger();
        QVERIFY(!w->race_dock->isHidden());
        QCOMPARE(w->race_dock->windowTitle(), QStringLiteral("Verifica roadbook"));
        QCOMPARE(w->race_findings_list->count(), 1);
        QCOMPARE(w->race_findings.value(0).code, QStringLiteral("danger3-without-wps"));
        QVERIFY(w->race_findings_list->item(0)->text().startsWith(QStringLiteral("Nota 2 — Avviso: ")));

        w->sheet->set_map_page(&page);
        // Cleared so that the count below covers just the calls caused by selecting the finding.
        page.log.clear();
        w->race_findings_list->setCurrentRow(0);
        QCOMPARE(w->_current_note_num, std::optional<int>(2));
        QVERIFY(w->_note_widgets_by_num.value(2)->is_selected());
        QCOMPARE(page.count(QStringLiteral("run")), 1);
        QVERIFY(page.log.last().what.contains(QStringLiteral("2")));

        // Fixed: the dock says so.
        raceEntry(*w, 2, QStringLiteral("danger.2"))->trigger();
        w->verifica_roadbook();
        // The count is 1 here as well, because an empty result is shown as a row of text; only the
        // wording tells it from a finding.
        QCOMPARE(w->race_findings_list->count(), 1);
        QCOMPARE(w->race_findings_list->item(0)->text(), QStringLiteral("Nessun problema trovato."));
        w->race_findings_list->setCurrentRow(0); // not a finding: nothing happens

        // Another language words the menu, the dock and the findings on show anew.
        raceEntry(*w, 2, QStringLiteral("danger.3"))->trigger();
        w->verifica_roadbook();
        const QList<QPair<QString, QStringList>> languages = {
            {"es", {"Carrera", "Verificación del roadbook", "Nota 2 — Aviso: "}},
            {"en", {"Race", "Roadbook check", "Note 2 — Warning: "}}};
        // The check is not run again inside the loop: changing the language alone must reword the
        // row already on show. The three texts are the menu title, the dock title and the start of
        // the finding.
        for (const auto &[lang, texts] : languages) {
            w->set_language(lang);
            QCOMPARE(w->menu_race->title(), texts[0]);
            QCOMPARE(w->race_dock->windowTitle(), texts[1]);
            QVERIFY2(w->race_findings_list->item(0)->text().startsWith(texts[2]),
                     qPrintable(w->race_findings_list->item(0)->text()));
        }
        // Holds because English is the last language of the loop.
        QCOMPARE(w->act_verifica_roadbook->text(), QStringLiteral("Check roadbook"));
    }

    // Members an open left out are findings until the note's race data is set again.
    void droppedOnOpenAreFindings()
    {
        ScriptedDialogs d;
        FakeMapPage page;
        auto w = window(d, page);
        const QString path = m_dir.filePath(QStringLiteral("r.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"meta":{"titolo":"x"},"notes":[{"num":1,"idx":0,"openrally":{"danger":9,"wpm":{}}},)"
                R"({"num":2,"idx":1}],"track":[{"lat":45,"lon":7},{"lat":45.01,"lon":7}]})");
        // Closed before the window opens the path, since buffered bytes might not be on disk yet.
        f.close();
        w->_apri_roadbook_file(path);
        // The 9 is dropped on opening while the empty `wpm` stays, so the track alone no longer
        // shows that something was wrong.
        QCOMPARE(race(*w, 1), (QVariantMap{{"wpm", QVariantMap{}}}));
        w->verifica_roadbook();
        QCOMPARE(w->race_findings.size(), 1);
        QCOMPARE(w->race_findings[0].code, QStringLiteral("invalid-value"));
        QCOMPARE(w->race_findings[0].num, 1);
        // Setting any race data on the note discards the record of what was dropped from it; level
        // 1 itself raises no finding.
        raceEntry(*w, 1, QStringLiteral("danger.1"))->trigger();
        w->verifica_roadbook();
        QVERIFY(w->race_findings.isEmpty());
    }

    // The sheet with tags and danger marks and the findings dock, for a look (saved only when
    // VEXA_SCREENSHOT_DIR names a folder).
    void screenshot()
    {
        const QString out = qEnvironmentVariable("VEXA_SCREENSHOT_DIR");
        // Ends the test as skipped, not failed, when no folder is named.
        if (out.isEmpty()) QSKIP("VEXA_SCREENSHOT_DIR not set");
        ScriptedDialogs d;
        FakeMapPage page;
        auto w = window(d, page);
        w->database_traccia[0].note().openrally = {{"dss", QVariantMap{}}, {"dz", QVariantMap{}}, {"speed", 50}};
        w->database_traccia[2].note().openrally = {{"wpm", QVariantMap{{"open", 800}, {"clear", 90}}}, {"danger", 2}};
        w->database_traccia[4].note().openrally = {{"fz", QVariantMap{}}, {"wps", QVariantMap{}}, {"danger", 3},
                                                   {"neutralization", 300}};
        w->database_traccia[6].note().openrally = {{"wpc", QVariantMap{}}, {"fn", QVariantMap{}}, {"danger", 1},
                                                   {"checkpoint", QVariantMap{}}};
        w->rebuild_notes_from_db();
        w->resize(1400, 1050);
        // Here the window must really be shown, unlike in the other tests, so that the layout is
        // in place for the picture.
        w->show();
        w->verifica_roadbook();
        QCoreApplication::processEvents();
        // save() does not create folders, so the named one must already exist or the test fails.
        QVERIFY(w->grab().save(QDir(out).filePath(QStringLiteral("race_sheet.png"))));
        QVERIFY(rowEntry(*w, 2, QStringLiteral("wpm")));
        // Showing a popup may take a while on a real desktop, so this polls for up to 30 seconds
        // before taking the picture.
        QTRY_VERIFY_WITH_TIMEOUT(w->race_row_menu->isVisible(), 30000);
        QVERIFY(w->race_row_menu->grab().save(QDir(out).filePath(QStringLiteral("race_row_menu.png"))));
    }
};

VEXA_GUI_TEST_MAIN(TestRaceMenu)
#include "test_racemenu.moc"
