#pragma once
// `--replay FILE` headless and `--verify-replay FILE` (replay/ReplayPlayer.h does the playing).

#include "app/headless/Options.h"

namespace app {

// 0 when the re-simulation reaches the finish at the recorded frame with the recorded time and pose, 1 when
// it does not, 2 for a file that cannot be used (read, checked against this program and content, opened).
[[nodiscard]] int playReplay(const RunOptions& options);
[[nodiscard]] int verifyReplay(const RunOptions& options);

}  // namespace app
