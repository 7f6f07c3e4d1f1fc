#pragma once
// Runs the game without a window: opens the first scene and steps a fixed number of frames of a fixed
// length, with the log on the console. The same options give the same run.

#include "app/headless/Options.h"

namespace app {

// 0 after the last frame; 2 when the first scene cannot be loaded (the reason is logged).
[[nodiscard]] int runHeadless(const RunOptions& options);

}  // namespace app
