/*
 * Converts between screen, canvas and world positions, and works out how large a canvas is. Screen
 * modes rest on one scale factor: size and screenToCanvas divide by it, canvasToScreen multiplies.
 * A WorldSpace canvas has factor 1 and reaches the screen through its transform and the main
 * camera instead.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

Vec2 currentScreenSize() {
    Engine* e = Engine::tryCurrent();
    return e ? e->input().screenSize() : InputSystem::kHeadlessScreen;
}

void Canvas::reflect(TypeBuilder<Canvas>& b) {
    b.field("renderMode", &Canvas::renderMode)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

float Canvas::scaleFactor() const {
    if (renderMode == RenderMode::WorldSpace) return 1;
    const Vec2 screen = currentScreenSize();
    // Log2 of a zero or negative ratio is not finite, and callers divide by the result, so
    // unusable sizes fall back to 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // Blending in log space keeps a screen twice as wide and half as high at scale 1 for match 0.5.
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    const float match = math::clamp01(matchWidthOrHeight);
    // Match 0 follows width, 1 height. A 1600x600 screen against 800x600 at 0.5 blends exponents 1
    // and 0 into 2^0.5, about 1.41.
    return std::exp2(logW + (logH - logW) * match);
}

Vec2 Canvas::size() const {
    if (renderMode == RenderMode::WorldSpace) {
        const auto* rt = getComponent<RectTransform>();
        return rt ? rt->rect().size() : referenceResolution;
    }
    return currentScreenSize() / scaleFactor();
}

bool Canvas::isRootCanvas() const { return &const_cast<Canvas*>(this)->rootCanvas() == this; }

Canvas& Canvas::rootCanvas() {
    Canvas* found = this;
    // Climbs to the top without stopping at the first match, so the outermost canvas wins.
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        if (auto* c = t->gameObject().getComponent<Canvas>()) found = c;
    }
    return *found;
}

std::optional<Vec2> Canvas::canvasToScreen(Vec2 point) const {
    if (renderMode != RenderMode::WorldSpace) return point * scaleFactor();
    const Camera* camera = Camera::main();
    if (!camera) return std::nullopt;
    const Vec3 s = camera->worldToScreenPoint(canvasToWorld(point), currentScreenSize());
    if (s.z <= 0) return std::nullopt;
    return Vec2(s.x, s.y);
}

// Undoes canvasToScreen for screen modes only; in WorldSpace the point comes back unchanged.
Vec2 Canvas::screenToCanvas(Vec2 screen) const { return screen / scaleFactor(); }

Vec3 Canvas::canvasToWorld(Vec2 point) const { return transform().transformPoint(Vec3(point, 0)); }

}  // namespace engine::ui
