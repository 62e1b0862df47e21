#include "print/replacingdevice.h"

#include <algorithm>
#include <utility>

namespace vexa {

ReplacingDevice::ReplacingDevice(QIODevice &target, QByteArray what, QByteArray with)
    : m_target(target), m_what(std::move(what)), m_with(std::move(with))
{
    Q_ASSERT(m_what.size() == m_with.size() && !m_what.isEmpty());
    open(QIODevice::WriteOnly);
}

qint64 ReplacingDevice::writeData(const char *data, qint64 len)
{
    if (m_failed) return -1;
    // Only a match that takes in a new byte is looked for: what came before was searched.
    const qsizetype from = std::max<qsizetype>(m_searched, m_held.size() - (m_what.size() - 1));
    m_held.append(data, qsizetype(len));
    qsizetype next = from;
    for (qsizetype at = m_held.indexOf(m_what, from); at >= 0; at = m_held.indexOf(m_what, next)) {
        m_held.replace(at, m_with.size(), m_with);
        next = at + m_with.size();
    }
    m_searched = next;
    // Written once enough has gathered, so the target sees few large writes.
    if (m_held.size() >= (1 << 16) && !flush(m_what.size() - 1)) return -1;
    return len;
}

bool ReplacingDevice::flush(qsizetype keep)
{
    const qsizetype out = m_held.size() - keep;
    if (out <= 0) return true;
    if (m_target.write(m_held.constData(), out) != out) {
        m_failed = true;
        setErrorString(m_target.errorString());
        return false;
    }
    m_held.remove(0, out);
    m_searched = std::max<qsizetype>(0, m_searched - out);
    return true;
}

bool ReplacingDevice::finish()
{
    return !m_failed && flush(0);
}

} // namespace vexa
