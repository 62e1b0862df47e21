// The Track menu: GPX import, thinning, inversion and GPX export. The work is done by the core
// (track/*); these operations add the dialogs, the window state and the refresh.
#include "app/mainwindow.h"

#include "app/boxicon.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "common/recentfiles.h"
#include "track/gpximport.h"
#include "track/gpxwriter.h"
#include "track/trackinversion.h"
#include "track/trackthinning.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>

#include <exception>

namespace vexa {

namespace {

const QString GPX_FILTER = QStringLiteral("File GPX (*.gpx)");

} // namespace

void MainWindow::_connect_track()
{
    connect(act_load_gpx, &QAction::triggered, this, &MainWindow::carica_gpx);
    // The lambda swallows the bool that triggered carries. Connected directly, that bool would
    // convert to the double parameter, and an unchecked action would thin with a threshold of 0.0.
    connect(act_riduci_punti_rdp, &QAction::triggered, this,
            [this] { riduci_punti_rdp(soglia_rdp_default); });
    connect(act_inverti_gpx, &QAction::triggered, this, &MainWindow::inverti_gpx);
    connect(act_salva_gpx, &QAction::triggered, this, &MainWindow::salva_gpx);
}

void MainWindow::carica_gpx()
{
    // Runs before the prompt, so a move in progress ends even if the user then cancels and the
    // track stays.
    termina_muovi_punto();
    if (file_modificato_flag && !warning_chiudiSovrascrivi()) return;
    const QString path =
        dialogs().openFileName(this, QStringLiteral("Seleziona un file GPX"), documents_folder(), GPX_FILTER);
    if (path.isEmpty()) return;
    _carica_gpx_file(path);
}

// Entry for a path that is already known, such as a recent or dropped file sent on by _open_path.
// It keeps the same order as carica_gpx: end the move, ask about unsaved work, then load.
void MainWindow::carica_gpx_path(const QString &path)
{
    termina_muovi_punto();
    if (file_modificato_flag && !warning_chiudiSovrascrivi()) return;
    _carica_gpx_file(path);
}

// Does not ask about unsaved changes itself, so callers must do that first. It imports in up to
// two passes, the second only if the user agrees to leave out overlapping points, and replaces the
// document once a pass succeeds.
void MainWindow::_carica_gpx_file(const QString &path)
{
    // The whole file is read and checked before anything is replaced: every refusal leaves the
    // previous track, the views and the voice notes as they were.
    GpxImportResult r = _import_gpx_in_background(path, {});
    if (!r.ok) {
        dialogs().messageWithDetails(this, boxIcon(r.failure.icon), r.failure.title, r.failure.text,
                                     r.failure.details);
        // Only a failure caused by overlapping points earns a second try; any other ends here,
        // after its box.
        if (!r.overlapping) return;
        // Points of interest off the track often share a nearest point: the track can still
        // come in without them.
        const auto answer = dialogs().message(this, QMessageBox::Question,
                                              t(QStringLiteral("gpx.skip_overlapping.title")),
                                              t(QStringLiteral("gpx.skip_overlapping.question")),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
        GpxImportOptions skip;
        skip.skipOverlapping = true;
        // The file is read again from the start and r is overwritten, so everything below works on
        // the second result. This pass can still fail, hence its own check.
        r = _import_gpx_in_background(path, skip);
        if (!r.ok) {
            dialogs().messageWithDetails(this, boxIcon(r.failure.icon), r.failure.title, r.failure.text,
                                         r.failure.details);
            return;
        }
    }

    // Reached only after a successful read, so a refused file is not noted as recent from here.
    _note_recent(path, FileKind::Gpx);
    try {
        // A new roadbook replaces the old one whole, voice notes included.
        document->replaceWithImport(std::move(r.track), r.sourceName);
        aggiorna_status(r.statusAction);
        const auto answer = dialogs().message(this, boxIcon(r.offer.icon), r.offer.title, r.offer.text,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Thinning opens its own undo step, separate from the load. It runs inside the try, so an
        // exception it throws is reported as a load error too.
        if (answer == QMessageBox::Yes) riduci_punti_rdp(soglia_rdp_default);
    } catch (const std::exception &e) {
        dialogs().message(this, QMessageBox::Critical, QStringLiteral("Errore caricamento"),
                          QStringLiteral("Impossibile caricare il file:\n") + QString::fromUtf8(e.what()));
    }
}

void MainWindow::riduci_punti_rdp(double soglia_rdp)
{
    termina_muovi_punto();
    // Opened before the core call, which works directly on database_traccia; each path below must
    // either cancel or commit this step.
    _undo_begin(QStringLiteral("undo.thinning"), true);
    // The vexa:: qualifier is needed: inside the class the plain name finds this method, not the
    // core function.
    const ThinningResult r = vexa::riduci_punti_rdp(database_traccia, soglia_rdp,
                                                    {roadbook_caricato, file_modificato_flag, nome_file_gpx});
    // Cancelled before any box or status appears. In the switch, only Reduced breaks out and
    // reaches the commit; the other outcomes return.
    if (r.outcome != ThinningResult::Outcome::Reduced) _undo_cancel();
    switch (r.outcome) {
    case ThinningResult::Outcome::RefusedRoadbook:
        aggiorna_status(r.statusAction);
        return;
    case ThinningResult::Outcome::RefusedModified:
        dialogs().message(this, boxIcon(r.box.icon), r.box.title, r.box.text);
        return;
    case ThinningResult::Outcome::TooFewPoints:
        return;
    case ThinningResult::Outcome::NothingToReduce:
        show_status(r.statusPlain);
        return;
    case ThinningResult::Outcome::Reduced:
        break;
    }
    // Thinning recentres the map like a load does, and rebuilds the sheet at once.
    _undo_commit();
    aggiorna_status(r.statusAction);
}

// Refreshes the stored point count after the removal, but opens no undo step and redraws nothing;
// that is left to the caller.
int MainWindow::_rimuovi_punti_quasi_duplicati(double soglia_m)
{
    const int removed = rimuovi_punti_quasi_duplicati(database_traccia, soglia_m);
    num_punti_traccia = int(database_traccia.size());
    return removed;
}

std::optional<QString> MainWindow::_associa_passaggi_gpx_explorer(QList<ImportedWaypoint> &waypoints,
                                                                  int lastIndex)
{
    return associa_passaggi_gpx_explorer(waypoints, lastIndex);
}

void MainWindow::inverti_gpx()
{
    termina_muovi_punto();
    _undo_begin(QStringLiteral("undo.inversion"), true);
    const InversionResult r = vexa::inverti_gpx(database_traccia);
    // Covers both TooFewPoints, which then ends silently, and Refused, which shows its box.
    if (r.outcome != InversionResult::Outcome::Inverted) _undo_cancel();
    if (r.outcome == InversionResult::Outcome::TooFewPoints) return;
    if (r.outcome == InversionResult::Outcome::Refused) {
        dialogs().message(this, boxIcon(r.box.icon), r.box.title, r.box.text);
        return;
    }
    _undo_commit();
    aggiorna_status(r.statusAction);
}

void MainWindow::salva_gpx()
{
    termina_muovi_punto();
    // Checked before the file dialog, so the user is not asked for a name when the track cannot be
    // exported.
    if (const auto refusal = gpx_export_refusal(database_traccia)) {
        dialogs().message(this, boxIcon(refusal->icon), refusal->title, refusal->text);
        return;
    }
    const QString proposed =
        proposed_gpx_path(last_roadbook_path, document->titolo, nome_file_gpx);
    const QString chosen =
        dialogs().saveFileName(this, QStringLiteral("Salva traccia GPX"), proposed, GPX_FILTER);
    if (chosen.isEmpty()) return;
    if (const auto failure = write_gpx_file(with_gpx_suffix(chosen), database_traccia, nome_file_gpx)) {
        dialogs().message(this, boxIcon(failure->icon), failure->title, failure->text);
        return;
    }
    // file_modificato_flag is not cleared here, so unsaved roadbook changes still bring up the
    // prompt on the next load.
    aggiorna_status(QStringLiteral("Salvata traccia GPX"));
}

} // namespace vexa
