/*
 * Polls two keys once per update and calls the pointer handlers on the component's own object
 * directly, so the event system's pointers and history take no part; it is asked only for a
 * raycast before a press. The pressed_ flag ties the calls together: a down is followed by one up,
 * and by a click only when the keys were let go rather than the component disabled.
 */
#include "engine/ui/KeyShortcut.h"

#include <vector>

#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

// Climbs from the hit object through its parents, so a hit on a child, such as a label on a
// button, counts as the target. A null hit gives false.
bool within(const GameObject* hit, const GameObject& target) {
    for (const GameObject* o = hit; o;) {
        if (o == &target) return true;
        const Transform* parent = o->transform().parent();
        o = parent ? &parent->gameObject() : nullptr;
    }
    return false;
}

PointerEvent eventAt(GameObject& target) {
    PointerEvent e;
    e.pointerId = kKeyPointerId;
    // Without a RectTransform both positions stay at 0,0.
    if (const auto* r = target.getComponent<RectTransform>()) e.position = e.pressPosition = r->screenRect().center();
    e.hit = &target;
    e.pressTarget = &target;
    e.clickCount = 1;
    return e;
}

// To every active, enabled handler of that kind on the control (a handler may change the components).
template <class Handler, class Call>
void deliver(GameObject& target, Call call) {
    std::vector<Ref<Component>> handlers;
    for (const auto& c : target.components()) {
        if (dynamic_cast<Handler*>(c.get())) handlers.emplace_back(c.get());
    }
    for (const auto& ref : handlers) {
        Component* c = ref.get();
        if (c && c->isActiveAndEnabled()) call(*dynamic_cast<Handler*>(c));
    }
}

}  // namespace

void KeyShortcut::reflect(TypeBuilder<KeyShortcut>& b) {
    b.field("key", &KeyShortcut::key).field("padKey", &KeyShortcut::padKey);
}

bool KeyShortcut::reachable() const {
    const auto* r = gameObject().getComponent<RectTransform>();
    if (!r || r->screenRect().empty()) return false;
    return within(Engine::current().eventSystem().raycast(r->screenRect().center()), gameObject());
}

void KeyShortcut::update() {
    const InputSystem& in = Engine::current().input();
    auto down = [&](KeyCode k) { return k != KeyCode::None && in.wentDown(k); };
    auto held = [&](KeyCode k) { return k != KeyCode::None && in.held(k); };
    // Reachability is tested only here, so a control covered while held still gets its release and
    // click. With both keys down, the release waits until neither is held.
    if (!pressed_ && (down(key) || down(padKey)) && reachable()) {
        pressed_ = true;
        const PointerEvent e = eventAt(gameObject());
        deliver<PointerDownHandler>(gameObject(), [&](PointerDownHandler& h) { h.onPointerDown(e); });
    } else if (pressed_ && !held(key) && !held(padKey)) {
        release(true);
    }
}

void KeyShortcut::onDisable() {
    if (pressed_) release(false);  // hidden while held: the control is let go, not clicked
}

void KeyShortcut::release(bool click) {
    // Cleared before the handlers run: if one disables this component, onDisable() finds nothing
    // pressed and sends no second up.
    pressed_ = false;
    const PointerEvent e = eventAt(gameObject());
    deliver<PointerUpHandler>(gameObject(), [&](PointerUpHandler& h) { h.onPointerUp(e); });
    if (click) deliver<PointerClickHandler>(gameObject(), [&](PointerClickHandler& h) { h.onPointerClick(e); });
}

}  // namespace engine::ui
