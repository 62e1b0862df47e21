/*
 * Checks how the interface language is chosen at start, switched while the window is open, and
 * remembered. The settings store links these steps: a new window reads its language from there,
 * and choosing a language entry writes it back. The tests compare menus, tabs, tooltips and
 * placeholders with literal texts, and also check what a switch must leave alone, such as the
 * user's title and the captions that are fixed in one language. A code without support gives
 * English at start but is ignored in a running window.
 */
#include <QApplication>

#include "testmain.h"
#include "windowfixture.h"

#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

using vexa::MainWindow;
using vexa::test::ScriptedDialogs;
using namespace vexa::test;

class TestLanguageSwitch : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;

    vexa::MainWindowOptions options(const QString &dir = QString()) { return m_fx.options(dir); }

private Q_SLOTS:
    // The stored language carries over from one window to the next, so each row needs a fresh
    // start; liveSwitch, for one, counts on a window that begins in English.
    void init() { m_fx.startCase(); }

    void startLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("trackMenu");
        QTest::newRow("stored it") << "it"
                                   << "it"
                                   << "Traccia";
        QTest::newRow("stored es") << "es"
                                   << "es"
                                   << "Ruta";
        QTest::newRow("stored en") << "en"
                                   << "en"
                                   << "Track";
        // English is only what the window shows: the stored value stays "fr", as the last check of
        // startLanguage confirms.
        QTest::newRow("stored fr gives English") << "fr"
                                                 << "en"
                                                 << "Track";
    }

    void startLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, lang);
        QFETCH(QString, trackMenu);
        // Has to be written before the window is built, since the constructor picks the language.
        store().setValue(vexa::setting::LANG, stored);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        QCOMPARE(w.current_lang, lang);
        QCOMPARE(w.menu_track->title(), trackMenu);
        const QHash<QString, QAction *> byLang{
            {"it", w.act_lang_it}, {"es", w.act_lang_es}, {"en", w.act_lang_en}};
        // Exactly one entry may be checked, and for "fr" that is the English one.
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
        // There is no row for English, because the window already starts in it and a switch would
        // show no change.
        QTest::newRow("es") << "es"
                            << "Archivo"
                            << "Importar desde Vexa Recorder"
                            << "SEÑALES"
                            << "Insertar CAP"
                            << "Buscar actualizaciones"
                            << "Introduce un nombre para el RoadBook";
        QTest::newRow("it") << "it"
                            << "File"
                            << "Importa da Vexa Recorder"
                            << "SEGNALI"
                            << "Inserisci CAP"
                            << "Controlla aggiornamenti"
                            << "Inserire un nome per il RoadBook";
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
        // Two kinds of button: the first key has a text in the catalogue, which replaces the
        // tooltip set above, while the second has none and must keep "Mine" through every switch.
        w.bar_buttons.insert(QStringLiteral("cap_push_button"), &cap);
        w.bar_buttons.insert(QStringLiteral("custom_key"), &custom);
        // The buttons were added after the window was built, so their tooltips have to be applied
        // by hand this once. The later switch must do it by itself.
        w._apply_tooltips();
        QCOMPARE(cap.toolTip(), QStringLiteral("Insert CAP"));
        w.title_edit->setText(QStringLiteral("Giro delle Langhe"));

        (lang == QLatin1String("es") ? w.act_lang_es : w.act_lang_it)->trigger();

        QCOMPARE(w.current_lang, lang);
        // Unlike the choice made at start, picking an entry is stored at once.
        QCOMPARE(store().value(vexa::setting::LANG).toString(), lang);
        QCOMPARE(w.lang_group->checkedAction(), lang == QLatin1String("es") ? w.act_lang_es : w.act_lang_it);
        QVERIFY(!w.act_lang_en->isChecked());
        QCOMPARE(w.menu_file->title(), fileMenu);
        QCOMPARE(w.act_importa_recorder->text(), importEntry);
        // The tab is looked up by its letter, so the check does not depend on the order of the
        // tabs.
        QCOMPARE(w.tabs->tabText(w._tabs_idx.value(QLatin1Char('s'))), signsTab);
        QCOMPARE(cap.toolTip(), capTip);
        QCOMPARE(custom.toolTip(), QStringLiteral("Mine"));
        QCOMPARE(w.act_updates->text(), updates);
        QCOMPARE(w.title_edit->placeholderText(), placeholder);
        // Compared with the catalogue's own entry for the language instead of a literal, to show
        // that the window hands out the texts of the new language.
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
        // Neither setting the title from code nor switching the language counts as a change to the
        // roadbook, so closing would ask nothing.
        QVERIFY(!w.file_modificato_flag);
        // The map holds plain pointers to the two buttons on this function's stack. They are
        // destroyed before the window, which was declared earlier, so the entries have to go
        // first.
        w.bar_buttons.clear();

        // The choice holds at the next start.
        MainWindow next(&dialogs, nullptr, options());
        // Nothing tells the second window which language to use, so it must have come from the
        // store that the first one wrote.
        QCOMPARE(next.current_lang, lang);
        QCOMPARE(next.menu_file->title(), fileMenu);
    }

    void unknownLanguageIgnored()
    {
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        // Spanish comes first so that a fall back to English would be noticed: after "fr" the
        // window, the store and the menu must all still be Spanish.
        w.set_language(QStringLiteral("es"));
        w.set_language(QStringLiteral("fr"));
        QCOMPARE(w.current_lang, QStringLiteral("es"));
        QCOMPARE(store().value(vexa::setting::LANG).toString(), QStringLiteral("es"));
        QCOMPARE(w.menu_file->title(), QStringLiteral("Archivo"));
    }
};

VEXA_GUI_TEST_MAIN(TestLanguageSwitch)
#include "test_languageswitch.moc"
