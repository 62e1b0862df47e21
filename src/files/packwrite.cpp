#include "files/packstream_p.h"

#include "files/jsonwriter.h"

#include <algorithm>

namespace vexa {

using namespace packdetail;

namespace {

QString changedText()
{
    return QStringLiteral("the document changed while it was exported");
}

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
        if (m_tree) { // never while a value is dropped: the two do not nest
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
        if (m_tree) { // never while a value is dropped: the two do not nest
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

template <typename Parse> std::optional<QString> writePack(const PackScan &scan, const PackSink &sink, Parse parse)
{
    static const PackDuplicates none;
    WriteSax sax(scan.duplicates ? *scan.duplicates : none, sink);
    const ParseOutcome r = parse(scan.largeNumbersAsNull, sax);
    if (sax.sinkFailed) return QString();
    if (!r.ok && !r.retryWithNulls) return r.error.value_or(QStringLiteral("syntax error"));
    // What the scan planned no longer fits what is read now.
    if (!r.ok || sax.objects != scan.objects || r.cut != scan.stringsCut)
        return changedText();
    if (!sax.flush()) return QString();
    return std::nullopt;
}

} // namespace

std::optional<QString> write_pack_file(const QString &path, const PackScan &scan, const PackSink &sink)
{
    QFile f(path);
    if (const auto err = openDocument(f)) return err;
    // Another file put in its place since the scan (a save in between) would not fit its plan.
    const auto stamp = std::make_pair(scan.fileSize, scan.fileModified);
    if (documentStamp(f) != stamp) return changedText();
    const auto err = writePack(scan, sink, [&](bool nulls, BoundedSax &sax) { return parseFile(f, nulls, sax); });
    if (!err && documentStamp(f) != stamp) return changedText();
    return err;
}

std::optional<QString> write_pack_bytes(const QByteArray &bytes, const PackScan &scan, const PackSink &sink)
{
    return writePack(scan, sink, [&](bool nulls, BoundedSax &sax) { return parseBytes(bytes, nulls, sax); });
}

} // namespace vexa
