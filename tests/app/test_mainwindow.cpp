#include <QApplication>

#include "app/appsettings.h"
#include "app/catalogue.h"
#include "app/mainwindow.h"
#include "scripteddialogs.h"
#include "sheet/flowlayout.h"
#include "testmain.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineView>

using vexa::MainWindow;
using vexa::test::ScriptedDialogs;

namespace {

vexa::Track makeTrack(int n, int w)
{
    vexa::Track track;
    for (int i = 0; i < n; ++i) {
        vexa::TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 45.0 + 0.001 * i;
        p.lon_trackpoint = 7.0;
        p.waypoint_nota = i < w ? QVariant(i + 1) : vexa::nullValue();
        track.append(p);
    }
    return track;
}

QSettings store()
{
    return QSettings(vexa::SETTINGS_ORGANIZATION, vexa::SETTINGS_APPLICATION);
}

// Every menu entry by its field name.
QHash<QString, QAction *> entries(MainWindow &w)
{
    return {
        {"act_apri_roadbook", w.act_apri_roadbook},
        {"act_salva_roadbook", w.act_salva_roadbook},
        {"act_esporta_digitale", w.act_esporta_digitale},
        {"act_exit", w.act_exit},
        {"act_mapbox_token", w.act_mapbox_token},
        {"act_toggle_etichetta", w.act_toggle_etichetta},
        {"act_map_outdoor", w.act_map_outdoor},
        {"act_load_gpx", w.act_load_gpx},
        {"act_riduci_punti_rdp", w.act_riduci_punti_rdp},
        {"act_inverti_gpx", w.act_inverti_gpx},
        {"act_salva_gpx", w.act_salva_gpx},
        {"act_importa_audio", w.act_importa_audio},
        {"act_importa_recorder", w.act_importa_recorder},
        {"act_mostra_audio", w.act_mostra_audio},
        {"act_aggiungi_waypoint", w.act_aggiungi_waypoint},
        {"act_muovi_punto", w.act_muovi_punto},
        {"act_aggiungi_intermedio", w.act_aggiungi_intermedio},
        {"act_aggiungi_su_linea", w.act_aggiungi_su_linea},
        {"act_wp_to_tp", w.act_wp_to_tp},
        {"act_cancella_punto", w.act_cancella_punto},
        {"act_crea_pdf", w.act_crea_pdf},
        {"act_lang_it", w.act_lang_it},
        {"act_lang_es", w.act_lang_es},
        {"act_lang_en", w.act_lang_en},
        {"act_help_it", w.act_help_it},
        {"act_help_es", w.act_help_es},
        {"act_help_en", w.act_help_en},
        {"act_updates", w.act_updates},
    };
}

// The entries whose enabled state follows the track.
const QStringList TRACK_ENTRIES{"act_inverti_gpx",       "act_riduci_punti_rdp",    "act_aggiungi_waypoint",
                                "act_muovi_punto",       "act_aggiungi_intermedio", "act_aggiungi_su_linea",
                                "act_wp_to_tp",          "act_cancella_punto",      "act_crea_pdf"};

QStringList enabledTrackEntries(MainWindow &w)
{
    QStringList on;
    const auto all = entries(w);
    for (const QString &name : TRACK_ENTRIES)
        if (all.value(name)->isEnabled())
            on << name;
    return on;
}

int questionsAsked(const ScriptedDialogs &d)
{
    int n = 0;
    for (const auto &s : d.shown)
        n += s.kind == QLatin1String("message") && s.text == vexa::t(QStringLiteral("save_changes.question"));
    return n;
}

QImage patternImage(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int x = 0; x < w; x += 4)
        p.fillRect(x, 0, 2, h, QColor(20, 40, 200));
    p.fillRect(0, h / 3, w, 3, Qt::red);
    return img;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_programDir; // no help guides, no logo unless a test puts them there
    QList<QUrl> m_opened;

