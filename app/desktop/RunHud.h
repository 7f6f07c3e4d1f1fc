#pragma once
// The driving HUD of the desktop: the run clock (the one the best times, replays and the ghost keep),
// the best time to beat for this level and vehicle, and the speed in km/h. An overlay canvas of its own,
// laid out on the 1280 x 720 reference like the game's and scaled with the window, so it reads the same
// from 800 x 600 to 4K; it takes no pointer. It shows while the gameplay panel does and the game is not
// paused, and stays off in the menus.

#include <optional>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"

namespace game {
class GameManager;
}

namespace app::desktop {

// What the HUD shows, worked out from the run; empty when it is hidden.
struct RunHudLines {
    std::string clock;  // "0:12.34"
    std::string best;   // "BEST 0:41.24", or "BEST --" before a first finish
    std::string speed;  // "87"; empty while the on-screen pedals stand where the gauge would
};
[[nodiscard]] std::optional<RunHudLines> runHudLines();

class RunHud {
public:
    // Once a frame, after the game's frame and before the UI is drawn.
    void update();

private:
    void build();
    void show(bool on);

    engine::Ref<engine::GameObject> root_;
    engine::Ref<engine::GameObject> gauge_;
    engine::Ref<engine::ui::Text> clock_, best_, speed_;
    bool shown_ = false;
};

}  // namespace app::desktop
