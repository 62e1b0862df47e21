#include "app/mainwindow.h"

#include "app/recentmenu.h"
#include "app/recoveryflow.h"
#include "app/voicenotes.h"
#include "common/appsettings.h"
#include "common/catalogue.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "common/recentfiles.h"
#include "common/toolkittranslations.h"
#include "common/windowinput.h"
#include "files/recoverysnapshot.h"
#include "track/trackmath.h"

#include <QActionGroup>
#include <QApplication>
#include <QAudioOutput>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenuBar>
#include <QSoundEffect>
#include <QStatusBar>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace vexa {

MainWindow::MainWindow(Dialogs *dialogs, QWidget *parent, const MainWindowOptions &options)
    : QMainWindow(parent), m_options(options)
{
    if (dialogs) {
        m_dialogs = dialogs;
    } else {
        m_ownedDialogs = std::make_unique<QtDialogs>();
        m_dialogs = m_ownedDialogs.get();
    }
    toolkit_translations = std::make_unique<ToolkitTranslations>();
    recent_menu = std::make_unique<RecentFilesMenu>(*this);
    recovery_flow = std::make_unique<RecoveryFlow>(*this);
    voice_notes = std::make_unique<VoiceNotes>(*this);

    // 1. Title and size.
    setWindowTitle(QStringLiteral("Vexa Editor"));
    resize(1400, 900);

    // 2. Document state and sheet selection (the constants are class constants).
    file_modificato_flag = false;
    soglia_rdp_default = 5.0;
    nome_file_gpx.clear();
    num_punti_traccia = 0;
    _selected_vector_num.reset();
    _selected_bivio.reset();
    _recent_note_num.reset();
    _current_note_num.reset();

    // 3. Language; no widget exists yet, so this text pass changes nothing visible.
    _init_i18n();
    retranslate_ui();

    // 4. Voice-note state (its player is made with the other flows, above).
    roadbook_caricato = false;
    wpt_audio.clear();
    wpt_audio_non_collocati.clear();

    // 5. Menus, then their texts (6) and the first status text (7).
    _build_menus();
    retranslate_ui();
    show_status(QStringLiteral("Pronto"));

    // 8.-12. Widget tree; the map page goes into the web view as soon as it exists.
    _build_central();
    _connect_document();

    // 13. The sheet of the still empty track, and the diagnostic line.
    rebuild_notes_from_db();
    _print_notes_diagnostic();

    // 14. The two watches, until exit.
    _start_watches();

    // Rows for a large roadbook are built in idle time once the window runs, so the first load
    // only fills them.
    _attach_sheet();
    sheet->warm_up(SHEET_SPARE_ROWS);

    // Autosave and the offer of a crashed run's work.
    _start_recovery();
}

MainWindow::~MainWindow()
{
    if (qApp) qApp->removeEventFilter(this);
    // Its callbacks reach members that go before the window's children do.
    delete _input_filter;
    _input_filter = nullptr;
    // The undo stack announces its clearing when it is deleted with the children, after this
    // body, when the window is no longer a MainWindow: nothing of it may reach the window then.
    if (edit_history) {
        QObject::disconnect(&edit_history->stack(), nullptr, this, nullptr);
        edit_history->disconnect(this);
    }
    document->disconnect(this);
}

QString MainWindow::programDir() const
{
    return m_options.programDir.isEmpty() ? program_data_dir() : m_options.programDir;
}

