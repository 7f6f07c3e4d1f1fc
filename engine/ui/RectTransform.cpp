/*
 * Computes where UI elements lie from their anchors, pivots and scales. place() recurses up to the
 * root canvas and combines the placements on the way back down; the rectangle and corner queries
 * build on it and convert canvas units to pixels or world space. The root canvas is cached per
 * hierarchy version, while rectangles are worked out anew on each call.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/object/GameObject.h"
#include "engine/object/HierarchyVersion.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {
namespace {

// The placement of an element and its own rectangle around its pivot, found by walking up to the root
// canvas. Objects without a RectTransform in between pass their parent's rectangle through.
RectTransform::Placement place(const Transform& t, const Canvas* root, Rect& localRect) {
    const GameObject& go = t.gameObject();
    const auto* rt = go.getComponent<RectTransform>();
    if (root && &go == &root->gameObject()) {
        if (root->renderMode == RenderMode::WorldSpace) {
            // rect() starts from the canvas's parent, so this does not recurse into the same
            // object.
            localRect = rt ? rt->rect() : Rect{root->size() * -0.5f, root->size() * 0.5f};
        } else {
            localRect = {{0, 0}, root->size()};  // the screen drives a screen-space canvas
        }
        // Canvas units start here, so the canvas's own position and scale are not applied.
        return {};
    }
    Rect parentRect;
    RectTransform::Placement parent;
    if (t.parent())
        parent = place(*t.parent(), root, parentRect);
    else
        parentRect = {{0, 0}, currentScreenSize()};
    if (!rt) {
        localRect = parentRect;
        return parent;
    }
    const Vec2 span = parentRect.size();
    // With a parent of 200 x 100 at (0, 0), anchors (0, 0) to (1, 1), pivot (0.5, 0.5), no offset
    // and sizeDelta (-20, -10), the pivot lands at (100, 50), the size is 180 x 90 and localRect
    // runs from (-90, -45) to (90, 45).
    const Vec2 aMin = parentRect.min + span * rt->anchorMin;
    const Vec2 aMax = parentRect.min + span * rt->anchorMax;
    const Vec2 pivotAt = aMin + (aMax - aMin) * rt->pivot + rt->anchoredPosition;
    const Vec2 size = span * (rt->anchorMax - rt->anchorMin) + rt->sizeDelta;
    localRect = {-size * rt->pivot, size * (Vec2(1, 1) - rt->pivot)};
    const Vec3& s = t.localScale();
    // The element's own scale goes into the placement and not into localRect, so it affects the
    // element's corners and children but not its size.
    return {parent.apply(pivotAt), parent.scale * Vec2(s.x, s.y)};
}

}  // namespace

void RectTransform::reflect(TypeBuilder<RectTransform>& b) {
    b.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

void RectTransform::fillParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

Rect RectTransform::rect() const {
    // The anchors' span comes from the parent, so the size needs the parent's rectangle.
    Rect parentRect;
    const Transform* parent = transform().parent();
    if (parent)
        place(*parent, canvas(), parentRect);
    else
        parentRect = {{0, 0}, currentScreenSize()};
    // A screen-space root canvas takes its size from the screen, whatever its anchors say.
    if (const Canvas* c = canvas(); c && &c->gameObject() == &gameObject() && c->renderMode != RenderMode::WorldSpace) {
        return {{0, 0}, c->size()};
    }
    const Vec2 size = parentRect.size() * (anchorMax - anchorMin) + sizeDelta;
    return {-size * pivot, size * (Vec2(1, 1) - pivot)};
}

RectTransform::Placement RectTransform::placement() const {
    Rect local;
    return place(transform(), canvas(), local);
}

Rect RectTransform::canvasRect() const {
    Rect local;
    const Placement p = place(transform(), canvas(), local);
    const Vec2 a = p.apply(local.min), b = p.apply(local.max);
    // A negative scale swaps the corners, so they are sorted again.
    return {glm::min(a, b), glm::max(a, b)};
}

Rect RectTransform::screenRect() const {
    const Canvas* c = canvas();
    const Rect r = canvasRect();
    if (!c) return r;
    if (c->renderMode != RenderMode::WorldSpace) return {r.min * c->scaleFactor(), r.max * c->scaleFactor()};
    // Projection can skew the rectangle, so all four corners are projected and their bounding box
    // is returned.
    const Vec2 corners[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
    Rect out{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    for (const Vec2& corner : corners) {
        const auto s = c->canvasToScreen(corner);
        // One corner that cannot be projected drops the whole result.
        if (!s) return {};
        out.min = glm::min(out.min, *s);
        out.max = glm::max(out.max, *s);
    }
    return out;
}

Vec2 RectTransform::screenPosition() const {
    const Canvas* c = canvas();
    return placement().origin * (c ? c->scaleFactor() : 1.0f);
}

void RectTransform::setScreenPosition(Vec2 pixels) {
    const Canvas* c = canvas();
    Rect parentRect;
    // The parent's scale is used, not the element's own, because anchoredPosition is measured in
    // the parent's units.
    const Vec2 parentScale = transform().parent() ? place(*transform().parent(), c, parentRect).scale : Vec2(1, 1);
    const Vec2 pixelsPerUnit = parentScale * (c ? c->scaleFactor() : 1.0f);
    // A zero scale has no inverse, so the element stays where it is.
    if (pixelsPerUnit.x == 0 || pixelsPerUnit.y == 0) return;
    // With 2 pixels per unit, a target 30 pixels to the right adds 15 units.
    anchoredPosition += (pixels - screenPosition()) / pixelsPerUnit;
}

void RectTransform::worldCorners(Vec3 out[4]) const {
    const Canvas* c = canvas();
    const Rect r = canvasRect();
    // Bottom-left, top-left, top-right, bottom-right in canvas axes.
    const Vec2 corners[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
    for (int i = 0; i < 4; ++i) {
        if (c && c->renderMode == RenderMode::WorldSpace)
            out[i] = c->canvasToWorld(corners[i]);
        else
            out[i] = Vec3(c ? corners[i] * c->scaleFactor() : corners[i], 0);
    }
}

Canvas* RectTransform::canvas() const {
    if (canvasAt_ == hierarchyVersion()) return canvas_;
    Canvas* found = nullptr;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        // Keeps overwriting on the way up, so the outermost canvas wins over nested ones.
        if (auto* c = t->gameObject().getComponent<Canvas>()) found = c;
    }
    // A missing canvas is cached as well, until the hierarchy version changes.
    canvas_ = found;
    canvasAt_ = hierarchyVersion();
    return found;
}

}  // namespace engine::ui
