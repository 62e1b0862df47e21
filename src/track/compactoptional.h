#pragma once

// Optional values in the room of the value alone. A note's content is held once per note, and
// a roadbook can hold a million notes: std::optional<double> pays 16 bytes for 8, and
// std::optional<QList> 32 for a list that is nearly always empty. These keep std::optional's
// interface, so the code that reads and writes notes does not change.

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace vexa {

// std::optional<double> in 8 bytes: absence is one NaN bit pattern that arithmetic never makes;
// a stored NaN of that pattern is stored as the ordinary quiet NaN.
class OptionalReal
{
public:
    OptionalReal() = default;
    OptionalReal(std::nullopt_t) {}
    OptionalReal(double v) { set(v); }
    OptionalReal(const std::optional<double> &v)
    {
        if (v) set(*v);
    }

    OptionalReal &operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }
    OptionalReal &operator=(double v)
    {
        set(v);
        return *this;
    }
    OptionalReal &operator=(const std::optional<double> &v)
    {
        if (v)
            set(*v);
        else
            reset();
        return *this;
    }

    bool has_value() const { return bits() != kAbsent; }
    explicit operator bool() const { return has_value(); }
    double &operator*() { return m_value; }
    double operator*() const { return m_value; }
    double value() const
    {
        if (!has_value()) throw std::bad_optional_access();
        return m_value;
    }
    double value_or(double fallback) const { return has_value() ? m_value : fallback; }
    void reset() { setBits(kAbsent); }
    double &emplace(double v)
    {
        set(v);
        return m_value;
    }
    operator std::optional<double>() const { return has_value() ? std::optional<double>(m_value) : std::nullopt; }

    friend bool operator==(const OptionalReal &a, const OptionalReal &b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || a.m_value == b.m_value);
    }
    friend bool operator!=(const OptionalReal &a, const OptionalReal &b) { return !(a == b); }
    friend bool operator==(const OptionalReal &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator!=(const OptionalReal &a, std::nullopt_t) { return a.has_value(); }
    friend bool operator==(const OptionalReal &a, double b) { return a.has_value() && a.m_value == b; }
    friend bool operator!=(const OptionalReal &a, double b) { return !(a == b); }
    friend bool operator==(const OptionalReal &a, const std::optional<double> &b) { return a == OptionalReal(b); }
    friend bool operator!=(const OptionalReal &a, const std::optional<double> &b) { return !(a == b); }

private:
    static constexpr std::uint64_t kAbsent = 0x7ff4a5e17ab5e17aULL; // a signalling NaN
    std::uint64_t bits() const
    {
        std::uint64_t b;
        std::memcpy(&b, &m_value, sizeof b);
        return b;
    }
    void setBits(std::uint64_t b) { std::memcpy(&m_value, &b, sizeof b); }
    void set(double v)
    {
        m_value = v;
        if (bits() == kAbsent) m_value = std::numeric_limits<double>::quiet_NaN();
    }

    double m_value = absentValue();
    static double absentValue()
    {
        double d;
        std::memcpy(&d, &kAbsent, sizeof d);
        return d;
    }
};
static_assert(sizeof(OptionalReal) == sizeof(double));

