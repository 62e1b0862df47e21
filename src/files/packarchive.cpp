/*
 * Packs a folder into a deflated ZIP in two stages: libzip assembles the entries in a memory
 * source, then the finished bytes are copied in chunks through the atomic writer to the target
 * path. The entry helpers return false on failure and leave the reason in the archive handle,
 * where the caller reads it before discarding the handle. The memory source is reference counted:
 * the archive takes one reference, and a second keeps the bytes readable after the archive is
 * closed.
 */
#include "files/packarchive.h"

#include "common/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace vexa {

namespace {

QString zipError(zip_t *z)
{
    return QString::fromUtf8(zip_error_strerror(zip_get_error(z)));
}

// Unix modes in the external attributes, so an unpacked pack holds folders rwxr-xr-x and files
// rw-r--r-- whatever the writer's own files are (libzip's folder default is world-writable).
constexpr zip_uint32_t DIR_ATTRIBUTES = (0040755u << 16) | 0x10u; // the low byte: DOS folder flag
constexpr zip_uint32_t FILE_ATTRIBUTES = 0100644u << 16;

bool setAttributes(zip_t *z, zip_int64_t idx, zip_uint32_t attributes)
{
    // The add calls return -1 on failure and pass it straight in here; the test comes before the
    // cast, which would turn -1 into a huge index.
    return idx >= 0 &&
           zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX, attributes) == 0;
}

bool addDir(zip_t *z, const QString &entry)
{
    return setAttributes(z, zip_dir_add(z, entry.toUtf8().constData(), ZIP_FL_ENC_UTF_8), DIR_ATTRIBUTES);
}

bool addFile(zip_t *z, const QString &source, const QString &entry)
{
    // Offset and length 0 take the whole file. libzip reads the data in zip_close, so the file
    // must stay in place until then.
    zip_source_t *src = zip_source_file(z, QFile::encodeName(source).constData(), 0, 0);
    if (!src) return false;
    const zip_int64_t idx =
        zip_file_add(z, entry.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
        // A successful add hands the source to the archive; only after a failed one is it still
        // ours to free.
        zip_source_free(src);
        return false;
    }
    // Level 0 means deflate's default level, not storing without compression.
    return zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) == 0 &&
           setAttributes(z, idx, FILE_ATTRIBUTES);
}

} // namespace

std::optional<QString> write_pack_archive(const QString &zipPath, const QString &packFolder)
{
    // "/tmp/demo" gives "demo" as the top folder. The path must have no trailing slash, for which
    // QFileInfo gives an empty name.
    const QString name = QFileInfo(packFolder).fileName();
    const QDir icons(QDir(packFolder).filePath(QStringLiteral("icons")));

    // The archive is built in memory and written through the atomic writer: libzip's own
    // temporary beside the target would be left behind by a killed run, under a name the
    // program does not know.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return text;
    }
    zip_source_keep(buffer); // stays readable after the archive is closed
    zip_t *z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!z) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        // A failed open takes no reference, so both are dropped here: the one from creation and
        // the one from zip_source_keep.
        zip_source_free(buffer);
        zip_source_free(buffer);
        return text;
    }
    zip_error_fini(&error);
    const auto fail = [&](const QString &text) {
        zip_discard(z);
        zip_source_free(buffer);
        return std::optional<QString>(text);
    };
    bool ok = addDir(z, name + QLatin1Char('/')) && addDir(z, name + QStringLiteral("/icons/")) &&
                            addFile(z, QDir(packFolder).filePath(QStringLiteral("vexa.json")),
                      name + QStringLiteral("/vexa.json"));
    if (ok) {
        // A missing or empty icons folder gives an empty list, and the archive then holds no icon
        // entries.
        const QStringList files = icons.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &f : files) {
            if (!addFile(z, icons.filePath(f), name + QStringLiteral("/icons/") + f)) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) return fail(zipError(z));
    // A failed zip_close leaves the handle open, so it can still give its error and be discarded.
    if (zip_close(z) != 0) return fail(zipError(z));

    std::optional<QString> failure;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(buffer) != 0) {
        failure = QString::fromUtf8(zip_error_strerror(zip_source_error(buffer)));
    } else {
        AtomicFileWriter out(zipPath);
        bool written = !out.open();
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        // A 2.5 MiB archive takes three rounds: 1, 1 and 0.5 MiB. A read of zero bytes before
        // st.size is reached counts as a failure.
        for (zip_uint64_t done = 0; written && done < st.size;) {
            const zip_int64_t n =
                zip_source_read(buffer, chunk.data(), static_cast<zip_uint64_t>(chunk.size()));
            if (n <= 0) {
                failure = QString::fromUtf8(zip_error_strerror(zip_source_error(buffer)));
                out.cancel();
                written = false;
                break;
            }
            written = out.write(chunk.constData(), n);
            done += static_cast<zip_uint64_t>(n);
        }
        zip_source_close(buffer);
        if (written) written = !out.commit();
        // A read error found in the loop is kept; otherwise the writer's own text explains the
        // failure.
        if (!written && !failure) failure = out.errorText();
    }
    zip_source_free(buffer);
    return failure;
}

} // namespace vexa
