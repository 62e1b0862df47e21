#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

namespace vexa {

// Decoded icon images by file path, so that repainting a sheet of hundreds of tulip canvases
// never decodes a file twice. An entry is checked against the file's size and modification
// time on every look-up (one stat), so a file replaced under the same name is decoded afresh.
class IconImageCache
{
public:
    // The cache the sheet's canvases share (GUI thread only).
    static IconImageCache &shared();

    // The natural image; a null image when the file is missing or is no image.
    QImage image(const QString &path);
    // The image scaled smoothly to exactly `size`, ignoring its aspect ratio.
    QImage scaled(const QString &path, const QSize &size);

    // Number of file decodes so far (tests and benchmarks check that repaints add none).
    int decodeCount() const { return m_decodes; }
    void clear() { m_entries.clear(); }

private:
    struct Entry
    {
        bool exists = false;
        qint64 bytes = -1;
        QDateTime modified;
        QImage image;
        QHash<quint64, QImage> scaled; // (width << 32 | height) → image
    };
    Entry &entry(const QString &path);

    QHash<QString, Entry> m_entries;
    int m_decodes = 0;
};

} // namespace vexa
