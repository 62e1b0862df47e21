#include "files/digitalexport.h"

#include "common/namelist.h"
#include "common/atomicfile.h"
#include "files/iconindex.h"
#include "common/jsonbounded.h"
#include "files/jsonwriter.h"
#include "files/packarchive.h"
#include "sheet/iconlibrary.h"
#include "track/slug.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>

#include <sys/stat.h>

namespace vexa {

using Json = nlohmann::ordered_json;

namespace {

const QString kTitle = QStringLiteral("Esporta digitale");
const QString kFolderName = QStringLiteral("Vexa_Reader_pack");

// Failure of one step; the text goes into the failure box.
struct ExportError
{
    QString text;
};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString str(const Json &obj, const char *key)
{
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? QString::fromStdString(it->get_ref<const std::string &>())
                                              : QString();
}

// The icon's stored name: `file`, or `name` when `file` is empty.
QString storedName(const Json &icon)
{
    QString source = str(icon, "file");
    if (source.isEmpty()) source = str(icon, "name");
    return source;
}

// The icon's image name, as the library looks it up (folder parts dropped, trimmed); empty
// when nothing usable is left.
QString iconName(const Json &icon)
{
    return icon_lookup_name(storedName(icon));
}

template <typename F> void forEachIcon(Json &doc, F f)
{
    const auto notes = doc.find("notes");
    if (notes == doc.end() || !notes->is_array()) return;
    for (Json &note : *notes) {
        if (!note.is_object()) continue;
        const auto icons = note.find("icons");
        if (icons == note.end() || !icons->is_array()) continue;
        for (Json &icon : *icons)
            if (icon.is_object()) f(icon);
    }
}

Json readDocument(const QString &path, int &textsCut)
{
    BoundedJson read = read_json_file_bounded(path);
    textsCut = read.stringsCut;
    if (read.error) throw ExportError{native(path) + QStringLiteral(": ") + *read.error};
    if (!read.value.is_object())
        throw ExportError{native(path) + QStringLiteral(": the document is not a JSON object")};
    return std::move(read.value);
}

QString documentTitle(const Json &doc, const QString &path)
{
    const auto meta = doc.find("meta");
    QString title;
    if (meta != doc.end() && meta->is_object()) {
        title = str(*meta, "titolo").trimmed();
        if (title.isEmpty()) title = str(*meta, "title").trimmed();
    }
    return title.isEmpty() ? QFileInfo(path).completeBaseName() : title;
}

QString reportText(const ExportResult &r)
{
    QStringList lines{QStringLiteral("OK!"),
                      QString(),
                      QStringLiteral("Cartella: ") + native(r.folder),
                      QStringLiteral("ZIP: ") + native(r.zipPath),
                      QString(),
                      QStringLiteral("Icone richieste: %1").arg(r.requested),
                      QStringLiteral("Icone copiate: %1").arg(r.copied),
                      QStringLiteral("Icone mancanti: %1").arg(r.missing),
                      QStringLiteral("Riferimenti riscritti (lower): %1").arg(r.rewritten)};
    if (r.textsCut > 0) lines << json_strings_cut_text(r.textsCut);
    if (!r.missingNames.isEmpty()) {
        lines << QString() << QStringLiteral("Mancanti (prime 15):");
        // The heading already says only the first ones follow; the rest are in the details.
        for (const QString &name : r.missingNames.mid(0, LISTED_NAMES_MAX))
            lines << QStringLiteral(" - ") + name;
    }
    return lines.join(QLatin1Char('\n'));
}

// Leaves out of the document every icon whose name has nothing usable left ("", ".", "..", a
// bare folder), so each `file` the pack writes names one file inside its icons folder; returns
// their stored names ("\"\"" for none) for the missing list.
QStringList dropUnusableIcons(Json &doc)
{
    QStringList dropped;
    const auto notes = doc.find("notes");
    if (notes == doc.end() || !notes->is_array()) return dropped;
    for (Json &note : *notes) {
        if (!note.is_object()) continue;
        const auto icons = note.find("icons");
        if (icons == note.end() || !icons->is_array()) continue;
        Json kept = Json::array();
        for (Json &icon : *icons) {
            if (icon.is_object() && iconName(icon).isEmpty()) {
                const QString stored = storedName(icon).trimmed();
                dropped << (stored.isEmpty() ? QStringLiteral("\"\"") : stored);
                continue;
            }
            kept.push_back(std::move(icon));
        }
        *icons = std::move(kept);
    }
    return dropped;
}

// The image names the document asks for, one per lower-case name (the first spelling met).
std::map<QString, QString> requestedNames(Json &doc)
{
    std::map<QString, QString> names;
    forEachIcon(doc, [&](Json &icon) {
        const QString name = iconName(icon);
        if (has_image_extension(name)) names.emplace(name.toLower(), name);
    });
    return names;
}

// Every icon's `file` becomes "icons/<name in lower case>" and its `name`, when it has one,
// the bare name; returns how many names had capitals.
int rewriteIconPaths(Json &doc)
{
    int rewritten = 0;
    forEachIcon(doc, [&](Json &icon) {
        const QString name = iconName(icon);
        if (name.isEmpty()) return;
        const QString lower = name.toLower();
        if (lower != name) ++rewritten;
        icon["file"] = QString(QStringLiteral("icons/") + lower).toStdString();
        const auto label = icon.find("name");
        if (label != icon.end() && label->is_string()) {
            const QString own = icon_lookup_name(QString::fromStdString(label->get<std::string>()));
            *label = (own.isEmpty() ? name : own).toStdString();
        }
    });
    return rewritten;
}

// Makes the folder and its missing parents, one by one; the failure names the folder that
// could not be made and the system's own reason (a read-only disk, no write permission).
std::optional<QString> makeFolders(const QString &folder)
{
    QStringList missing;
    for (QString f = QDir::cleanPath(folder); !QFileInfo(f).isDir(); f = QFileInfo(f).absolutePath()) {
        missing.prepend(f);
        if (QFileInfo(f).absolutePath() == f) break; // the root
    }
    for (const QString &f : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(f).constData(), 0777) == 0) continue;
        const int err = errno;
        if (err == EEXIST && QFileInfo(f).isDir()) continue;
        return QStringLiteral("%1: %2").arg(native(f), QString::fromLocal8Bit(std::strerror(err)));
    }
    return std::nullopt;
}

