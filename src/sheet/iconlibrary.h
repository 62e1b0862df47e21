#pragma once

#include <QChar>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The icon library: the folders the icon tabs list and the roadbook document and export pack
// resolve icon names through, and the naming rules of the tab icon files. Core only (no
// widgets), so files and tools share it.
namespace vexa {

// The user icon folder `USER_ICONS`, where pasted icons go (the rule is userIconDir's).
QString user_icons_dir();
// Creates the user icon folder with its parents when missing; true when it exists afterwards.
bool ensure_user_icons();
// The program's resource folder: resources are laid out next to the programs.
QString program_resource_dir();

// Tile picture height and the bounds of its width, in px.
constexpr int ICON_TILE_H = 35;
constexpr int ICON_TILE_W_MIN = 24;
constexpr int ICON_TILE_W_MAX = 120;

// A file of the icon library that belongs to a tab.
struct IconFile
{
    QString file;  // full path
    QString name;  // base name
    QChar prefix;  // tab prefix, lower case
    int num = 0;   // icon number
    QString label; // "_" as blanks, trimmed; may be empty
};

// The tab a base file name belongs to: its first letter as the prefix, then digits, an
// optional "-" or "_", any label and .png/.jpg/.jpeg/.webp, in any case. nullopt when the
// name follows no tab's pattern (or, with `prefix` given, not that tab's).
std::optional<IconFile> parse_icon_file_name(const QString &name, std::optional<QChar> prefix = std::nullopt);

// Width of a tile picture 35 px high for an image of natural size `natural`: the width at
// that height, rounded half to even, held between 24 and 120 px.
int icon_tile_width(const QSize &natural);
// "T12 · curva dx", or "T12" without a label.
QString icon_tooltip(QChar prefix, int num, const QString &label);

// The name an icon is looked up and packed by: the stored name's last component (after either
// slash), trimmed; empty when nothing usable is left ("", "." or ".."). Names are compared in
// lower case, so "A04_Attenzione.PNG" and "C:\\Icons\\a04_attenzione.png" name one file.
QString icon_lookup_name(const QString &stored);

// Lower-case file name → path of every image file under the folders, in folder order, each
// folder walked before its sub-folders; the first file found for a name wins.
QHash<QString, QString> icon_file_index(const QStringList &folders);

// Library folders searched in order; the first that holds a name wins.
class IconLibrary
{
public:
    // User icon folder, then <resources>/Icons, then <resources>/_internal/Icons.
    explicit IconLibrary(const QString &resourceDir = program_resource_dir());
    // An explicit folder list (tests, tools).
    static IconLibrary fromFolders(const QStringList &folders);

    const QStringList &folders() const { return m_folders; }
    // Full path of the file named `name` (by icon_lookup_name: folder parts dropped, any
    // case) in the first folder, or sub-folder, that holds one; nullopt for a name with
    // nothing usable left, or when no folder has it. Drawing and packing both look up here.
    std::optional<QString> resolve(const QString &name) const;

    // The files of tab `prefix` over every existing folder, in folder order; a name already
    // taken by an earlier folder (compared in lower case) is passed over. Sorted by icon
    // number, then by label in lower case. Images are not opened here.
    QList<IconFile> tab_files(QChar prefix) const;

private:
    IconLibrary(const QStringList &folders, int);
    struct Index;
    QStringList m_folders;
    std::shared_ptr<Index> m_index; // built on first use, rebuilt when a folder changes
};

// resolve() over the program's own library.
std::optional<QString> resolve_icon_path(const QString &baseName);

// ---- Pasting, renaming: the user's own icon files

// One more than the largest number among the files of `folder` named prefix, digits, an
// optional "-" or "_", anything, ".png" (any case); 1 when there is none.
int next_paste_number(const QString &folder, QChar prefix);
// "<prefix><nn>_icona.png" in `folder`, or with "_1", "_2", … before ".png" while taken.
QString paste_file_path(const QString &folder, QChar prefix, int num);
// The image scaled smoothly to the tile size (icon_tile_width × 35), aspect ratio ignored.
QImage scale_to_tile(const QImage &image);
// Writes `image` as PNG to `path` atomically; the failure text (path and reason) or nullopt.
std::optional<QString> save_icon_png(const QString &path, const QImage &image);

// The label typed in the rename box as it goes into a file name: trimmed, lower case, each
// run of characters other than a–z, 0–9 and "_" as one "_", no "_" at either end; "icona"
// when nothing is left.
QString normalise_icon_label(const QString &text);
// The new full path for renaming the PNG icon `oldPath` (number `num`) to `label` (already
// normalised): "<prefix><nn>_<label>.png" in the same folder, with "_1", "_2", … before
// ".png" while another file has that name. nullopt when the old base name is no tab prefix
// letter, digits, anything and ".png" (only PNG icons are renamed).
std::optional<QString> renamed_icon_path(const QString &oldPath, int num, const QString &label);
// Renames the file without replacing any other; true on success (also when the name is
// unchanged).
bool rename_icon_file(const QString &oldPath, const QString &newPath);

} // namespace vexa
