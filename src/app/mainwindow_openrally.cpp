// File menu: the OpenRally GPX export and import, for the event systems and reader devices
// that take the format. The document is built and read by the core (files/openrally*), as
// vexa-cli's openrally and openrally-to-roadbook do.
#include "app/mainwindow.h"

#include "app/backgroundread.h"
#include "app/boxicon.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "common/recentfiles.h"
#include "files/openrallyexport.h"
#include "files/openrallyimport.h"
#include "sheet/sheet.h"
#include "sheet/vectorcanvas.h"
#include "sheet/noterow.h"
#include "track/slug.h"

#include <QDir>
#include <QFileInfo>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include <memory>

namespace vexa {

namespace {

const QString OPENRALLY_FILTER = QStringLiteral("OpenRally GPX (*.gpx)");

// Read and checked off the GUI thread; the result is plain data, applied by the caller.
OpenRallyImportResult importInBackground(const QString &path)
{
    OpenRallyImportResult result;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    run_with_input_held([&result, path] { result = import_openrally_file(path); }, /*holdDrops=*/true);
    QApplication::restoreOverrideCursor();
    return result;
}

} // namespace

void MainWindow::esporta_openrally()
{
    termina_muovi_punto();
    const QString boxTitle = t(QStringLiteral("openrally.title"));
    if (database_traccia.isEmpty()) {
        dialogs().message(this, QMessageBox::Warning, boxTitle, t(QStringLiteral("openrally.no_track")));
        return;
    }
    const QString title = document->titolo.trimmed();
    // Beside the roadbook last opened or saved, named after it; else in the documents folder.
    const QString folder =
        last_roadbook_path.isEmpty() ? documents_folder() : QFileInfo(last_roadbook_path).absolutePath();
    QString base = last_roadbook_path.isEmpty() ? slug(title.isEmpty() ? nome_file_gpx : title)
                                                : QFileInfo(last_roadbook_path).completeBaseName();
    if (base.isEmpty()) base = QStringLiteral("roadbook");
    const QString proposed = QDir(folder).filePath(base + QStringLiteral("_openrally.gpx"));
    QString path = dialogs().saveFileName(this, boxTitle, proposed, OPENRALLY_FILTER);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().compare(QLatin1String("gpx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".gpx");
    if (const auto err = write_openrally_gpx(path, database_traccia, title)) {
        dialogs().message(this, QMessageBox::Critical, boxTitle,
                          t(QStringLiteral("openrally.failed"), {{QStringLiteral("error"), *err}}));
        return;
    }
    show_status(
        t(QStringLiteral("openrally.done"), {{QStringLiteral("path"), QDir::toNativeSeparators(path)}}),
        5000);
}

void MainWindow::_build_openrally_import()
{
    // The import before the export, the removal of an imported tulip after it.
    act_importa_openrally = new QAction(menu_file);
    act_rimuovi_tulip_importato = new QAction(menu_file);
    menu_file->insertAction(act_esporta_openrally, act_importa_openrally);
    menu_file->insertAction(act_exit, act_rimuovi_tulip_importato);
    connect(act_importa_openrally, &QAction::triggered, this, [this] { importa_openrally(); });
    connect(act_rimuovi_tulip_importato, &QAction::triggered, this, [this] { rimuovi_tulip_importato(); });
}

void MainWindow::_retranslate_openrally_import()
{
    if (act_importa_openrally) act_importa_openrally->setText(t(QStringLiteral("menu.import_openrally")));
    if (act_rimuovi_tulip_importato)
        act_rimuovi_tulip_importato->setText(t(QStringLiteral("menu.remove_imported_tulip")));
}

void MainWindow::importa_openrally()
{
    termina_muovi_punto();
    if (file_modificato_flag && !warning_chiudiSovrascrivi()) return;
    const QString path = dialogs().openFileName(this, t(QStringLiteral("openrally_import.title")),
                                                documents_folder(), OPENRALLY_FILTER);
    if (path.isEmpty()) return;
    _importa_openrally_file(path);
}

void MainWindow::importa_openrally_path(const QString &path)
{
    termina_muovi_punto();
    if (file_modificato_flag && !warning_chiudiSovrascrivi()) return;
    _importa_openrally_file(path);
}

void MainWindow::_importa_openrally_file(const QString &path)
{
    // Read and checked whole before anything is replaced: a refusal leaves the roadbook as it was.
    show_status(t(QStringLiteral("status.loading_gpx"), {{QStringLiteral("name"), QFileInfo(path).fileName()}}));
    OpenRallyImportResult r = importInBackground(path);
    if (!r.ok) {
        show_status(QString());
        dialogs().messageWithDetails(this, boxIcon(r.failure.icon), r.failure.title, r.failure.text,
                                     r.failure.details);
        return;
    }

    // A roadbook with its notes, as Open gives one; never saved as a document yet.
    RoadbookDocument::Replacement what;
    what.sourceName = r.sourceName;
    what.title = r.title.isEmpty() ? r.sourceName : r.title;
    what.roadbookLoaded = true;
    _note_recent(path, FileKind::OpenRally);
    document->replace(std::move(r.track), what);
    aggiorna_status(r.statusAction);
    QStringList said;
    if (r.captionsCut > 0)
        said << t(QStringLiteral("openrally_import.captions_cut"),
                  {{QStringLiteral("count"), r.captionsCut}, {QStringLiteral("max"), TEXT_MAX_LEN}});
    if (r.captionControlsRemoved > 0)
        said << t(QStringLiteral("status.caption_controls_removed"), {{QStringLiteral("n"), r.captionControlsRemoved}});
    if (!said.isEmpty()) show_status(said.join(QStringLiteral("  |  ")), 8000);
    // Once, as a box: it means the track and the roadbook disagree.
    if (!r.distanceGap.isEmpty())
        dialogs().message(this, QMessageBox::Warning, t(QStringLiteral("openrally_import.title")), r.distanceGap);
}

void MainWindow::rimuovi_tulip_importato()
{
    const std::optional<int> num = sheet ? sheet->note_to_act_on() : std::nullopt;
    const int idx = num ? _note_idx_by_num.value(*num, -1) : -1;
    if (idx < 0 || idx >= database_traccia.size() ||
        !database_traccia[idx].noteView().info.contains(OPENRALLY_TULIP_KEY)) {
        show_status(t(QStringLiteral("openrally_import.no_imported_tulip")), 5000);
        return;
    }
    _undo_begin(QStringLiteral("menu.remove_imported_tulip"), false);
    database_traccia[idx].note().info.remove(OPENRALLY_TULIP_KEY);
    if (NoteRow *row = sheet->row(*num)) row->canvasB->set_backdrop(QImage());
    _undo_commit();
    show_status(t(QStringLiteral("openrally_import.tulip_removed"), {{QStringLiteral("num"), *num}}), 5000);
}

} // namespace vexa
