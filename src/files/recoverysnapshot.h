#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexa {

// What the window needs beside the document to come back as it was.
struct RecoveryInfo
{
    QDateTime time;        // when the snapshot was written
    QString source_name;   // nome_file_gpx
    QString roadbook_path; // the user's own document, if any: a later save proposes it
    bool roadbook_loaded = false;
};

// A snapshot left by a run that ended without removing it (a crash, a kill).
struct RecoveryCandidate
{
    QString session;
    QString snapshot_path;
    RecoveryInfo info;
};

// True while a process with this id runs on this machine.
bool process_alive(qint64 pid);

// Crash-recovery snapshots of unsaved work, one per running instance, in a folder of the
// user's data folder (never beside the user's files). Each instance holds a lock file naming
// its process id; a lock whose process is gone is stale, and its snapshot is offered to the
// next instance that starts. A snapshot whose owner still runs is never touched.
class RecoveryStore
{
public:
    explicit RecoveryStore(const QString &folder = default_folder());
    ~RecoveryStore(); // releases the lock; an unremoved snapshot stays for the next start
    RecoveryStore(const RecoveryStore &) = delete;
    RecoveryStore &operator=(const RecoveryStore &) = delete;

    // <per-user application data folder>/recovery.
    static QString default_folder();

    // Creates the folder and this instance's lock; the failure text, or nullopt.
    std::optional<QString> open();
    bool is_open() const { return m_open; }
    const QString &folder() const { return m_folder; }
    const QString &session() const { return m_session; }
    QString snapshot_path() const;
    bool has_snapshot() const;

    // Writes the document and its info atomically; the failure text (path and reason), or
    // nullopt. Identical bytes already on disk are not written again.
    std::optional<QString> write(const QByteArray &document, const RecoveryInfo &info);
    void remove_snapshot();
    // Removes the snapshot and the lock (a clean close).
    void close();

    // Snapshots of runs that are gone, newest first. Each one is taken over by this instance
    // (its lock names this process) until discarded or released, so no other instance offers
    // it meanwhile.
    QList<RecoveryCandidate> claim_orphans();
    static std::optional<QByteArray> read(const RecoveryCandidate &c);
    // Deletes the candidate's snapshot, info and lock.
    void discard(const RecoveryCandidate &c);
    // Gives the candidate up, untouched, for a later start.
    void release(const RecoveryCandidate &c);
    // Moves an unreadable snapshot aside ("damaged-<session>.json" in the same folder), so it
    // is kept but no longer offered; returns where it went.
    QString set_aside(const RecoveryCandidate &c);

private:
    QString path(const QString &session, const char *suffix) const;
    bool lock_is_live(const QString &lockPath) const;
    bool take_over(const QString &session);
    std::optional<QString> write_lock(const QString &session, bool exclusive) const;

    QString m_folder;
    QString m_session;
    bool m_open = false;
    QByteArray m_lastWritten;
    QStringList m_claimed;
};

// When to write or remove the snapshot: from the first unsaved change, once the user has been
// idle for `idleMs`, again after each later burst of activity; removed once the document has
// no unsaved changes (saved, reloaded, discarded). Times are any monotonic milliseconds.
class AutosaveClock
{
public:
    enum class Action
    {
        None,
        Write,
        Remove,
    };
    explicit AutosaveClock(qint64 idleMs) : m_idleMs(idleMs) {}

    qint64 idle_ms() const { return m_idleMs; }
    // A key, click, wheel turn or drop: the work may have changed and is not idle.
    void activity(qint64 nowMs);
    Action tick(qint64 nowMs, bool modified, bool hasSnapshot);
    void written() { m_pending = false; }

private:
    qint64 m_idleMs;
    qint64 m_last = 0;
    bool m_pending = false;
    bool m_wasModified = false;
};

} // namespace vexa
