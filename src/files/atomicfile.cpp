/*
 * Saves files through QSaveFile, in one call for bytes at hand or through a writer object for
 * output made in pieces. Both forms replace the target only in commit(); leaving earlier discards
 * the temporary file.
 */
#include "files/atomicfile.h"

#include <QSaveFile>

namespace vexa {

std::optional<QString> write_file_atomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Writing in place when a temporary file cannot be made would lose the old file on failure.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        // A write may take only part of the bytes, so the loop resumes at `done`; treating zero as
        // failure keeps it from spinning. Empty input skips the loop and commits an empty file.
        if (n <= 0) {
            const QString err = file.errorString();
            file.cancelWriting();
            return err;
        }
        done += n;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

} // namespace vexa

namespace vexa {

AtomicFileWriter::AtomicFileWriter(const QString &path) : m_file(std::make_unique<QSaveFile>(path))
{
    // Must be set before open(), where QSaveFile chooses how it will write.
    m_file->setDirectWriteFallback(false);
}

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

std::optional<QString> AtomicFileWriter::open()
{
    if (!m_file->open(QIODevice::WriteOnly)) return m_file->errorString();
    return std::nullopt;
}

QIODevice *AtomicFileWriter::device()
{
    return m_file.get();
}

std::optional<QString> AtomicFileWriter::commit()
{
    if (!m_file->isOpen()) return m_file->errorString();
    if (!m_file->commit()) return m_file->errorString();
    return std::nullopt;
}

void AtomicFileWriter::cancel()
{
    // The destructor also comes here after a successful commit(), which has closed the file, so
    // both steps are then skipped.
    if (m_file && m_file->isOpen()) m_file->cancelWriting();
    if (m_file && m_file->isOpen()) m_file->commit(); // cancelled: discards the temporary file
}

} // namespace vexa
