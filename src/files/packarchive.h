#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vexa {

// Writes the export pack folder into a ZIP archive (deflate) under the folder's own name,
// entries in the order the reader app expects: "<name>/", "<name>/icons/", "<name>/vexa.json",
// then "<name>/icons/<file>" for each icon file, sorted. Replaces any file at zipPath.
// Returns the failure text, or nullopt.
std::optional<QString> write_pack_archive(const QString &zipPath, const QString &packFolder);

} // namespace vexa
