#pragma once
// The play-through: the whole game as a player goes through it, headless. From the launch scene it clicks
// through the loading screen, the privacy panel, the first-run prompt and the daily prize, the main menu,
// mode 0, the showroom (buying the vehicles the coins allow and choosing the best one bought) and the level
// selection into level 0; the autopilot drives it; then Next, or every few levels Home and back through the
// menus (claiming the achievements that are ready), and so on through all twenty levels. A failure is
// played again with Restart; the rate prompt is closed. Every click is a touch through the UI's hit
// testing, as a player's finger. Controls that open an address (rate link, privacy policy, more games) are
// never pressed. Exit status as the autopilot's: 0 all completed, 1 a level failed three times, 2 error.

#include "app/headless/Options.h"

namespace app {

[[nodiscard]] int runPlayThrough(const RunOptions& options);

}  // namespace app
