/*
 * Finds icon files by name or by tab, and works out the names under which icons are pasted,
 * renamed and saved. Look-up by name goes through a lower-case index of whole folder trees, kept
 * in the library object and checked against the folders' times; listing a tab reads the top
 * folders afresh instead. For a pasted icon the calls run next_paste_number, paste_file_path,
 * save_icon_png; for a rename, normalise_icon_label, renamed_icon_path, rename_icon_file. The path
 * functions only choose a free name, and the file changes in the last step.
 */
#include "sheet/iconlibrary.h"

#include "common/paths.h"
#include "common/atomicfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

// The prefixes accepted when the caller asks for no particular one. renamed_icon_path spells out
// the same letters in its own pattern, so the two must change together.
const QString kTabLetters = QStringLiteral("taips");

// prefix letter, number, optional separator, label, image extension
const QRegularExpression &tabPattern()
{
    // The label group is greedy but has to leave the last extension over: "t12_a.b.png" gives the
    // label "a.b".
    static const QRegularExpression re(QStringLiteral("^([a-z])(\\d+)[-_]?(.*)\\.(png|jpg|jpeg|webp)$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// Pads but never cuts: 7 gives "07", 123 gives "123".
QString twoDigits(int num)
{
    return QStringLiteral("%1").arg(num, 2, 10, QLatin1Char('0'));
}

} // namespace

QString user_icons_dir()
{
    return userIconDir();
}

bool ensure_user_icons()
{
    const QString dir = user_icons_dir();
    return QDir().mkpath(dir) && QFileInfo(dir).isDir();
}

QString program_resource_dir()
{
    return program_data_dir();
}

std::optional<IconFile> parse_icon_file_name(const QString &name, std::optional<QChar> prefix)
{
    const QRegularExpressionMatch m = tabPattern().match(name);
    if (!m.hasMatch()) return std::nullopt;
    const QChar letter = m.captured(1).at(0).toLower();
    // A given prefix is compared as it is, without asking whether it is one of kTabLetters.
    if (prefix ? letter != prefix->toLower() : !kTabLetters.contains(letter)) return std::nullopt;
    bool ok = false;
    const int num = m.captured(2).toInt(&ok);
    if (!ok) return std::nullopt; // more digits than a number holds
    IconFile f;
    f.name = name;
    f.prefix = letter;
    f.num = num;
    f.label = m.captured(3).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    return f;
}

int icon_tile_width(const QSize &natural)
{
    // The floor of 1 keeps an empty image from dividing by zero; its width then ends at the lower
    // bound. Multiplying before dividing keeps halves exact: 71 × 70 gives 35.5 and so 36, 69 × 70
    // gives 34.5 and so 34.
    const double h = std::max(1, natural.height());
    const double w = std::nearbyint(natural.width() * double(ICON_TILE_H) / h); // half to even
    return int(std::clamp(w, double(ICON_TILE_W_MIN), double(ICON_TILE_W_MAX)));
}

QString icon_tooltip(QChar prefix, int num, const QString &label)
{
    QString tip = prefix.toUpper() + twoDigits(num);
    if (!label.isEmpty()) tip += QStringLiteral(" · ") + label;
    return tip;
}

QString icon_lookup_name(const QString &stored)
{
    // Both slashes count on every platform, since a stored name may come from another system. With
    // neither present the larger index is -1, and the whole text is kept.
    const qsizetype cut = std::max(stored.lastIndexOf(QLatin1Char('/')), stored.lastIndexOf(QLatin1Char('\\')));
    const QString name = stored.mid(cut + 1).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    return name;
}

namespace {

// Expects a name already in lower case. SVG counts here but not in tabPattern, so such a file can
// be resolved by name without ever getting a tile.
bool isImageName(const QString &lower)
{
    static const char *const exts[] = {".svg", ".jpeg", ".png", ".jpg", ".webp"};
    for (const char *e : exts)
        if (lower.endsWith(QLatin1String(e))) return true;
    return false;
}

void walk(const QString &folder, QHash<QString, QString> &index)
{
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &f : files) {
        // The key is in lower case while the value keeps the spelling on disk, which a
        // case-sensitive file system needs to open the file.
        const QString key = f.fileName().toLower();
        if (!isImageName(key)) continue;
        if (!index.contains(key)) index.insert(key, f.absoluteFilePath());
    }
    // Links to folders are not followed, so a loop in the tree cannot trap the walk.
    const QFileInfoList subdirs =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &d : subdirs)
        walk(d.absoluteFilePath(), index);
}

// What the folders looked like when an index was built: a file added to (or removed from) a
// library folder changes its modification time.
QStringList folderStamp(const QStringList &folders)
{
    // One entry per folder, empty for a missing one, so a folder that appears or vanishes changes
    // the stamp too. Sub-folders are not looked at.
    QStringList stamp;
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        stamp << (info.isDir() ? QString::number(info.lastModified().toMSecsSinceEpoch()) : QString());
    }
    return stamp;
}

} // namespace

