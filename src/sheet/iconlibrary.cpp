#include "sheet/iconlibrary.h"

#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vexa {

QString user_icons_dir()
{
    return userIconDir();
}

bool ensure_user_icons()
{
    const QString dir = user_icons_dir();
    return QDir().mkpath(dir) && QFileInfo(dir).isDir();
}

QString program_resource_dir()
{
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

IconLibrary::IconLibrary(const QString &resourceDir)
    : m_folders{user_icons_dir(), QDir(resourceDir).filePath(QStringLiteral("Icons")),
                QDir(resourceDir).filePath(QStringLiteral("_internal/Icons"))}
{
}

IconLibrary::IconLibrary(const QStringList &folders, int) : m_folders(folders) {}

IconLibrary IconLibrary::fromFolders(const QStringList &folders)
{
    return IconLibrary(folders, 0);
}

std::optional<QString> IconLibrary::resolve(const QString &baseName) const
{
    // Names come from documents: anything that could climb out of a library folder is refused.
    if (baseName.isEmpty() || baseName == QLatin1String(".") || baseName == QLatin1String("..") ||
        baseName.contains(QLatin1Char('/')) || baseName.contains(QLatin1Char('\\')))
        return std::nullopt;
    for (const QString &folder : m_folders) {
        const QString candidate = QDir(folder).filePath(baseName);
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return std::nullopt;
}

std::optional<QString> resolve_icon_path(const QString &baseName)
{
    return IconLibrary().resolve(baseName);
}

} // namespace vexa
