/*
 * Hands a URL to the desktop's opener. On Unix other than macOS it starts the program held in
 * m_program and learns of a failure from the process's signals, so a true result there means only
 * that a start was requested. Elsewhere QDesktopServices gives the answer.
 */
#include "common/desktopopen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace vexa {

DesktopOpener::DesktopOpener(QObject *parent) : QObject(parent)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    m_program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#endif
}

bool DesktopOpener::open(const QUrl &url, std::function<void()> onFailure)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (m_program.isEmpty()) return false;
    auto *process = new QProcess(this);
    process->setProgram(m_program);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString()});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The opener may stay until the viewer it started is closed; only its failure matters.
    connect(process, &QProcess::finished, this, [process, onFailure](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if ((status != QProcess::NormalExit || code != 0) && onFailure) onFailure();
    });
    connect(process, &QProcess::errorOccurred, this, [process, onFailure](QProcess::ProcessError error) {
        // A process that failed to start never emits finished(), so it is deleted and reported
        // here. A crash emits both signals and is left to the handler above, otherwise onFailure
        // would run twice.
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        if (onFailure) onFailure();
    });
    process->start();
    return true;
#else
    (void)onFailure;
    return QDesktopServices::openUrl(url);
#endif
}

} // namespace vexa
