/*
 * Keeps decoded pictures and their scaled copies by path. Both lookups go through entry(), which
 * checks the file on disk each time and decodes again only when its existence, size or
 * modification time has changed.
 */
#include "sheet/iconimagecache.h"

#include <QFileInfo>

namespace vexa {

IconImageCache &IconImageCache::shared()
{
    static IconImageCache cache;
    return cache;
}

IconImageCache::Entry &IconImageCache::entry(const QString &path)
{
    const QFileInfo info(path);
    const bool exists = info.isFile();
    const qint64 bytes = exists ? info.size() : -1;
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    auto it = m_entries.find(path);
    if (it != m_entries.end() && it->exists == exists && it->bytes == bytes && it->modified == modified)
        return *it;
    // Replacing the whole entry also drops the scaled copies made from the old picture. A missing
    // file is remembered too, with size -1 and a null image, until it appears.
    Entry fresh;
    fresh.exists = exists;
    fresh.bytes = bytes;
    fresh.modified = modified;
    if (exists) {
        fresh.image.load(path);
        ++m_decodes;
    }
    return *m_entries.insert(path, fresh);
}

QImage IconImageCache::image(const QString &path)
{
    if (path.isEmpty()) return {};
    return entry(path).image;
}

QImage IconImageCache::scaled(const QString &path, const QSize &size)
{
    if (path.isEmpty() || size.isEmpty()) return {};
    Entry &e = entry(path);
    if (e.image.isNull()) return {};
    // Width fills the upper 32 bits and height the lower, so 64x32 and 32x64 get different keys.
    const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
    auto it = e.scaled.find(key);
    if (it == e.scaled.end())
        it = e.scaled.insert(key, e.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return *it;
}

} // namespace vexa