QHash<QString, QString> icon_file_index(const QStringList &folders)
{
    QHash<QString, QString> index;
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir()) walk(folder, index);
    return index;
}

// Copies of a library share one Index through the pointer, so an index built by one copy serves
// the others. The mutex guards the three fields after it.
struct IconLibrary::Index
{
    QMutex lock;
    bool built = false;
    QStringList stamp;
    QHash<QString, QString> files;
};

// The user's folder comes first, so an icon there hides a shipped one of the same name.
IconLibrary::IconLibrary(const QString &resourceDir)
    : m_folders{user_icons_dir(), QDir(resourceDir).filePath(QStringLiteral("Icons")),
                QDir(resourceDir).filePath(QStringLiteral("_internal/Icons"))},
      m_index(std::make_shared<Index>())
{
}

// The unnamed int merely sets this constructor apart from the public one; its value is not read.
IconLibrary::IconLibrary(const QStringList &folders, int) : m_folders(folders), m_index(std::make_shared<Index>())
{
}

IconLibrary IconLibrary::fromFolders(const QStringList &folders)
{
    return IconLibrary(folders, 0);
}

std::optional<QString> IconLibrary::resolve(const QString &name) const
{
    // Names come from documents: only their last component is looked up, and only among the
    // library's own files, so no name can lead out of a library folder.
    const QString key = icon_lookup_name(name).toLower();
    if (key.isEmpty()) return std::nullopt;
    // Taken before the folders are walked: a file added to a top folder during the walk leaves an
    // older time in the stamp, so the next call builds the index again.
    const QStringList stamp = folderStamp(m_folders);
    QMutexLocker locker(&m_index->lock);
    const auto rebuild = [&] {
        m_index->files = icon_file_index(m_folders);
        m_index->stamp = stamp;
        m_index->built = true;
    };
    if (!m_index->built || m_index->stamp != stamp) rebuild();
    auto found = m_index->files.constFind(key);
    // A file gone from a sub-folder leaves the top folders' times alone: look again once.
    if (found != m_index->files.constEnd() && !QFileInfo(*found).isFile()) {
        rebuild();
        // The rebuild replaced the hash, so the old iterator is dead. The new search may also find
        // a file of the same name in a later folder.
        found = m_index->files.constFind(key);
    }
    if (found == m_index->files.constEnd()) return std::nullopt;
    return *found;
}

// Reads only the top level of each folder and bypasses the index, so every call sees the current
// files; sub-folders, which resolve does search, add nothing here.
QList<IconFile> IconLibrary::tab_files(QChar prefix) const
{
    QList<IconFile> files;
    QSet<QString> taken;
    for (const QString &folder : m_folders) {
        const QDir dir(folder);
        if (!dir.exists()) continue;
        const QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &name : names) {
            std::optional<IconFile> f = parse_icon_file_name(name, prefix);
            if (!f) continue;
            const QString key = name.toLower();
            if (taken.contains(key)) continue; // an earlier folder's file of that name wins
            taken.insert(key);
            f->file = dir.filePath(name);
            files.append(*f);
        }
    }
    // "t05_curva.png" and "T5-Curva.jpg" compare equal (number 5, label "curva"); the stable sort
    // then keeps them in folder and name order.
    std::stable_sort(files.begin(), files.end(), [](const IconFile &a, const IconFile &b) {
        if (a.num != b.num) return a.num < b.num;
        return a.label.toLower() < b.label.toLower();
    });
    return files;
}

