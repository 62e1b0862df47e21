/*
 * Filters the events of the whole application before their receivers see them and picks out those
 * of one window's widgets. Keys, clicks, wheel turns and drags with a button held only trigger the
 * activity callback and travel on. Drags and drops that carry local files are accepted and
 * consumed here, and a drop hands over its paths. The window is the filter's parent and so deletes
 * it.
 */
#include "common/windowinput.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace vexa {

WindowInputFilter::WindowInputFilter(QWidget *window, std::function<void()> onActivity,
                                     std::function<void(const QStringList &)> onFilesDropped)
    : QObject(window), m_window(window), m_onActivity(std::move(onActivity)),
      m_onFilesDropped(std::move(onFilesDropped))
{
    // Qt offers drags only to widgets that accept drops.
    window->setAcceptDrops(true);
    qApp->installEventFilter(this);
}

WindowInputFilter::~WindowInputFilter()
{
    // qApp is null once the application object is gone.
    if (qApp) qApp->removeEventFilter(this);
}

QStringList WindowInputFilter::localFiles(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

bool WindowInputFilter::belongsToWindow(QObject *watched) const
{
    // m_window turns null when the window is destroyed, which turns late events away. The widget
    // check also makes the cast below valid.
    if (!m_window || !watched || !watched->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(watched);
    // window() gives the nearest top-level widget, so a dialog counts as separate even when this
    // window is its parent.
    return w == m_window || w->window() == m_window;
}

bool WindowInputFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (m_onActivity && belongsToWindow(watched)) m_onActivity();
        break;
    case QEvent::MouseMove:
        // Only drags edit; a pointer passing over the window is no work.
        if (m_onActivity && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton &&
            belongsToWindow(watched))
            m_onActivity();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto *e = static_cast<QDragMoveEvent *>(event);
        if (!belongsToWindow(watched) || localFiles(e->mimeData()).isEmpty()) break;
        // Accepted whatever the kind, so an unsupported file gets a message instead of a
        // silent refusal.
        e->acceptProposedAction();
        // Returning true keeps the event from the child widgets. A drag without local files, such
        // as selected text, breaks out above and reaches them as usual.
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        if (!belongsToWindow(watched)) break;
        const QStringList files = localFiles(e->mimeData());
        if (files.isEmpty()) break;
        e->acceptProposedAction();
        // A drop is user input too, but none of the key and mouse cases above reports it.
        if (m_onActivity) m_onActivity();
        if (m_onFilesDropped) m_onFilesDropped(files);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vexa
