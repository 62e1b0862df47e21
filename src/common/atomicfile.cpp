#include "common/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa {

namespace {

const QString kSuffix = QStringLiteral(".vexa-tmp");

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// ".<name>." prefix of the temporaries of a target.
QString tempPrefix(const QString &path)
{
    return QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.');
}

bool processAlive(qint64 pid)
{
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

void ignore_file_size_signal()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

QString atomic_temp_path(const QString &path)
{
    // Process id, then a number of this process: two writes of one target never share a file.
    static std::atomic<unsigned> serial{0};
    const QFileInfo info(path);
    return info.dir().filePath(tempPrefix(path) + QString::number(static_cast<qint64>(::getpid())) +
                               QLatin1Char('-') + QString::number(++serial) + kSuffix);
}

void remove_stale_temporaries(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = tempPrefix(path);
    const QDir dir = info.dir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(kSuffix)) continue;
        const QString middle = name.mid(prefix.size(), name.size() - prefix.size() - kSuffix.size());
        bool ok = false;
        const qint64 pid = middle.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        // A temporary of a live process is its write in progress.
        if (!ok || processAlive(pid)) continue;
        QFile::remove(dir.filePath(name));
    }
}

// What device() hands out: writes go through the writer, so their failures are its own.
class AtomicFileWriter::Device : public QIODevice
{
public:
    explicit Device(AtomicFileWriter &w) : m_w(w) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override { return m_w.write(data, size) ? size : -1; }

private:
    AtomicFileWriter &m_w;
};

AtomicFileWriter::AtomicFileWriter(const QString &path) : m_path(path) {}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0) cancel();
}

QIODevice *AtomicFileWriter::device()
{
    if (!m_device) {
        m_device = std::make_unique<Device>(*this);
        m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    return m_device.get();
}

bool AtomicFileWriter::fail(const QString &reason)
{
    if (!m_failed) m_reason = reason;
    m_failed = true;
    if (m_fd >= 0) cancel();
    return false;
}

QString AtomicFileWriter::errorText() const
{
    return QDir::toNativeSeparators(m_path) + QStringLiteral(": ") + m_reason;
}

std::optional<QString> AtomicFileWriter::open()
{
    if (!openTemporary()) return errorText();
    return std::nullopt;
}

bool AtomicFileWriter::openTemporary()
{
    ignore_file_size_signal();
    m_failed = false;
    m_reason.clear();
    if (m_path.isEmpty()) return fail(systemReason(ENOENT));
    const QFileInfo info(m_path);
    // A folder, or a link to one, is refused alike: replacing the link would lose where it led.
    if (info.isDir()) return fail(systemReason(EISDIR));
    remove_stale_temporaries(m_path);
    // A name taken already (a killed run that had this process id) moves on to the next number.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = atomic_temp_path(m_path);
        m_fd = ::open(QFile::encodeName(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        const int err = errno;
        // The folder missing or not writable: the reason is the folder's, the path the target's.
        return fail(systemReason(err));
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat st;
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(m_fd, st.st_mode & 07777);
    return true;
}

bool AtomicFileWriter::write(const char *data, qint64 size)
{
    if (m_failed || m_fd < 0) return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 20)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(systemReason(errno));
        }
        if (n == 0) return fail(systemReason(EIO));
        data += n;
        size -= n;
    }
    return true;
}

std::optional<QString> AtomicFileWriter::commit()
{
    if (!commitTemporary()) return errorText();
    return std::nullopt;
}

bool AtomicFileWriter::commitTemporary()
{
    if (m_failed) return false;
    if (m_fd < 0) return fail(systemReason(EBADF));
    // A full disk may only show when the data reaches it.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) return fail(systemReason(errno));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int err = errno;
        ::unlink(QFile::encodeName(m_temp).constData());
        return fail(systemReason(err));
    }
    if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(m_temp).constData());
        return fail(systemReason(err));
    }
    // The rename itself reaches the disk with the folder.
    const int dirFd = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void AtomicFileWriter::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) ::unlink(QFile::encodeName(m_temp).constData());
}

std::optional<QString> write_file_atomically(const QString &path, const QByteArray &bytes)
{
    AtomicFileWriter w(path);
    if (const auto err = w.open()) return err;
    w.write(bytes);
    return w.commit();
}

} // namespace vexa
