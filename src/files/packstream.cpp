#include "files/packstream.h"

#include "common/jsonbounded.h"
#include "files/iconindex.h"
#include "files/jsonwriter.h"
#include "sheet/iconlibrary.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <charconv>
#include <istream>
#include <unordered_map>
#include <vector>

namespace vexa {

using Json = nlohmann::ordered_json;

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

// ---- the rewriting on a tree ----

namespace {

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

QString unusableLabel(const Json &icon)
{
    const QString stored = storedName(icon).trimmed();
    return stored.isEmpty() ? QStringLiteral("\"\"") : stored;
}

Json *noteIcons(Json &note)
{
    if (!note.is_object()) return nullptr;
    const auto icons = note.find("icons");
    return icons != note.end() && icons->is_array() ? &*icons : nullptr;
}

// Leaves out every icon whose name has nothing usable left ("", ".", "..", a bare folder), so
// each `file` the pack writes names one file inside its icons folder.
void dropUnusable(Json &note, QStringList &dropped)
{
    Json *icons = noteIcons(note);
    if (!icons) return;
    Json kept = Json::array();
    for (Json &icon : *icons) {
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
    if (name.isEmpty()) return 0;
    const QString lower = name.toLower();
    const int capitals = lower != name ? 1 : 0;
    icon["file"] = "icons/" + lower.toStdString();
    const auto label = icon.find("name");
    if (label != icon.end() && label->is_string()) {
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

template <typename F> void forEachNote(Json &doc, F f)
{
    const auto notes = doc.find("notes");
    if (notes == doc.end() || !notes->is_array()) return;
    for (Json &note : *notes)
        f(note);
}

} // namespace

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
    forEachNote(const_cast<Json &>(doc), [&](Json &note) {
        if (const Json *icons = noteIcons(note))
            for (const Json &icon : *icons) {
                if (!icon.is_object()) continue;
                const QString name = pack_icon_name(icon);
                if (imageName(name)) names.emplace(name.toLower(), name);
            }
    });
    return names;
}

int pack_rewrite_icon_paths(Json &doc)
{
    int rewritten = 0;
    forEachNote(doc, [&](Json &note) { rewritten += rewriteNote(note); });
    return rewritten;
}

QString pack_document_title(const Json &doc)
{
    const auto meta = doc.find("meta");
    QString title;
    if (meta != doc.end() && meta->is_object()) {
        title = str(*meta, "titolo").trimmed();
        if (title.isEmpty()) title = str(*meta, "title").trimmed();
    }
    return title;
}

// ---- the streamed passes ----

namespace {

// Where a value stands, as far as the pack cares.
enum class Role : std::uint8_t { Other, Root, Meta, Notes, Note, Icons, Icon };
// Members the pack reads, by the role of their object.
enum class Member : std::uint8_t { None, Meta, Notes, Icons, Titolo, Title };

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

// The role of a container opened under a parent (an array's item, or the member `member`).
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

// Keys of one object, as two seeded 64-bit hashes each: a repeat is found without keeping the
// keys, and a chance collision is out of reach (the seeds are drawn per read).
class KeyTracker
{
public:
    struct Key
    {
        quint64 a = 0, b = 0;
        bool operator==(const Key &o) const { return a == o.a && b == o.b; }
    };
    struct KeyHash
    {
        std::size_t operator()(const Key &k) const { return std::size_t(k.a); }
    };
    struct Entry
    {
        Key key;
        std::uint32_t last = 0; // the occurrence that wins
    };

    void add(const Key &k, std::uint32_t occurrence)
    {
        if (m_index.empty() && m_entries.size() < LINEAR) {
            for (Entry &e : m_entries)
                if (e.key == k) {
                    e.last = occurrence;
                    m_repeated = true;
                    return;
                }
            m_entries.push_back({k, occurrence});
            if (m_entries.size() == LINEAR)
                for (std::size_t i = 0; i < m_entries.size(); ++i)
                    m_index.emplace(m_entries[i].key, std::uint32_t(i));
            return;
        }
        const auto [it, fresh] = m_index.emplace(k, std::uint32_t(m_entries.size()));
        if (!fresh) {
            m_entries[it->second].last = occurrence;
            m_repeated = true;
            return;
        }
        m_entries.push_back({k, occurrence});
    }
    bool repeated() const { return m_repeated; }

    // The tree keeps each key at its first place with its last value: the occurrences it
    // drops, or a rebuild when a winner would move ahead of another key. An object too large
    // to rebuild keeps its winners where they stand instead: the same members and values, in
    // another order.
    PackDuplicates::Plan plan(std::uint32_t occurrences, bool mayRebuild) const
    {
        PackDuplicates::Plan p;
        std::vector<std::uint32_t> winners;
        winners.reserve(m_entries.size());
        for (const Entry &e : m_entries)
            winners.push_back(e.last);
        if (!std::is_sorted(winners.begin(), winners.end())) {
            if (mayRebuild) {
                p.rebuild = true;
                return p;
            }
            std::sort(winners.begin(), winners.end());
        }
        std::size_t w = 0; // winners ascend: walk them beside the occurrences
        for (std::uint32_t o = 0; o < occurrences; ++o) {
            if (w < winners.size() && winners[w] == o)
                ++w;
            else
                p.dropped.push_back(o);
        }
        return p;
    }

private:
    static constexpr std::size_t LINEAR = 16;
    std::vector<Entry> m_entries; // in the order of first occurrence
    std::unordered_map<Key, std::uint32_t, KeyHash> m_index;
    bool m_repeated = false;
};

// What one note contributes; a repeated `icons` member starts it afresh, as the tree keeps
// the last one.
struct NoteIcons
{
    std::map<QString, QString> names;
    QStringList unusable;
    int rewritten = 0;
    void clear() { *this = NoteIcons(); }
};

// First pass: collects the title, the icons and the repeated keys; icon records are built as
// small trees and judged by the tree helpers themselves.
class ScanSax : public BoundedSax
{
public:
    ScanSax()
        : m_seedA(QRandomGenerator::system()->generate64() | 1),
          m_seedB(QRandomGenerator::system()->generate64() | 1)
    {
        m_frames.reserve(JSON_MAX_DEPTH + 1);
    }

    bool rootIsObject = false;
    QString titolo, title;
    std::map<QString, QString> names;
    QStringList unusable;
    int rewritten = 0;
    std::uint64_t objects = 0;
    std::shared_ptr<PackDuplicates> duplicates = std::make_shared<PackDuplicates>();

    bool null() override { return scalar(nullptr); }
    bool boolean(bool v) override { return scalar(v); }
    bool number_integer(number_integer_t v) override { return scalar(v); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(v); }
    bool number_float(number_float_t v, const string_t &) override { return scalar(v); }
    bool string(string_t &v) override
    {
        m_weight += VALUE_WEIGHT + v.size();
        if (m_icon) {
            m_icon->value(std::move(v));
            return true;
        }
        if (!m_frames.empty() && m_frames.back().role == Role::Meta) {
            const Member m = m_frames.back().member;
            if (m == Member::Titolo) titolo = QString::fromStdString(v);
            if (m == Member::Title) title = QString::fromStdString(v);
        }
        return true;
    }
    bool start_object(std::size_t) override
    {
        ++objects;
        m_weight += VALUE_WEIGHT;
        if (m_icon) {
            if (!deeper(m_frames.size() + std::size_t(m_icon->depth()))) return false;
            m_icon->begin(true);
            return true;
        }
        if (!deeper(m_frames.size())) return false;
        const Role role = roleOfNext(true);
        if (m_frames.empty()) rootIsObject = true;
        if (role == Role::Icon) {
            m_icon = &m_iconTree;
            m_icon->begin(true);
            return true;
        }
        if (role == Role::Note) m_note.clear();
        m_frames.push_back(Frame{true, role, objects, m_weight});
        return true;
    }
    bool key(string_t &k) override
    {
        m_weight += VALUE_WEIGHT + k.size();
        if (m_icon) {
            m_icon->key(std::move(k));
            return true;
        }
        Frame &f = m_frames.back();
        f.keys.add({qHashBits(k.data(), k.size(), m_seedA), qHashBits(k.data(), k.size(), m_seedB)},
                   f.occurrences++);
        f.member = memberOf(f.role, k);
        // A repeated member replaces what the earlier one gave.
        switch (f.member) {
        case Member::Meta:
            titolo.clear();
            title.clear();
            break;
        case Member::Notes:
            names.clear();
            unusable.clear();
            rewritten = 0;
            break;
        case Member::Icons:
            m_note.clear();
            break;
        case Member::Titolo:
            titolo.clear();
            break;
        case Member::Title:
            title.clear();
            break;
        case Member::None:
            break;
        }
        return true;
    }
    bool end_object() override
    {
        if (m_icon) {
            m_icon->end();
            if (m_icon->depth() == 0) {
                m_icon = nullptr;
                takeIcon(m_iconTree.take());
            }
            return true;
        }
        Frame &f = m_frames.back();
        if (f.keys.repeated())
            duplicates->plans.emplace(f.ordinal, f.keys.plan(f.occurrences, m_weight - f.weight <= REBUILD_MAX));
        if (f.role == Role::Note) {
            for (const auto &[lower, name] : m_note.names)
                names.emplace(lower, name);
            unusable << m_note.unusable;
            rewritten += m_note.rewritten;
            m_note.clear();
        }
        m_frames.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        m_weight += VALUE_WEIGHT;
        if (m_icon) {
            if (!deeper(m_frames.size() + std::size_t(m_icon->depth()))) return false;
            m_icon->begin(false);
            return true;
        }
        if (!deeper(m_frames.size())) return false;
        m_frames.push_back(Frame{false, roleOfNext(false), 0, m_weight});
        return true;
    }
    bool end_array() override
    {
        if (m_icon) {
            m_icon->end();
            return true;
        }
        m_frames.pop_back();
        return true;
    }

private:
    // What an object costs as a tree, roughly: a share per value plus its texts. Up to the
    // limit, an object whose repeated keys reorder it is rebuilt as the tree path would.
    static constexpr std::uint64_t VALUE_WEIGHT = 64;
    static constexpr std::uint64_t REBUILD_MAX = std::uint64_t(8) << 20;

    struct Frame
    {
        bool object = false;
        Role role = Role::Other;
        std::uint64_t ordinal = 0;
        std::uint64_t weight = 0; // m_weight when it opened
        Member member = Member::None; // of the latest key
        std::uint32_t occurrences = 0;
        KeyTracker keys;
    };

    Role roleOfNext(bool object) const
    {
        if (m_frames.empty()) return containerRole(false, false, Role::Other, Member::None, object);
        const Frame &p = m_frames.back();
        return containerRole(true, p.object, p.role, p.member, object);
    }
    template <typename T> bool scalar(T &&v)
    {
        m_weight += VALUE_WEIGHT;
        if (m_icon) m_icon->value(Json(std::forward<T>(v)));
        return true;
    }
    void takeIcon(const Json &icon)
    {
        const QString name = pack_icon_name(icon);
        if (name.isEmpty()) {
            m_note.unusable << unusableLabel(icon);
            return;
        }
        const QString lower = name.toLower();
        if (imageName(name)) m_note.names.emplace(lower, name);
        if (lower != name) ++m_note.rewritten;
    }

    quint64 m_seedA, m_seedB;
    std::uint64_t m_weight = 0;
    std::vector<Frame> m_frames;
    JsonTreeBuilder m_iconTree; // reused: one icon record at a time
    JsonTreeBuilder *m_icon = nullptr; // while one is being read
    NoteIcons m_note;
};

// Second pass: writes the document as dump_json lays it out, value by value, with the icon
// records (and any object the scan found must be rebuilt) built as trees and rewritten there.
class WriteSax : public BoundedSax
{
public:
    WriteSax(const PackDuplicates &duplicates, const PackSink &sink) : m_duplicates(duplicates), m_sink(sink)
    {
        m_frames.reserve(JSON_MAX_DEPTH + 1);
        m_out.reserve(FLUSH_AT + (1 << 16));
    }

    std::uint64_t objects = 0;
    bool sinkFailed = false;

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool v) override { return scalar(Json(v)); }
    bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
    bool number_float(number_float_t v, const string_t &) override { return scalar(Json(v)); }
    bool string(string_t &v) override
    {
        if (m_tree && m_skipDepth == 0) {
            m_tree->value(std::move(v));
            return true;
        }
        if (!takesValue()) return true;
        beginValue();
        return emitString(v) && maybeFlush();
    }

    bool start_object(std::size_t) override
    {
        ++objects;
        return open(true);
    }
    bool start_array(std::size_t) override { return open(false); }
    bool key(string_t &k) override
    {
        if (m_skipDepth > 0) return true;
        if (m_tree) {
            m_tree->key(std::move(k));
            return true;
        }
        Frame &f = m_frames.back();
        const std::uint32_t occurrence = f.occurrences++;
        if (f.plan && f.nextDropped < f.plan->dropped.size() && f.plan->dropped[f.nextDropped] == occurrence) {
            ++f.nextDropped;
            m_skipNext = true;
            return true;
        }
        f.member = memberOf(f.role, k);
        return emitKey(k);
    }
    bool end_object() override { return close('}'); }
    bool end_array() override { return close(']'); }

    bool flush()
    {
        if (m_out.empty()) return true;
        if (!m_sink(m_out.data(), m_out.size())) {
            sinkFailed = true;
            return false;
        }
        m_out.clear();
        return true;
    }

private:
    static constexpr std::size_t FLUSH_AT = std::size_t(1) << 20;
    static constexpr std::size_t PIECE = std::size_t(1) << 16;

    struct Frame
    {
        bool object = false;
        Role role = Role::Other;
        bool any = false; // a member or item written
        Member member = Member::None;
        std::uint32_t occurrences = 0;
        const PackDuplicates::Plan *plan = nullptr;
        std::size_t nextDropped = 0;
    };

    void indent(std::size_t level) { m_out.append(level * 2, ' '); }

    // The separator and indentation before a value of the current container.
    void beginValue()
    {
        if (m_frames.empty()) return;
        Frame &f = m_frames.back();
        if (f.object) return; // written with the key
        m_out += f.any ? ",\n" : "\n";
        f.any = true;
        indent(m_frames.size());
    }
    bool maybeFlush() { return m_out.size() < FLUSH_AT || flush(); }

    // Whether the value now read is written: not when it is dropped, or part of a dropped one.
    bool takesValue()
    {
        if (m_skipDepth > 0) return false;
        if (m_skipNext) {
            m_skipNext = false;
            return false;
        }
        return true;
    }

    bool scalar(Json &&v)
    {
        if (m_tree && m_skipDepth == 0) {
            m_tree->value(std::move(v));
            return true;
        }
        if (!takesValue()) return true;
        beginValue();
        append_json(m_out, v, 0);
        return maybeFlush();
    }

    // A string in pieces, so a long one never sits in the buffer whole.
    bool emitString(const std::string &s)
    {
        m_out += '"';
        for (std::size_t at = 0; at < s.size(); at += PIECE) {
            append_json_string_piece(m_out, s.data() + at, std::min(PIECE, s.size() - at));
            if (!maybeFlush()) return false;
        }
        m_out += '"';
        return true;
    }
    bool emitKey(const std::string &k)
    {
        Frame &f = m_frames.back();
        m_out += f.any ? ",\n" : "\n";
        f.any = true;
        indent(m_frames.size());
        if (!emitString(k)) return false;
        m_out += ": ";
        return true;
    }
    void emitOpen(bool object, Role role, const PackDuplicates::Plan *plan)
    {
        beginValue();
        m_out += object ? '{' : '[';
        m_frames.push_back(Frame{object, role, false, Member::None, 0, plan, 0});
    }
    bool emitClose(char bracket)
    {
        const bool any = m_frames.back().any;
        m_frames.pop_back();
        if (any) {
            m_out += '\n';
            indent(m_frames.size());
        }
        m_out += bracket;
        return maybeFlush();
    }
    // A tree written through the same steps as the streamed values.
    bool replay(const Json &v)
    {
        if (v.is_object()) {
            emitOpen(true, Role::Other, nullptr);
            for (auto it = v.begin(); it != v.end(); ++it)
                if (!emitKey(it.key()) || !replay(it.value())) return false;
            return emitClose('}');
        }
        if (v.is_array()) {
            emitOpen(false, Role::Other, nullptr);
            for (const Json &item : v)
                if (!replay(item)) return false;
            return emitClose(']');
        }
        beginValue();
        if (v.is_string()) return emitString(v.get_ref<const std::string &>()) && maybeFlush();
        append_json(m_out, v, 0);
        return maybeFlush();
    }

    bool open(bool object)
    {
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return true;
        }
        if (m_tree) {
            if (!deeper(m_frames.size() + std::size_t(m_tree->depth()))) return false;
            m_tree->begin(object);
            return true;
        }
        if (!deeper(m_frames.size())) return false;
        if (m_skipNext) {
            m_skipNext = false;
            m_skipDepth = 1;
            return true;
        }
        Role role = Role::Other;
        if (m_frames.empty()) {
            role = containerRole(false, false, Role::Other, Member::None, object);
        } else {
            const Frame &p = m_frames.back();
            role = containerRole(true, p.object, p.role, p.member, object);
        }
        const PackDuplicates::Plan *plan = nullptr;
        if (object) {
            const auto it = m_duplicates.plans.find(objects);
            if (it != m_duplicates.plans.end()) plan = &it->second;
        }
        if (role == Role::Icon || (plan && plan->rebuild)) {
            m_treeRole = role;
            m_tree = &m_treeBuilder;
            m_tree->begin(object);
            return true;
        }
        emitOpen(object, role, plan);
        return true;
    }

    bool close(char bracket)
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        if (m_tree) {
            m_tree->end();
            if (m_tree->depth() == 0) {
                m_tree = nullptr;
                Json v = m_treeBuilder.take();
                return placeTree(std::move(v));
            }
            return true;
        }
        return emitClose(bracket);
    }

