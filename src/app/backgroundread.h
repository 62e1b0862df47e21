#pragma once

#include <functional>

namespace vexa {

// Runs `work` on a worker thread and returns once it has ended: a large file takes seconds to
// read, and the window keeps repainting meanwhile. The user's input is swallowed until then,
// so nothing acts on what is being replaced and the window is not closed under the read;
// `holdDrops` swallows dropped files too.
void run_with_input_held(const std::function<void()> &work, bool holdDrops);

} // namespace vexa
