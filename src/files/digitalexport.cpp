#include "files/digitalexport.h"

#include "common/namelist.h"
#include "common/atomicfile.h"
#include "files/iconindex.h"
#include "common/jsonbounded.h"
#include "files/jsonwriter.h"
#include "files/packarchive.h"
#include "files/packstream.h"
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

// The pack's title: meta `titolo`, else `title`, else the document's file name.
QString documentTitle(const QString &fromMeta, const QString &path)
{
    return fromMeta.isEmpty() ? QFileInfo(path).completeBaseName() : fromMeta;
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
    // The document is read twice, streamed, and never held whole: once here for what the pack
    // needs, once more to write "vexa.json".
    const PackScan scan = scan_pack_file(documentPath);
    if (scan.error) throw ExportError{native(documentPath) + QStringLiteral(": ") + *scan.error};
    r.textsCut = scan.stringsCut;

    const QString docFolder = QFileInfo(documentPath).absolutePath();
    const QString proposed = QDir(docFolder).filePath(slug(documentTitle(scan.title, documentPath)) +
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

    const QStringList &unusable = scan.unusableNames;
    // Names differing only in case, or only in their folder, are one file: counted once.
    const std::map<QString, QString> &names = scan.names;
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

    r.rewritten = scan.rewritten;
    {
        AtomicFileWriter out(QDir(folder).filePath(QStringLiteral("vexa.json")));
        if (out.open()) throw ExportError{out.errorText()};
        const auto failure = write_pack_file(documentPath, scan, [&](const char *data, std::size_t size) {
            return out.write(data, static_cast<qint64>(size));
        });
        if (failure && failure->isEmpty()) throw ExportError{out.errorText()};
        if (failure) throw ExportError{native(documentPath) + QStringLiteral(": ") + *failure};
        if (out.commit()) throw ExportError{out.errorText()};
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
    out.unusableNames = pack_drop_unusable_icons(doc);
    for (const auto &[lower, name] : pack_requested_names(doc))
        out.iconNames << name;
    out.rewritten = pack_rewrite_icon_paths(doc);
    out.title = documentTitle(pack_document_title(doc), QStringLiteral("roadbook.json"));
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
