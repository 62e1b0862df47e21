// Every box and dialog of the program shows its title whole: a window manager cuts a title
// that is wider than the window ("Check f…pdates"). Each title of the program, in the three
// languages, goes through the real dialogs over a 1400 × 900 main window; the test lists the
// titles that would be clipped.
#include <QApplication>

#include "testmain.h"
#include "windowfixture.h"

#include "common/boxtitle.h"
#include "common/dialogs.h"
#include "recorder/voicenotepanel.h"

#include <QDialog>
#include <QTimer>
#include <QtTest>

using namespace vexa;
using namespace vexa::test;

namespace {

// Titles the program writes as fixed texts, the same in every language.
const QStringList FIXED_TITLES{
    "Apri Roadbook",
    "Conferma",
    "Errore caricamento",
    "Esporta digitale",
    "File non trovato",
    "GPX non valido",
    "Importa da Vexa Recorder",
    "Incolla icona",
    "Indice non valido",
    "Info",
    "Nessuna traccia",
    "Operazione non consentita",
    "Ordine dei waypoint",
    "Salva Roadbook",
    "Salva come PDF",
    "Salva traccia GPX",
    "Scegli logo",
    "Seleziona un punto",
    "Selezione mancante",
    "Traccia non valida",
    "Vexa Editor",
    "Waypoint sovrapposti",
    "Nota vocale",
};

// Catalogue keys used as titles besides those whose name says so.
const QStringList TITLE_KEYS{"action.create_pdf", "action.import_vexa_recorder", "menu.export_openrally",
                             "action.load_gpx"};

QStringList catalogueTitles()
{
    QStringList out;
    for (const QString &key : Catalogue::instance().keys()) {
        if ((key.contains(QLatin1String("title")) && key != QLatin1String("ui.title_placeholder")) ||
            TITLE_KEYS.contains(key))
            out << t(key);
    }
    return out;
}

} // namespace

class TestBoxTitles : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;

    // Runs `show` (which opens a modal dialog through QtDialogs) and, once the dialog is up,
    // notes whether its title fits and closes it.
    static bool fitsWhenShown(const std::function<void()> &show)
    {
        bool fits = false;
        bool seen = false;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            seen = true;
            fits = title_fits(*dialog);
            dialog->reject();
        });
        probe.start();
        show();
        probe.stop();
        return seen && fits;
    }

private Q_SLOTS:
    void initTestCase() { m_fx.startCase(); }

    void everyTitleFits()
    {
        ScriptedDialogs scripted;
        MainWindow w(&scripted, nullptr, m_fx.options());
        w.resize(1400, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QtDialogs qt;
        Dialogs &real = qt; // its defaults
        QStringList clipped;
        for (const QString &lang : {QStringLiteral("it"), QStringLiteral("es"), QStringLiteral("en")}) {
            w.set_language(lang);
            QStringList titles = FIXED_TITLES + catalogueTitles();
            titles.removeDuplicates();
            for (const QString &title : std::as_const(titles)) {
                const auto note = [&](const char *kind, bool fits) {
                    if (!fits) clipped << QStringLiteral("%1 %2: %3").arg(lang, QLatin1String(kind), title);
                };
                // The shortest boxes are the ones that clip: one word, one button.
                note("box", fitsWhenShown([&] {
                         real.message(&w, QMessageBox::Information, title, QStringLiteral("OK."));
                     }));
                note("box with details", fitsWhenShown([&] {
                         real.messageWithDetails(&w, QMessageBox::Warning, title, QStringLiteral("3"),
                                                 QStringLiteral("a\nb"), QMessageBox::Ok);
                     }));
                note("custom box", fitsWhenShown([&] {
                         real.custom(&w, QMessageBox::Information, title, QStringLiteral("4.0.5"),
                                     {{t(QStringLiteral("updates.close")), QMessageBox::RejectRole}});
                     }));
                note("input", fitsWhenShown([&] { real.text(&w, title, QStringLiteral("?")); }));
            }
            // The voice-note panel is a window of its own.
            VoiceNotePanel panel(&w);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            if (!title_fits(panel)) clipped << QStringLiteral("%1 panel: %2").arg(lang, panel.windowTitle());
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(QStringLiteral("clipped titles:\n") + clipped.join('\n')));
    }

    // The measure itself: a long title needs a wide window, and a box made wide enough is
    // not clipped while a bare one is.
    void measure()
    {
        const QFont f = QApplication::font();
        QVERIFY(title_bar_width(QStringLiteral("Check for updates"), f) >
                title_bar_width(QStringLiteral("Info"), f));
        QMessageBox bare(QMessageBox::Information, QStringLiteral("Import voice notes and more"),
                         QStringLiteral("1"), QMessageBox::Ok);
        bare.show();
        QVERIFY(!title_fits(bare));
        QMessageBox fitted(QMessageBox::Information, bare.windowTitle(), QStringLiteral("1"),
                           QMessageBox::Ok);
        fit_title(fitted);
        fitted.show();
        QVERIFY(title_fits(fitted));
    }
};

VEXA_GUI_TEST_MAIN(TestBoxTitles)
#include "test_boxtitles.moc"
