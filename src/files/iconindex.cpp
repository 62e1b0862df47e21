/*
 * Decides where the export pack looks for icon images and which file names count as images. The
 * folder list is built without checking that the folders exist, and the index is delegated to the
 * icon library.
 */
#include "files/iconindex.h"

#include "sheet/iconlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vexa {

bool has_image_extension(const QString &fileName)
{
    static const char *const exts[] = {".svg", ".jpeg", ".png", ".jpg", ".webp"};
    // Only the end counts: "A.PNG" and a bare ".png" both match.
    const QString lower = fileName.toLower();
    for (const char *e : exts)
        if (lower.endsWith(QLatin1String(e))) return true;
    return false;
}

QStringList _search_dirs(const QString &resourceDir, const QString &programDir)
{
    const QString res = resourceDir.isEmpty() ? QDir::currentPath() : resourceDir;
    QStringList dirs{
        user_icons_dir(),
        QDir(res).filePath(QStringLiteral("Icons")),
        QDir(res).filePath(QStringLiteral("_internal/Icons")),
        QDir(programDir).filePath(QStringLiteral("Icons")),
        QDir(programDir).filePath(QStringLiteral("_internal/Icons")),
    };
#ifdef Q_OS_WIN
    dirs << QStringLiteral("C:/Program Files (x86)/VexaEditor/Icons")
         << QStringLiteral("C:/Program Files (x86)/VexaEditor/_internal/Icons");
#endif
    return dirs;
}

QStringList _search_dirs()
{
    // applicationDirPath() needs an application object. If the resource folder is empty too, the
    // same two working-folder entries appear twice.
    const QString programDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return _search_dirs(program_resource_dir(), programDir);
}

QHash<QString, QString> _build_index(const QStringList &folders)
{
    return icon_file_index(folders);
}

} // namespace vexa
