#include "files/recoverysnapshot.h"

#include "common/atomicfile.h"
#include "common/jsonbounded.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

namespace vexa {

namespace {

// Sessions of this process that are alive: several windows in one process (tests) must not
// take each other's snapshots although they share the process id.
QSet<QString> &liveSessions()
{
    static QSet<QString> sessions;
    return sessions;
}

struct LockContent
{
    qint64 pid = 0;
    QString session; // the session holding it (its own, or the one that took it over)
};

std::optional<LockContent> readLock(const QString &lockPath)
{
    QFile f(lockPath);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> lines = f.readAll().split('\n');
    bool ok = false;
    LockContent c;
    c.pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || c.pid <= 0) return LockContent{}; // unreadable: nobody can own it
    c.session = QString::fromUtf8(lines.value(1).trimmed());
    return c;
}

QString sessionOf(const QString &fileName)
{
    return fileName.section(QLatin1Char('.'), 0, 0);
}

} // namespace

bool process_alive(qint64 pid)
{
    if (pid <= 0) return false;
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
#else
    // EPERM: it exists but belongs to someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

RecoveryStore::RecoveryStore(const QString &folder) : m_folder(folder)
{
    m_session = QStringLiteral("session-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

RecoveryStore::~RecoveryStore()
{
    if (!m_open) return;
    for (const QString &s : std::as_const(m_claimed))
        QFile::remove(path(s, ".lock"));
    QFile::remove(path(m_session, ".lock"));
    liveSessions().remove(m_session);
}

QString RecoveryStore::default_folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("recovery"));
}

QString RecoveryStore::path(const QString &session, const char *suffix) const
{
    return QDir(m_folder).filePath(session + QLatin1String(suffix));
}

QString RecoveryStore::snapshot_path() const
{
    return path(m_session, ".json");
}

bool RecoveryStore::has_snapshot() const
{
    return m_open && QFileInfo::exists(snapshot_path());
}

std::optional<QString> RecoveryStore::write_lock(const QString &session, bool exclusive) const
{
    const QByteArray content =
        QByteArray::number(QCoreApplication::applicationPid()) + '\n' + m_session.toUtf8() + '\n';
    if (!exclusive) return write_file_atomically(path(session, ".lock"), content);
    // Creating the file only when it does not exist is what makes a take-over exclusive.
    QFile f(path(session, ".lock"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return f.errorString();
    if (f.write(content) != content.size() || !f.flush()) {
        const QString err = f.errorString();
        f.close();
        f.remove();
        return err;
    }
    return std::nullopt;
}

std::optional<QString> RecoveryStore::open()
{
    if (m_open) return std::nullopt;
    if (!QDir().mkpath(m_folder)) return m_folder + QStringLiteral(": cannot create the folder");
    if (const auto err = write_lock(m_session, false))
        return path(m_session, ".lock") + QStringLiteral(": ") + *err;
    liveSessions().insert(m_session);
    m_open = true;
    return std::nullopt;
}

std::optional<QString> RecoveryStore::write(const QByteArray &document, const RecoveryInfo &info)
{
    if (!m_open) {
        if (const auto err = open()) return err;
    }
    if (document == m_lastWritten && has_snapshot()) return std::nullopt;
    QJsonObject o;
    o.insert(QStringLiteral("time"), info.time.toUTC().toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("source_name"), info.source_name);
    o.insert(QStringLiteral("roadbook_path"), info.roadbook_path);
    o.insert(QStringLiteral("roadbook_loaded"), info.roadbook_loaded);
    // The info first: a snapshot is offered only once its document exists, and then always
    // with its info.
    const QString infoPath = path(m_session, ".info");
    // The writer's failure text already names the path.
    if (const auto err = write_file_atomically(infoPath, QJsonDocument(o).toJson())) return err;
    if (const auto err = write_file_atomically(snapshot_path(), document)) return err;
    m_lastWritten = document;
    return std::nullopt;
}

void RecoveryStore::remove_snapshot()
{
    m_lastWritten.clear();
    if (!m_open) return;
    QFile::remove(snapshot_path());
    QFile::remove(path(m_session, ".info"));
}

void RecoveryStore::close()
{
    if (!m_open) return;
    remove_snapshot();
    for (const QString &s : std::as_const(m_claimed))
        QFile::remove(path(s, ".lock"));
    m_claimed.clear();
    QFile::remove(path(m_session, ".lock"));
    liveSessions().remove(m_session);
    m_open = false;
}

bool RecoveryStore::lock_is_live(const QString &lockPath) const
{
    const auto lock = readLock(lockPath);
    if (!lock) return false;
    if (!process_alive(lock->pid)) return false;
    // Our own process id: alive only when one of this process's sessions holds it (after a
    // crash the id may have been given to this very run).
    if (lock->pid == QCoreApplication::applicationPid()) return liveSessions().contains(lock->session);
    return true;
}

bool RecoveryStore::take_over(const QString &session)
{
    const QString lockPath = path(session, ".lock");
    if (QFileInfo::exists(lockPath)) {
        // Moving the stale lock aside succeeds for one instance only.
        const QString aside = lockPath + QStringLiteral(".") + m_session;
        if (!QFile::rename(lockPath, aside)) return false;
        QFile::remove(aside);
    }
    return !write_lock(session, true).has_value();
}

QList<RecoveryCandidate> RecoveryStore::claim_orphans()
{
    QList<RecoveryCandidate> found;
    if (!m_open && open()) return found;
    const QDir dir(m_folder);
    const QStringList snapshots = dir.entryList({QStringLiteral("session-*.json")}, QDir::Files);
    for (const QString &name : snapshots) {
        const QString session = sessionOf(name);
        if (session == m_session || m_claimed.contains(session)) continue;
        if (lock_is_live(path(session, ".lock"))) continue;
        if (!take_over(session)) continue;
        m_claimed << session;

        RecoveryCandidate c;
        c.session = session;
        c.snapshot_path = path(session, ".json");
        QFile infoFile(path(session, ".info"));
        if (infoFile.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(infoFile.readAll()).object();
            c.info.time =
                QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            c.info.source_name = o.value(QStringLiteral("source_name")).toString();
            c.info.roadbook_path = o.value(QStringLiteral("roadbook_path")).toString();
            c.info.roadbook_loaded = o.value(QStringLiteral("roadbook_loaded")).toBool();
        }
        if (!c.info.time.isValid()) c.info.time = QFileInfo(c.snapshot_path).lastModified();
        found << c;
    }
    // Locks left by runs that never wrote a snapshot are only clutter.
    for (const QString &name : dir.entryList({QStringLiteral("session-*.lock")}, QDir::Files)) {
        const QString session = sessionOf(name);
        if (session == m_session || m_claimed.contains(session)) continue;
        if (!QFileInfo::exists(path(session, ".json")) && !lock_is_live(dir.filePath(name)))
            QFile::remove(dir.filePath(name));
    }
    std::sort(found.begin(), found.end(), [](const RecoveryCandidate &a, const RecoveryCandidate &b) {
        return a.info.time > b.info.time;
    });
    return found;
}

std::optional<QByteArray> RecoveryStore::read(const RecoveryCandidate &c)
{
    QFile f(c.snapshot_path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Over the roadbook cap the snapshot could not be read anyway: not a byte is loaded.
    if (f.size() > JSON_MAX_BYTES) return std::nullopt;
    return f.readAll();
}

void RecoveryStore::discard(const RecoveryCandidate &c)
{
    QFile::remove(path(c.session, ".json"));
    QFile::remove(path(c.session, ".info"));
    QFile::remove(path(c.session, ".lock"));
    m_claimed.removeAll(c.session);
}

void RecoveryStore::release(const RecoveryCandidate &c)
{
    // Without a lock the snapshot counts as left behind, so the next start offers it again.
    QFile::remove(path(c.session, ".lock"));
    m_claimed.removeAll(c.session);
}

QString RecoveryStore::set_aside(const RecoveryCandidate &c)
{
    const QString aside =
        QDir(m_folder).filePath(QStringLiteral("damaged-") + c.session + QStringLiteral(".json"));
    QFile::remove(aside);
    if (!QFile::rename(path(c.session, ".json"), aside)) return path(c.session, ".json");
    QFile::remove(path(c.session, ".info"));
    QFile::remove(path(c.session, ".lock"));
    m_claimed.removeAll(c.session);
    return aside;
}

void AutosaveClock::activity(qint64 nowMs)
{
    m_last = nowMs;
    m_pending = true;
}

AutosaveClock::Action AutosaveClock::tick(qint64 nowMs, bool modified, bool hasSnapshot)
{
    if (!modified) {
        m_pending = false;
        m_wasModified = false;
        return hasSnapshot ? Action::Remove : Action::None;
    }
    if (!m_wasModified) {
        // The first unsaved change: the idle time counts from here.
        m_wasModified = true;
        m_pending = true;
        m_last = std::max(m_last, nowMs);
    }
    if (m_pending && nowMs - m_last >= m_idleMs) return Action::Write;
    return Action::None;
}

} // namespace vexa
