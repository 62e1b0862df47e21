/*
 * Stores a value as a type tag plus an eight-byte payload, where the tag alone says which union
 * member may be read. Values come in through the typed constructors or assign(), and copies, moves
 * and destruction go through the tag to decide whether a heap QVariant has to be cloned, handed
 * over or deleted. Conversions and comparisons without a direct path rebuild a QVariant with
 * toVariant() and let Qt do the work.
 */
#pragma once

// A QVariant in half its room. Every track point holds one (its note number, nearly always a
// stored null or a small integer), so a million-point track pays 16 bytes a point for it, not
// 32. Null, bool and the numeric types are held in place with their exact type; anything else
// (numeric text from a foreign file, say) is held as a QVariant of its own. It converts to and
// from QVariant and answers the QVariant calls the code makes on note numbers.

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <utility>

namespace vexa {

// Invariant: m_type is kBoxed exactly when m_v.boxed points to a QVariant owned by this object
// alone. In any other state the payload bits must not be treated as a pointer.
class CompactVariant
{
public:
    CompactVariant() = default;
    CompactVariant(const QVariant &v) { assign(v); }
    // Widened to the full 64 bits, so -1 is stored as a 64-bit -1 and operator== can compare the
    // whole of i.
    CompactVariant(int v) : m_type(QMetaType::Int) { m_v.i = v; }
    CompactVariant(uint v) : m_type(QMetaType::UInt) { m_v.u = v; }
    CompactVariant(qlonglong v) : m_type(QMetaType::LongLong) { m_v.i = v; }
    CompactVariant(qulonglong v) : m_type(QMetaType::ULongLong) { m_v.u = v; }
    CompactVariant(double v) : m_type(QMetaType::Double) { m_v.d = v; }
    CompactVariant(bool v) : m_type(QMetaType::Bool) { m_v.b = v; }
    CompactVariant(const CompactVariant &o) { copyFrom(o); }
    // The payload bits are taken as they are, box pointer included. Resetting the source's tag
    // stops its destructor from deleting the box now owned here, and leaves it reading as invalid.
    CompactVariant(CompactVariant &&o) noexcept : m_v(o.m_v), m_type(std::exchange(o.m_type, QMetaType::UnknownType)) {}
    ~CompactVariant() { release(); }

    CompactVariant &operator=(const CompactVariant &o)
    {
        // Without this test, release() would clear the tag, and delete any box, before copyFrom()
        // read them.
        if (this != &o) {
            release();
            copyFrom(o);
        }
        return *this;
    }
    CompactVariant &operator=(CompactVariant &&o) noexcept
    {
        if (this != &o) {
            release();
            m_v = o.m_v;
            m_type = std::exchange(o.m_type, QMetaType::UnknownType);
        }
        return *this;
    }
    CompactVariant &operator=(const QVariant &v)
    {
        release();
        assign(v);
        return *this;
    }
    // The overloads for plain numbers are needed: a number converts equally well to CompactVariant
    // and to QVariant, so the assignment would otherwise be ambiguous.
    CompactVariant &operator=(int v) { return *this = CompactVariant(v); }
    CompactVariant &operator=(uint v) { return *this = CompactVariant(v); }
    CompactVariant &operator=(qlonglong v) { return *this = CompactVariant(v); }
    CompactVariant &operator=(qulonglong v) { return *this = CompactVariant(v); }
    CompactVariant &operator=(double v) { return *this = CompactVariant(v); }
    CompactVariant &operator=(bool v) { return *this = CompactVariant(v); }

    QVariant toVariant() const
    {
        switch (m_type) {
        case QMetaType::UnknownType: return QVariant();
        case QMetaType::Nullptr: return QVariant::fromValue(nullptr);
        case QMetaType::Bool: return QVariant(m_v.b);
        case QMetaType::Int: return QVariant(int(m_v.i));
        case QMetaType::UInt: return QVariant(uint(m_v.u));
        case QMetaType::LongLong: return QVariant(qlonglong(m_v.i));
        case QMetaType::ULongLong: return QVariant(qulonglong(m_v.u));
        case QMetaType::Double: return QVariant(m_v.d);
        // Only kBoxed gets here; the caller receives a copy, so the box itself is never exposed.
        default: return *m_v.boxed;
        }
    }
    operator QVariant() const { return toVariant(); }

