/*
 * Opens a ZIP through libzip, lists its members once and then reads single members into memory.
 * open() fills `m_members` so that a position in the list is also libzip's index, and read()
 * relies on that. Failures pass through fail(), which stores the code and text that error() and
 * errorString() return. Sizes are checked against the limits before the memory for a member is
 * allocated, and the declared size is then held against what really decompresses.
 */
#include "recorder/zipreader.h"

#include <QFile>

#include <zip.h>

#include <algorithm>
#include <limits>

namespace vexa {

namespace {

// The text belongs to `err`, so it is copied into a QString before zip_error_fini() releases it.
QString libzipError(int code)
{
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

// One decimal is kept: 268435456 bytes read as "256.0 MiB".
QString mib(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

} // namespace

ZipReader::~ZipReader()
{
    close();
}

// zip_discard() closes the archive without writing anything back. The stored error is left alone,
// so open() can call this before or after recording a failure. Calling it twice does no harm, as
// the pointer is reset.
void ZipReader::close()
{
    if (m_zip) zip_discard(m_zip);
    m_zip = nullptr;
    m_members.clear();
}

// Returns false so that open() can record the failure and leave in one statement.
bool ZipReader::fail(Error error, const QString &text)
{
    m_error = error;
    m_errorString = text;
    return false;
}

bool ZipReader::open(const QString &path)
{
    // An instance can be reused: the former archive, its members and its error go before the new
    // path is tried.
    close();
    m_error = Error::None;
    m_errorString.clear();
    {
        // libzip names a missing or unreadable file vaguely; the system's reason is clearer.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) return fail(Error::Unreadable, probe.errorString());
    }
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip) {
        switch (code) {
        case ZIP_ER_NOZIP:
        case ZIP_ER_INCONS:
        case ZIP_ER_MULTIDISK:
            return fail(Error::NotZip, libzipError(code));
        default:
            return fail(Error::Unreadable, libzipError(code));
        }
    }
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count < 0) {
        close();
        return fail(Error::NotZip, libzipError(ZIP_ER_INCONS));
    }
    // Checked before the list is reserved, so the count in the file cannot drive the allocation
    // beyond MAX_MEMBERS entries.
    if (count > MAX_MEMBERS) {
        close();
        return fail(Error::TooManyMembers,
                    QStringLiteral("the archive holds %1 members, more than the %2 allowed")
                        .arg(count)
                        .arg(MAX_MEMBERS));
    }
    m_members.reserve(count);
    for (zip_int64_t i = 0; i < count; ++i) {
        // An entry is appended even when its name or size cannot be had, otherwise later positions
        // would no longer match libzip's indexes. Such a member keeps an empty name or size 0.
        Member m;
        if (const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            m.name = QString::fromUtf8(name);
        zip_stat_t st;
        zip_stat_init(&st);
        // The unsigned 64-bit size is capped at the largest qint64. A plain cast could turn a huge
        // size negative, which would slip under the limit in read(); the capped value is refused
        // there.
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            m.size = st.size > zip_uint64_t(std::numeric_limits<qint64>::max())
                         ? std::numeric_limits<qint64>::max()
                         : qint64(st.size);
        m_members.append(std::move(m));
    }
    return true;
}

std::optional<QByteArray> ZipReader::read(int index)
{
    if (!m_zip || index < 0 || index >= m_members.size()) {
        fail(Error::Unreadable, QStringLiteral("no such member"));
        return std::nullopt;
    }
    const Member &m = m_members[index];
    if (m.size > MAX_MEMBER_BYTES) {
        fail(Error::MemberTooLarge, QStringLiteral("%1 declares %2 uncompressed, more than the %3 allowed")
                                        .arg(m.name, mib(m.size), mib(MAX_MEMBER_BYTES)));
        return std::nullopt;
    }
    zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f) {
        fail(Error::MemberCorrupt, m.name + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(m_zip)));
        return std::nullopt;
    }
    QByteArray bytes;
    // The buffer gets its full size once, which is acceptable because the size has just been
    // checked to be at most 256 MiB.
    bytes.resize(qsizetype(m.size));
    qint64 got = 0;
    bool ok = true;
    QString problem;
    // zip_fread() may return less than asked for, so the loop goes on from `got`. A result of 0 is
    // the end of the data: a member declaring 100 bytes that stops at 60 leaves with `got` at 60
    // and is refused below.
    while (got < m.size) {
        const zip_int64_t n = zip_fread(f, bytes.data() + got, zip_uint64_t(m.size - got));
        if (n < 0) {
            ok = false;
            problem = QString::fromUtf8(zip_file_strerror(f));
            break;
        }
        if (n == 0) break;
        got += n;
    }
    if (ok && got < m.size) {
        ok = false;
        problem = QStringLiteral("ends before its declared size");
    }
    if (ok) {
        // Anything past the declared size means the header lied: refused, not followed.
        char extra = 0;
        // Also runs for a member of size 0, whose loop above never starts. A negative result here
        // is an error that only shows at the end of the data, such as a checksum that does not
        // match.
        const zip_int64_t n = zip_fread(f, &extra, 1);
        if (n > 0) {
            ok = false;
            problem = QStringLiteral("inflates past its declared size of %1 bytes").arg(m.size);
        } else if (n < 0) {
            ok = false;
            problem = QString::fromUtf8(zip_file_strerror(f));
        }
    }
    zip_fclose(f);
    if (!ok) {
        fail(Error::MemberCorrupt, m.name + QStringLiteral(": ") + problem);
        return std::nullopt;
    }
    return bytes;
}

// lastIndexOf() gives -1 for a separator that is absent, so the larger value is the last separator
// of either kind. "a\b/c.m4a" gives "c.m4a", a name without separators comes back whole, and one
// ending in a separator gives an empty string.
QString ZipReader::baseName(const QString &memberName)
{
    const qsizetype cut =
        std::max(memberName.lastIndexOf(QLatin1Char('/')), memberName.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? memberName : memberName.mid(cut + 1);
}

} // namespace vexa
