#include "common/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vexa {

QString userIconDirFor(const QString &appData, const QString &home, const QString &platformDataDir,
                       bool windows)
{
    QString base;
    if (!appData.isEmpty())
        base = appData;
    else if (windows)
        base = QDir(home).filePath(QStringLiteral("AppData/Roaming"));
    else
        base = platformDataDir;
    return QDir::cleanPath(QDir(base).filePath(QStringLiteral("VexaEditor/Icons")));
}

QString userIconDir()
{
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    return userIconDirFor(qEnvironmentVariable("APPDATA"), QDir::homePath(),
                          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), windows);
}

QString documents_folder_for(const QString &documents, const QString &home)
{
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return home;
}

QString documents_folder()
{
    return documents_folder_for(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                QDir::homePath());
}

} // namespace vexa
