#pragma once
// The rectangle of a UI element, beside its Transform: anchors in the parent's rectangle, a pivot, a
// position of the pivot from the anchors and a size beyond them. The Transform's local scale scales the
// element about its pivot; its rotation does not turn the rectangle.

#include <cstdint>

#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace engine::ui {

class Canvas;

struct Rect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    [[nodiscard]] Vec2 size() const noexcept { return max - min; }
    [[nodiscard]] Vec2 center() const noexcept { return (min + max) * 0.5f; }
    [[nodiscard]] bool contains(Vec2 p) const noexcept {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    [[nodiscard]] bool empty() const noexcept { return max.x <= min.x || max.y <= min.y; }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent's rectangle
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};  // 0..1 of this rectangle
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};  // size beyond the anchors' span (the size itself when the anchors meet)

    static void reflect(TypeBuilder<RectTransform>& b);

    // Anchors to the parent's corners with no margin: fills the parent (full-screen panels and blockers).
    void fillParent();

    // This rectangle around its own pivot, in canvas units, before any scale.
    [[nodiscard]] Rect rect() const;
    // In the root canvas's units: origin at the bottom-left of a screen-space canvas, at the canvas
    // object's origin for a world-space one.
    [[nodiscard]] Rect canvasRect() const;
    // In screen pixels, origin bottom-left. For a world-space canvas: the bounds of the corners seen by
    // the main camera (empty when there is none or the element is behind it).
    [[nodiscard]] Rect screenRect() const;
    // The pivot in screen pixels, origin bottom-left, and moving it there through `anchoredPosition`
    // (screen-space canvases: what flies across the screen to a point of the interface).
    [[nodiscard]] Vec2 screenPosition() const;
    void setScreenPosition(Vec2 pixels);  // nothing under a parent scaled to zero
    // Corners in world space (world-space canvases; screen-space ones give z = 0 and pixel x, y),
    // bottom-left, top-left, top-right, bottom-right.
    void worldCorners(Vec3 out[4]) const;

    // The outermost canvas above (or on) this object, or nullptr. Kept until the object tree changes
    // (a parent, a component added or removed), since every placement asks for it.
    [[nodiscard]] Canvas* canvas() const;

    // Maps points around an element's pivot to canvas units: canvas = origin + scale * local.
    struct Placement {
        Vec2 origin{0, 0};
        Vec2 scale{1, 1};
        [[nodiscard]] Vec2 apply(Vec2 local) const noexcept { return origin + scale * local; }
    };
    [[nodiscard]] Placement placement() const;

private:
    mutable Canvas* canvas_ = nullptr;
    mutable std::uint64_t canvasAt_ = 0;  // the hierarchy version canvas_ was found at
};

}  // namespace engine::ui
