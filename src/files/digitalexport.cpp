#include "files/digitalexport.h"

#include "common/namelist.h"
#include "common/atomicfile.h"
#include "files/iconindex.h"
#include "common/jsonbounded.h"
#include "files/jsonwriter.h"
#include "files/packarchive.h"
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
#include <set>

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

QString lastComponent(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// The icon's image name: last component of `file`, or of `name` when `file` is empty, trimmed.
QString iconName(const Json &icon)
{
    QString source = str(icon, "file");
    if (source.isEmpty()) source = str(icon, "name");
    return lastComponent(source).trimmed();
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

Json readDocument(const QString &path)
{
    BoundedJson read = read_json_file_bounded(path);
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
    if (!r.missingNames.isEmpty()) {
        lines << QString() << QStringLiteral("Mancanti (prime 15):");
        // The heading already says only the first ones follow; the rest are in the details.
        for (const QString &name : r.missingNames.mid(0, LISTED_NAMES_MAX))
            lines << QStringLiteral(" - ") + name;
    }
    return lines.join(QLatin1Char('\n'));
}

// Every icon's `file` becomes "icons/<name in lower case>"; returns how many names had capitals.
int rewriteIconPaths(Json &doc)
{
    int rewritten = 0;
    forEachIcon(doc, [&](Json &icon) {
        const QString name = iconName(icon);
        if (name.isEmpty()) return;
        const QString lower = name.toLower();
        if (lower != name) ++rewritten;
        icon["file"] = QString(QStringLiteral("icons/") + lower).toStdString();
    });
    return rewritten;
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
    Json doc = readDocument(documentPath);

    const QString docFolder = QFileInfo(documentPath).absolutePath();
    const QString proposed = QDir(docFolder).filePath(slug(documentTitle(doc, documentPath)) +
                                                      QStringLiteral("_Vexa_Reader_pack.zip"));
    QString chosen = questions.zipPath(QStringLiteral("Esporta digitale (ZIP per Vexa Reader)"), proposed,
                                       QStringLiteral("ZIP (*.zip)"));
    if (chosen.isEmpty()) return r;
    if (!chosen.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) chosen += QStringLiteral(".zip");
    chosen = QFileInfo(chosen).absoluteFilePath();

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
    if (!QDir().mkpath(iconsFolder)) {
        const int err = ::mkdir(QFile::encodeName(iconsFolder).constData(), 0777) == 0 ? 0 : errno;
        throw ExportError{QStringLiteral("%1: %2").arg(
            native(iconsFolder), QString::fromLocal8Bit(std::strerror(err ? err : EIO)))};
    }
    r.folder = folder;

    std::set<QString> names;
    forEachIcon(doc, [&](Json &icon) {
        const QString name = iconName(icon);
        if (has_image_extension(name)) names.insert(name);
    });
    r.requested = static_cast<int>(names.size());

    const QHash<QString, QString> index = _build_index(searchDirs);
    for (const QString &name : names) {
        const QString lower = name.toLower();
        const auto found = index.constFind(lower);
        if (found == index.constEnd()) {
            ++r.missing;
            r.missingNames << name;
            continue;
        }
        // Names differing only in case share one file.
        if (const auto err = copyFile(*found, QDir(iconsFolder).filePath(lower))) throw ExportError{*err};
        ++r.copied;
    }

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
    std::set<QString> names;
    forEachIcon(doc, [&](Json &icon) {
        const QString name = iconName(icon);
        if (has_image_extension(name)) names.insert(name);
    });
    for (const QString &n : names)
        out.iconNames << n;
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
