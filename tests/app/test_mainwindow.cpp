/*
 * Tests a freshly built main window: its widget tree, menus, the rules that turn track commands on
 * and off, header totals, status line, help guides and update box. Each test hands the window a
 * ScriptedDialogs object, which records the boxes shown and returns answers queued beforehand, so
 * nothing waits for a user. Tests that need a track write straight into the window's public fields
 * and then call the method that refreshes the views. Settings go into the store before the window
 * is built. One fixture serves all the tests, supplies the window options and collects the
 * addresses the window opens.
 */
#include <QApplication>

#include "testmain.h"
#include "windowfixture.h"

#include "app/voicenotes.h"
#include "sheet/flowlayout.h"
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineView>

using vexa::MainWindow;
using vexa::test::ScriptedDialogs;
using namespace vexa::test;

// Qt Test runs the private slots by itself. A slot whose name ends in _data fills a table first,
// and its namesake then runs once per row, reading the columns by name with QFETCH.
class TestMainWindow : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;

    // An empty dir leaves the folder to the fixture. helpGuides passes its own temporary folder,
    // so that the test decides which guide files exist.
    vexa::MainWindowOptions options(const QString &dir = QString()) { return m_fx.options(dir); }

private Q_SLOTS:
    // Qt Test calls init before each test function and before each row of a table. The tests count
    // on that: helpGuides and updateCheck compare the whole list in m_fx.opened, which has to be
    // empty when a row starts.
    void init() { m_fx.startCase(); }

    // Checks the state left by the constructor alone: no method of the window that changes
    // anything is called between building it and the last check.
    void widgetTree()
    {
        // The window receives the address of this object, so it is declared first: locals are
        // destroyed in reverse order and the dialogs outlive the window.
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        QCOMPARE(w.windowTitle(), QStringLiteral("Vexa Editor"));
        QCOMPARE(w.size(), QSize(1400, 900));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Pronto"));

        QCOMPARE(w.web->minimumWidth(), 220);
        QCOMPARE(w.web->contextMenuPolicy(), Qt::NoContextMenu);
        // The scroll bar width depends on the platform style, so it is asked from the widget's own
        // style. The fixed 602 pixels then stay free for the content when the vertical bar is
        // visible.
        QCOMPARE(w.right->minimumWidth(), 602 + w.right->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        // Heights fixed from the window height at construction: 26 % and 5 % of 900.
        QCOMPARE(w.header->minimumHeight(), 234);
        // Minimum and maximum are equal, which pins the height: 0.26 × 900 = 234. The title frame
        // further down is checked for its maximum, 0.05 × 900 = 45.
        QCOMPARE(w.header->maximumHeight(), 234);
        QCOMPARE(w.title_frame->objectName(), QStringLiteral("TitleFrame"));
        QCOMPARE(w.title_frame->maximumHeight(), 45);
        // Both names must point to the same line edit, so text written through one is read through
        // the other.
        QCOMPARE(w.title_edit, w.titolo_roadbook);
        QCOMPARE(w.title_edit->objectName(), QStringLiteral("titolo_roadbook"));
        QCOMPARE(w.title_edit->placeholderText(), QStringLiteral("Enter a name for the RoadBook"));
        QCOMPARE(w.lbl_km_caption->text(), QStringLiteral("Km Totali:"));
        QCOMPARE(w.lbl_note_caption->text(), QStringLiteral("Note:"));
        QCOMPARE(w.lbl_km->text(), QStringLiteral("0.00"));
        QCOMPARE(w.lbl_note->text(), QStringLiteral("0"));
        QCOMPARE(w.lbl_km->font().pointSize(), MainWindow::KM_FONT_PT);
        QCOMPARE(w.lbl_km_caption->font().pointSize(), MainWindow::LABEL_FONT_PT);

        QCOMPARE(w.note_scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(w.note_scroll->widgetResizable());
        // The scroll area must hold note_root, and note_v must be the layout of that widget. Rows
        // added to note_v would otherwise not appear in the scrolled area.
        QCOMPARE(w.note_scroll->widget(), w.note_root);
        QCOMPARE(w.note_root->layout(), w.note_v);

        QCOMPARE(w.bottom_fixed->objectName(), QStringLiteral("BottomFixed"));
        QCOMPARE(w.buttons_bar->objectName(), QStringLiteral("ButtonsBar"));
        QCOMPARE(w.buttons_bar->maximumHeight(), MainWindow::H_BAR);
        QCOMPARE(w.buttons_row->contentsMargins(), QMargins(6, 0, 6, 0));
        QCOMPARE(w.tabs->maximumHeight(), MainWindow::H_TABS);

        // Tabs in prefix order, titles from the catalogue, tile spacing by tab.
        QCOMPARE(w.tabs->count(), 5);
        const QStringList titles{"TERRAIN", "ALERTS", "INFO!", "POI", "SIGNS"};
        // The position in TAB_PREFIXES is the tab index. The loop checks both directions of the
        // mapping, prefix to index and index to prefix, so reordering the prefixes means
        // reordering the titles above as well.
        for (int i = 0; i < 5; ++i) {
            const QChar prefix = MainWindow::TAB_PREFIXES[i];
            QCOMPARE(w.tabs->tabText(i), titles[i]);
            QCOMPARE(w._tabs_idx.value(prefix), i);
            QCOMPARE(w._idx_to_tab_prefix.value(i), prefix);
            const auto entry = w._tab_map.value(prefix);
            QCOMPARE(entry.prefix, prefix);
            // QCOMPARE needs both sides to have the same type, hence the cast from the flow layout
            // to its base class.
            QCOMPARE(entry.content->layout(), static_cast<QLayout *>(entry.flow));
            // The tab with prefix 's' packs its tiles 2 pixels apart, the other four 6 pixels. The
            // outer margins are 6 in all five.
            const int sp = prefix == QLatin1Char('s') ? 2 : 6;
            QCOMPARE(entry.flow->horizontalSpacing(), sp);
            QCOMPARE(entry.flow->verticalSpacing(), sp);
            QCOMPARE(entry.flow->contentsMargins(), QMargins(6, 6, 6, 6));
        }

        // Both polling timers must already be running after construction, since nothing in this
        // test starts them.
        QCOMPARE(w._sel_watch->interval(), 250);
        QVERIFY(w._sel_watch->isActive());
        QCOMPARE(w.voice_notes->click_watch()->interval(), 200);
        QVERIFY(w.voice_notes->click_watch()->isActive());
        // The action has to be registered on the window itself, besides its place in a menu.
        QVERIFY(w.actions().contains(w.act_crea_pdf));
        // Building the window must not open a box; a start-up message would show up here.
        QVERIFY(dialogs.shown.isEmpty());
    }

    void menuBarInOrder()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        QStringList titles;
        for (QAction *a : w.menuBar()->actions())
            titles << a->text();
        // The inner parentheses are needed: the preprocessor would take the commas inside the
        // braces as separators between macro arguments.
        QCOMPARE(titles, (QStringList{"File", "Edit", "Map", "Track", "Import", "View", "Edit points",
                                      "Print PDF", "Race", "Languages", "Help"}));
        // Separators are written as "-", so the comparison fixes where they stand as well as the
        // order of the entries. A moved separator fails the test like a moved entry.
        QStringList file;
        for (QAction *a : w.menu_file->actions())
            file << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(file, (QStringList{"New roadbook", "Open…", "Recent files", "Save roadbook…", "-", "Export digital",
                                    "Import OpenRally GPX…", "Export OpenRally GPX…", "Remove imported tulip",
                                    "Exit"}));
        QStringList help;
        for (QAction *a : w.menu_help->actions())
            help << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // The three guide entries are each written in the language of their own guide, while the
        // entry for updates is in the interface language.
        QCOMPARE(help, (QStringList{"Apri guida (Italiano)", "Abrir guía (Español)", "Open Help (English)",
                                    "-", "Check for updates"}));
    }

    // One row per action, named after the window's field. The values describe a new window on
    // which the track rules have not run: act_crea_pdf is enabled here, although menuRules expects
    // it off once the rules run with no track.
    void menuEntries_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("application");
        // An empty sequence equals the shortcut of an action that has none, so such entries are
        // checked for having no key at all.
        const QKeySequence none;
        // The field name doubles as the row's name in the test output. The text is decoded as
        // UTF-8 because some entries hold an ellipsis or accented letters. The last parameter
        // defaults to false, so just the rows for application-wide shortcuts spell it out.
        auto row = [](const char *field, const char *text, QKeySequence key, bool checkable, bool checked,
                      bool enabled, bool app = false) {
            QTest::newRow(field) << QString::fromLatin1(field) << QString::fromUtf8(text) << key << checkable
                                 << checked << enabled << app;
        };
        // Standard keys such as Open, Save, Quit and Print are resolved by Qt for the running
        // platform, so the expected shortcut follows the system instead of a fixed combination.
        row("act_apri_roadbook", "Open…", QKeySequence(QKeySequence::Open), false, false, true);
        row("act_salva_roadbook", "Save roadbook…", QKeySequence(QKeySequence::Save), false, false, true);
        row("act_esporta_digitale", "Export digital", QKeySequence("Ctrl+D"), false, false, true);
        row("act_exit", "Exit", QKeySequence(QKeySequence::Quit), false, false, true);
        row("act_mapbox_token", "Personal Mapbox token…", none, false, false, true);
        row("act_toggle_etichetta", "Satellite-->labels on/off", QKeySequence("Ctrl+0"), true, true, true);
        row("act_map_outdoor", "Outdoors", QKeySequence("Ctrl+1"), false, false, true, true);
        row("act_load_gpx", "Load GPX", QKeySequence("Ctrl+X"), false, false, true);
        row("act_riduci_punti_rdp", "Reduce track points", QKeySequence("Ctrl+R"), false, false, false);
        row("act_inverti_gpx", "Invert track", QKeySequence("Ctrl+I"), false, false, false);
        row("act_salva_gpx", "Save track only", QKeySequence("Ctrl+G"), false, false, true);
        row("act_importa_audio", "Import voice notes", none, false, false, true);
        row("act_importa_recorder", "Import from Vexa Recorder", none, false, false, true);
        row("act_mostra_audio", "Show audio indicators", none, true, true, true);
        row("act_aggiungi_waypoint", "Add waypoint", QKeySequence("W"), false, false, false);
        row("act_muovi_punto", "Move point", QKeySequence("M"), false, false, false);
        row("act_aggiungi_intermedio", "Add intermediate point", QKeySequence("A"), false, false, false);
        row("act_aggiungi_su_linea", "Add point on line", QKeySequence("L"), false, false, false);
        row("act_wp_to_tp", "Convert waypoint to trackpoint", QKeySequence("T"), false, false, false);
        row("act_cancella_punto", "Delete point", QKeySequence(Qt::Key_Delete), false, false, false);
        row("act_crea_pdf", "Create PDF", QKeySequence(QKeySequence::Print), false, false, true, true);
        row("act_lang_it", "Italian", none, true, false, true);
        row("act_lang_es", "Spanish", none, true, false, true);
        // English is the checked language in this table, so the test expects the window to start
        // in English when the case stores no other choice.
        row("act_lang_en", "English", none, true, true, true);
        row("act_help_it", "Apri guida (Italiano)", none, false, false, true);
        row("act_help_es", "Abrir guía (Español)", none, false, false, true);
        row("act_help_en", "Open Help (English)", none, false, false, true);
        row("act_updates", "Check for updates", none, false, false, true);
    }

    void menuEntries()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(bool, application);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        QAction *a = entries(w).value(field);
        // Must stay ahead of the comparisons: a field name that entries() does not know would
        // otherwise lead to a null pointer being dereferenced.
        QVERIFY(a);
        QCOMPARE(a->text(), text);
        QCOMPARE(a->shortcut(), shortcut);
        QCOMPARE(a->isCheckable(), checkable);
        QCOMPARE(a->isChecked(), checked);
        QCOMPARE(a->isEnabled(), enabled);
        // The column is a yes or no, so the comparison tells application-wide shortcuts from the
        // rest without saying which narrower context the rest use.
        QCOMPARE(a->shortcutContext() == Qt::ApplicationShortcut, application);
    }

    // Each row gives the number of points n, the number of notes w and the modified flag. The rows
    // put the limits side by side: adding a waypoint and moving need 1 point, the intermediate and
    // on-line entries 2, reducing and deleting 3. Lists are compared in order, so the names must
    // follow the order in which enabledTrackEntries returns them.
    void menuRules_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("w");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("no track") << 0 << 0 << false << QStringList{};
        QTest::newRow("1 point, 1 note")
            << 1 << 1 << false << QStringList{"act_aggiungi_waypoint", "act_muovi_punto", "act_crea_pdf"};
        QTest::newRow("2 points, start and end notes")
            << 2 << 2 << false
            << QStringList{"act_inverti_gpx",         "act_aggiungi_waypoint", "act_muovi_punto",
                           "act_aggiungi_intermedio", "act_aggiungi_su_linea", "act_crea_pdf"};
        QTest::newRow("3 points, start and end notes")
            << 3 << 2 << false << QStringList{"act_inverti_gpx",         "act_riduci_punti_rdp",
                                              "act_aggiungi_waypoint",   "act_muovi_punto",
                                              "act_aggiungi_intermedio", "act_aggiungi_su_linea",
                                              "act_cancella_punto",      "act_crea_pdf"};
        // Going from 2 notes to 3 with the same 3 points turns act_inverti_gpx off and
        // act_wp_to_tp on, as inverting is for a track with just its two end notes.
        QTest::newRow("third note swaps invert and convert")
            << 3 << 3 << false
            << QStringList{"act_riduci_punti_rdp",    "act_aggiungi_waypoint", "act_muovi_punto",
                           "act_aggiungi_intermedio", "act_aggiungi_su_linea", "act_wp_to_tp",
                           "act_cancella_punto",      "act_crea_pdf"};
        // Same points and notes as the "3 points, start and end notes" row. The flag alone removes
        // act_riduci_punti_rdp and leaves the other seven entries enabled.
        QTest::newRow("unsaved changes stop the reduction")
            << 3 << 2 << true << QStringList{"act_inverti_gpx",       "act_aggiungi_waypoint",
                                             "act_muovi_punto",       "act_aggiungi_intermedio",
                                             "act_aggiungi_su_linea", "act_cancella_punto",
                                             "act_crea_pdf"};
        QTest::newRow("many points, no note")
            << 10 << 0 << false << QStringList{"act_riduci_punti_rdp",  "act_aggiungi_waypoint",
                                               "act_muovi_punto",       "act_aggiungi_intermedio",
                                               "act_aggiungi_su_linea", "act_cancella_punto",
                                               "act_crea_pdf"};
        QTest::newRow("many points, one note")
            << 5 << 1 << false << QStringList{"act_riduci_punti_rdp",  "act_aggiungi_waypoint",
                                              "act_muovi_punto",       "act_aggiungi_intermedio",
                                              "act_aggiungi_su_linea", "act_cancella_punto",
                                              "act_crea_pdf"};
    }

    void menuRules()
    {
        QFETCH(int, n);
        QFETCH(int, w);
        QFETCH(bool, modified);
        QFETCH(QStringList, enabled);
        ScriptedDialogs dialogs;
        // The window is called win here because w is already the note count fetched from the row.
        MainWindow win(&dialogs, nullptr, options());
        win.database_traccia = makeTrack(n, w);
        win.file_modificato_flag = modified;
        // Setting the two fields above changes no menu entry. This call reads them and applies the
        // rules, so it has to come after both.
        win.update_menu_traccia();
        QCOMPARE(enabledTrackEntries(win), enabled);
        // The other entries never change.
        for (const char *name : {"act_load_gpx", "act_salva_gpx", "act_apri_roadbook", "act_exit"})
            QVERIFY(entries(win).value(name)->isEnabled());
    }

    // Shows that the enabled state is a snapshot taken at the last run of the rules, not a live
    // view of the flag. Code that changes the track or the flag must run them again if the menus
    // are to follow.
    void rulesRunOnlyWhenAsked()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        w.database_traccia = makeTrack(3, 2);
        w.aggiorna_km_totali(); // re-runs the rules
        QVERIFY(w.act_riduci_punti_rdp->isEnabled());
        w.file_modificato_flag = true;
        QVERIFY(w.act_riduci_punti_rdp->isEnabled()); // nothing ran yet
        w.file_modificato_flag = false;               // e.g. a save, which runs no rules
        // By now the flag is false again, so with 3 points the rules keep the reduction enabled.
        // Had it still been true, this run would have switched the entry off.
        w.update_menu_traccia();
        QVERIFY(w.act_riduci_punti_rdp->isEnabled());
    }

    // Checks one call that must bring the totals, both labels and the menu entries into line with
    // the track, first after a load and then after an edit of a single point.
    void refreshUpdatesHeaderAndMenus()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        // One degree of longitude on the equator, plus a note in the middle.
        vexa::Track t = makeTrack(3, 0);
        // The three points lie 0.5 degrees apart on the equator, where a degree is 111.19 km on a
        // sphere of radius 6371 km. The notes are numbered 1 to 3, enough to enable the conversion
        // and to rule out the inversion.
        t[0].lat_trackpoint = 0.0, t[0].lon_trackpoint = 0.0, t[0].waypoint_nota = 1;
        t[1].lat_trackpoint = 0.0, t[1].lon_trackpoint = 0.5, t[1].waypoint_nota = 2;
        t[2].lat_trackpoint = 0.0, t[2].lon_trackpoint = 1.0, t[2].waypoint_nota = 3;
        w.database_traccia = t;
        w.refresh_after_track_change(vexa::RefreshKind::Load);
        QCOMPARE(w.lbl_km->text(), QStringLiteral("111.19"));
        // The label is rounded to two decimals but km_totali keeps full precision. QCOMPARE on
        // doubles allows a tiny relative difference, so the last digit may vary.
        QCOMPARE(w.km_totali, 111.19492664455873);
        QCOMPARE(w.lbl_note->text(), QStringLiteral("3"));
        QCOMPARE(w.note_totali, 3);
        QCOMPARE(w.num_punti_traccia, 3);
        QVERIFY(w.act_wp_to_tp->isEnabled());
        QVERIFY(!w.act_inverti_gpx->isEnabled());

        // Half the line remains: 55.597 km, shown as 55.60. Clearing the middle note leaves one,
        // and with 2 points left deletion falls below its limit of 3.
        w.database_traccia.removeLast();
        w.database_traccia[1].waypoint_nota = vexa::nullValue();
        w.refresh_after_track_change(vexa::RefreshKind::PointEdit, 1);
        QCOMPARE(w.lbl_km->text(), QStringLiteral("55.60"));
        QCOMPARE(w.lbl_note->text(), QStringLiteral("1"));
        QVERIFY(!w.act_wp_to_tp->isEnabled());
        QVERIFY(!w.act_cancella_punto->isEnabled());
    }

    // The text is built as source, number of points and action, joined by dashes. An empty source
    // is shown as a dash of its own, which is why the first row begins with two.
    void statusLine_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no source, no track") << "" << 0 << "— — 0 punti — Waypoint aggiunto";
        QTest::newRow("loaded file") << "giro_langhe" << 4 << "giro_langhe — 4 punti — Waypoint aggiunto";
    }

    void statusLine()
    {
        QFETCH(QString, source);
        QFETCH(int, points);
        QFETCH(QString, expected);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        w.nome_file_gpx = source;
        w.database_traccia = makeTrack(points, 0);
        w.aggiorna_status(QStringLiteral("Waypoint aggiunto"));
        QCOMPARE(w.statusBar()->currentMessage(), expected);
        // The second argument limits how long the message stays. The next line runs before the
        // event loop gets a turn, so the text must still be there.
        w.show_status(QStringLiteral("Salvato"), 20);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Salvato"));
        // QTRY_COMPARE keeps processing events while it retries. A plain QCOMPARE would look
        // before the timer had a chance to clear the message.
        QTRY_COMPARE(w.statusBar()->currentMessage(), QString());
    }

    // Two rows per language, with and without the guide file, named like "it missing" and "it
    // present".
    void helpGuides_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("present");
        for (const auto &[entry, file] :
             {std::pair{"it", "Aiuto.pdf"}, {"es", "Ayuda.pdf"}, {"en", "Help.pdf"}}) {
            QTest::addRow("%s missing", entry) << entry << file << false;
            QTest::addRow("%s present", entry) << entry << file << true;
        }
    }

    void helpGuides()
    {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(bool, present);
        // The folder starts out empty, so a "missing" row needs no further set-up.
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        if (present) {
            // The file object lives in this block, so it is closed and its bytes are written out
            // before the window looks for the guide.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n");
        }
        store().setValue(vexa::setting::LANG, QStringLiteral("es")); // guides do not follow the language
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options(dir.path()));
        const QHash<QString, QAction *> byEntry{
            {"it", w.act_help_it}, {"es", w.act_help_es}, {"en", w.act_help_en}};
        byEntry.value(entry)->trigger();
        if (present) {
            QVERIFY(dialogs.shown.isEmpty());
            // The whole list is compared, so opening the guide twice, or a second guide along with
            // it, fails too.
            QCOMPARE(m_fx.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        } else {
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.last().icon, QMessageBox::Warning);
            QCOMPARE(dialogs.last().title, QStringLiteral("File non trovato"));
            QCOMPARE(dialogs.last().text, QStringLiteral("Non trovo '") + file +
                                              QStringLiteral("' nella cartella del programma."));
            QVERIFY(m_fx.opened.isEmpty());
        }
    }

    // The answer is the position of the pressed button in the list shown: 0 for "Open page", 1 for
    // "Close". An invalid variant stands for a box closed without pressing either.
    void updateCheck_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Open page") << QVariant(0) << true;
        QTest::newRow("Close") << QVariant(1) << false;
        QTest::newRow("box closed") << QVariant() << false;
    }

    void updateCheck()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, opens);
        store().setValue(vexa::setting::OFFICIAL_PAGE, QStringLiteral("https://club.example/vexa"));
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        // The answer must be queued before the trigger, because the box is shown and answered
        // inside that call. For the "box closed" row nothing is queued.
        if (answer.isValid()) dialogs.answer(answer);
        w.act_updates->trigger();
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last().kind, QStringLiteral("custom"));
        QCOMPARE(dialogs.last().title, QStringLiteral("Check for updates"));
        // The expected text spells out the version number, so raising the version shown by the
        // window means changing this string too.
        QCOMPARE(dialogs.last().text,
                 QStringLiteral("Installed version: 4.0.5\n\nTo check whether a newer version "
                                "exists, open the official page."));
        QCOMPARE(dialogs.last().buttons, (QStringList{"Open page", "Close"}));
        // The page comes from the stored setting, and it may be opened just for the first button.
        // The other two rows expect an empty list.
        QCOMPARE(m_fx.opened, opens ? QList<QUrl>{QUrl("https://club.example/vexa")} : QList<QUrl>{});
    }
};

// The include that follows is needed because a class with Q_OBJECT is declared in a source file:
// the code moc generates has to be compiled together with it.
VEXA_GUI_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
