/*
 * Turns the input system's touches and mouse state into handler calls on scene objects. process()
 * keeps one Pointer per finger id and one for the mouse, and passes their changes to the press,
 * move and release methods. These hit test the position, update the hover chain and then deliver
 * events through execute(). Hit testing walks a cached drawing order from the top down. Targets
 * are kept in Refs between events, because a handler may destroy them, and a delivery that reached
 * a handler goes into the bounded history.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/object/HierarchyVersion.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {

// The nearest object, from `from` up through its parents, with an active and enabled handler of type H.
template <class H>
GameObject* findHandler(GameObject* from) {
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            // The object is returned rather than the component, since execute() then calls every
            // handler of that type on it.
            if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return &t->gameObject();
        }
    }
    return nullptr;
}

// Delivers to every active, enabled handler of type H on the object itself; true when one took it.
template <class H, class F>
bool execute(GameObject* target, const char* what, F&& call) {
    if (!target || !target->activeInHierarchy()) return false;
    std::vector<Ref<Component>> handlers;  // a handler may add or destroy components
    for (const auto& c : target->components()) {
        if (dynamic_cast<H*>(c.get())) handlers.emplace_back(c.get());
    }
    bool delivered = false;
    for (const auto& ref : handlers) {
        Component* c = ref.get();
        // Checked again right before the call, as an earlier handler may have destroyed or
        // disabled this component.
        if (!c || !c->isActiveAndEnabled()) continue;
        // Set before the call, so a handler that throws still counts as having taken the event,
        // and the loop goes on to the next one.
        delivered = true;
        try {
            call(*dynamic_cast<H*>(c));
        } catch (...) {
            reportCallbackError(c, what, std::current_exception());
        }
    }
    return delivered;
}

// Drawing order: the root canvas's sortingOrder, then the sibling path from the scene (scenes in open
// order), so a parent draws before its children and a later sibling after an earlier one.
struct DrawKey {
    int sortingOrder = 0;
    std::vector<int> path;
    friend bool operator<(const DrawKey& a, const DrawKey& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        // Paths compare element by element and a prefix sorts first: {0, 1} < {0, 1, 0} < {0, 2},
        // which is parent, child, later sibling.
        return a.path < b.path;
    }
};

// Fills the sort key, or returns false when the graphic has no root canvas or that canvas is
// inactive or disabled; ordered() then leaves the graphic out.
bool drawKey(const Graphic& g, const std::vector<Scene*>& scenes, DrawKey& out) {
    const Canvas* canvas = g.canvas();
    if (!canvas || !canvas->isActiveAndEnabled()) return false;
    out.sortingOrder = canvas->sortingOrder;
    out.path.clear();
    // Collected from the graphic upwards and reversed at the end. Sibling 2 under root object 0 of
    // the second scene pushes 2, 0, 1 and ends as {1, 0, 2}. A scene that is not in the list gets
    // the index one past the last and sorts after the others.
    for (const Transform* t = &g.transform(); t; t = t->parent()) out.path.push_back(t->siblingIndex());
    const auto scene = std::find(scenes.begin(), scenes.end(), g.gameObject().scene());
    out.path.push_back(static_cast<int>(scene - scenes.begin()));
    std::reverse(out.path.begin(), out.path.end());
    return true;
}

}  // namespace

void EventSystem::addGraphic(Graphic& graphic) {
    std::erase_if(graphics_, [](const Ref<Graphic>& g) { return !g; });
    graphics_.emplace_back(&graphic);
    // Marks the order as stale so that the next ordered() rebuilds it; this relies on
    // hierarchyVersion() not being 0.
    orderAt_ = 0;
}

void EventSystem::removeGraphic(Graphic& graphic) {
    std::erase_if(graphics_, [&](const Ref<Graphic>& g) { return !g || g.get() == &graphic; });
    orderAt_ = 0;
}

const std::vector<Graphic*>& EventSystem::ordered() const {
    bool fresh = orderAt_ == hierarchyVersion();
    // The canvases are raw pointers, so they are read only while the version still matches;
    // otherwise fresh is already false and the loop does not run.
    for (size_t i = 0; fresh && i < orderSortings_.size(); ++i) {
        fresh = orderSortings_[i].first->sortingOrder == orderSortings_[i].second;
    }
    if (fresh) return order_;
    std::vector<std::pair<DrawKey, Graphic*>> keyed;
    orderSortings_.clear();
    const auto scenes = Engine::current().scenes().allScenes();
    for (const auto& ref : graphics_) {
        Graphic* g = ref.get();
        if (!g || !g->isActiveAndEnabled()) continue;
        DrawKey key;
        if (!drawKey(*g, scenes, key)) continue;
        keyed.emplace_back(std::move(key), g);
        const Canvas* canvas = g->canvas();
        // Each canvas is noted once, however many graphics it has, to keep the staleness check
        // above short.
        const bool known =
            std::any_of(orderSortings_.begin(), orderSortings_.end(), [&](const auto& s) { return s.first == canvas; });
        if (!known) orderSortings_.emplace_back(canvas, canvas->sortingOrder);
    }
    // Graphics with equal keys, such as two on one object, keep the order they were registered in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    order_.clear();
    for (const auto& entry : keyed) order_.push_back(entry.second);
    orderAt_ = hierarchyVersion();
    return order_;
}

// Hands out a copy, so a later rebuild does not change the caller's list while it is being walked.
std::vector<Graphic*> EventSystem::graphicsInDrawingOrder() const { return ordered(); }

std::vector<Graphic*> EventSystem::raycastAll(Vec2 screenPoint) const {
    std::vector<Graphic*> out;
    const std::vector<Graphic*>& all = ordered();
    // The order is bottom first, so walking it backwards yields the topmost graphic first.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->raycastTarget) continue;
        const RectTransform* rt = (*it)->rectTransform();
        if (rt && rt->screenRect().contains(screenPoint)) out.push_back(*it);
    }
    return out;
}

GameObject* EventSystem::raycast(Vec2 screenPoint) const {
    const std::vector<Graphic*>& all = ordered();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->raycastTarget) continue;
        const RectTransform* rt = (*it)->rectTransform();
        // Stops at the first match, unlike raycastAll(), because only the topmost target receives
        // pointer events.
        if (rt && rt->screenRect().contains(screenPoint)) return &(*it)->gameObject();
    }
    return nullptr;
}

GameObject* EventSystem::hitTest(Pointer& p, Vec2 position) const {
    // Noted before any handler runs. If a handler then changes the tree, hitAt falls behind the
    // current version and process() tests a resting mouse again next frame.
    p.hitAt = hierarchyVersion();
    return raycast(position);
}

// A touch has an entry only from Began until it ends, and the mouse only once it has been used, so
// other ids give false.
bool EventSystem::isPointerOverUi(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.hit;
}

void EventSystem::process(const InputSystem& input) {
    for (const Touch& t : input.touches()) {
        switch (t.phase) {
            case TouchPhase::Began: {
                Pointer& p = pointers_[t.fingerId];
                // Drops whatever an earlier touch with the same finger id left in the map.
                p = Pointer{};
                p.id = t.fingerId;
                pressPointer(p, t.position);
                break;
            }
            case TouchPhase::Moved:
                // Looked up without inserting, so a touch whose Began was not handled here is
                // ignored.
                if (auto it = pointers_.find(t.fingerId); it != pointers_.end()) movePointer(it->second, t.position);
                break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: {
                auto it = pointers_.find(t.fingerId);
                if (it == pointers_.end()) break;
                Pointer& p = it->second;
                // The last stretch is delivered as a move first, so a drag gets its final delta
                // before it ends.
                if (t.position != p.position) movePointer(p, t.position);
                // A cancelled touch still gets its pointer up and end of drag, but no click.
                if (t.phase == TouchPhase::Canceled) p.eligibleForClick = false;
                releasePointer(p, t.position);
                // A lifted finger is over nothing, so the hovered objects get their exit events
                // before the pointer is forgotten.
                hover(p, nullptr);
                pointers_.erase(it);
                break;
            }
        }
    }

    const bool mouseUsed =
        input.mouseDelta() != Vec2(0, 0) || input.held(KeyCode::Mouse0) || input.wentUp(KeyCode::Mouse0);
    // Stays true once set, so a mouse that later rests is still followed.
    mouseSeen_ = mouseSeen_ || mouseUsed;
    if (!mouseSeen_) return;
    Pointer& mouse = pointers_[kMousePointerId];
    mouse.id = kMousePointerId;
    // A resting mouse over an unchanged interface hits what it hit last frame.
    if (input.mousePosition() != mouse.position || mouse.hitAt != hierarchyVersion()) {
        movePointer(mouse, input.mousePosition());
    }
    // The press comes after the move and before the release, so a button that goes down and up
    // within one frame still makes a full click.
    if (input.wentDown(KeyCode::Mouse0)) pressPointer(mouse, input.mousePosition());
    if (input.wentUp(KeyCode::Mouse0) && mouse.pressed) releasePointer(mouse, input.mousePosition());
}

// Takes a snapshot of the pointer; objects destroyed since then come out as nullptr. clickCount
// stays 0 except where releasePointer() sets it for a click.
PointerEvent EventSystem::eventFor(const Pointer& p, Vec2 delta) const {
    PointerEvent e;
    e.pointerId = p.id;
    e.position = p.position;
    e.delta = delta;
    e.pressPosition = p.pressPosition;
    e.dragging = p.dragging;
    e.hit = p.hit.get();
    e.pressTarget = p.press.get();
    return e;
}

void EventSystem::record(UiEventType type, const Pointer& p, GameObject* target) {
    history_.push_back({type, p.id, Ref<GameObject>(target), p.position});
    ++recorded_;
    // The 257th record pushes out the oldest, while recorded_ keeps counting.
    if (history_.size() > kHistoryLength) history_.pop_front();
}

// Compares the old and new chains of hit object and parents, and notifies only the differences.
// Going from button A to button B in one panel sends exit to A and enter to B; the panel is in
// both chains and hears nothing.
void EventSystem::hover(Pointer& p, GameObject* hit) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) chain.emplace_back(&t->gameObject());
    if (chain == p.hovered) return;
    const PointerEvent e = eventFor(p, {0, 0});
    // The new chain is stored before any handler runs, and the loops use local copies, so handlers
    // cannot disturb the iteration.
    const auto old = std::exchange(p.hovered, chain);
    for (const auto& ref : old) {
        GameObject* o = ref.get();
        if (!o || std::find(chain.begin(), chain.end(), ref) != chain.end()) continue;
        if (execute<PointerExitHandler>(o, "onPointerExit", [&](PointerExitHandler& h) { h.onPointerExit(e); })) {
            record(UiEventType::PointerExit, p, o);
        }
    }
    for (const auto& ref : chain) {
        GameObject* o = ref.get();
        if (!o || std::find(old.begin(), old.end(), ref) != old.end()) continue;
        if (execute<PointerEnterHandler>(o, "onPointerEnter", [&](PointerEnterHandler& h) { h.onPointerEnter(e); })) {
            record(UiEventType::PointerEnter, p, o);
        }
    }
}

void EventSystem::pressPointer(Pointer& p, Vec2 position) {
    p.position = position;
    p.pressPosition = position;
    p.pressed = true;
    p.dragging = false;
    p.eligibleForClick = true;
    GameObject* hit = hitTest(p, position);
    p.hit = hit;
    hover(p, hit);
    GameObject* press = findHandler<PointerDownHandler>(hit);
    if (press) {
        // Set before the event is built, so that pressTarget already names this object.
        p.press = press;
        const PointerEvent e = eventFor(p, {0, 0});
        if (execute<PointerDownHandler>(press, "onPointerDown", [&](PointerDownHandler& h) { h.onPointerDown(e); })) {
            record(UiEventType::PointerDown, p, press);
        }
    } else {
        // A control that only takes clicks is still the one pressed.
        p.press = findHandler<PointerClickHandler>(hit);
    }
    // Chosen independently of the press: a button inside a list can take the press while the list
    // becomes the drag target. An object needs a DragHandler to be found; a BeginDragHandler alone
    // is not enough.
    p.drag = findHandler<DragHandler>(hit);
}

void EventSystem::movePointer(Pointer& p, Vec2 position) {
    // Must be taken before the stored position is overwritten.
    const Vec2 delta = position - p.position;
    p.position = position;
    GameObject* hit = hitTest(p, position);
    p.hit = hit;
    hover(p, hit);
    GameObject* drag = p.drag.get();
    if (!p.pressed || !drag) return;
    // Measured from the press point, not per step. Pressed at (100, 100), a move to (106, 100) is
    // 6 pixels and does nothing; a further move to (106, 108) is 10 pixels away and begins the
    // drag.
    if (!p.dragging && glm::length(position - p.pressPosition) >= kDragThreshold) {
        p.dragging = true;
        const PointerEvent e = eventFor(p, delta);
        if (execute<BeginDragHandler>(drag, "onBeginDrag", [&](BeginDragHandler& h) { h.onBeginDrag(e); })) {
            record(UiEventType::BeginDrag, p, drag);
        }
        // Dragging something other than what was pressed (a list behind its buttons) ends the press.
        if (GameObject* press = p.press.get(); press && press != drag) {
            if (execute<PointerUpHandler>(press, "onPointerUp", [&](PointerUpHandler& h) { h.onPointerUp(e); })) {
                record(UiEventType::PointerUp, p, press);
            }
            // Without this the release would send a second pointer up. When the pressed object is
            // itself the drag target, the press is kept and can still end in a click.
            p.press.reset();
            p.eligibleForClick = false;
        }
    }
    // The move that begins the drag also sends onDrag with its own delta, (0, 8) in the example
    // above. p.drag is checked again because the handlers before this may have destroyed it.
    if (p.dragging && delta != Vec2(0, 0) && p.drag) {
        const PointerEvent e = eventFor(p, delta);
        if (execute<DragHandler>(p.drag.get(), "onDrag", [&](DragHandler& h) { h.onDrag(e); })) {
            record(UiEventType::Drag, p, p.drag.get());
        }
    }
}

void EventSystem::releasePointer(Pointer& p, Vec2 position) {
    p.position = position;
    GameObject* hit = hitTest(p, position);
    p.hit = hit;
    // Built while p.dragging still holds, so the up, click and end handlers can tell that a drag
    // was in progress.
    PointerEvent e = eventFor(p, {0, 0});
    GameObject* press = p.press.get();
    if (press && execute<PointerUpHandler>(press, "onPointerUp", [&](PointerUpHandler& h) { h.onPointerUp(e); })) {
        record(UiEventType::PointerUp, p, press);
    }
    // The handler may have destroyed or hidden things: look again.
    press = p.press.get();
    // The nearest click handler under the release point must be the pressed object itself;
    // releasing over another child of the same button still counts.
    if (press && p.eligibleForClick && press == findHandler<PointerClickHandler>(hit)) {
        e.clickCount = 1;
        if (execute<PointerClickHandler>(press, "onPointerClick",
                                         [&](PointerClickHandler& h) { h.onPointerClick(e); })) {
            record(UiEventType::PointerClick, p, press);
        }
    }
    if (p.dragging && p.drag) {
        GameObject* drag = p.drag.get();
        if (execute<EndDragHandler>(drag, "onEndDrag", [&](EndDragHandler& h) { h.onEndDrag(e); })) {
            record(UiEventType::EndDrag, p, drag);
        }
    }
    // Cleared only after the deliveries, which read these fields. The hit and the hover chain
    // stay, as a mouse remains over its target after release.
    p.pressed = false;
    p.dragging = false;
    p.eligibleForClick = false;
    p.press.reset();
    p.drag.reset();
}

}  // namespace engine::ui
