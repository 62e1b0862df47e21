#pragma once

#include <QByteArray>
#include <QIODevice>

namespace vexa {

// A whole device read into memory, never more than `cap` bytes: a regular file over the cap
// is refused by its size before a byte is read, and an endless device (a pipe, /dev/zero)
// stops as soon as it passes the cap.
struct CappedRead
{
    QByteArray bytes;
    bool overCap = false;
    bool failed = false; // a read error: the device's errorString() says which
};
CappedRead read_capped(QIODevice &device, qint64 cap);

} // namespace vexa
