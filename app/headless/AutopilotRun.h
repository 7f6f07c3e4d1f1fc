#pragma once
// One level driven by the autopilot from the command line (`--level N --autopilot`).

#include "app/headless/Options.h"

namespace app {

// A whole run: opens the launch scene, goes through the menus to the level, drives until the completion or
// failure panel shows, prints the run report and a one-line summary. 0 completed, 1 failed, 2 error (bad
// selection, a scene that does not load, no ending within the time limit).
[[nodiscard]] int runAutopilot(const RunOptions& options);

}  // namespace app
