#include "files/packstream_p.h"

#include "files/iconindex.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <tuple>

namespace vexa {

using namespace packdetail;

namespace {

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

} // namespace

PackScan scan_pack_file(const QString &path)
{
    QFile f(path);
    if (const auto err = openDocument(f)) {
        PackScan out;
        out.error = err;
        return out;
    }
    // Taken before the read: a change while it runs shows at the second pass.
    const auto stamp = documentStamp(f);
    PackScan out = scan([&](bool nulls, BoundedSax &sax) { return parseFile(f, nulls, sax); });
    std::tie(out.fileSize, out.fileModified) = stamp;
    return out;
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

} // namespace vexa
