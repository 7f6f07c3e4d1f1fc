#pragma once
// The root of a UI tree. Screen space: laid out on a reference resolution (1280 x 720) and scaled to the
// screen by matching its width, its height or a blend of both. World space: laid out in the canvas
// object's local units and placed by its transform (labels and health bars over the scene).
// Canvases draw by sortingOrder, then in the order they are open; inside one the last sibling is on top.

#include <optional>

#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace engine::ui {

// The running engine's screen in pixels (1280 x 720 without an engine or a window).
[[nodiscard]] Vec2 currentScreenSize();

enum class RenderMode { ScreenSpaceOverlay = 0, WorldSpace = 2 };

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;  // 0 match width, 1 match height, blended in log space between

    static void reflect(TypeBuilder<Canvas>& b);

    // Screen pixels per canvas unit; 1 in world space.
    [[nodiscard]] float scaleFactor() const;
    // The canvas's extent in its own units: the screen divided by the scale factor in screen space, the
    // size of its RectTransform in world space (the reference resolution without one).
    [[nodiscard]] Vec2 size() const;

    [[nodiscard]] bool isRootCanvas() const;
    [[nodiscard]] Canvas& rootCanvas();

    // Between canvas units and screen pixels (both origin bottom-left). World space goes through the main
    // camera: nothing when there is none or the point is behind it.
    [[nodiscard]] std::optional<Vec2> canvasToScreen(Vec2 point) const;
    [[nodiscard]] Vec2 screenToCanvas(Vec2 screen) const;  // screen space only
    [[nodiscard]] Vec3 canvasToWorld(Vec2 point) const;
};

}  // namespace engine::ui