    // The internal tag kBoxed never leaves the class; a boxed value reports the type of its
    // content.
    int typeId() const { return m_type == kBoxed ? m_v.boxed->typeId() : m_type; }
    int userType() const { return typeId(); }
    QMetaType metaType() const { return QMetaType(typeId()); }
    bool isValid() const { return m_type != QMetaType::UnknownType; }
    bool isNull() const
    {
        if (m_type == kBoxed) return m_v.boxed->isNull();
        // A number held in place is never null, so a stored 0 is not null while a
        // default-constructed value is.
        return m_type == QMetaType::UnknownType || m_type == QMetaType::Nullptr;
    }
    int toInt(bool *ok = nullptr) const
    {
        // Shortcut for the plain int case, which avoids building a QVariant.
        if (m_type == QMetaType::Int) {
            if (ok) *ok = true;
            return int(m_v.i);
        }
        return toVariant().toInt(ok);
    }
    qlonglong toLongLong(bool *ok = nullptr) const { return toVariant().toLongLong(ok); }
    double toDouble(bool *ok = nullptr) const { return toVariant().toDouble(ok); }
    bool toBool() const { return toVariant().toBool(); }
    QString toString() const { return toVariant().toString(); }
    template <typename T> T value() const { return toVariant().template value<T>(); }
    template <typename T> bool canConvert() const { return toVariant().template canConvert<T>(); }

    friend bool operator==(const CompactVariant &a, const CompactVariant &b)
    {
        // Equal tags allow a direct payload comparison. Different tags, such as Int 5 against
        // LongLong 5, go to QVariant, which compares numbers by value; so do doubles and boxed
        // values.
        if (a.m_type == b.m_type && a.m_type != kBoxed) {
            switch (a.m_type) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr: return true;
            case QMetaType::Bool: return a.m_v.b == b.m_v.b;
            case QMetaType::Int:
            case QMetaType::LongLong: return a.m_v.i == b.m_v.i;
            case QMetaType::UInt:
            case QMetaType::ULongLong: return a.m_v.u == b.m_v.u;
            default: break;
            }
        }
        return a.toVariant() == b.toVariant();
    }
    friend bool operator!=(const CompactVariant &a, const CompactVariant &b) { return !(a == b); }
    friend bool operator==(const CompactVariant &a, const QVariant &b) { return a.toVariant() == b; }
    friend bool operator!=(const CompactVariant &a, const QVariant &b) { return !(a == b); }
    friend bool operator==(const QVariant &a, const CompactVariant &b) { return a == b.toVariant(); }
    friend bool operator!=(const QVariant &a, const CompactVariant &b) { return !(a == b); }

private:
    // Negative, so it can't match any of the QMetaType ids used as tags.
    static constexpr int kBoxed = -1;

    // Overwrites the tag and payload without freeing anything, so an existing value must go
    // through release() first.
    void assign(const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType: m_type = QMetaType::UnknownType; return;
        case QMetaType::Nullptr: m_type = QMetaType::Nullptr; return;
        case QMetaType::Bool: m_type = QMetaType::Bool; m_v.b = v.toBool(); return;
        case QMetaType::Int: m_type = QMetaType::Int; m_v.i = v.toInt(); return;
        case QMetaType::UInt: m_type = QMetaType::UInt; m_v.u = v.toUInt(); return;
        case QMetaType::LongLong: m_type = QMetaType::LongLong; m_v.i = v.toLongLong(); return;
        case QMetaType::ULongLong: m_type = QMetaType::ULongLong; m_v.u = v.toULongLong(); return;
        case QMetaType::Double: m_type = QMetaType::Double; m_v.d = v.toDouble(); return;
        // Types without a case above, float included, are boxed. The text "12" stays a QString
        // here, and toInt() parses it through QVariant.
        default: m_type = kBoxed; m_v.boxed = new QVariant(v); return;
        }
    }
    // Clones the box instead of sharing the pointer, since each object deletes its own. Like
    // assign(), it expects nothing to be held yet.
    void copyFrom(const CompactVariant &o)
    {
        m_type = o.m_type;
        if (o.m_type == kBoxed)
            m_v.boxed = new QVariant(*o.m_v.boxed);
        else
            m_v = o.m_v;
    }
    void release()
    {
        if (m_type == kBoxed) delete m_v.boxed;
        // Clearing the tag makes a second release() harmless and keeps the stale pointer from
        // being read.
        m_type = QMetaType::UnknownType;
    }

    union Payload {
        qint64 i;
        quint64 u;
        double d;
        bool b;
        QVariant *boxed;
    } m_v{0};
    int m_type = QMetaType::UnknownType;
};
// Eight bytes of payload, four of tag and four of padding; a larger payload member would break
// this.
static_assert(sizeof(CompactVariant) == 16);

} // namespace vexa