    vexa::MainWindowOptions options(const QString &programDir = QString())
    {
        vexa::MainWindowOptions o;
        o.loadMap = false;
        o.programDir = programDir.isEmpty() ? m_programDir.path() : programDir;
        o.openUrl = [this](const QUrl &url) { m_opened << url; };
        return o;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_programDir.isValid());
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        store().clear();
        store().setValue(vexa::setting::LANG, QStringLiteral("en"));
        m_opened.clear();
    }

    void widgetTree()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        QCOMPARE(w.windowTitle(), QStringLiteral("Vexa Editor"));
        QCOMPARE(w.size(), QSize(1400, 900));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Pronto"));

        QCOMPARE(w.web->minimumWidth(), 220);
        QCOMPARE(w.web->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(w.right->minimumWidth(), 602);
        // Heights fixed from the window height at construction: 26 % and 5 % of 900.
        QCOMPARE(w.header->minimumHeight(), 234);
        QCOMPARE(w.header->maximumHeight(), 234);
        QCOMPARE(w.title_frame->objectName(), QStringLiteral("TitleFrame"));
        QCOMPARE(w.title_frame->maximumHeight(), 45);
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
        for (int i = 0; i < 5; ++i) {
            const QChar prefix = MainWindow::TAB_PREFIXES[i];
            QCOMPARE(w.tabs->tabText(i), titles[i]);
            QCOMPARE(w._tabs_idx.value(prefix), i);
            QCOMPARE(w._idx_to_tab_prefix.value(i), prefix);
            const auto entry = w._tab_map.value(prefix);
            QCOMPARE(entry.prefix, prefix);
            QCOMPARE(entry.content->layout(), static_cast<QLayout *>(entry.flow));
            const int sp = prefix == QLatin1Char('s') ? 2 : 6;
            QCOMPARE(entry.flow->horizontalSpacing(), sp);
            QCOMPARE(entry.flow->verticalSpacing(), sp);
            QCOMPARE(entry.flow->contentsMargins(), QMargins(6, 6, 6, 6));
        }

        QCOMPARE(w._sel_watch->interval(), 250);
        QVERIFY(w._sel_watch->isActive());
        QCOMPARE(w._audio_click_watch->interval(), 200);
        QVERIFY(w._audio_click_watch->isActive());
        QVERIFY(w.actions().contains(w.act_crea_pdf));
        QVERIFY(dialogs.shown.isEmpty());
    }

    void menuBarInOrder()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        QStringList titles;
        for (QAction *a : w.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"File", "Map", "Track", "Import", "View", "Edit points", "Print PDF",
                                      "Languages", "Help"}));
        QStringList file;
        for (QAction *a : w.menu_file->actions())
            file << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(file, (QStringList{"Open…", "Save roadbook…", "-", "Export digital", "Exit"}));
        QStringList help;
        for (QAction *a : w.menu_help->actions())
            help << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(help, (QStringList{"Apri guida (Italiano)", "Abrir guía (Español)", "Open Help (English)", "-",
                                    "Check for updates"}));
    }

    void menuEntries_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("application");
        const QKeySequence none;
        auto row = [](const char *field, const char *text, QKeySequence key, bool checkable, bool checked,
                      bool enabled, bool app = false) {
            QTest::newRow(field) << QString::fromLatin1(field) << QString::fromUtf8(text) << key << checkable
                                 << checked << enabled << app;
        };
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
        QVERIFY(a);
        QCOMPARE(a->text(), text);
        QCOMPARE(a->shortcut(), shortcut);
        QCOMPARE(a->isCheckable(), checkable);
        QCOMPARE(a->isChecked(), checked);
        QCOMPARE(a->isEnabled(), enabled);
        QCOMPARE(a->shortcutContext() == Qt::ApplicationShortcut, application);
    }

    void menuRules_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("w");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("no track") << 0 << 0 << false << QStringList{};
        QTest::newRow("1 point, 1 note") << 1 << 1 << false
                                         << QStringList{"act_aggiungi_waypoint", "act_muovi_punto", "act_crea_pdf"};
        QTest::newRow("2 points, start and end notes")
            << 2 << 2 << false
            << QStringList{"act_inverti_gpx",         "act_aggiungi_waypoint", "act_muovi_punto",
                           "act_aggiungi_intermedio", "act_aggiungi_su_linea", "act_crea_pdf"};
        QTest::newRow("3 points, start and end notes")
            << 3 << 2 << false
            << QStringList{"act_inverti_gpx",       "act_riduci_punti_rdp",    "act_aggiungi_waypoint",
                           "act_muovi_punto",       "act_aggiungi_intermedio", "act_aggiungi_su_linea",
                           "act_cancella_punto",    "act_crea_pdf"};
        QTest::newRow("third note swaps invert and convert")
            << 3 << 3 << false
            << QStringList{"act_riduci_punti_rdp",  "act_aggiungi_waypoint", "act_muovi_punto",
                           "act_aggiungi_intermedio", "act_aggiungi_su_linea", "act_wp_to_tp",
                           "act_cancella_punto",    "act_crea_pdf"};
        QTest::newRow("unsaved changes stop the reduction")
            << 3 << 2 << true
            << QStringList{"act_inverti_gpx",       "act_aggiungi_waypoint", "act_muovi_punto",
                           "act_aggiungi_intermedio", "act_aggiungi_su_linea", "act_cancella_punto",
                           "act_crea_pdf"};
        QTest::newRow("many points, no note")
            << 10 << 0 << false
            << QStringList{"act_riduci_punti_rdp",  "act_aggiungi_waypoint", "act_muovi_punto",
                           "act_aggiungi_intermedio", "act_aggiungi_su_linea", "act_cancella_punto",
                           "act_crea_pdf"};
        QTest::newRow("many points, one note")
            << 5 << 1 << false
            << QStringList{"act_riduci_punti_rdp",  "act_aggiungi_waypoint", "act_muovi_punto",
                           "act_aggiungi_intermedio", "act_aggiungi_su_linea", "act_cancella_punto",
                           "act_crea_pdf"};
    }
    void menuRules()
    {
        QFETCH(int, n);
        QFETCH(int, w);
        QFETCH(bool, modified);
        QFETCH(QStringList, enabled);
        ScriptedDialogs dialogs;
        MainWindow win(&dialogs, nullptr, options());
        win.database_traccia = makeTrack(n, w);
        win.file_modificato_flag = modified;
        win.update_menu_traccia();
        QCOMPARE(enabledTrackEntries(win), enabled);
        // The other entries never change.
        for (const QString &name : {"act_load_gpx", "act_salva_gpx", "act_apri_roadbook", "act_exit"})
            QVERIFY(entries(win).value(name)->isEnabled());
    }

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
        w.update_menu_traccia();
        QVERIFY(w.act_riduci_punti_rdp->isEnabled());
    }

    void refreshUpdatesHeaderAndMenus()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        // One degree of longitude on the equator, plus a note in the middle.
        vexa::Track t = makeTrack(3, 0);
        t[0].lat_trackpoint = 0.0, t[0].lon_trackpoint = 0.0, t[0].waypoint_nota = 1;
        t[1].lat_trackpoint = 0.0, t[1].lon_trackpoint = 0.5, t[1].waypoint_nota = 2;
        t[2].lat_trackpoint = 0.0, t[2].lon_trackpoint = 1.0, t[2].waypoint_nota = 3;
        w.database_traccia = t;
        w.refresh_after_track_change(vexa::RefreshKind::Load);
        QCOMPARE(w.lbl_km->text(), QStringLiteral("111.19"));
        QCOMPARE(w.km_totali, 111.19492664455873);
        QCOMPARE(w.lbl_note->text(), QStringLiteral("3"));
        QCOMPARE(w.note_totali, 3);
        QCOMPARE(w.num_punti_traccia, 3);
        QVERIFY(w.act_wp_to_tp->isEnabled());
        QVERIFY(!w.act_inverti_gpx->isEnabled());

        w.database_traccia.removeLast();
        w.database_traccia[1].waypoint_nota = vexa::nullValue();
        w.refresh_after_track_change(vexa::RefreshKind::PointEdit, 1);
        QCOMPARE(w.lbl_km->text(), QStringLiteral("55.60"));
        QCOMPARE(w.lbl_note->text(), QStringLiteral("1"));
        QVERIFY(!w.act_wp_to_tp->isEnabled());
        QVERIFY(!w.act_cancella_punto->isEnabled());
    }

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
        w.show_status(QStringLiteral("Salvato"), 20);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Salvato"));
        QTRY_COMPARE(w.statusBar()->currentMessage(), QString());
    }

    void promptAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("Yes") << QVariant(int(QMessageBox::Yes)) << true;
        QTest::newRow("No") << QVariant(int(QMessageBox::No)) << true;
        QTest::newRow("Cancel") << QVariant(int(QMessageBox::Cancel)) << false;
        QTest::newRow("box closed") << QVariant() << false;
    }
    void promptAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, goOn);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        if (answer.isValid())
            dialogs.answer(answer);
        QCOMPARE(w.warning_chiudiSovrascrivi(), goOn);
        const auto &box = dialogs.shown.first();
        QCOMPARE(box.kind, QStringLiteral("message"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Unsaved changes"));
        QCOMPARE(box.text, QStringLiteral("Do you want to save the changes?"));
        QCOMPARE(box.buttons, (QStringList{"Yes", "No", "Cancel"}));
    }

    void closeFlow_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("viaExit");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("questions");
        const QVariant yes(int(QMessageBox::Yes)), no(int(QMessageBox::No)), cancel(int(QMessageBox::Cancel));
        QTest::newRow("saved, Exit") << false << true << QVariant() << true << 0;
        QTest::newRow("saved, close button") << false << false << QVariant() << true << 0;
        QTest::newRow("modified, Exit, No") << true << true << no << true << 1;
        QTest::newRow("modified, close button, No") << true << false << no << true << 1;
        // Yes runs the save; its own dialog left unanswered is a cancelled save, and the window closes.
        QTest::newRow("modified, Exit, Yes, save cancelled") << true << true << yes << true << 1;
        QTest::newRow("modified, Exit, Cancel") << true << true << cancel << false << 1;
        QTest::newRow("modified, close button, Cancel") << true << false << cancel << false << 1;
        QTest::newRow("modified, box closed") << true << true << QVariant() << false << 1;
    }
    void closeFlow()
    {
        QFETCH(bool, modified);
        QFETCH(bool, viaExit);
        QFETCH(QVariant, answer);
        QFETCH(bool, closes);
        QFETCH(int, questions);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.file_modificato_flag = modified;
        if (answer.isValid())
            dialogs.answer(answer);
        if (viaExit)
            w.act_exit->trigger();
        else
            w.close();
        QCOMPARE(w.isVisible(), !closes);
        QCOMPARE(questionsAsked(dialogs), questions);
        // A refused close changes nothing else.
        QCOMPARE(w.file_modificato_flag, modified);
    }

    void oneQuestionPerCloseRequest()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.file_modificato_flag = true;

        dialogs.answerButton(QMessageBox::Cancel);
        w.act_exit->trigger();
        QVERIFY(w.isVisible());
        QCOMPARE(questionsAsked(dialogs), 1);

        // A new request asks again; once it went through, later requests ask nothing.
        dialogs.answerButton(QMessageBox::No);
        w.act_exit->trigger();
        QVERIFY(!w.isVisible());
        QCOMPARE(questionsAsked(dialogs), 2);
        QCloseEvent again;
        QApplication::sendEvent(&w, &again);
        QVERIFY(again.isAccepted());
        QCOMPARE(questionsAsked(dialogs), 2);
        QCOMPARE(dialogs.unanswered, 0);
    }

    void startLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("trackMenu");
        QTest::newRow("stored it") << "it" << "it" << "Traccia";
        QTest::newRow("stored es") << "es" << "es" << "Ruta";
        QTest::newRow("stored en") << "en" << "en" << "Track";
        QTest::newRow("stored fr gives English") << "fr" << "en" << "Track";
    }
    void startLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, lang);
        QFETCH(QString, trackMenu);
        store().setValue(vexa::setting::LANG, stored);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        QCOMPARE(w.current_lang, lang);
        QCOMPARE(w.menu_track->title(), trackMenu);
        const QHash<QString, QAction *> byLang{{"it", w.act_lang_it}, {"es", w.act_lang_es}, {"en", w.act_lang_en}};
        for (auto it = byLang.begin(); it != byLang.end(); ++it)
            QCOMPARE(it.value()->isChecked(), it.key() == lang);
        QVERIFY(w.lang_group->isExclusive());
        // Choosing at start stores nothing.
        QCOMPARE(store().value(vexa::setting::LANG).toString(), stored);
    }

    void liveSwitch_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("fileMenu");
        QTest::addColumn<QString>("importEntry");
        QTest::addColumn<QString>("signsTab");
        QTest::addColumn<QString>("capTip");
        QTest::addColumn<QString>("updates");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("es") << "es" << "Archivo" << "Importar desde Vexa Recorder" << "SEÑALES" << "Insertar CAP"
                            << "Buscar actualizaciones" << "Introduce un nombre para el RoadBook";
        QTest::newRow("it") << "it" << "File" << "Importa da Vexa Recorder" << "SEGNALI" << "Inserisci CAP"
                            << "Controlla aggiornamenti" << "Inserire un nome per il RoadBook";
    }
    void liveSwitch()
    {
        QFETCH(QString, lang);
        QFETCH(QString, fileMenu);
        QFETCH(QString, importEntry);
        QFETCH(QString, signsTab);
        QFETCH(QString, capTip);
        QFETCH(QString, updates);
        QFETCH(QString, placeholder);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        QPushButton cap, custom;
        cap.setToolTip(QStringLiteral("from the configuration"));
        custom.setToolTip(QStringLiteral("Mine"));
        w.bar_buttons.insert(QStringLiteral("cap_push_button"), &cap);
        w.bar_buttons.insert(QStringLiteral("custom_key"), &custom);
        w._apply_tooltips();
        QCOMPARE(cap.toolTip(), QStringLiteral("Insert CAP"));
        w.title_edit->setText(QStringLiteral("Giro delle Langhe"));

        (lang == QLatin1String("es") ? w.act_lang_es : w.act_lang_it)->trigger();

        QCOMPARE(w.current_lang, lang);
        QCOMPARE(store().value(vexa::setting::LANG).toString(), lang);
        QCOMPARE(w.menu_file->title(), fileMenu);
        QCOMPARE(w.act_importa_recorder->text(), importEntry);
        QCOMPARE(w.tabs->tabText(w._tabs_idx.value(QLatin1Char('s'))), signsTab);
        QCOMPARE(cap.toolTip(), capTip);
        QCOMPARE(custom.toolTip(), QStringLiteral("Mine"));
        QCOMPARE(w.act_updates->text(), updates);
        QCOMPARE(w.title_edit->placeholderText(), placeholder);
        QCOMPARE(w._track_correction_text().value(QStringLiteral("apply")),
                 vexa::Catalogue::instance().trackCorrectionText(lang).value(QStringLiteral("apply")));
        // Fixed texts and the user's own text stay.
        QCOMPARE(w.lbl_km_caption->text(), QStringLiteral("Km Totali:"));
        QCOMPARE(w.lbl_note_caption->text(), QStringLiteral("Note:"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Pronto"));
        QCOMPARE(w.act_help_it->text(), QStringLiteral("Apri guida (Italiano)"));
        QCOMPARE(w.act_help_es->text(), QStringLiteral("Abrir guía (Español)"));
        QCOMPARE(w.act_help_en->text(), QStringLiteral("Open Help (English)"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Vexa Editor"));
        QCOMPARE(w.title_edit->text(), QStringLiteral("Giro delle Langhe"));
        QVERIFY(!w.file_modificato_flag);
        w.bar_buttons.clear();

        // The choice holds at the next start.
        MainWindow next(&dialogs, nullptr, options());
        QCOMPARE(next.current_lang, lang);
        QCOMPARE(next.menu_file->title(), fileMenu);
    }

    void unknownLanguageIgnored()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        w.set_language(QStringLiteral("es"));
        w.set_language(QStringLiteral("fr"));
        QCOMPARE(w.current_lang, QStringLiteral("es"));
        QCOMPARE(store().value(vexa::setting::LANG).toString(), QStringLiteral("es"));
        QCOMPARE(w.menu_file->title(), QStringLiteral("Archivo"));
    }

    void helpGuides_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("present");
        for (const auto &[entry, file] : {std::pair{"it", "Aiuto.pdf"}, {"es", "Ayuda.pdf"}, {"en", "Help.pdf"}}) {
            QTest::addRow("%s missing", entry) << entry << file << false;
            QTest::addRow("%s present", entry) << entry << file << true;
        }
    }
    void helpGuides()
    {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(bool, present);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        if (present) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n");
        }
        store().setValue(vexa::setting::LANG, QStringLiteral("es")); // guides do not follow the language
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options(dir.path()));
        const QHash<QString, QAction *> byEntry{{"it", w.act_help_it}, {"es", w.act_help_es}, {"en", w.act_help_en}};
        byEntry.value(entry)->trigger();
        if (present) {
            QVERIFY(dialogs.shown.isEmpty());
            QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        } else {
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.last().icon, QMessageBox::Warning);
            QCOMPARE(dialogs.last().title, QStringLiteral("File non trovato"));
            QCOMPARE(dialogs.last().text, QStringLiteral("Non trovo '") + file +
                                              QStringLiteral("' nella cartella del programma."));
            QVERIFY(m_opened.isEmpty());
        }
    }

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
        if (answer.isValid())
            dialogs.answer(answer);
        w.act_updates->trigger();
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last().kind, QStringLiteral("custom"));
        QCOMPARE(dialogs.last().title, QStringLiteral("Check for updates"));
        QCOMPARE(dialogs.last().text, QStringLiteral("Installed version: 4.0.5\n\nTo check whether a newer version "
                                                     "exists, open the official page."));
        QCOMPARE(dialogs.last().buttons, (QStringList{"Open page", "Close"}));
        QCOMPARE(m_opened, opens ? QList<QUrl>{QUrl("https://club.example/vexa")} : QList<QUrl>{});
    }

    void logoAtStart()
    {
        // The shipped logo, from the laid-out program folder.
        {
            ScriptedDialogs dialogs;
            MainWindow w(&dialogs, nullptr, options(vexa::test::resourceDir()));
            QCOMPARE(w.default_logo_path, vexa::shippedLogoPath(vexa::test::resourceDir()));
            QCOMPARE(w.logo_path, w.default_logo_path);
            QVERIFY(!w.logo_pix.isNull());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_COMPARE(w.logo->pixmap().height(), w.logo->height());
            QCOMPARE(w.logo_pix.size(), QImage(w.default_logo_path).size());
        }
        // A missing default logo leaves the box blank, silently.
        {
            store().setValue(vexa::setting::DEFAULT_LOGO, m_programDir.filePath(QStringLiteral("none.png")));
            ScriptedDialogs dialogs;
            MainWindow w(&dialogs, nullptr, options());
            QVERIFY(w.logo_pix.isNull());
            QVERIFY(w.logo->pixmap().isNull());
            QVERIFY(dialogs.shown.isEmpty());
        }
    }

    void chooseLogo_data()
    {
        QTest::addColumn<QString>("chosen"); // file name in the temp folder; "" cancels
        QTest::addColumn<bool>("changes");
        QTest::newRow("cancelled") << "" << false;
        QTest::newRow("not an image") << "notes.png" << false;
        QTest::newRow("missing file") << "gone.png" << false;
        QTest::newRow("image") << "club.png" << true;
    }
    void chooseLogo()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, changes);
        QTemporaryDir dir;
        patternImage(600, 200).save(dir.filePath(QStringLiteral("club.png")));
        QFile text(dir.filePath(QStringLiteral("notes.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just text, not a picture");
        text.close();

        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options(vexa::test::resourceDir()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString oldPath = w.logo_path;
        const qint64 oldKey = w.logo_pix.cacheKey();
        dialogs.answer(chosen.isEmpty() ? QString() : dir.filePath(chosen));

        // A press on the logo opens the chooser in the current logo's folder.
        QTest::mousePress(w.logo, Qt::LeftButton);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last().kind, QStringLiteral("open"));
        QCOMPARE(dialogs.last().title, QStringLiteral("Scegli logo"));
        QCOMPARE(dialogs.last().filter, QStringLiteral("Immagini (*.png *.jpg *.jpeg)"));
        QCOMPARE(dialogs.last().dir, QFileInfo(oldPath).absolutePath());

        if (changes) {
            QCOMPARE(w.logo_path, dir.filePath(chosen));
            QCOMPARE(w.logo_pix.size(), QSize(600, 200));
            QCOMPARE(w.logo->pixmap().height(), w.logo->height());
        } else {
            QCOMPARE(w.logo_path, oldPath);
            QCOMPARE(w.logo_pix.cacheKey(), oldKey);
        }
        QVERIFY(!w.file_modificato_flag);
        QCOMPARE(dialogs.shown.size(), 1); // no message either way
    }

    void logoRescalesFromFullImage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("club.png"));
        patternImage(900, 300).save(path);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        QVERIFY(!w._set_logo_from_path(QStringLiteral("   ")));
        QVERIFY(w._set_logo_from_path(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Free the label from its layout so the test sets its height.
        w.logo_box->layout()->removeWidget(w.logo);
        w.logo->setMinimumSize(1, 1);
        for (int h : {8, 3, 150}) {
            w.logo->resize(400, h); // the event filter rescales on every resize
            QCOMPARE(w.logo->pixmap().height(), h);
        }
        // After shrinking, the large copy is as sharp as one made straight from the full image.
        const QImage expected = w.logo_pix.scaledToHeight(150, Qt::SmoothTransformation).toImage();
        QCOMPARE(w.logo->pixmap().toImage(), expected);
    }
};

VEXA_GUI_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
