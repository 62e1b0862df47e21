#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct zip;

namespace vexa {

// Reads a ZIP archive in memory, never extracting it: member names are only compared, never
// used as paths. Hostile archives are refused before anything is allocated for them: too many
// members, a member declaring a huge size, or one that inflates past what it declares.
class ZipReader
{
public:
    enum class Error
    {
        None,
        Unreadable,     // the file cannot be opened or read (errorString: the system's reason)
        NotZip,         // not a ZIP archive, or a damaged one
        TooManyMembers, // more than MAX_MEMBERS
        MemberTooLarge, // a member declares more than MAX_MEMBER_BYTES
        MemberCorrupt,  // a member inflates past its declared size or fails to decompress
    };

    static constexpr qint64 MAX_MEMBERS = 100000;
    static constexpr qint64 MAX_MEMBER_BYTES = qint64(256) * 1024 * 1024;

    struct Member
    {
        QString name;    // as stored, folders ending in "/"
        qint64 size = 0; // declared uncompressed size, bytes
        bool isDir() const { return name.endsWith(QLatin1Char('/')); }
    };

    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    bool open(const QString &path);
    void close();

    // Members in archive order.
    const QList<Member> &members() const { return m_members; }
    // The member's bytes; nullopt with error() set on failure.
    std::optional<QByteArray> read(int index);

    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }

    // The part after the last slash or backslash.
    static QString baseName(const QString &memberName);

private:
    bool fail(Error error, const QString &text);

    zip *m_zip = nullptr;
    QList<Member> m_members;
    Error m_error = Error::None;
    QString m_errorString;
};

} // namespace vexa
