#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;
class QSaveFile;

namespace vexa {

// Writes `bytes` to a temporary file in the target's folder and renames it over `path` only
// once it is complete, so a failed write (full disk, no permission, a crash) leaves the
// previous file as it was. Returns the failure text, or nullopt on success.
std::optional<QString> write_file_atomically(const QString &path, const QByteArray &bytes);

// The streaming form, for writers that produce their output piece by piece (the PDF): open(),
// write through device(), then commit(). Until commit() the target is untouched; dropping the
// writer or cancel() removes the temporary file and leaves no file behind.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString &path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // The failure text (no permission, no such folder), or nullopt when open.
    std::optional<QString> open();
    QIODevice *device();
    // Renames the complete file over the target; the failure text when any write or the
    // rename failed (the temporary file is then removed).
    std::optional<QString> commit();
    void cancel();

private:
    std::unique_ptr<QSaveFile> m_file;
};

} // namespace vexa
