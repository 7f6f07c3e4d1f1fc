#pragma once
// The window's own screens over the game's (the ad overlay, the HUD, the pad's focus frame, the replay's
// end panel) are each a canvas of their own, kept across scene loads.

#include <string>

#include "engine/math/Math.h"

namespace engine {
class GameObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace app::desktop {

// A new root object with a screen canvas drawn at `sortingOrder` (above the game's canvases), kept across
// scene loads.
[[nodiscard]] engine::GameObject& makeOverlayCanvas(const char* name, int sortingOrder);

// A centred label on `o` that lets pointers through to what is under it.
engine::ui::Text& addOverlayText(engine::GameObject& o, const std::string& value, int size, engine::Color color);

}  // namespace app::desktop
