#include "files/iconindex.h"

#include "sheet/iconlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vexa {

namespace {

void walk(const QString &folder, QHash<QString, QString> &index)
{
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &f : files) {
        if (!has_image_extension(f.fileName())) continue;
        const QString key = f.fileName().toLower();
        if (!index.contains(key)) index.insert(key, f.absoluteFilePath());
    }
    // Links to folders are not followed, so a loop in the tree cannot trap the walk.
    const QFileInfoList subdirs =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &d : subdirs)
        walk(d.absoluteFilePath(), index);
}

} // namespace

bool has_image_extension(const QString &fileName)
{
    static const char *const exts[] = {".svg", ".jpeg", ".png", ".jpg", ".webp"};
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
    const QString programDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return _search_dirs(program_resource_dir(), programDir);
}

QHash<QString, QString> _build_index(const QStringList &folders)
{
    QHash<QString, QString> index;
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir()) walk(folder, index);
    return index;
}

} // namespace vexa
