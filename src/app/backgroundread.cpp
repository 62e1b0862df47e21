/*
 * Runs the work on its own thread while a local event loop keeps the calling thread handling
 * paints and timers. Meanwhile a filter on the application object drops the user's input, and the
 * loop ends once the thread reports that it has finished.
 */
#include "app/backgroundread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

namespace vexa {

namespace {

class InputBlocker : public QObject
{
public:
    explicit InputBlocker(bool holdDrops) : m_holdDrops(holdDrops) {}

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
            // True ends the event's delivery here; paints, timers and other unlisted events go on
            // as usual.
            return true;
        case QEvent::Drop:
            if (m_holdDrops) return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_holdDrops;
};

} // namespace

void run_with_input_held(const std::function<void()> &work, bool holdDrops)
{
    QThread *worker = QThread::create(work);
    QEventLoop loop;
    // Queued to this thread: work that ends before the loop runs still ends it.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    InputBlocker blocker(holdDrops);
    qApp->installEventFilter(&blocker);
    worker->start();
    loop.exec();
    // The finished signal is sent just before the thread really ends, so the thread is joined
    // before its object is deleted.
    worker->wait();
    delete worker;
    qApp->removeEventFilter(&blocker);
}

} // namespace vexa