// std::optional<List> in one pointer, for a Qt list type: absent, present and empty (no
// allocation; all such share one empty list until written through), or a list of its own.
template <typename List> class OptionalList
{
public:
    OptionalList() = default;
    OptionalList(std::nullopt_t) {}
    OptionalList(const List &v) { assign(v); }
    OptionalList(const std::optional<List> &v)
    {
        if (v) assign(*v);
    }
    OptionalList(const OptionalList &o) { copyFrom(o); }
    OptionalList(OptionalList &&o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~OptionalList() { release(); }

    OptionalList &operator=(const OptionalList &o)
    {
        if (this != &o) {
            release();
            copyFrom(o);
        }
        return *this;
    }
    OptionalList &operator=(OptionalList &&o) noexcept
    {
        if (this != &o) {
            release();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }
    OptionalList &operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }
    OptionalList &operator=(const List &v)
    {
        release();
        assign(v);
        return *this;
    }
    OptionalList &operator=(const std::optional<List> &v)
    {
        release();
        if (v) assign(*v);
        return *this;
    }

    bool has_value() const { return m_p != nullptr; }
    explicit operator bool() const { return has_value(); }
    const List &operator*() const { return *m_p; }
    List &operator*() { return own(); }
    const List *operator->() const { return m_p; }
    List *operator->() { return &own(); }
    const List &value() const
    {
        if (!m_p) throw std::bad_optional_access();
        return *m_p;
    }
    List &value()
    {
        if (!m_p) throw std::bad_optional_access();
        return own();
    }
    List value_or(const List &fallback) const { return m_p ? *m_p : fallback; }
    void reset() { release(); }
    List &emplace()
    {
        release();
        m_p = shared();
        return own();
    }
    operator std::optional<List>() const { return m_p ? std::optional<List>(*m_p) : std::nullopt; }

    friend bool operator==(const OptionalList &a, const OptionalList &b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    friend bool operator!=(const OptionalList &a, const OptionalList &b) { return !(a == b); }
    friend bool operator==(const OptionalList &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator!=(const OptionalList &a, std::nullopt_t) { return a.has_value(); }

private:
    static List *shared()
    {
        static List empty;
        return &empty;
    }
    void assign(const List &v) { m_p = v.isEmpty() ? shared() : new List(v); }
    void copyFrom(const OptionalList &o)
    {
        if (o.m_p) assign(*o.m_p);
    }
    List &own()
    {
        if (!m_p || m_p == shared()) m_p = new List();
        return *m_p;
    }
    void release()
    {
        if (m_p != shared()) delete m_p;
        m_p = nullptr;
    }

    List *m_p = nullptr;
};

// std::optional<QString> in the room of a QString: absence is the null string. A text that is
// given, even an empty or null one, is held as a non-null string, so it never reads as absent.
class OptionalText
{
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    OptionalText(const QString &v) : m_text(present(v)) {}
    OptionalText(const std::optional<QString> &v) : m_text(v ? present(*v) : QString()) {}

    OptionalText &operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }
    OptionalText &operator=(const QString &v)
    {
        m_text = present(v);
        return *this;
    }
    OptionalText &operator=(QString &&v)
    {
        m_text = v.isNull() ? emptyText() : std::move(v);
        return *this;
    }
    OptionalText &operator=(const std::optional<QString> &v)
    {
        m_text = v ? present(*v) : QString();
        return *this;
    }

    bool has_value() const { return !m_text.isNull(); }
    explicit operator bool() const { return has_value(); }
    const QString &operator*() const { return m_text; }
    const QString *operator->() const { return &m_text; }
    const QString &value() const
    {
        if (!has_value()) throw std::bad_optional_access();
        return m_text;
    }
    QString value_or(const QString &fallback) const { return has_value() ? m_text : fallback; }
    void reset() { m_text = QString(); }
    operator std::optional<QString>() const { return has_value() ? std::optional<QString>(m_text) : std::nullopt; }

    friend bool operator==(const OptionalText &a, const OptionalText &b)
    {
        return a.has_value() == b.has_value() && a.m_text == b.m_text;
    }
    friend bool operator!=(const OptionalText &a, const OptionalText &b) { return !(a == b); }
    friend bool operator==(const OptionalText &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator!=(const OptionalText &a, std::nullopt_t) { return a.has_value(); }

private:
    // Read-only access only: a string written through a reference could turn null.
    static QString emptyText() { return QStringLiteral(""); }
    static QString present(const QString &v) { return v.isNull() ? emptyText() : v; }

    QString m_text;
};
static_assert(sizeof(OptionalText) == sizeof(QString));

} // namespace vexa