    // A subtree built whole: rewritten as the tree path rewrites it, then written at its depth.
    bool placeTree(Json &&v)
    {
        switch (m_treeRole) {
        case Role::Icon:
            if (pack_icon_name(v).isEmpty()) return true; // left out of the pack
            rewriteIcon(v);
            break;
        case Role::Note: {
            QStringList dropped;
            dropUnusable(v, dropped);
            rewriteNote(v);
            break;
        }
        case Role::Root:
            pack_drop_unusable_icons(v);
            pack_rewrite_icon_paths(v);
            break;
        default:
            break;
        }
        return replay(v);
    }

    const PackDuplicates &m_duplicates;
    const PackSink &m_sink;
    std::vector<Frame> m_frames;
    std::string m_out;
    JsonTreeBuilder m_treeBuilder; // reused: one subtree at a time
    JsonTreeBuilder *m_tree = nullptr; // while one is being built
    Role m_treeRole = Role::Other;
    bool m_skipNext = false;
    int m_skipDepth = 0;
};

// One parse as the bounded reader makes it, over the file or bytes a source opens afresh.
struct ParseOutcome
{
    bool ok = false;
    bool retryWithNulls = false; // a number beyond a double: read again with it as null
    std::optional<QString> error;
    int cut = 0;
};

ParseOutcome parseStream(std::streambuf &source, bool nulls, BoundedSax &sax)
{
    ParseOutcome out;
    LongStringsCut cut(source);
    std::optional<LargeNumbersAsNull> filtered;
    if (nulls) filtered.emplace(cut);
    std::istream in(nulls ? static_cast<std::streambuf *>(&*filtered) : &cut);
    out.ok = Json::sax_parse(in, &sax);
    out.cut = cut.cut();
    return out;
}

ParseOutcome parseFile(QFile &f, bool nulls, BoundedSax &sax)
{
    ParseOutcome out;
    if (!f.seek(0)) {
        out.error = f.errorString();
        return out;
    }
    CappedDeviceBuffer buffer(f);
    out = parseStream(buffer, nulls, sax);
    if (!out.ok && !nulls && sax.numberOverflow && !buffer.overCap() && !buffer.readFailed()) {
        out.retryWithNulls = true;
        out.error = sax.error; // kept when the file cannot be read again
    } else if (buffer.overCap()) {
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

template <typename Parse> PackScan scan(Parse parse)
{
    PackScan out;
    auto sax = std::make_unique<ScanSax>();
    ParseOutcome r = parse(false, *sax);
    if (r.retryWithNulls) {
        out.largeNumbersAsNull = true;
        sax = std::make_unique<ScanSax>();
        r = parse(true, *sax);
    }
    if (!r.ok) {
        out.error = r.error.value_or(QStringLiteral("syntax error"));
        return out;
    }
    if (!sax->rootIsObject) {
        out.error = QStringLiteral("the document is not a JSON object");
        return out;
    }
    out.title = sax->titolo.trimmed();
    if (out.title.isEmpty()) out.title = sax->title.trimmed();
    out.names = std::move(sax->names);
    out.unusableNames = std::move(sax->unusable);
    out.rewritten = sax->rewritten;
    out.stringsCut = r.cut;
    out.objects = sax->objects;
    out.duplicates = std::move(sax->duplicates);
    return out;
}

template <typename Parse> std::optional<QString> writePack(const PackScan &scan, const PackSink &sink, Parse parse)
{
    static const PackDuplicates none;
    WriteSax sax(scan.duplicates ? *scan.duplicates : none, sink);
    const ParseOutcome r = parse(scan.largeNumbersAsNull, sax);
    if (sax.sinkFailed) return QString();
    if (!r.ok && !r.retryWithNulls) return r.error.value_or(QStringLiteral("syntax error"));
    // What the scan planned no longer fits what is read now.
    if (!r.ok || sax.objects != scan.objects || r.cut != scan.stringsCut)
        return QStringLiteral("the document changed while it was exported");
    if (!sax.flush()) return QString();
    return std::nullopt;
}

} // namespace

PackScan scan_pack_file(const QString &path)
{
    QFile f(path);
    if (const auto err = openDocument(f)) {
        PackScan out;
        out.error = err;
        return out;
    }
    return scan([&](bool nulls, BoundedSax &sax) { return parseFile(f, nulls, sax); });
}

PackScan scan_pack_bytes(const QByteArray &bytes)
{
    if (bytes.size() > JSON_MAX_BYTES) {
        PackScan out;
        out.error = json_too_large_text();
        return out;
    }
    return scan([&](bool nulls, BoundedSax &sax) { return parseBytes(bytes, nulls, sax); });
}

std::optional<QString> write_pack_file(const QString &path, const PackScan &scan, const PackSink &sink)
{
    QFile f(path);
    if (const auto err = openDocument(f)) return err;
    return writePack(scan, sink, [&](bool nulls, BoundedSax &sax) { return parseFile(f, nulls, sax); });
}

std::optional<QString> write_pack_bytes(const QByteArray &bytes, const PackScan &scan, const PackSink &sink)
{
    return writePack(scan, sink, [&](bool nulls, BoundedSax &sax) { return parseBytes(bytes, nulls, sax); });
}

} // namespace vexa