// A copy written through the atomic writer; the source is read with the document size cap.
std::optional<QString> copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return native(from) + QStringLiteral(": ") + source.errorString();
    AtomicFileWriter out(to);
    if (const auto err = out.open()) return err;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = source.read(chunk.data(), chunk.size());
        if (n < 0) return native(from) + QStringLiteral(": ") + source.errorString();
        if (n == 0) break;
        total += n;
        if (total > JSON_MAX_BYTES) return native(from) + QStringLiteral(": file too large");
        if (!out.write(chunk.constData(), n)) return out.errorText();
    }
    if (const auto err = out.commit()) return err;
    return std::nullopt;
}

// Steps from reading the document on; throws ExportError.
ExportResult build(const QString &documentPath, ExportQuestions &questions, const QStringList &searchDirs)
{
    ExportResult r;
    Json doc = readDocument(documentPath, r.textsCut);

    const QString docFolder = QFileInfo(documentPath).absolutePath();
    const QString proposed = QDir(docFolder).filePath(slug(documentTitle(doc, documentPath)) +
                                                      QStringLiteral("_Vexa_Reader_pack.zip"));
    QString chosen = questions.zipPath(QStringLiteral("Esporta digitale (ZIP per Vexa Reader)"), proposed,
                                       QStringLiteral("ZIP (*.zip)"));
    if (chosen.isEmpty()) return r;
    if (!chosen.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) chosen += QStringLiteral(".zip");
    chosen = QFileInfo(chosen).absoluteFilePath();
    // A folder, or a link to one, at the chosen path is refused before anything is built: the
    // final rename would otherwise replace the link, or fail unreported.
    if (QFileInfo(chosen).isDir())
        throw ExportError{native(chosen) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EISDIR))};

    const QString zipFolder = QFileInfo(chosen).absolutePath();
    const QString folder = QDir(zipFolder).filePath(kFolderName);
    // A link would carry the deletion and the new files into another folder.
    if (QFileInfo(folder).isSymLink())
        throw ExportError{QStringLiteral("La cartella '%1' è un collegamento simbolico: scegli un'altra "
                                         "cartella per lo ZIP.")
                              .arg(native(folder))};
    if (QFileInfo::exists(folder)) {
        const QString q =
            QStringLiteral("La cartella '%1' esiste già.\nVuoi rigenerarla?").arg(native(folder));
        if (!questions.yes(kTitle, q)) return r;
        QDir(folder).removeRecursively();
    }
    const QString iconsFolder = QDir(folder).filePath(QStringLiteral("icons"));
    if (const auto err = makeFolders(iconsFolder)) throw ExportError{*err};
    r.folder = folder;

    const QStringList unusable = dropUnusableIcons(doc);
    // Names differing only in case, or only in their folder, are one file: counted once.
    const std::map<QString, QString> names = requestedNames(doc);
    r.requested = static_cast<int>(names.size() + unusable.size());

    const IconLibrary library = IconLibrary::fromFolders(searchDirs);
    for (const auto &[lower, name] : names) {
        const auto found = library.resolve(name);
        if (!found) {
            ++r.missing;
            r.missingNames << name;
            continue;
        }
        if (const auto err = copyFile(*found, QDir(iconsFolder).filePath(lower))) throw ExportError{*err};
        ++r.copied;
    }
    r.missing += static_cast<int>(unusable.size());
    r.missingNames << unusable;

    r.rewritten = rewriteIconPaths(doc);
    const std::string text = dump_json(doc);
    {
        AtomicFileWriter out(QDir(folder).filePath(QStringLiteral("vexa.json")));
        if (out.open() || !out.write(text.data(), static_cast<qint64>(text.size())) || out.commit())
            throw ExportError{out.errorText()};
    }
    // A short settle before the archive reads the folder back.
    QThread::msleep(200);

    const QString firstZip = QDir(zipFolder).filePath(kFolderName + QStringLiteral(".zip"));
    if (const auto err = write_pack_archive(firstZip, folder)) throw ExportError{*err};
    r.zipPath = firstZip;
    if (firstZip.compare(chosen, Qt::CaseInsensitive) != 0) {
        // One rename replaces what is at the chosen path (a link there is replaced, not followed).
        if (::rename(QFile::encodeName(firstZip).constData(), QFile::encodeName(chosen).constData()) == 0)
            r.zipPath = chosen;
    }

    r.outcome = ExportResult::Outcome::Done;
    r.title = kTitle;
    r.text = reportText(r);
    r.details = list_names(r.missingNames).details;
    r.status = QStringLiteral("Esportazione digitale completata.");
    return r;
}

} // namespace

