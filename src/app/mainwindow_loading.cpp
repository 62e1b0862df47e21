// Reading a track file off the GUI thread: a million-point GPX takes seconds to parse, and
// the window keeps repainting and shows a busy indication meanwhile. The result, plain
// data, is applied on the GUI thread by the caller as before.
#include "app/mainwindow.h"

#include "app/backgroundread.h"

#include "common/boxtitle.h"
#include "common/catalogue.h"
#include "track/gpximport.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>

namespace vexa {

namespace {

// The progress window appears only for a read that takes this long.
constexpr int PROGRESS_DELAY_MS = 300;

} // namespace

GpxImportResult MainWindow::_import_gpx_in_background(const QString &path, const GpxImportOptions &options)
{
    GpxImportResult result;
    QProgressDialog progress(
        t(QStringLiteral("status.loading_gpx"), {{QStringLiteral("name"), QFileInfo(path).fileName()}}),
        QString(), 0, 0, this);
    progress.setCancelButton(nullptr);
    progress.setWindowTitle(t(QStringLiteral("action.load_gpx")));
    fit_title(progress);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.reset(); // stays hidden until the timer below
    // The loading note goes once the read ends: a refused file leaves the line as it was.
    const QString statusBefore = statusBar()->currentMessage();
    show_status(progress.labelText());
    QTimer reveal;
    reveal.setSingleShot(true);
    connect(&reveal, &QTimer::timeout, &progress, [&progress] {
        progress.setRange(0, 0);
        progress.show();
    });
    reveal.start(PROGRESS_DELAY_MS);

    run_with_input_held([&result, path, options] { result = import_gpx_file(path, options); },
                        /*holdDrops=*/false);
    reveal.stop();
    progress.hide();
    show_status(statusBefore);
    return result;
}

} // namespace vexa
