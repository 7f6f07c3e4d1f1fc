#pragma once
// `--level N [--vehicle V]`: the launch scene, at once the menu (the loading screen's wait skipped), and then
// the level through the menu's own operations: the showroom chooses the vehicle, the level selection the
// level, and "GamePlay" opens. So the stored choices are written by the menus, as when the player makes
// them. A level that is still locked or a vehicle that is not bought is played for this run only: the
// saved progress is closed first and nothing of the run is saved.

#include <string>

namespace engine {
class Engine;
}

namespace app {

struct LevelStart {
    int level = 0;
    int vehicle = -1;  // -1: the stored choice
};

// Runs frames of `dt` until "GamePlay" is open with its GameManager. The launch scene must be open.
// False (logged) when the menu or the level cannot be reached or the level or vehicle does not exist.
[[nodiscard]] bool startLevelThroughMenu(engine::Engine& engine, const LevelStart& start, float dt);

// Shortens the wait of the launch scene's loading screen: a run that goes straight on needs no 5 s bar.
void skipLoadingWait(engine::Engine& engine);

}  // namespace app
