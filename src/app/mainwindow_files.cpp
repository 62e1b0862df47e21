// File menu: the roadbook document (save, open) and the reader app's export pack. The work
// is done by the core (files/); this side asks the questions and shows the results.
#include "app/mainwindow.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "common/recentfiles.h"
#include "files/digitalexport.h"
#include "files/documentio.h"
#include "files/iconindex.h"
#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace vexa {

namespace {

const QString kRoadbookFilter = QStringLiteral("Roadbook JSON (*.json)");

// The export's questions, asked through the window's dialogs.
class DialogQuestions : public ExportQuestions
{
public:
    DialogQuestions(Dialogs &dialogs, QWidget *parent) : m_dialogs(dialogs), m_parent(parent) {}

    QString zipPath(const QString &title, const QString &proposedPath, const QString &filter) override
    {
        return m_dialogs.saveFileName(m_parent, title, proposedPath, filter);
    }
    bool yes(const QString &title, const QString &text) override
    {
        return m_dialogs.message(m_parent, QMessageBox::Question, title, text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }

private:
    Dialogs &m_dialogs;
    QWidget *m_parent;
};

} // namespace

void MainWindow::_connect_files()
{
    connect(act_apri_roadbook, &QAction::triggered, this, [this] { apri_roadbook(); });
    connect(act_salva_roadbook, &QAction::triggered, this, [this] { salva_roadbook(); });
    connect(act_esporta_digitale, &QAction::triggered, this, [this] { esporta_digitale(); });
}

MainWindow::SaveOutcome MainWindow::salva_roadbook()
{
    const QString path = dialogs().saveFileName(this, QStringLiteral("Salva Roadbook"),
                                                proposed_roadbook_path(document->titolo.trimmed(), last_roadbook_path),
                                                kRoadbookFilter);
    if (path.isEmpty()) return SaveOutcome::Cancelled;
    const SaveResult r = save_document(*document, path, IconLibrary(programDir()));
    if (!r.ok) {
        aggiorna_status(r.status);
        // The status line alone is easy to miss: the work is not on disk.
        dialogs().message(this, QMessageBox::Critical, QStringLiteral("Salva Roadbook"), r.status);
        return SaveOutcome::Failed;
    }
    _discard_recovery_snapshot();
    _note_recent(path, FileKind::Roadbook);
    show_status(r.status, 2000);
    return SaveOutcome::Saved;
}

void MainWindow::apri_roadbook()
{
    if (file_modificato_flag && !warning_chiudiSovrascrivi()) return;
    const QString path =
        dialogs().openFileName(this, QStringLiteral("Apri Roadbook"), documents_folder(), kRoadbookFilter);
    if (path.isEmpty()) return;
    _apri_roadbook_file(path);
}

void MainWindow::apri_roadbook_path(const QString &path)
{
    if (file_modificato_flag && !warning_chiudiSovrascrivi()) return;
    _apri_roadbook_file(path);
}

void MainWindow::_apri_roadbook_file(const QString &path)
{
    OpenedRoadbook r = open_roadbook_file(path, IconLibrary(programDir()));
    if (r.outcome != OpenedRoadbook::Outcome::Opened) {
        aggiorna_status(r.status);
        return;
    }

    // The document changes only once a file really replaces the track, so a cancelled or failed
    // open leaves the current roadbook whole.
    termina_muovi_punto();
    setWindowTitle(QStringLiteral("Vexa Editor — ") + r.title);
    take_opened_roadbook(*document, r, path);
    _race_note_dropped(r.race_dropped);
    _note_recent(path, FileKind::Roadbook);
    if (const auto logo = choose_logo(r.logo_path, default_logo_path)) _set_logo_from_path(logo->path);

    // A document may hold note numbers that are not counted (0, text): the header shows the
    // count the status line reports.
    note_totali = r.note_totali;
    if (lbl_note) lbl_note->setText(QString::number(note_totali));
    show_status(r.status, 2000);
}

void MainWindow::esporta_digitale()
{
    const QString title = QStringLiteral("Esporta digitale");
    if (file_modificato_flag) {
        const auto answer = dialogs().message(
            this, QMessageBox::Question, title,
            QStringLiteral("Il roadbook è stato modificato.\nVuoi salvare prima di esportare?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes)
            salva_roadbook();
        else if (answer != QMessageBox::No)
            return;
    }

    DialogQuestions questions(dialogs(), this);
    const ExportResult r =
        vexa::esporta_digitale(last_roadbook_path, questions, _search_dirs(programDir(), programDir()));
    switch (r.outcome) {
    case ExportResult::Outcome::Cancelled:
        return;
    case ExportResult::Outcome::NotSaved:
    case ExportResult::Outcome::Failed:
        dialogs().message(this, QMessageBox::Warning, r.title, r.text);
        return;
    case ExportResult::Outcome::Done:
        dialogs().messageWithDetails(this, QMessageBox::Information, r.title, r.text, r.details);
        show_status(r.status, 2000);
        return;
    }
}

} // namespace vexa
