/*
 * Keeps a most-recent-first list of files in QSettings and maps file names to the kind they open
 * as. Nothing is cached: add() and the removals read the stored list through entries(), change the
 * copy and write it back whole through store(). Given paths are made absolute and cleaned before
 * comparison, so two spellings of one path share an entry.
 */
#include "common/recentfiles.h"

#include "common/appsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace vexa {

namespace {

// The group, the keys and the kind names below form the stored format: renaming one makes existing
// entries unreadable.
const QString GROUP = QStringLiteral("recent/files");
const QString KEY_PATH = QStringLiteral("path");
const QString KEY_KIND = QStringLiteral("kind");

// Stored by name, so reordering the enumeration never changes what a stored entry opens as.
QString kindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Roadbook:
        return QStringLiteral("roadbook");
    case FileKind::Gpx:
        return QStringLiteral("gpx");
    case FileKind::RecorderPack:
        return QStringLiteral("recorder");
    case FileKind::OpenRally:
        return QStringLiteral("openrally");
    }
    return {};
}

// The reverse of kindName(). A kind added there but not here would be stored, then skipped by
// entries() on the next read.
std::optional<FileKind> kindFromName(const QString &name)
{
    if (name == QLatin1String("roadbook")) return FileKind::Roadbook;
    if (name == QLatin1String("gpx")) return FileKind::Gpx;
    if (name == QLatin1String("recorder")) return FileKind::RecorderPack;
    if (name == QLatin1String("openrally")) return FileKind::OpenRally;
    return std::nullopt;
}

// Relative paths are resolved against the current folder, then "." and ".." are folded:
// /a/./b/../c.gpx becomes /a/c.gpx. The file need not exist, so entries of deleted files can still
// be matched.
QString normalised(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool samePath(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

} // namespace

std::optional<FileKind> file_kind_for(const QString &path)
{
    // Only the text after the last dot counts: "stage.v2.GPX" gives "gpx". OpenRally is never
    // returned, because it shares that extension; telling it apart takes the file's contents.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("gpx")) return FileKind::Gpx;
    if (suffix == QLatin1String("json")) return FileKind::Roadbook;
    if (suffix == QLatin1String("zip")) return FileKind::RecorderPack;
    return std::nullopt;
}

QList<RecentFile> RecentFiles::entries() const
{
    QSettings s(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    QList<RecentFile> list;
    const int n = s.beginReadArray(GROUP);
    // The limit counts accepted entries, not stored slots: of 12 slots with 2 damaged, the other
    // 10 are still listed.
    for (int i = 0; i < n && list.size() < MAX_ENTRIES; ++i) {
        s.setArrayIndex(i);
        const QString path = s.value(KEY_PATH).toString();
        const auto kind = kindFromName(s.value(KEY_KIND).toString());
        // A hand-edited or damaged entry is skipped rather than opened as something else.
        if (path.isEmpty() || !kind) continue;
        list.append({path, *kind});
    }
    s.endArray();
    return list;
}

void RecentFiles::add(const QString &path, FileKind kind)
{
    if (path.isEmpty()) return;
    const QString p = normalised(path);
    QList<RecentFile> list = entries();
    // The match ignores the kind, so adding a file again as another kind replaces its entry
    // instead of making a second one.
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const RecentFile &e) { return samePath(e.path, p); }),
        list.end());
    list.prepend({p, kind});
    while (list.size() > MAX_ENTRIES)
        list.removeLast();
    store(list);
}

void RecentFiles::remove(const QString &path)
{
    const QString p = normalised(path);
    QList<RecentFile> list = entries();
    const auto before = list.size();
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const RecentFile &e) { return samePath(e.path, p); }),
        list.end());
    if (list.size() != before) store(list);
}

QStringList RecentFiles::remove_missing()
{
    QList<RecentFile> list = entries();
    QStringList gone;
    QList<RecentFile> kept;
    for (const RecentFile &e : list) {
        // A folder at the stored path counts as missing too.
        if (QFileInfo(e.path).isFile())
            kept.append(e);
        else
            gone.append(e.path);
    }
    if (!gone.isEmpty()) store(kept);
    return gone;
}

void RecentFiles::clear()
{
    store({});
}

void RecentFiles::store(const QList<RecentFile> &list) const
{
    QSettings s(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    // Without this, a list shorter than the stored one would leave the old higher-numbered slots
    // behind in the settings.
    s.remove(GROUP);
    s.beginWriteArray(GROUP, int(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(KEY_PATH, list.at(i).path);
        s.setValue(KEY_KIND, kindName(list.at(i).kind));
    }
    s.endArray();
}

} // namespace vexa
