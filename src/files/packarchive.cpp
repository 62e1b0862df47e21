#include "files/packarchive.h"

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

bool addFile(zip_t *z, const QString &source, const QString &entry)
{
    zip_source_t *src = zip_source_file(z, QFile::encodeName(source).constData(), 0, 0);
    if (!src) return false;
    const zip_int64_t idx =
        zip_file_add(z, entry.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
        zip_source_free(src);
        return false;
    }
    return zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) == 0;
}

} // namespace

std::optional<QString> write_pack_archive(const QString &zipPath, const QString &packFolder)
{
    const QString name = QFileInfo(packFolder).fileName();
    const QDir icons(QDir(packFolder).filePath(QStringLiteral("icons")));

    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&err));
        zip_error_fini(&err);
        return text;
    }
    bool ok =
        zip_dir_add(z, (name + QLatin1Char('/')).toUtf8().constData(), ZIP_FL_ENC_UTF_8) >= 0 &&
        zip_dir_add(z, (name + QStringLiteral("/icons/")).toUtf8().constData(), ZIP_FL_ENC_UTF_8) >= 0 &&
        addFile(z, QDir(packFolder).filePath(QStringLiteral("vexa.json")),
                name + QStringLiteral("/vexa.json"));
    if (ok) {
        const QStringList files = icons.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &f : files) {
            if (!addFile(z, icons.filePath(f), name + QStringLiteral("/icons/") + f)) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        const QString text = zipError(z);
        zip_discard(z);
        return text;
    }
    if (zip_close(z) != 0) {
        const QString text = zipError(z);
        zip_discard(z);
        return text;
    }
    return std::nullopt;
}

} // namespace vexa
