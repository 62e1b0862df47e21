// Print race roadbook: the window's side of the vector race print. The boxes are drawn from
// the track (print/racebook), so nothing of the sheet's widgets is needed; this side asks for
// the paper and the file and reports the outcome as Create PDF does.
#include "app/mainwindow.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "print/pdfnames.h"
#include "print/racebook.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>

#include <exception>

namespace vexa {

namespace {

// The distance under which the next note turns a box's distance cell green, in metres.
double nearThresholdM()
{
    bool ok = false;
    const double m = QSettings().value(QStringLiteral("print/race_near_m"), 300.0).toDouble(&ok);
    return ok && m >= 0.0 && m <= 100000.0 ? m : 300.0;
}

// "Roadbook.pdf" → "Roadbook_race.pdf", so the race print does not replace Create PDF's file.
QString raceFileName(const QString &proposed)
{
    const QFileInfo f(proposed);
    return f.dir().filePath(f.completeBaseName() + u'_' + t(QStringLiteral("race.file_suffix")) +
                            QStringLiteral(".pdf"));
}

} // namespace

void MainWindow::_connect_race_print()
{
    if (!menu_print || !act_crea_pdf) return;
    act_print_race = new QAction(t(QStringLiteral("action.print_race")), this);
    act_print_race->setEnabled(act_crea_pdf->isEnabled());
    menu_print->insertAction(nullptr, act_print_race);
    connect(act_print_race, &QAction::triggered, this, [this] { print_race_roadbook(); });
    // The same rule as Create PDF: a roadbook with points.
    connect(act_crea_pdf, &QAction::changed, act_print_race,
            [this] { act_print_race->setEnabled(act_crea_pdf->isEnabled()); });
}

RaceBook MainWindow::_race_book() const
{
    const QString title = titolo_roadbook ? titolo_roadbook->text() : QString();
    return race_book_from_track(database_traccia, title, logo_pix.toImage());
}

void MainWindow::print_race_roadbook()
{
    const QList<Dialogs::Button> buttons{{t(QStringLiteral("race.page.a5"))},
                                         {t(QStringLiteral("race.page.a4"))},
                                         {t(QStringLiteral("race.page.roll150"))},
                                         {t(QStringLiteral("race.cancel")), QMessageBox::RejectRole}};
    const int choice = dialogs().custom(this, QMessageBox::Question, t(QStringLiteral("action.print_race")),
                                        t(QStringLiteral("race.page_prompt")), buttons, 0);
    if (choice < 0 || choice > 2) return;
    const RacePage page = choice == 0 ? RacePage::A5 : choice == 1 ? RacePage::A4 : RacePage::Roll150;

    const QString title = titolo_roadbook ? titolo_roadbook->text() : QString();
    const QString path =
        _ask_pdf_path(raceFileName(proposed_pdf_path(title.trimmed(), nome_file_gpx, last_roadbook_path)));
    if (path.isEmpty()) return;

    const bool actionWasEnabled = act_print_race->isEnabled();
    act_print_race->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PdfOutcome r =
        _compose_with_progress(t(QStringLiteral("action.print_race")), [&](const PdfProgress &progress) {
            RaceJob job;
            job.path = path;
            job.page = page;
            job.near_m = nearThresholdM();
            return compose_race_pdf(job, _race_book(), progress);
        });
    QApplication::restoreOverrideCursor();
    act_print_race->setEnabled(actionWasEnabled);

    _report_pdf_outcome(r, path);
}

} // namespace vexa