PackDocument pack_document_from_bytes(const QByteArray &bytes)
{
    PackDocument out;
    BoundedJson read = parse_json_bounded(bytes.constData(), bytes.constData() + bytes.size());
    if (read.error) {
        out.error = *read.error;
        return out;
    }
    if (!read.value.is_object()) {
        out.error = QStringLiteral("the document is not a JSON object");
        return out;
    }
    Json doc = std::move(read.value);
    out.unusableNames = dropUnusableIcons(doc);
    for (const auto &[lower, name] : requestedNames(doc))
        out.iconNames << name;
    out.rewritten = rewriteIconPaths(doc);
    out.title = documentTitle(doc, QStringLiteral("roadbook.json"));
    out.text = dump_json(doc);
    return out;
}

ExportResult esporta_digitale(const QString &documentPath, ExportQuestions &questions,
                              const QStringList &searchDirs)
{
    if (documentPath.isEmpty() || !QFileInfo(documentPath).isFile()) {
        ExportResult r;
        r.outcome = ExportResult::Outcome::NotSaved;
        r.title = kTitle;
        r.text = QStringLiteral("Prima salva il roadbook (CTRL+S).");
        return r;
    }
    QString failure;
    try {
        return build(documentPath, questions, searchDirs);
    } catch (const ExportError &e) {
        failure = e.text;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    ExportResult r;
    r.outcome = ExportResult::Outcome::Failed;
    r.title = kTitle;
    r.text = QStringLiteral("Errore esportazione:\n") + failure;
    return r;
}

} // namespace vexa
