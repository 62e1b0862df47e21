#pragma once

#include <QByteArray>

namespace vexa {

// The web engine's command line flags (QTWEBENGINE_CHROMIUM_FLAGS) with the GPU blocklist
// ignored: on a blocklisted GPU (virtual machines, remote desktops) the software renderer
// still gives WebGL, and a slow map is better than none. The user's own flags are kept.
QByteArray with_gpu_blocklist_ignored(const QByteArray &userFlags);

// Sets QTWEBENGINE_CHROMIUM_FLAGS so; to be run before the web engine starts.
void ignore_gpu_blocklist();

} // namespace vexa
