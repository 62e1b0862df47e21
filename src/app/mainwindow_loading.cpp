// Reading a track file off the GUI thread: a million-point GPX takes seconds to parse, and
// the window keeps repainting and shows a busy indication meanwhile. The result, plain
// data, is applied on the GUI thread by the caller as before.
#include "app/mainwindow.h"

#include "common/boxtitle.h"
#include "common/catalogue.h"
#include "track/gpximport.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <memory>

namespace vexa {

namespace {

// Swallows the user's input while a file is read, so nothing acts on the track being
// replaced and the window is not closed under the running load; painting goes on.
class InputBlocker : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Close:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// The progress window appears only for a read that takes this long.
constexpr int PROGRESS_DELAY_MS = 300;

} // namespace

GpxImportResult MainWindow::_import_gpx_in_background(const QString &path, const GpxImportOptions &options)
{
    auto result = std::make_shared<GpxImportResult>();
    QThread *worker = QThread::create([result, path, options] { *result = import_gpx_file(path, options); });
    QEventLoop loop;
    // Queued to this thread: a read that ends before the loop runs still ends it.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);

    InputBlocker blocker;
    qApp->installEventFilter(&blocker);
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

    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    reveal.stop();
    progress.hide();
    qApp->removeEventFilter(&blocker);
    show_status(statusBefore);
    return std::move(*result);
}

} // namespace vexa
