#pragma once

// Pieces the two streamed passes of the export pack share; not for use elsewhere.

#include "common/jsonbounded.h"
#include "files/packstream.h"

#include <QFile>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexa {

// For each object that repeats a key (numbered by the order its `{` is read): the member
// occurrences the tree drops, when the winners already stand in the tree's order (or the
// object is too large to rebuild); otherwise the object is rebuilt as a tree, a later value
// moving to an earlier key's place.
struct PackDuplicates
{
    struct Plan
    {
        bool rebuild = false;
        std::vector<std::uint32_t> dropped; // occurrence numbers, ascending
    };
    std::unordered_map<std::uint64_t, Plan> plans;
};

namespace packdetail {

using Json = nlohmann::ordered_json;

// The tree path's rewriting of one record, which the streamed writer applies to the records
// it builds as trees.
QString unusableLabel(const Json &icon); // an unusable icon as the report lists it
void dropUnusable(Json &note, QStringList &dropped);
int rewriteIcon(Json &icon); // 1 when the name had capitals
int rewriteNote(Json &note);
bool imageName(const QString &name);

// Where a value stands, as far as the pack cares.
enum class Role : std::uint8_t { Other, Root, Meta, Notes, Note, Icons, Icon };
// Members the pack reads, by the role of their object.
enum class Member : std::uint8_t { None, Meta, Notes, Icons, Titolo, Title };
Member memberOf(Role object, const std::string &key);
// The role of a container opened under a parent (an array's item, or the member `member`).
Role containerRole(bool hasParent, bool parentIsObject, Role parent, Member member, bool object);

// Parser events with the bounded reader's depth cap and error texts.
class BoundedSax : public nlohmann::json_sax<Json>
{
public:
    std::optional<QString> error;
    bool numberOverflow = false;

    bool binary(binary_t &) override { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &ex) override
    {
        if (!error) error = json_parse_error_text(ex.what());
        numberOverflow = json_number_overflow(ex);
        return false;
    }

protected:
    bool deeper(std::size_t depth)
    {
        if (depth < std::size_t(JSON_MAX_DEPTH)) return true;
        error = json_too_deep_text();
        return false;
    }
};

// One parse as the bounded reader makes it, over the file or bytes a source opens afresh.
struct ParseOutcome
{
    bool ok = false;
    bool retryWithNulls = false; // a number beyond a double: read again with it as null
    std::optional<QString> error;
    int cut = 0;
};
ParseOutcome parseFile(QFile &f, bool nulls, BoundedSax &sax);
ParseOutcome parseBytes(const QByteArray &bytes, bool nulls, BoundedSax &sax);
// Opens a document for reading, refusing one over the size cap before a byte is read.
std::optional<QString> openDocument(QFile &f);
// The open document's size and modification time (ms since the epoch).
std::pair<qint64, qint64> documentStamp(const QFile &f);

} // namespace packdetail
} // namespace vexa
