#pragma once

#include "print/pdfcomposer.h"
#include "recorder/audiomarkers.h"
#include "sheet/buttonsconfig.h"
#include "sheet/icontabs.h"
#include "sheet/sheet.h"
#include "track/boxmessage.h"
#include "track/racechecks.h"
#include "track/trackpoint.h"
#include "track/geopos.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QActionGroup;
class QCloseEvent;
class QDockWidget;
class QListWidget;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QScrollArea;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class QWebEngineView;

#include "track/edithistory.h"
#include "track/roadbookdocument.h"

namespace vexa {

class CommandBar;
class DesktopOpener;
class Dialogs;
struct ImportedWaypoint;
struct RaceBook;
struct RecoveryCandidate;
class SuggestDock;
struct NoteSuggestion;
class ToolkitTranslations;
class WindowInputFilter;
enum class FileKind;
class FlowLayout;
class MapPage;
class PointCommands;
class VoiceNotes;
class RecoveryFlow;
class RecentFilesMenu;
class PrintFlow;
class MapBridge;
struct GpxImportResult;
struct GpxImportOptions;

// What changed the track, so the views refresh as much as needed and in the fixed order.
enum class RefreshKind
{
    Load,      // a new track replaced the old one: recentre the map, rebuild the sheet at once
    Rebuild,   // thinning or inversion: rebuild the sheet at once
    PointEdit, // a point command: rebuild the sheet after the current event
};

struct MainWindowOptions
{
    // Load the map page into the web view at start-up. Widget tests switch it off so they need
    // neither the page nor a GPU.
    bool loadMap = true;
    // Folder the help guides, the map page and the other data files are looked up in; empty
    // means the program's own folder.
    QString programDir;
    // Opens a local file or web address with the desktop's default program. Empty means
    // QDesktopServices::openUrl; tests record the address instead.
    std::function<void(const QUrl &)> openUrl;
    // The same that says whether a program took the address; set, it is used in place of
    // openUrl (tests of the box shown when nothing opens it).
    std::function<bool(const QUrl &)> tryOpenUrl;
    // Crash recovery: the snapshot folder (empty: the per-user data folder's "recovery"), the
    // idle time before a snapshot is written, and whether the window offers the snapshots of
    // crashed runs once it runs (tests call offer_recovery themselves).
    QString recoveryDir;
    int autosaveIdleMs = 60000;
    bool offerRecovery = true;
};

// The one main window. It holds the open roadbook's state under the names the rest of the
// program uses and wires the subsystems; each subsystem's logic lives in classes of its own.
// Fields and operations are public so the subsystems' wiring and the tests reach them.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(Dialogs *dialogs = nullptr, QWidget *parent = nullptr,
                        const MainWindowOptions &options = {});
    ~MainWindow() override;

    Dialogs &dialogs() { return *m_dialogs; }
    const MainWindowOptions &options() const { return m_options; }
    // The folder of the program's data files (help guides, map page, command bar file).
    QString programDir() const;
    // Opens a file or address with the desktop's program; false, after a box saying what to
    // install, when none took it.
    bool openUrl(const QUrl &url);

    // ---- Window constants
    static constexpr int NOTE_H = 160;
    static constexpr int COL_A_W = 140;
    static constexpr int COL_B_W = 260;
    static constexpr double SOGLIA_PARZIALE_SHORT_KM = 0.25;
    static constexpr int FONT_PROG = 28;
    static constexpr int FONT_PARZ = 20;
    static constexpr int FONT_NUM = 18;
    static constexpr int FONT_CAP_BOTTOM = 14;
    static constexpr int CAP_HDR_H = 32;
    static constexpr int FONT_COORD_BOTTOM = 14;
    static constexpr double FONT_CAP_HDR_SCALE = 0.7;
    static constexpr int TEXT_MIN_H = 72;
    static constexpr int TEXT_MAX_LEN = 50;
    // Note rows built ahead of need after start-up (the sheet of a busy roadbook).
    static constexpr int SHEET_SPARE_ROWS = 500;
    static constexpr int H_BAR = 40;
    static constexpr int H_TABS = 200;
    static constexpr int TAB_ICON_H = 35;
    static constexpr int TAB_ICON_W_MAX = 120;
    static constexpr int TAB_ICON_SP = 6;
    inline static const QMap<QChar, int> TAB_ICON_SP_BY_TAB{{QLatin1Char('s'), 2}};
    inline static const QString TAB_HILITE = QStringLiteral("yellow");
    static constexpr int KM_FONT_PT = 28;
    static constexpr int NOTE_FONT_PT = 28;
    static constexpr int LABEL_FONT_PT = 11;
    // The project version ("4.0.5"), set once in the top-level CMakeLists.txt.
    inline static const QString APP_VERSION = QStringLiteral(VEXA_APP_VERSION);
    // Tab prefixes in tab order.
    inline static const QList<QChar> TAB_PREFIXES{QLatin1Char('t'), QLatin1Char('a'), QLatin1Char('i'),
                                                  QLatin1Char('p'), QLatin1Char('s')};

    // ---- Document state: the open roadbook, observed by the window; the names below are its
    // fields (change them through the document, so the views hear of it).
    std::unique_ptr<RoadbookDocument> document = std::make_unique<RoadbookDocument>();
    Track &database_traccia = document->database_traccia;
    bool &file_modificato_flag = document->file_modificato_flag;
    QString &nome_file_gpx = document->nome_file_gpx;
    bool &roadbook_caricato = document->roadbook_caricato;
    QVariantList &wpt_audio = document->wpt_audio;
    QVariantList &wpt_audio_non_collocati = document->wpt_audio_non_collocati;
    QString &logo_path = document->logo_path;
    // The roadbook document last opened or saved: the next save and the GPX export propose its
    // folder, and the export pack is built from it.
    QString &last_roadbook_path = document->last_roadbook_path;
    // The header's figures of the track shown.
    double soglia_rdp_default = 5.0; // thinning tolerance, metres
    int num_punti_traccia = 0;
    double km_totali = 0.0;
    int note_totali = 0;
    QString current_lang = QStringLiteral("en");
    QString mapbox_token;
    QString default_logo_path;
    QPixmap logo_pix; // full size; the header shows a scaled copy
    // Set when start-up cannot go on (a missing or broken map page); the entry point exits.
    QString startup_error;

    // ---- Sheet selection
    // The roadbook sheet (rows, selections, caption editing) over database_traccia; the
    // fields below are its own, under the window's names.
    std::unique_ptr<Sheet> sheet = std::make_unique<Sheet>(database_traccia);
    std::optional<int> &_selected_vector_num = sheet->_selected_vector_num;
    std::optional<int> &_selected_bivio = sheet->_selected_bivio;
    std::optional<int> &_recent_note_num = sheet->_recent_note_num;
    std::optional<int> &_current_note_num = sheet->_current_note_num;
    QMap<int, NoteRow *> &_note_widgets_by_num = sheet->_note_widgets_by_num; // note number → row
    QMap<int, int> &_note_idx_by_num = sheet->_note_idx_by_num;               // note number → track index

    // ---- Voice-note player state: the panel, playback and the audio-click watch
    std::unique_ptr<VoiceNotes> voice_notes;

    // ---- Widgets
    QWebEngineView *web = nullptr;
    QWidget *right = nullptr;
    QFrame *header = nullptr;
    QWidget *upper_header = nullptr;
    QLabel *lbl_km_caption = nullptr;
    QLabel *lbl_km = nullptr;
    QLabel *lbl_note_caption = nullptr;
    QLabel *lbl_note = nullptr;
    QWidget *logo_box = nullptr;
    QLabel *logo = nullptr;
    QFrame *title_frame = nullptr;
    QLineEdit *title_edit = nullptr;
    QLineEdit *titolo_roadbook = nullptr; // the same widget as title_edit
    QScrollArea *note_scroll = nullptr;
    QWidget *note_root = nullptr;
    QVBoxLayout *note_v = nullptr;
    QFrame *bottom_fixed = nullptr;
    QFrame *buttons_bar = nullptr;
    QHBoxLayout *buttons_row = nullptr;
    QTabWidget *tabs = nullptr;
    QTimer *_sel_watch = nullptr;

    // ---- Icon tabs: the tiles and their files live in IconTabs, under the window's names
    std::unique_ptr<IconTabs> icon_tabs = std::make_unique<IconTabs>(*sheet);
    using TabEntry = IconTabs::TabEntry;
    QMap<QChar, int> _tabs_idx;
    QMap<int, QChar> _idx_to_tab_prefix;
    QMap<QChar, TabEntry> &_tab_map = icon_tabs->_tab_map;
    QSet<QChar> &_tabs_loaded = icon_tabs->_tabs_loaded;
    QMap<QChar, QAbstractButton *> &_tab_selected = icon_tabs->_tab_selected; // prefix → selected tile
    QMap<QChar, QHash<QAbstractButton *, QVariantMap>> &_tab_btn_info = icon_tabs->_tab_btn_info;

    // ---- Command bar: command key → button (filled by the command bar)
    QMap<QString, QAbstractButton *> bar_buttons;

    // ---- Menus and entries
    QMenu *menu_file = nullptr;
    QMenu *menu_map = nullptr;
    QMenu *menu_track = nullptr;
    QMenu *menu_importa = nullptr;
    QMenu *menu_visualizza = nullptr;
    QMenu *menu_edit_points = nullptr;
    QMenu *menu_print = nullptr;
    QMenu *menu_languages = nullptr;
    QMenu *menu_help = nullptr;
    QAction *act_apri_roadbook = nullptr;
    QAction *act_salva_roadbook = nullptr;
    QAction *act_esporta_digitale = nullptr;
    QAction *act_exit = nullptr;
    QAction *act_mapbox_token = nullptr;
    QAction *act_toggle_etichetta = nullptr;
    QAction *act_map_outdoor = nullptr;
    QAction *act_fit_track = nullptr;
    QAction *act_load_gpx = nullptr;
    QAction *act_riduci_punti_rdp = nullptr;
    QAction *act_inverti_gpx = nullptr;
    QAction *act_salva_gpx = nullptr;
    QAction *act_importa_audio = nullptr;
    QAction *act_importa_recorder = nullptr;
    QAction *act_mostra_audio = nullptr;
    QAction *act_aggiungi_waypoint = nullptr;
    QAction *act_muovi_punto = nullptr;
    QAction *act_aggiungi_intermedio = nullptr;
    QAction *act_aggiungi_su_linea = nullptr;
    QAction *act_wp_to_tp = nullptr;
    QAction *act_cancella_punto = nullptr;
    QAction *act_crea_pdf = nullptr;
    QActionGroup *lang_group = nullptr;
    QAction *act_lang_it = nullptr;
    QAction *act_lang_es = nullptr;
    QAction *act_lang_en = nullptr;
    QAction *act_help_it = nullptr;
    QAction *act_help_es = nullptr;
    QAction *act_help_en = nullptr;
    QAction *act_updates = nullptr;

    // ---- Shell: window, menus, status line, close flow, help, logo
    // Recomputes the enabled state of the track-dependent menu entries.
    void update_menu_traccia();
    // Recomputes km_totali from the whole track, shows it in lbl_km, re-runs the menu rules.
    void aggiorna_km_totali();
    // The one refresh after a change of the track, in the fixed order: length, note count,
    // menu rules, map, then the sheet as the kind asks. scrollIdx is the track index the sheet
    // scrolls to after a point edit.
    void refresh_after_track_change(RefreshKind kind, std::optional<int> scrollIdx = std::nullopt);
    // Status line, action form: "<source> — <n> punti — <azione>", no timeout.
    void aggiorna_status(const QString &azione);
    // Status line, plain message; timeoutMs 0 keeps it until replaced.
    void show_status(const QString &text, int timeoutMs = 0);
    // The unsaved-changes prompt: true when the caller may go on (Yes and a save that did not
    // fail, or No); false on Cancel, on closing the box, and when the save failed.
    bool warning_chiudiSovrascrivi();
    void close_program();
    void _open_pdf(const QString &filename);
    void controlla_aggiornamenti();
    void cambia_logo();
    bool _set_logo_from_path(const QString &path);
    void _fit_logo();

    // ---- Localisation
    void _init_i18n();
    void set_language(const QString &code);
    void retranslate_ui();
    void _apply_tooltips();
    QMap<QString, QString> _track_correction_text() const;

    // ---- Track: GPX import, thinning, inversion, export
    // Connects the Track menu entries (called once, after the menus are built).
    void _connect_track();
    // Load GPX: asks for a file, imports it whole or not at all, then offers thinning.
    void carica_gpx();
    // Both thinning passes with tolerance soglia_rdp (metres); refused on an opened roadbook
    // and while there are unsaved changes.
    void riduci_punti_rdp(double soglia_rdp);
    // The near-duplicate pass alone (threshold in metres); returns the points removed.
    int _rimuovi_punti_quasi_duplicati(double soglia_m = 1.0);
    // The route planner's order over the imported waypoints (file order); the failure
    // message, or nullopt once each waypoint has its index and distance.
    static std::optional<QString> _associa_passaggi_gpx_explorer(QList<ImportedWaypoint> &waypoints,
                                                                 int lastIndex);
    void inverti_gpx();
    void salva_gpx();

    // ---- Map
    // The program's side of the map page; none when the window was built without the map.
    MapBridge *_map_bridge = nullptr;
    // Connects the Map menu entries (called once, after the menus are built).
    void _connect_map();
    // Loads the map page into `web` (start-up step 8); on failure sets startup_error and
    // shows it.
    void _load_map_page();
    // Sends the whole track and the voice-note markers to the page (ending a correction).
    void invia_traccia_a_mappa();
    // Asks the page to recentre on the track once it has drawn it.
    void _recentre_map();
    // The index selected on the map as a number, or null after the retries.
    void _get_selected_index_from_map(std::function<void(const QVariant &)> cb, int retries = 5,
                                      int interval_ms = 60);
    // The personal token dialog; true when a value was stored (mapbox_token follows it).
    bool _richiedi_token_mapbox();
    void configura_token_mapbox();
    void toggle_etichetta(bool checked);
    void mappa_outdoor();
    // Fits the whole track in the map view with a margin (Map menu).
    void adatta_alla_traccia();
    // Reads and checks a GPX file on a worker thread while the window repaints and shows a
    // busy indication; the user's input waits meanwhile.
    GpxImportResult _import_gpx_in_background(const QString &path, const GpxImportOptions &options);

    // ---- Sheet
    void _connect_sheet();
    // Gives the sheet the note list once the widgets exist (done by the first rebuild).
    void _attach_sheet();
    void rebuild_notes_from_db();
    void _refresh_notes(std::optional<int> idx = std::nullopt);
    void highlight_note_by_selected_point();
    void _ensure_note_visible(int num, bool highlight = true);
    void _clear_note_selection();
    void clear_vector_selection();
    void clear_bivio_selection();
    void _refresh_rows_from_idx(int idx);
    void _propagate_in_from(int idx);
    void apply_road_type_out(const RoadStyle &style);
    void _save_icons_for_note(int num, const QList<IconRecord> &icons);
    void _start_edit_text(int num);
    // Application-wide presses over the sheet; true when the event was consumed.
    bool _sheet_event_filter(QObject *watched, QEvent *event);
    // Command bar (filled into buttons_row, then bar_buttons).
    void _make_toolbar_from_config(QHBoxLayout *row);
    // toolbar_buttons.json next to the program; empty when missing or unreadable.
    ButtonsConfig _load_buttons_config() const;
    // A path relative to the program's folder made whole; an absolute one unchanged.
    QString _resolve_path(const QString &relative) const;
    void _on_toolbar_click(const QString &key);
    CommandBar *command_bar = nullptr;
    // Icon tabs (the logic lives in IconTabs).
    void _connect_icon_tabs();
    void _load_tab_icons(QChar prefix);
    void _init_tab_shortcuts(QChar prefix, QWidget *content);
    void _on_tab_icon_click(QChar prefix, QAbstractButton *tile);
    void _select_tab_icon(QChar prefix, QAbstractButton *tile);
    void _on_tab_paste(QChar prefix);
    void _on_tab_rename(QChar prefix);
    void _on_tab_delete(QChar prefix);

    // ---- Point editing (the logic lives in PointCommands)
    // Connects the Edit points entries (called once, after the menus are built).
    void _connect_points();
    // Builds the point commands over the map page once it exists; `view` is the web view the
    // map menu opens over. Until then the Edit points entries do nothing.
    void _connect_points_to_map(MapPage &page, QWidget *view);
    PointCommands *point_commands = nullptr;
    // Bumped whenever the track is replaced whole (load, thinning, inversion, open), so a
    // correction started on the old track ends; an edit in place keeps it.
    quint64 track_generation = 0;
    void aggiungi_waypoint();
    void trasforma_waypoint_in_trackpoint();
    void cancella_punto();
    void muovi_punto();
    void aggiungi_punto_intermedio();
    void aggiungi_punto_su_linea();
    // Ends move mode and any track section correction in progress.
    void termina_muovi_punto(bool mantieni_selezione = false);
    bool _move_mode_active() const;
    void _menu_mappa(const QPoint &pos);
    void _start_track_correction();
    // Run first by invia_traccia_a_mappa: every change of the track shown ends a correction.
    void _stop_track_correction();

    // ---- Files
    // Connects Open, Save roadbook and Export digital (called once, after the menus are built).
    void _connect_files();
    enum class SaveOutcome
    {
        Saved,
        Cancelled,
        Failed
    };
    // Saves the roadbook, asking for the file, and says how it ended: the unsaved-changes
    // prompt goes on after a save or a cancelled file dialog, but not after a failed save.
    // Virtual so the prompt's handling of each outcome can be exercised on its own.
    virtual SaveOutcome salva_roadbook();
    // Asks for a document and replaces the track, title and logo with its contents.
    void apri_roadbook();
    // Builds the reader app's pack from the document last saved.
    void esporta_digitale();

    // Path entries of Load GPX and Open, for recent files and drops: the same prompt and import
    // as the menu, without the file dialog.
    void carica_gpx_path(const QString &path);
    void apri_roadbook_path(const QString &path);
    void _carica_gpx_file(const QString &path);
    void _apri_roadbook_file(const QString &path);

    // ---- Recent files, drops, crash recovery, OpenRally export, toolkit texts
    QAction *act_esporta_openrally = nullptr;
    // File › Open Recent and the list it shows.
    std::unique_ptr<RecentFilesMenu> recent_menu;
    // Made before the constructor chooses the language (step 3 applies it).
    std::unique_ptr<ToolkitTranslations> toolkit_translations;
    // The autosave snapshot and its offer after a crash.
    std::unique_ptr<RecoveryFlow> recovery_flow;
    // The user's input (idle time for autosave) and the files dropped on the window.
    WindowInputFilter *_input_filter = nullptr;
    // Adds the recent files menu and the OpenRally entry to the File menu.
    void _build_file_extras();
    void _retranslate_file_extras();
    void _rebuild_recent_menu();
    // A file opened or saved: first in the recent files.
    void _note_recent(const QString &path, FileKind kind);
    void _open_recent(const QString &path, FileKind kind);
    // A file from a recent entry or a drop, imported as its kind says.
    void _open_path(const QString &path, FileKind kind);
    void _open_dropped(const QStringList &paths);
    // Every recorder pack path (recent entry, drop) goes through here to the recorder import.
    void _open_recorder_pack_path(const QString &path);
    void esporta_openrally();

    // ---- OpenRally import (mainwindow_openrally.cpp)
    QAction *act_importa_openrally = nullptr;
    QAction *act_rimuovi_tulip_importato = nullptr;
    void _build_openrally_import();
    void _retranslate_openrally_import();
    // File › Import OpenRally GPX: the unsaved-changes prompt, the file dialog, the import.
    void importa_openrally();
    // The same without the dialog (recent files, drops).
    void importa_openrally_path(const QString &path);
    void _importa_openrally_file(const QString &path);
    // Drops the imported tulip picture of the note the commands act on.
    void rimuovi_tulip_importato();
    // Crash recovery: the store and the idle watch (start-up), the snapshot written after idle
    // time, removed by a save, a clean close or "No" at the unsaved-changes prompt.
    void _start_recovery();
    void _autosave_tick();
    void _write_recovery_snapshot();
    void _discard_recovery_snapshot();
    void _recovery_clean_close();
    // Offers each snapshot left by a crashed run: Restore or Discard. Returns whether one was
    // restored.
    bool offer_recovery();
    bool _restore_snapshot(const RecoveryCandidate &candidate);
    // Test-only hook of the editor program: VEXA_TEST_EDIT_GPX names a GPX file to load and
    // edit without any dialog (for the crash-recovery test).
    void _run_test_hook_from_environment();

    // ---- Print (the flows live in PrintFlow, a child of the window)
    PrintFlow *print_flow = nullptr;
    PrintFlow &_printing();
    // Connects Create PDF and adds Print race roadbook (called once, after the menus are built).
    void _connect_print();
    // Create PDF: page-setup dialog, save dialog, composition with a progress box, the report.
    void crea_pdf();
    // Print race roadbook: paper choice, save dialog, the vector composition, the report.
    QAction *act_print_race = nullptr;
    void print_race_roadbook();
    // Clears every selection so no highlight is printed; each step runs even if one fails.
    void _deselect_all_for_print();
    // The composition alone onto `path`, without any dialog.
    PdfOutcome _compose_pdf(const QString &path, const QPageLayout &layout, const PdfProgress &progress = {});
    // Where the pictures come from: the sheet's widgets. Virtual so a failing source can be
    // put in its place.
    virtual std::unique_ptr<PrintSource> _print_source();

    // ---- Undo and redo (the history of the track's and the notes' edits, the document's)
    EditHistory *edit_history = nullptr;
    // Makes the window observe the document: the views refresh as each change asks.
    void _connect_document();
    void _refresh_from_document(RefreshKind kind);
    QAction *act_undo = nullptr;
    QAction *act_redo = nullptr;
    // Builds the history and the two entries at the top of the Edit points menu.
    void _connect_undo();
    // Records the point commands' edits (called when the point commands are built).
    void _connect_undo_to_points();
    void _retranslate_undo();
    void annulla();
    void ripeti();
    void _undo_end_typing();
    // Brackets an edit of the track made by a command (points, thinning, inversion); the commit
    // has the document tell the views, which bring `focus` into sight.
    void _undo_begin(const QString &nameKey, bool wholeTrack);
    void _undo_commit(std::optional<int> focus = std::nullopt);
    void _undo_cancel();

    // ---- Everyday entries: New roadbook, the Edit menu, hints on greyed entries
    QAction *act_nuovo_roadbook = nullptr;
    DesktopOpener *desktop_opener = nullptr;
    QMenu *menu_modifica = nullptr;
    // Adds them to the menus (after the undo entries exist).
    void _build_everyday_entries();
    void _retranslate_everyday();
    // Tooltip and status hint of each greyed track entry: what it needs.
    void _update_track_hints();
    // New roadbook: the unsaved-changes prompt, then the empty start state.
    void nuovo_roadbook();
    // Hides the voice-note panel and stops playback (the track it showed is gone).
    void _close_voice_panel();
    void _report_no_opener(const QUrl &url);

    // ---- Voice notes
    // Connects the Import and View menu entries (called once, after the menus are built).
    void _connect_voice();
    // Text pass over the voice-note panel, when it exists.
    void _retranslate_voice_notes();
    void _controlla_click_audio();
    // Recorder pack import; with a path the file dialog is skipped (recent files, drops).
    void importa_da_vexa_recorder(const QString &path = {});
    // Lays a voice-note list (ZIP or bare JSON) over the open track; a path skips the dialog.
    void importa_note_audio(const QString &path = {});
    void _ricevi_click_audio(const QVariant &answer);
    std::optional<AudioMarkerRef> _trova_marcatore_audio(const QString &id);
    void mostra_pannello_audio(const QString &id);
    void _riproduci_audio_selezionato();
    void _cambia_stato_audio(bool checked);
    void _cambia_visibilita_audio(bool hide);
    void _mostra_indicatori_audio(bool show);
    // The WAV of the last playback (`_audio_temp_path`); empty before the first.
    QString _audio_temp_path() const;
    // Shows a core result's box through the dialog seam.
    QMessageBox::StandardButton _show_box(const BoxMessage &box,
                                          QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                          QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // ---- Suggested notes (mainwindow_suggest.cpp): turns found from the track's shape,
    // reviewed in a dock and on the map; accepted ones become notes as W makes them.
    QAction *act_suggerisci_note = nullptr;
    SuggestDock *suggest_dock = nullptr;
    // Places rejected since the track was loaded: position and distance from the start, km.
    QList<std::pair<GeoPos, double>> _suggest_rejected;
    void _connect_suggest();
    void _retranslate_suggest();
    void suggerisci_note();
    void _suggest_recompute();
    void _suggest_send_markers();
    // From refresh_after_track_change: a load forgets the rejections; the list follows the track.
    void _suggest_track_changed(RefreshKind kind);
    void _suggest_select(int idx);
    bool _suggest_make_note(const NoteSuggestion &s, QString *status);
    void _suggest_accept(int idx);
    void _suggest_accept_all();
    void _suggest_reject(int idx);
    void _suggest_reject_all();
    // ---- Race data of the notes: the Race menu, the row menu, the checks and their dock
    QMenu *menu_race = nullptr;
    QAction *act_verifica_roadbook = nullptr;
    QPointer<QMenu> race_row_menu; // the last row menu shown
    QDockWidget *race_dock = nullptr;
    QListWidget *race_findings_list = nullptr;
    QList<RaceFinding> race_findings;
    // Members the last open left out, by the note content they belonged to: the checks report
    // them until the note's race data is edited or the track replaced.
    QList<QPair<std::weak_ptr<NoteContent>, RaceInvalidMember>> race_dropped_on_open;
    // Builds the Race menu and the findings dock (called once, before the undo wiring).
    void _build_race();
    void _retranslate_race();
    // The race entries for note num into `menu`, checked as the note's data says.
    void _fill_race_menu(QMenu *menu, std::optional<int> num);
    void _race_row_menu(int num, const QPoint &globalPos);
    // One race edit of note num as one undo step; `edit` answers false when nothing changed.
    bool _race_edit(int num, const QString &what, const std::function<bool(NoteContent &)> &edit);
    void _race_note_dropped(const QList<RaceReadIssue> &dropped);
    // Danger set or cleared by the note's danger icons, unless set by hand.
    void _race_sync_icon_danger();
    // "Verifica roadbook": runs the checks and shows the findings dock.
    void verifica_roadbook();
    void _race_select_finding(int row);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build_menus();
    void _build_central();
    void _build_header(QVBoxLayout *column);
    void _build_note_list(QVBoxLayout *column);
    void _build_bottom(QVBoxLayout *column);
    void _build_icon_tabs(QVBoxLayout *column);
    void _print_notes_diagnostic();
    void _start_watches();

    MainWindowOptions m_options;
    std::unique_ptr<Dialogs> m_ownedDialogs;
    Dialogs *m_dialogs = nullptr;
    bool m_closeAccepted = false;
    bool m_documentTelling = false; // refreshing for a change the document told of
    bool m_raceDockShown = false; // the findings dock was sized once // a close was accepted: later close requests ask nothing
};

} // namespace vexa
