#pragma once

#include <QByteArray>
#include <QIODevice>

namespace vexa {

// Writes through to another device, putting `with` in place of every `what` on the way (both
// the same length, so no offset after them moves). Only the last few bytes are held back, for
// a match that spans two writes: a large file is never held whole. finish() writes them.
class ReplacingDevice : public QIODevice
{
public:
    ReplacingDevice(QIODevice &target, QByteArray what, QByteArray with);

    bool isSequential() const override { return true; }
    // Writes what is held back; false when the target refused a byte.
    bool finish();
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool flush(qsizetype keep);

    QIODevice &m_target;
    QByteArray m_what;
    QByteArray m_with;
    QByteArray m_held;
    qsizetype m_searched = 0; // no match starts before this in m_held, but a replaced one
    bool m_failed = false;
};

} // namespace vexa
