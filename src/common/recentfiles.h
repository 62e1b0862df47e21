#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexa {

// What a recent file is opened as; also what a dropped file is imported as.
enum class FileKind
{
    Roadbook,     // .json roadbook document
    Gpx,          // .gpx track
    RecorderPack, // .zip field recorder pack
    OpenRally,    // .gpx OpenRally roadbook (told from a track by its namespace)
};

// The kind a file name stands for, by its extension (any case); nullopt for any other file.
std::optional<FileKind> file_kind_for(const QString &path);

struct RecentFile
{
    QString path;
    FileKind kind = FileKind::Roadbook;
    bool operator==(const RecentFile &o) const { return path == o.path && kind == o.kind; }
};

// The File menu's recent files, most recent first, kept in the settings store under
// `recent/files` so the list survives a restart.
class RecentFiles
{
public:
    static constexpr int MAX_ENTRIES = 10;

    QList<RecentFile> entries() const;
    // Puts `path` first (an entry for the same file moves up), keeping at most MAX_ENTRIES.
    void add(const QString &path, FileKind kind);
    void remove(const QString &path);
    // Drops the entries whose file no longer exists and returns their paths.
    QStringList remove_missing();
    void clear();

private:
    void store(const QList<RecentFile> &list) const;
};

} // namespace vexa
