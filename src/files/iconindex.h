#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace vexa {

// Icon image extensions the export pack recognises, compared in lower case.
bool has_image_extension(const QString &fileName);

// Folders the export pack searches for icon images, in precedence order: the user icon
// folder; Icons and _internal/Icons under the resource folder (the current working folder
// when there is none), then under the program's folder; on Windows the two installation
// folders as well.
QStringList _search_dirs(const QString &resourceDir, const QString &programDir);
// The same for the running program.
QStringList _search_dirs();

// Lower-case file name → path of every image file under the folders, each folder walked
// before its sub-folders. The first file found for a name wins.
QHash<QString, QString> _build_index(const QStringList &folders);

} // namespace vexa
