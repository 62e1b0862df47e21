/*
 * Reads a device from its current position until a read returns nothing, and hands back no bytes
 * at all when the cap is passed or a read fails.
 */
#include "common/cappedread.h"

namespace vexa {

CappedRead read_capped(QIODevice &device, qint64 cap)
{
    CappedRead out;
    if (!device.isSequential()) {
        const qint64 left = device.size() - device.pos();
        if (left > cap) {
            out.overCap = true;
            return out;
        }
        out.bytes.reserve(qsizetype(left));
    }
    char chunk[1 << 16];
    for (;;) {
        const qint64 n = device.read(chunk, sizeof chunk);
        if (n < 0) {
            out.failed = true;
            out.bytes.clear();
            return out;
        }
        if (n == 0) return out;
        // Tested before the append, so content of exactly `cap` bytes still passes.
        if (out.bytes.size() + n > cap) {
            out.overCap = true;
            out.bytes = QByteArray();
            return out;
        }
        out.bytes.append(chunk, qsizetype(n));
    }
}

} // namespace vexa
