#pragma once
// The window's own screens over the game's (the ad overlay, the HUD, the pad's focus frame, the replay's
// end panel) are each a canvas of their own, kept across scene loads.

namespace engine {
class GameObject;
}

namespace app::desktop {

// A new root object with a screen canvas drawn at `sortingOrder` (above the game's canvases), kept across
// scene loads.
[[nodiscard]] engine::GameObject& makeOverlayCanvas(const char* name, int sortingOrder);

}  // namespace app::desktop
