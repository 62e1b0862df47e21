#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The icon library: the folders the icon tabs list and the roadbook document and export pack
// resolve icon names through. Core only (no widgets), so files and tools share it.
namespace vexa {

// The user icon folder `USER_ICONS`, where pasted icons go (the rule is userIconDir's).
QString user_icons_dir();
// Creates the user icon folder with its parents when missing; true when it exists afterwards.
bool ensure_user_icons();
// The program's resource folder: resources are laid out next to the programs.
QString program_resource_dir();

// Library folders searched in order; the first that holds a name wins.
class IconLibrary
{
public:
    // User icon folder, then <resources>/Icons, then <resources>/_internal/Icons.
    explicit IconLibrary(const QString &resourceDir = program_resource_dir());
    // An explicit folder list (tests, tools).
    static IconLibrary fromFolders(const QStringList &folders);

    const QStringList &folders() const { return m_folders; }
    // Full path of the file called `baseName` in the first folder that holds one; nullopt for
    // an empty name, a name that is not a bare file name, or when no folder has it.
    std::optional<QString> resolve(const QString &baseName) const;

private:
    IconLibrary(const QStringList &folders, int);
    QStringList m_folders;
};

// resolve() over the program's own library.
std::optional<QString> resolve_icon_path(const QString &baseName);

} // namespace vexa
