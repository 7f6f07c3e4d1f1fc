#pragma once
// The panel a watched replay ends on, over the game: what was played and how the re-simulation went, and a
// CLOSE button. A click on it, or Esc, ends the replay (and the window). Built from the engine's own UI
// objects above every canvas of the game, so it takes the pointer before anything behind it.

#include <string>

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

namespace engine {
class Engine;
}

namespace app::desktop {

class ReplayEndPanel {
public:
    explicit ReplayEndPanel(engine::Engine& engine) : engine_(engine) {}
    ReplayEndPanel(const ReplayEndPanel&) = delete;
    ReplayEndPanel& operator=(const ReplayEndPanel&) = delete;

    void show(const std::string& title, const std::string& detail);
    [[nodiscard]] bool shown() const noexcept { return shown_; }
    // After each frame while it is up: Esc closes it.
    void afterFrame();

private:
    void close();

    engine::Engine& engine_;
    engine::Ref<engine::GameObject> root_;
    bool shown_ = false;
};

}  // namespace app::desktop
