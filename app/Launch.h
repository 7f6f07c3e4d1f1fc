#pragma once
// What both programs, `stunts` and `stunts-desktop`, do with their command line: the window's own switches
// first, then the shared ones; --help and a bad command line; and the run that stands in for a window that
// cannot be had.

#include <optional>

#include "app/desktop/DesktopOptions.h"
#include "app/headless/Options.h"

namespace app {

struct Launch {
    desktop::DesktopOptions desktop;
    RunOptions run;
};

// The parsed command line, or the exit code when the program is done: 0 after --help (the usage printed),
// 2 after a bad command line (the error and the usage on stderr).
[[nodiscard]] std::optional<Launch> parseCommandLine(int argc, char** argv, int& exitCode);

// Without a window the game shows itself being played: a level with the autopilot, or the whole game
// through its menus. Says which of the switches given have no effect now.
[[nodiscard]] RunOptions withoutWindow(const Launch& launch);

// A headless run asked for as such: says which window switches have no effect.
[[nodiscard]] RunOptions headless(const Launch& launch);

}  // namespace app
