// The interface language: choice at start, live switch and the text pass over the widgets.
#include "app/mainwindow.h"

#include "common/appsettings.h"
#include "common/catalogue.h"
#include "common/toolkittranslations.h"
#include "map/mapbridge.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSettings>
#include <QTabWidget>

namespace vexa {

namespace {

// The pointer test lets retranslate_ui pass any menu member, including one that has not been
// built, without a check of its own. The key is plain Latin-1 text that t() turns into the wording
// for the catalogue's current language.
void setMenuText(QMenu *menu, const char *key)
{
    if (menu) menu->setTitle(t(QString::fromLatin1(key)));
}

void setActionText(QAction *action, const char *key)
{
    if (action) action->setText(t(QString::fromLatin1(key)));
}

// The update check entry has a table of its own, not the catalogue.
QString updatesEntryText(const QString &lang)
{
    if (lang == QLatin1String("it")) return QStringLiteral("Controlla aggiornamenti");
    if (lang == QLatin1String("es")) return QStringLiteral("Buscar actualizaciones");
    // English doubles as the fallback: "es" fails the first test and matches the second, while
    // "en" or any other code reaches this line.
    return QStringLiteral("Check for updates");
}

} // namespace

// Sets the language state without touching widgets or writing the setting, so a language picked
// from the system locale is not stored here. Texts already on screen change only when
// retranslate_ui runs.
void MainWindow::_init_i18n()
{
    QSettings s(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    const QString stored = s.value(setting::LANG).toString();
    // With nothing stored yet, stored is an empty string and the system locale is the other input
    // to the choice.
    current_lang = Catalogue::chooseLanguage(stored, QLocale::system());
    Catalogue::instance().setLang(current_lang);
    toolkit_translations->apply(current_lang);
}

void MainWindow::set_language(const QString &code)
{
    // An unknown code is refused before anything changes, so neither current_lang nor the stored
    // setting can receive it from here.
    if (!Catalogue::isLanguage(code)) return;
    current_lang = code;
    Catalogue::instance().setLang(code);
    toolkit_translations->apply(code);
    QSettings s(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    // _init_i18n reads this same key at the next start, which is how the choice outlives the
    // session.
    s.setValue(setting::LANG, code);
    // This has to follow both setLang and the assignment of current_lang: the pass takes most
    // texts from the catalogue, but the update entry is worded from current_lang.
    retranslate_ui();
    // The map is not among the widgets retranslate_ui covers, so its bridge is told separately, if
    // it exists.
    if (_map_bridge) _map_bridge->retranslate();
}

// Safe to repeat, since it replaces texts in place and creates no entries. A new menu or action
// needs a line here, or it keeps its old wording after a switch.
void MainWindow::retranslate_ui()
{
    // 1. Menus and entries.
    setMenuText(menu_print, "menu.print");
    setMenuText(menu_file, "menu.file");
    setActionText(act_apri_roadbook, "menu.open");
    setActionText(act_salva_roadbook, "menu.save_vexa");
    setActionText(act_esporta_digitale, "menu.export_digital");
    setActionText(act_salva_gpx, "menu.save_track_gpx");
    setMenuText(menu_track, "menu.track");
    setActionText(act_load_gpx, "action.load_gpx");
    setActionText(act_riduci_punti_rdp, "action.reduce_track_points");
    setActionText(act_inverti_gpx, "action.invert_track");
    setActionText(act_crea_pdf, "action.create_pdf");
    setActionText(act_print_race, "action.print_race");
    setMenuText(menu_languages, "menu.languages");
    setActionText(act_lang_it, "lang.it");
    setActionText(act_lang_es, "lang.es");
    setActionText(act_lang_en, "lang.en");
    setMenuText(menu_map, "menu.map");
    setActionText(act_mapbox_token, "action.mapbox_token");
    setActionText(act_toggle_etichetta, "action.labels");
    setActionText(act_map_outdoor, "action.map_outdoor");
    setActionText(act_fit_track, "action.fit_track");
    setActionText(act_exit, "menu.exit");
    setMenuText(menu_help, "menu.help");
    // The help entries name their guide's language, so they read the same in every language.
    if (act_help_it) act_help_it->setText(QStringLiteral("Apri guida (Italiano)"));
    if (act_help_es) act_help_es->setText(QStringLiteral("Abrir guía (Español)"));
    if (act_help_en) act_help_en->setText(QStringLiteral("Open Help (English)"));
    setMenuText(menu_edit_points, "menu.edit_points");
    // Only the placeholder changes; a title already typed is the user's text and stays.
    if (title_edit) title_edit->setPlaceholderText(t(QStringLiteral("ui.title_placeholder")));
    setActionText(act_aggiungi_waypoint, "action.add_wp");
    setActionText(act_muovi_punto, "action.move_pt");
    setActionText(act_aggiungi_intermedio, "action.add_mid_pt");
    setActionText(act_aggiungi_su_linea, "action.add_on_line");
    setActionText(act_wp_to_tp, "action.wp_to_tp");
    setActionText(act_cancella_punto, "action.del_pt");
    _retranslate_undo();

    // 2. Command bar tooltips.
    _apply_tooltips();

    // 3. Tab titles.
    if (tabs) {
        // The map's key selects the catalogue key and its value is the tab's position, so titles
        // follow the stored indexes rather than the order of iteration.
        for (auto it = _tabs_idx.constBegin(); it != _tabs_idx.constEnd(); ++it)
            tabs->setTabText(it.value(), t(Catalogue::tabKeys().value(it.key())));
    }
    if (icon_tabs) icon_tabs->retranslate();

    // 4. Import and View menus.
    setMenuText(menu_importa, "menu.import");
    setActionText(act_importa_audio, "action.import_audio_notes");
    setActionText(act_importa_recorder, "action.import_vexa_recorder");
    setMenuText(menu_visualizza, "menu.view");
    setActionText(act_mostra_audio, "audio.show_indicators");

    // 5.-6. The voice-note panel, when it exists.
    _retranslate_voice_notes();

    // 7. The update check entry.
    if (act_updates) act_updates->setText(updatesEntryText(current_lang));

    // Recent files and OpenRally export.
    _retranslate_file_extras();
    _retranslate_suggest();
    // Besides its own titles, this recomputes the hints on greyed track entries, which would
    // otherwise stay in the previous language.
    _retranslate_everyday();
    _retranslate_race();
}

// Works on bar_buttons, which _make_toolbar_from_config clears and refills, so newly built buttons
// need another call to get their catalogue tooltips.
void MainWindow::_apply_tooltips()
{
    const auto &keys = Catalogue::tooltipKeys();
    for (auto it = bar_buttons.constBegin(); it != bar_buttons.constEnd(); ++it) {
        QAbstractButton *button = it.value();
        if (!button) continue;
        const auto key = keys.constFind(it.key());
        // A button without a catalogue key keeps its present tooltip. That text must be read
        // before the clearing below, or it would be lost: "X" is saved in tip, blanked on the
        // button, then set back to "X".
        const QString tip = key != keys.constEnd() ? t(*key) : button->toolTip();
        // Cleared first so a tooltip on screen shows the new text.
        button->setToolTip(QString());
        button->setToolTip(tip);
    }
}

QMap<QString, QString> MainWindow::_track_correction_text() const
{
    return Catalogue::instance().trackCorrectionText(current_lang);
}

} // namespace vexa