void MainWindow::_build_menus()
{
    QMenuBar *bar = menuBar();

    menu_file = bar->addMenu(QString());
    act_apri_roadbook = menu_file->addAction(QString());
    act_apri_roadbook->setShortcut(QKeySequence::Open);
    act_salva_roadbook = menu_file->addAction(QString());
    act_salva_roadbook->setShortcut(QKeySequence::Save);
    menu_file->addSeparator();
    act_esporta_digitale = menu_file->addAction(QString());
    act_esporta_digitale->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    act_exit = menu_file->addAction(QString());
    act_exit->setShortcut(QKeySequence::Quit);

    menu_map = bar->addMenu(QString());
    act_mapbox_token = menu_map->addAction(QString());
    menu_map->addSeparator();
    act_toggle_etichetta = menu_map->addAction(QString());
    act_toggle_etichetta->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    act_toggle_etichetta->setCheckable(true);
    act_toggle_etichetta->setChecked(true);
    menu_map->addSeparator();
    act_map_outdoor = menu_map->addAction(QString());
    act_map_outdoor->setShortcut(QKeySequence(QStringLiteral("Ctrl+1")));
    act_map_outdoor->setShortcutContext(Qt::ApplicationShortcut);
    menu_map->addSeparator();
    act_fit_track = menu_map->addAction(QString());
    act_fit_track->setShortcut(QKeySequence(QStringLiteral("Ctrl+2")));
    act_fit_track->setShortcutContext(Qt::ApplicationShortcut);

    menu_track = bar->addMenu(QString());
    act_load_gpx = menu_track->addAction(QString());
    act_load_gpx->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    act_riduci_punti_rdp = menu_track->addAction(QString());
    act_riduci_punti_rdp->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    act_riduci_punti_rdp->setEnabled(false);
    act_inverti_gpx = menu_track->addAction(QString());
    act_inverti_gpx->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    act_inverti_gpx->setEnabled(false);
    act_salva_gpx = menu_track->addAction(QString());
    act_salva_gpx->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));

    menu_importa = bar->addMenu(QString());
    act_importa_audio = menu_importa->addAction(QString());
    act_importa_recorder = menu_importa->addAction(QString());

    menu_visualizza = bar->addMenu(QString());
    act_mostra_audio = menu_visualizza->addAction(QString());
    act_mostra_audio->setCheckable(true);
    act_mostra_audio->setChecked(true);

    menu_edit_points = bar->addMenu(QString());
    const auto editEntry = [this](const char *key) {
        QAction *a = menu_edit_points->addAction(QString());
        a->setShortcut(QKeySequence(QString::fromLatin1(key)));
        a->setEnabled(false);
        return a;
    };
    act_aggiungi_waypoint = editEntry("W");
    act_muovi_punto = editEntry("M");
    act_aggiungi_intermedio = editEntry("A");
    act_aggiungi_su_linea = editEntry("L");
    act_wp_to_tp = editEntry("T");
    act_cancella_punto = editEntry("Del");

    menu_print = bar->addMenu(QString());
    act_crea_pdf = menu_print->addAction(QString());
    act_crea_pdf->setShortcut(QKeySequence::Print);
    act_crea_pdf->setShortcutContext(Qt::ApplicationShortcut);
    addAction(act_crea_pdf);

    menu_languages = bar->addMenu(QString());
    lang_group = new QActionGroup(this);
    lang_group->setExclusive(true);
    const auto langEntry = [this](const QString &code) {
        QAction *a = menu_languages->addAction(QString());
        a->setCheckable(true);
        a->setChecked(code == current_lang);
        lang_group->addAction(a);
        connect(a, &QAction::triggered, this, [this, code] { set_language(code); });
        return a;
    };
    act_lang_it = langEntry(QStringLiteral("it"));
    act_lang_es = langEntry(QStringLiteral("es"));
    act_lang_en = langEntry(QStringLiteral("en"));

    menu_help = bar->addMenu(QString());
    act_help_it = menu_help->addAction(QString());
    act_help_es = menu_help->addAction(QString());
    act_help_en = menu_help->addAction(QString());
    menu_help->addSeparator();
    act_updates = menu_help->addAction(QString());

    connect(act_exit, &QAction::triggered, this, &MainWindow::close_program);
    connect(act_help_it, &QAction::triggered, this, [this] { _open_pdf(QStringLiteral("Aiuto.pdf")); });
    connect(act_help_es, &QAction::triggered, this, [this] { _open_pdf(QStringLiteral("Ayuda.pdf")); });
    connect(act_help_en, &QAction::triggered, this, [this] { _open_pdf(QStringLiteral("Help.pdf")); });
    connect(act_updates, &QAction::triggered, this, &MainWindow::controlla_aggiornamenti);

    // Each subsystem connects its own entries.
    _connect_track();
    _connect_map();
    _connect_sheet();
    _connect_points();
    _connect_files();
    _connect_print();
    _connect_voice();
    _build_file_extras();
    _build_race();
    _connect_undo();
    _connect_suggest();
    _build_everyday_entries();
}

void MainWindow::update_menu_traccia()
{
    const int n = int(database_traccia.size());
    const int w = count_notes(database_traccia);
    if (act_inverti_gpx) act_inverti_gpx->setEnabled(n >= 2 && w == 2);
    if (act_riduci_punti_rdp) act_riduci_punti_rdp->setEnabled(n >= 3 && !file_modificato_flag);
    if (act_aggiungi_waypoint) act_aggiungi_waypoint->setEnabled(n >= 1);
    if (act_muovi_punto) act_muovi_punto->setEnabled(n >= 1);
    if (act_aggiungi_intermedio) act_aggiungi_intermedio->setEnabled(n >= 2);
    if (act_aggiungi_su_linea) act_aggiungi_su_linea->setEnabled(n >= 2);
    if (act_wp_to_tp) act_wp_to_tp->setEnabled(w > 2);
    if (act_cancella_punto) act_cancella_punto->setEnabled(n >= 3);
    if (act_crea_pdf) act_crea_pdf->setEnabled(n >= 1);
    if (act_suggerisci_note) act_suggerisci_note->setEnabled(n >= 3);
    _update_track_hints();
}

void MainWindow::aggiorna_km_totali()
{
    km_totali = total_km(database_traccia);
    if (lbl_km) lbl_km->setText(QString::number(km_totali, 'f', 2));
    update_menu_traccia();
}

