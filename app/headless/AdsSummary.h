#pragma once
// The ads of a headless run for its summary line: what was shown, by kind, and the rewards paid.

#include <string>

namespace app {

[[nodiscard]] std::string adsSummary();
// True while a full-screen ad is up: the player cannot reach the game's controls behind it.
[[nodiscard]] bool adOnScreen();

}  // namespace app
