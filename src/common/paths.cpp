/*
 * Finds the folders for user icons, for file dialogs and for the program's own files. Each public
 * lookup gathers its inputs from the system and passes them to the matching rule function. The
 * icon folder is computed from text alone, while the other two look at the disk on each call. No
 * folder is created here.
 */
#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vexa {

QString userIconDirFor(const QString &appData, const QString &home, const QString &platformDataDir,
                       bool windows)
{
    QString base;
    // A non-empty APPDATA wins on any platform; `windows` only picks the fallback.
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

QString program_data_dir_for(const QString &programDir)
{
    // The map page is the one file every layout has; without it the editor cannot start.
    if (QFileInfo::exists(QDir(programDir).filePath(QStringLiteral("mappa.html")))) return programDir;
    // cleanPath folds the "..", so a program in /usr/bin gives /usr/share/vexa-editor.
    const QString installed = QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("../share/vexa-editor")));
    if (QFileInfo(installed).isDir()) return installed;
    // Neither place matched, so a caller cannot take the map page's presence for granted.
    return programDir;
}

QString program_data_dir()
{
    // applicationDirPath() needs an application object; before one exists the current folder
    // stands in.
    const QString programDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return program_data_dir_for(programDir);
}

} // namespace vexa
