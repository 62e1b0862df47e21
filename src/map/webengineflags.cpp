/*
 * Appends one Chromium flag to the environment variable the web engine reads, unless it is there
 * already.
 */
#include "map/webengineflags.h"

#include <QList>
#include <QtGlobal>

namespace vexa {

namespace {
const QByteArray FLAG = QByteArrayLiteral("--ignore-gpu-blocklist");
}

QByteArray with_gpu_blocklist_ignored(const QByteArray &userFlags)
{
    const QByteArray flags = userFlags.trimmed();
    // Whole words are compared, so a longer flag that starts the same does not count.
    if (flags.simplified().split(' ').contains(FLAG)) return flags;
    return flags.isEmpty() ? FLAG : flags + ' ' + FLAG;
}

void ignore_gpu_blocklist()
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", with_gpu_blocklist_ignored(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
}

} // namespace vexa
