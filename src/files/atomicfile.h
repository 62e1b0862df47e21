#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vexa {

// Writes `bytes` to a temporary file in the target's folder and renames it over `path` only
// once it is complete, so a failed write (full disk, no permission, a crash) leaves the
// previous file as it was. Returns the failure text, or nullopt on success.
std::optional<QString> write_file_atomically(const QString &path, const QByteArray &bytes);

} // namespace vexa
