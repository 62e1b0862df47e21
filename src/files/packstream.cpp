// The pack's rewriting on a tree, and the bounded parse both streamed passes share.
#include "files/packstream_p.h"

#include "files/iconindex.h"
#include "sheet/iconlibrary.h"

#include <QDateTime>
#include <QFileInfo>

#include <istream>

namespace vexa {

using Json = nlohmann::ordered_json;

namespace {

QString str(const Json &obj, const char *key)
{
    // find gives end() on a value that is not an object, so a missing key, a value of another type
    // and a non-object all come out as an empty string.
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? QString::fromStdString(it->get_ref<const std::string &>())
                                              : QString();
}

// The icon's stored name: `file`, or `name` when `file` is empty.
QString storedName(const Json &icon)
{
    // A `file` that is missing or not a string also falls back to `name`. One made of spaces does
    // not, since it is trimmed only later, for the label.
    QString source = str(icon, "file");
    if (source.isEmpty()) source = str(icon, "name");
    return source;
}

Json *noteIcons(Json &note)
{
    // The pointer leads into the note itself, so callers change the icons in place; null means
    // there is no icons array to work on.
    if (!note.is_object()) return nullptr;
    const auto icons = note.find("icons");
    return icons != note.end() && icons->is_array() ? &*icons : nullptr;
}

template <typename F> void forEachNote(Json &doc, F f)
{
    const auto notes = doc.find("notes");
    // A document without a notes array is passed over silently, so the functions built on this
    // return their empty result or 0.
    if (notes == doc.end() || !notes->is_array()) return;
    for (Json &note : *notes)
        f(note);
}

} // namespace

namespace packdetail {

QString unusableLabel(const Json &icon)
{
    // The name is shown as stored, so ".." is reported as "..", while an empty or blank one
    // appears as a pair of quotes and not as a gap in the list.
    const QString stored = storedName(icon).trimmed();
    return stored.isEmpty() ? QStringLiteral("\"\"") : stored;
}

// Leaves out every icon whose name has nothing usable left ("", ".", "..", a bare folder), so
// each `file` the pack writes names one file inside its icons folder.
void dropUnusable(Json &note, QStringList &dropped)
{
    Json *icons = noteIcons(note);
    if (!icons) return;
    Json kept = Json::array();
    for (Json &icon : *icons) {
        // Entries that are not objects are kept as they are, and the order of the kept icons does
        // not change. Moving them into a new array avoids shifting the rest of the list at each
        // removal.
        if (icon.is_object() && pack_icon_name(icon).isEmpty()) {
            dropped << unusableLabel(icon);
            continue;
        }
        kept.push_back(std::move(icon));
    }
    *icons = std::move(kept);
}

// `file` becomes "icons/<name in lower case>" and `name`, when it has one, the bare name;
// 1 when the name had capitals.
int rewriteIcon(Json &icon)
{
    // As pack_icon_name, keeping where the name came from: a long name is converted once.
    const QString file = str(icon, "file");
    const bool fromLabel = file.isEmpty();
    const QString name = icon_lookup_name(fromLabel ? str(icon, "name") : file);
    // An icon with no usable name is left untouched, so pack_drop_unusable_icons has to run first
    // where each `file` must be valid.
    if (name.isEmpty()) return 0;
    const QString lower = name.toLower();
    const int capitals = lower != name ? 1 : 0;
    // With a lookup name of "Arrow.PNG" this stores "icons/arrow.png" and the result is 1. The
    // assignment may add the key, and an ordered_json object keeps its members in a vector, so the
    // iterator to `name` is taken only afterwards.
    icon["file"] = "icons/" + lower.toStdString();
    const auto label = icon.find("name");
    if (label != icon.end() && label->is_string()) {
        // The label keeps its capitals. When it has nothing usable of its own it takes the name
        // found in `file`; a `name` that is absent or not a string stays as it is.
        const QString own =
            fromLabel ? name : icon_lookup_name(QString::fromStdString(label->get_ref<const std::string &>()));
        *label = (own.isEmpty() ? name : own).toStdString();
    }
    return capitals;
}

// The extension decides, so only the name's end is looked at (a name may be megabytes long).
bool imageName(const QString &name)
{
    return has_image_extension(name.right(8));
}

int rewriteNote(Json &note)
{
    int rewritten = 0;
    if (Json *icons = noteIcons(note))
        for (Json &icon : *icons)
            if (icon.is_object()) rewritten += rewriteIcon(icon);
    return rewritten;
}

// A key counts only in its own kind of object: "icons" is Icons inside a note but None at the
// root, so equal keys elsewhere in the document are not mistaken for it.
Member memberOf(Role object, const std::string &key)
{
    switch (object) {
    case Role::Root:
        if (key == "meta") return Member::Meta;
        if (key == "notes") return Member::Notes;
        break;
    case Role::Meta:
        if (key == "titolo") return Member::Titolo;
        if (key == "title") return Member::Title;
        break;
    case Role::Note:
        if (key == "icons") return Member::Icons;
        break;
    default:
        break;
    }
    return Member::None;
}

// Gives a container its role from its parent alone, so a streamed pass needs no tree. For
// notes[0].icons[2] the roles run Root, Notes, Note, Icons, Icon. The kind must fit too: an object
// under "notes" is Other, just as forEachNote passes over anything but an array there.
Role containerRole(bool hasParent, bool parentIsObject, Role parent, Member member, bool object)
{
    if (!hasParent) return object ? Role::Root : Role::Other;
    if (parentIsObject) {
        if (object && member == Member::Meta) return Role::Meta;
        if (!object && member == Member::Notes) return Role::Notes;
        if (!object && member == Member::Icons) return Role::Icons;
        return Role::Other;
    }
    if (object && parent == Role::Notes) return Role::Note;
    if (object && parent == Role::Icons) return Role::Icon;
    return Role::Other;
}

namespace {

ParseOutcome parseStream(std::streambuf &source, bool nulls, BoundedSax &sax)
{
    ParseOutcome out;
    LongStringsCut cut(source);
    // The buffers are chained: the source feeds the string cutter, which feeds the number filter
    // when `nulls` is set. Both are declared before the stream, so they outlive it.
    std::optional<LargeNumbersAsNull> filtered;
    if (nulls) filtered.emplace(cut);
    std::istream in(nulls ? static_cast<std::streambuf *>(&*filtered) : &cut);
    out.ok = Json::sax_parse(in, &sax);
    // Read after the parse, since the cutter does its work while the parser pulls bytes through
    // it.
    out.cut = cut.cut();
    return out;
}

} // namespace

ParseOutcome parseFile(QFile &f, bool nulls, BoundedSax &sax)
{
    ParseOutcome out;
    // The retry with nulls uses the same open file, so each pass has to go back to the start.
    if (!f.seek(0)) {
        out.error = f.errorString();
        return out;
    }
    CappedDeviceBuffer buffer(f);
    out = parseStream(buffer, nulls, sax);
    // A number overflow asks for a second pass only when the device itself gave no trouble. That
    // pass has `nulls` set and cannot ask again, so a file is parsed at most twice per scan.
    if (!out.ok && !nulls && sax.numberOverflow && !buffer.overCap() && !buffer.readFailed()) {
        out.retryWithNulls = true;
        out.error = sax.error; // kept when the file cannot be read again
    } else if (buffer.overCap()) {
        // The cap and read errors override the parser's verdict: input that stops early would
        // otherwise be reported as a syntax error, or even pass as complete.
        out.ok = false;
        out.error = json_too_large_text();
    } else if (buffer.readFailed()) {
        out.ok = false;
        out.error = f.errorString();
    } else if (!out.ok) {
        out.error = sax.error.value_or(QStringLiteral("syntax error"));
    }
    return out;
}

ParseOutcome parseBytes(const QByteArray &bytes, bool nulls, BoundedSax &sax)
{
    MemoryStreamBuffer memory(bytes.constData(), bytes.constData() + bytes.size());
    // Bytes in memory have no read errors, and the size cap is not checked here: the caller does
    // that before the parse.
    ParseOutcome out = parseStream(memory, nulls, sax);
    if (!out.ok && !nulls && sax.numberOverflow)
        out.retryWithNulls = true;
    else if (!out.ok)
        out.error = sax.error.value_or(QStringLiteral("syntax error"));
    return out;
}

std::optional<QString> openDocument(QFile &f)
{
    if (!f.open(QIODevice::ReadOnly)) return f.errorString();
    // A file over the cap is refused before a byte of it is read.
    if (!f.isSequential() && f.size() > JSON_MAX_BYTES) return json_too_large_text();
    return std::nullopt;
}

std::pair<qint64, qint64> documentStamp(const QFile &f)
{
    // Size and modification time in milliseconds; comparing two stamps shows whether the file
    // changed between passes.
    const QFileInfo info(f);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

} // namespace packdetail

using namespace packdetail;

QString pack_icon_name(const Json &icon)
{
    return icon_lookup_name(storedName(icon));
}

QStringList pack_drop_unusable_icons(Json &doc)
{
    QStringList dropped;
    forEachNote(doc, [&](Json &note) { dropUnusable(note, dropped); });
    return dropped;
}

std::map<QString, QString> pack_requested_names(const Json &doc)
{
    std::map<QString, QString> names;
    // The cast only lets the shared walker be reused; the lambda reads and inserts nothing, so the
    // document stays unchanged.
    forEachNote(const_cast<Json &>(doc), [&](Json &note) {
        if (const Json *icons = noteIcons(note))
            for (const Json &icon : *icons) {
                if (!icon.is_object()) continue;
                const QString name = pack_icon_name(icon);
                // emplace keeps the first spelling: "Left.PNG" followed by "left.png" leaves one
                // entry, "left.png" to "Left.PNG". Names without an image extension are not
                // requested.
                if (imageName(name)) names.emplace(name.toLower(), name);
            }
    });
    return names;
}

int pack_rewrite_icon_paths(Json &doc)
{
    // Counts the icons whose name had capitals, not all those whose path was changed.
    int rewritten = 0;
    forEachNote(doc, [&](Json &note) { rewritten += rewriteNote(note); });
    return rewritten;
}

QString pack_document_title(const Json &doc)
{
    const auto meta = doc.find("meta");
    QString title;
    if (meta != doc.end() && meta->is_object()) {
        // Trimming comes before the test, so a "titolo" of spaces gives way to "title". The
        // streamed scan chooses in the same order, and the two must stay in step.
        title = str(*meta, "titolo").trimmed();
        if (title.isEmpty()) title = str(*meta, "title").trimmed();
    }
    return title;
}

} // namespace vexa
