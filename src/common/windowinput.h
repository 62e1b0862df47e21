#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

namespace vexa {

// Watches the application's events for one window: reports the user's input (so autosave
// knows when the user is idle) and takes the local files dropped anywhere on the window,
// over the web view included, before any child widget handles them.
class WindowInputFilter : public QObject
{
    Q_OBJECT

public:
    WindowInputFilter(QWidget *window, std::function<void()> onActivity,
                      std::function<void(const QStringList &)> onFilesDropped);
    ~WindowInputFilter() override;

    // Local file paths carried by a drag, in order; empty when it carries none.
    static QStringList localFiles(const QMimeData *mime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool belongsToWindow(QObject *watched) const;

    QPointer<QWidget> m_window;
    std::function<void()> m_onActivity;
    std::function<void(const QStringList &)> m_onFilesDropped;
};

} // namespace vexa
