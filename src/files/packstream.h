#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vexa {

// The reader pack's copy of a roadbook document, made without holding the document as a tree:
// a first streamed pass gathers what the pack needs (title, icon names, unusable icons, where
// the document repeats a key), a second one writes "vexa.json" piece by piece with only the
// icon records rewritten. The text is the one dump_json gives for the document read by
// read_json_file_bounded and rewritten by the tree helpers below, byte for byte; the one
// exception is a large object whose repeated keys would move a later value ahead of other
// members: it is not rebuilt whole, so its winning members keep their own places.

struct PackDuplicates; // objects that repeat a key, and how the second pass resolves them

struct PackScan
{
    std::optional<QString> error; // the reader's reason, or "the document is not a JSON object"
    QString title;                // meta `titolo`, else `title`, trimmed; empty when neither
    std::map<QString, QString> names; // requested image names: lower case -> first spelling
    QStringList unusableNames;        // icons left out, as the report lists them
    int rewritten = 0;                // icon names that had capitals
    int stringsCut = 0;

    // For the second pass: the read that succeeded and what it met.
    bool largeNumbersAsNull = false;
    std::uint64_t objects = 0;
    std::shared_ptr<const PackDuplicates> duplicates;
    qint64 fileSize = -1; // the file's size and time when scanned, -1 for bytes
    qint64 fileModified = 0;
};

PackScan scan_pack_file(const QString &path);
PackScan scan_pack_bytes(const QByteArray &bytes);

// Receives the text of "vexa.json" in pieces; false stops the write (its reason is the sink's).
using PackSink = std::function<bool(const char *data, std::size_t size)>;

// The second pass over the same document; the failure text (the document changed or became
// unreadable since the scan, or the sink refused) or nullopt. A sink failure gives an empty
// text: the sink knows its reason.
std::optional<QString> write_pack_file(const QString &path, const PackScan &scan, const PackSink &sink);
std::optional<QString> write_pack_bytes(const QByteArray &bytes, const PackScan &scan, const PackSink &sink);

// The pack's rewriting on a document tree, for documents already in memory.
using PackJson = nlohmann::ordered_json;
QString pack_icon_name(const PackJson &icon); // image name of an icon record; empty: unusable
// Drops the unusable icons of every note; returns their stored names ("\"\"" for none).
QStringList pack_drop_unusable_icons(PackJson &doc);
std::map<QString, QString> pack_requested_names(const PackJson &doc);
// Every icon's `file` becomes "icons/<name in lower case>"; returns how many had capitals.
int pack_rewrite_icon_paths(PackJson &doc);
QString pack_document_title(const PackJson &doc);

} // namespace vexa