void MainWindow::refresh_after_track_change(RefreshKind kind, std::optional<int> scrollIdx)
{
    if (kind != RefreshKind::PointEdit)
        ++track_generation; // the track was replaced whole
    if (kind == RefreshKind::Load) sheet->set_recent_note(std::nullopt); // it named an old note
    num_punti_traccia = int(database_traccia.size());
    aggiorna_km_totali();
    note_totali = count_notes(database_traccia);
    if (lbl_note) lbl_note->setText(QString::number(note_totali));
    update_menu_traccia();

    invia_traccia_a_mappa();
    if (kind == RefreshKind::Load) _recentre_map();

    if (kind == RefreshKind::PointEdit) {
        // After the current event, so the command that edited the track finishes first.
        QTimer::singleShot(0, this, [this, scrollIdx] { _refresh_notes(scrollIdx); });
    } else {
        rebuild_notes_from_db();
        highlight_note_by_selected_point();
    }
    if (kind == RefreshKind::Load) {
        // A track put in place outside the document (a test, a restore) is the history's new base.
        EditHistory &history = document->history;
        if (!m_documentTelling && !history.recording() && !history.applying()) history.reset(!file_modificato_flag);
        _close_voice_panel();
    }
    _suggest_track_changed(kind);
}

void MainWindow::aggiorna_status(const QString &azione)
{
    const QString source = nome_file_gpx.isEmpty() ? QStringLiteral("—") : nome_file_gpx;
    show_status(source % QStringLiteral(" — ") % QString::number(database_traccia.size()) %
                QStringLiteral(" punti — ") % azione);
}

void MainWindow::show_status(const QString &text, int timeoutMs)
{
    statusBar()->showMessage(text, timeoutMs);
}

bool MainWindow::warning_chiudiSovrascrivi()
{
    const auto answer = dialogs().message(
        this, QMessageBox::Warning, t(QStringLiteral("save_changes.window_title")),
        t(QStringLiteral("save_changes.question")), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    switch (answer) {
    case QMessageBox::Yes:
        // A cancelled file dialog lets the caller go on and the changes are dropped. A failed
        // save does not: going on would throw away the work the user just asked to keep.
        return salva_roadbook() != SaveOutcome::Failed;
    case QMessageBox::No:
        // The user gave the changes up: the recovery copy of them goes too.
        _discard_recovery_snapshot();
        return true;
    default:
        return false;
    }
}

void MainWindow::close_program()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Once a close went through, further requests (the system's, the application's) ask nothing.
    if (m_closeAccepted) {
        event->accept();
        return;
    }
    termina_muovi_punto();
    if (file_modificato_flag && !warning_chiudiSovrascrivi()) {
        event->ignore();
        return;
    }
    m_closeAccepted = true;
    _recovery_clean_close();
    event->accept();
}

void MainWindow::_open_pdf(const QString &filename)
{
    const QString path = QDir(programDir()).filePath(filename);
    if (!QFileInfo::exists(path)) {
        dialogs().message(this, QMessageBox::Warning, QStringLiteral("File non trovato"),
                          QStringLiteral("Non trovo '") % filename %
                              QStringLiteral("' nella cartella del programma."));
        return;
    }
    openUrl(QUrl::fromLocalFile(path));
}

void MainWindow::controlla_aggiornamenti()
{
    const QVariantMap ver{{QStringLiteral("ver"), APP_VERSION}};
    const std::optional<QUrl> page = officialPageUrl();
    if (!page) {
        // No official page configured: a button that leads nowhere is not offered.
        dialogs().custom(this, QMessageBox::Information, t(QStringLiteral("updates.title")),
                         t(QStringLiteral("updates.text_version_only"), ver),
                         {{t(QStringLiteral("updates.close")), QMessageBox::RejectRole}});
        return;
    }
    const int chosen =
        dialogs().custom(this, QMessageBox::Information, t(QStringLiteral("updates.title")),
                         t(QStringLiteral("updates.text"), ver),
                         {{t(QStringLiteral("updates.open_page")), QMessageBox::AcceptRole},
                          {t(QStringLiteral("updates.close")), QMessageBox::RejectRole}});
    if (chosen == 0) openUrl(*page);
}

void MainWindow::_print_notes_diagnostic()
{
    // Like "NOTE: [(1, 0, 0.0), (2, 41, 1.23)]": number, track index, partial km to 2 decimals.
    QStringList items;
    for (const WaypointMetrics &m : compute_waypoint_metrics(database_traccia)) {
        const double km = std::round(m.km_parz * 100.0) / 100.0;
        QString kmText = QString::number(km, 'g', QLocale::FloatingPointShortest);
        if (!kmText.contains(QLatin1Char('.')) && !kmText.contains(QLatin1Char('e')))
            kmText += QStringLiteral(".0");
        items << QStringLiteral("(%1, %2, %3)").arg(m.num).arg(m.idx).arg(kmText);
    }
    const QByteArray line =
        (QStringLiteral("NOTE: [") % items.join(QStringLiteral(", ")) % QStringLiteral("]\n")).toUtf8();
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
}

void MainWindow::_start_watches()
{
    _sel_watch = new QTimer(this);
    _sel_watch->setInterval(250);
    connect(_sel_watch, &QTimer::timeout, this, &MainWindow::highlight_note_by_selected_point);
    _sel_watch->start();
    voice_notes->start_watch();
}

} // namespace vexa
