// Autosave and crash recovery: the window's entries over RecoveryFlow, and the test hook of
// the editor program that makes unsaved work to recover.
#include "app/mainwindow.h"

#include "app/recoveryflow.h"
#include "common/windowinput.h"
#include "track/gpximport.h"

#include <QLineEdit>

#include <cstdio>

namespace vexa {

void MainWindow::_start_recovery()
{
    recovery_flow->start();
    _input_filter = new WindowInputFilter(
        this, [this] { recovery_flow->activity(); },
        [this](const QStringList &paths) { _open_dropped(paths); });
}

void MainWindow::_autosave_tick()
{
    recovery_flow->tick();
}

void MainWindow::_write_recovery_snapshot()
{
    recovery_flow->write_snapshot();
}

void MainWindow::_discard_recovery_snapshot()
{
    recovery_flow->discard_snapshot();
}

void MainWindow::_recovery_clean_close()
{
    recovery_flow->clean_close();
}

bool MainWindow::offer_recovery()
{
    return recovery_flow->offer();
}

bool MainWindow::_restore_snapshot(const RecoveryCandidate &candidate)
{
    return recovery_flow->restore(candidate);
}

void MainWindow::_run_test_hook_from_environment()
{
    const QString gpx = qEnvironmentVariable("VEXA_TEST_EDIT_GPX");
    if (gpx.isEmpty()) return;
    GpxImportResult r = import_gpx_file(gpx);
    if (!r.ok) {
        std::fprintf(stderr, "VEXA_TEST_EDIT_GPX: %s\n", qPrintable(r.failure.text));
        return;
    }
    // One edit of each kind that a snapshot must carry: a caption and a header CAP.
    for (TrackPoint &p : r.track) {
        if (!p.isNote()) continue;
        p.note().testo = QStringLiteral("RECOVERY TEST");
        p.note().cap_hdr = 123.0;
        break;
    }
    RoadbookDocument::Replacement what;
    what.sourceName = r.sourceName;
    what.title = r.sourceName;
    what.modified = true;
    document->replace(std::move(r.track), what);
    std::fputs("TEST-EDIT-DONE\n", stdout);
    std::fflush(stdout);
}

} // namespace vexa
