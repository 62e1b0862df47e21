#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace vexa {

// Opens a local file or a web address with the desktop's program for it, and tells when no
// program took it. The desktop's own call says only whether it could ask: on Linux it hands
// the address to xdg-open and returns at once, so a machine without a PDF viewer opens
// nothing and says nothing. There xdg-open is run here instead and its exit status read.
class DesktopOpener : public QObject
{
public:
    explicit DesktopOpener(QObject *parent = nullptr);

    // False when it failed at once; a failure found later (the opener's exit status) calls
    // `onFailure` then, on this object's thread.
    bool open(const QUrl &url, std::function<void()> onFailure);

    // The opener program run on Linux (default: xdg-open on the PATH; empty: none found).
    // Tests point it elsewhere.
    void setProgram(const QString &path) { m_program = path; }
    QString program() const { return m_program; }

private:
    QString m_program;
};

} // namespace vexa
