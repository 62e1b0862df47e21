#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

namespace vexa {

// Writes `bytes` to a temporary file in the target's folder and renames it over `path` only
// once it is complete and on disk, so a failed write (full disk, file size limit, no
// permission, a crash) leaves the previous file as it was. Returns the failure text, which
// names the path and the system's reason, or nullopt on success.
//
// The temporary is ".<file name>.<process id>-<n>.vexa-tmp" beside the target; it is removed on
// every failure, and one left by a killed run is removed by the next write of the same
// target. A symbolic link at `path` is replaced, never written through.
std::optional<QString> write_file_atomically(const QString &path, const QByteArray &bytes);

// The streaming form, for writers that produce their output piece by piece (the PDF, the pack
// ZIP): open(), write through write() or device(), then commit(). Until commit() the target is
// untouched; dropping the writer or cancel() removes the temporary file and leaves no file
// behind. Failure texts name the path and the system's reason, as above.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString &path);
    ~AtomicFileWriter(); // an uncommitted write is cancelled
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // The failure text (no permission, no such folder), or nullopt when open.
    std::optional<QString> open();
    // A device writing into the temporary; a failed write there makes commit() fail.
    QIODevice *device();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Flushes to disk and renames the complete file over the target; the failure text when any
    // write, the flush or the rename failed (the temporary file is then removed).
    std::optional<QString> commit();
    void cancel(); // remove the temporary; the target stays as it was

    const QString &path() const { return m_path; }
    // After a failure: the system's reason alone, and "<path>: <reason>".
    const QString &reason() const { return m_reason; }
    QString errorText() const;

private:
    class Device;
    bool openTemporary();
    bool commitTemporary();
    bool fail(const QString &reason);

    QString m_path;
    QString m_temp;
    QString m_reason;
    int m_fd = -1;
    bool m_failed = false;
    std::unique_ptr<Device> m_device;
};

// Turns off the signal a file size limit sends, so a write over the limit fails with EFBIG
// and is reported instead of ending the program. Every writer calls it; it runs once.
void ignore_file_size_signal();

// Name of the temporary used for a target, and removal of those left by runs that were killed.
QString atomic_temp_path(const QString &path);
void remove_stale_temporaries(const QString &path);

} // namespace vexa