std::optional<QString> resolve_icon_path(const QString &baseName)
{
    // A new library starts with no index, so each call with a usable name walks the folders again.
    // Holding one IconLibrary spares that when many names are resolved.
    return IconLibrary().resolve(baseName);
}

int next_paste_number(const QString &folder, QChar prefix)
{
    // Escaped so that a prefix with a meaning in patterns is matched literally.
    const QRegularExpression re(QLatin1Char('^') + QRegularExpression::escape(QString(prefix)) +
                                    QStringLiteral("(\\d+)[-_]?.*\\.png$"),
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::DotMatchesEverythingOption);
    int largest = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = re.match(name);
        // A number too large for an int reads as 0 and does not count. Gaps are not filled: files
        // 3 and 10 give 11.
        if (m.hasMatch()) largest = std::max(largest, m.captured(1).toInt());
    }
    return largest + 1;
}

QString paste_file_path(const QString &folder, QChar prefix, int num)
{
    const QDir dir(folder);
    const QString stem = QString(prefix) + twoDigits(num) + QStringLiteral("_icona");
    QString path = dir.filePath(stem + QStringLiteral(".png"));
    // With "t12_icona.png" and "t12_icona_1.png" present, the loop stops at "t12_icona_2.png".
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.filePath(stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".png"));
    return path;
}

QImage scale_to_tile(const QImage &image)
{
    return image.scaled(icon_tile_width(image.size()), ICON_TILE_H, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

std::optional<QString> save_icon_png(const QString &path, const QImage &image)
{
    // Encoding into memory first means that a picture that cannot be encoded leaves any file at
    // the path untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QStringLiteral("%1: the picture could not be encoded as PNG")
            .arg(QDir::toNativeSeparators(path));
    if (const std::optional<QString> failure = write_file_atomically(path, bytes))
        return QDir::toNativeSeparators(path) + QStringLiteral(": ") + *failure;
    return std::nullopt;
}

QString normalise_icon_label(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9_]+"));
    QString label = text.trimmed().toLower();
    // " Curva à 90° " becomes "curva_90_" here and "curva_90" after the trimming below.
    // Underscores already typed are not part of a run, so "a_ b" gives "a__b".
    label.replace(others, QStringLiteral("_"));
    int from = 0;
    int to = int(label.size());
    // The bounds check matters for a text of nothing but underscores: both ends meet, and the
    // empty label becomes "icona".
    while (from < to && label.at(from) == QLatin1Char('_'))
        ++from;
    while (to > from && label.at(to - 1) == QLatin1Char('_'))
        --to;
    label = label.mid(from, to - from);
    return label.isEmpty() ? QStringLiteral("icona") : label;
}

std::optional<QString> renamed_icon_path(const QString &oldPath, int num, const QString &label)
{
    static const QRegularExpression pngIcon(QStringLiteral("^([taips])\\d+.*\\.png$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    const QFileInfo old(oldPath);
    const QRegularExpressionMatch m = pngIcon.match(old.fileName());
    if (!m.hasMatch()) return std::nullopt;
    const QDir dir = old.absoluteDir();
    const QString stem = m.captured(1).toLower() + twoDigits(num) + QLatin1Char('_') + label;
    // Lets the loop accept the file's own name as free. Renaming "t05_curva_1.png" to "curva"
    // while "t05_curva.png" exists passes over the first name, reaches its own at n = 1 and stops
    // there, instead of moving on to "_2".
    const QString oldKey = old.absoluteFilePath().toLower();
    QString path = dir.filePath(stem + QStringLiteral(".png"));
    for (int n = 1; QFileInfo::exists(path) && QFileInfo(path).absoluteFilePath().toLower() != oldKey; ++n)
        path = dir.filePath(stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".png"));
    return path;
}

bool rename_icon_file(const QString &oldPath, const QString &newPath)
{
    // Handled apart because QFile::rename fails when the target exists, as it does here when the
    // file keeps its name.
    if (QFileInfo(oldPath).absoluteFilePath() == QFileInfo(newPath).absoluteFilePath())
        return QFileInfo(oldPath).isFile();
    // A rename within one folder is atomic; QFile::rename never replaces an existing file.
    return QFile::rename(oldPath, newPath);
}

} // namespace vexa
