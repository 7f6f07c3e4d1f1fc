/*
 * Lets a gamepad work the on-screen buttons by moving a focus between them and turning its A and B
 * buttons into a mouse click and Escape. Each update first releases what the last one pressed,
 * gives up the focus while the player drives or an ad is busy, then moves or picks the focus,
 * feeds presses and places the frame. Focus is held as an object and checked again at each use,
 * since a panel may cover it at any moment.
 */
#include "app/desktop/PadNavigator.h"

#include <cmath>
#include <limits>

#include "ads/AdScreen.h"
#include "app/desktop/OverlayCanvas.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Find.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "play/GameManager.h"
#include "play/RunPanels.h"
#include "vehicle/InputManager.h"

namespace app::desktop {

using engine::GameObject;
using engine::KeyCode;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

constexpr int kFocusOrder = 900;  // over the game and the HUD, under the ad overlay
constexpr float kStickPush = 0.6f;
constexpr float kBar = 4;  // the frame's width, reference pixels

// The pad steers the vehicle while the player drives; the menus have it otherwise.
bool driving() {
    // Without a game manager or run panels there is no drive, so the pad belongs to the menus.
    const game::GameManager* g = game::GameManager::Instance();
    const game::RunPanels* panels = game::RunPanels::Instance();
    if (!g || g->isGameOver || !panels) return false;
    return panels->playing() && !panels->paused() && game::InputManager::playerDrives();
}

ui::RectTransform* rectOf(const GameObject& o) { return o.getComponent<ui::RectTransform>(); }

// Climbs from the hit object to the root, so a hit on a button's label or icon counts as the
// button. A null hit gives false.
bool within(const GameObject* hit, const GameObject& target) {
    for (const GameObject* o = hit; o;) {
        if (o == &target) return true;
        const engine::Transform* parent = o->transform().parent();
        o = parent ? &parent->gameObject() : nullptr;
    }
    return false;
}

}  // namespace

void PadNavigator::build() {
    GameObject* root = &makeOverlayCanvas("PadFocus", kFocusOrder);
    root_ = root;
    GameObject* frame = GameObject::create("Frame", &root->transform());
    auto& r = frame->addComponent<ui::RectTransform>();
    // Anchored at the bottom-left corner, so showFrame can use a screen rectangle's minimum as the
    // position and its size as the size.
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    // Four bars along the inside of the frame's rectangle.
    const struct {
        Vec2 anchorMin, anchorMax, size;
    } bars[] = {{{0, 1}, {1, 1}, {0, kBar}},
                {{0, 0}, {1, 0}, {0, kBar}},
                {{0, 0}, {0, 1}, {kBar, 0}},
                {{1, 0}, {1, 1}, {kBar, 0}}};
    // The anchors stretch a bar along its edge, and the pivot at anchorMin makes its thickness
    // grow inward: the top bar hangs down from y = 1, the right one extends left from x = 1.
    for (const auto& b : bars) {
        GameObject* bar = GameObject::create("Bar", &frame->transform());
        auto& br = bar->addComponent<ui::RectTransform>();
        br.anchorMin = b.anchorMin;
        br.anchorMax = b.anchorMax;
        br.pivot = b.anchorMin;
        br.sizeDelta = b.size;
        auto& img = bar->addComponent<ui::Image>();
        img.color = {1, 0.82f, 0.25f, 1};
        img.raycastTarget = false;
    }
    frame->setActive(false);
    frame_ = frame;
}

bool PadNavigator::reachable(const ui::Button& b) const {
    const GameObject& o = b.gameObject();
    if (!o.activeInHierarchy() || !b.enabled()) return false;
    const ui::RectTransform* r = rectOf(o);
    if (!r) return false;
    const ui::Rect rect = r->screenRect();
    if (rect.empty()) return false;
    // What a click at its middle would meet: a modal's dimming or another panel over it keeps it out.
    return within(engine_.eventSystem().raycast(rect.center()), o);
}

ui::Button* PadNavigator::focusedButton() const {
    GameObject* o = focus_.get();
    ui::Button* b = o ? o->getComponent<ui::Button>() : nullptr;
    // A focused button that has been hidden, disabled or covered counts as no focus.
    return b && reachable(*b) ? b : nullptr;
}

// To the nearest reachable button that way; with nothing focused, to the largest (the screen's main one).
void PadNavigator::move(Vec2 direction) {
    const ui::Button* current = focusedButton();
    const Vec2 from = current ? rectOf(current->gameObject())->screenRect().center() : Vec2{0, 0};
    ui::Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (ui::Button* b : engine::findObjectsOfType<ui::Button>()) {
        if (b == current || !reachable(*b)) continue;
        const ui::Rect rect = rectOf(b->gameObject())->screenRect();
        float score = 0;
        if (!current) {
            // The screen's main button is its largest; of two alike, the first in reading order.
            score = -rect.size().x * rect.size().y + rect.center().x * 1e-3f - rect.center().y * 1e-6f;
        } else {
            const Vec2 d = rect.center() - from;
            const float along = d.x * direction.x + d.y * direction.y;
            // Drops buttons behind the current one or level with it, with a pixel to spare.
            if (along <= 1) continue;
            const float across = std::abs(d.x * direction.y - d.y * direction.x);
            if (across > along) continue;  // within 45 degrees of the way pushed
            // One in the same row (or column) first: a grid is walked along its lines.
            const ui::Rect here = rectOf(current->gameObject())->screenRect();
            const bool sideways = direction.x != 0;
            // The two rectangles' overlap on the axis across the push: heights for a sideways
            // move, widths for an upright one.
            const float lo = sideways ? std::max(rect.min.y, here.min.y) : std::max(rect.min.x, here.min.x);
            const float hi = sideways ? std::min(rect.max.y, here.max.y) : std::min(rect.max.x, here.max.x);
            // Pushing right, a button offset by (100, 30) in the same row scores 100 + 2 * 30 =
            // 160. One at (60, 50) outside the row scores 160 plus the penalty, which outweighs
            // ordinary screen distances, so the first wins.
            score = along + 2 * across + (hi > lo ? 0 : 1e5f);
        }
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    // With no candidate that way the focus stays where it was.
    if (best) focus_ = &best->gameObject();
}

void PadNavigator::showFrame() {
    const ui::Button* b = focusedButton();
    const bool on = b && engine_.input().gamepadInUse();
    if (frame_->activeSelf() != on) frame_->setActive(on);
    if (!on) return;
    const float scale = root_->getComponent<ui::Canvas>()->scaleFactor();
    const ui::Rect rect = rectOf(b->gameObject())->screenRect();
    ui::RectTransform* r = rectOf(*frame_);
    // Screen rectangles are in pixels, the canvas in its own units: at scale 2, pixel 400 is
    // position 200.
    r->anchoredPosition = rect.min / scale;
    r->sizeDelta = rect.size() / scale;
}

void PadNavigator::update() {
    if (!root_) build();
    engine::InputSystem& in = engine_.input();
    // A click and a back fed last frame end now, so each is one press.
    if (releaseMouse_) in.feedMouseButton(0, false);
    if (releaseEscape_) in.feedKey(KeyCode::Escape, false);
    releaseMouse_ = releaseEscape_ = false;

    // Comes after the releases above: a click that started a drive or an ad would otherwise stay
    // held down.
    if (driving() || game::AdScreen::busy()) {
        focus_ = nullptr;
        showFrame();
        return;
    }
    const Vec2 stick{in.gamepadAxis(engine::GamepadAxis::LeftStickX), in.gamepadAxis(engine::GamepadAxis::LeftStickY)};
    // True only on the frame the stick crosses the threshold: 0.5 to 0.7 moves once, 0.7 to 0.8
    // does not, and it must fall back to 0.6 or less first. The sign folds both directions into
    // one test.
    auto pushed = [&](float now, float before, float sign) {
        return now * sign > kStickPush && before * sign <= kStickPush;
    };
    const struct {
        KeyCode button;
        bool stickEdge;
        Vec2 direction;
    } moves[] = {{KeyCode::GamepadDpadUp, pushed(stick.y, stick_.y, 1), {0, 1}},
                 {KeyCode::GamepadDpadDown, pushed(stick.y, stick_.y, -1), {0, -1}},
                 {KeyCode::GamepadDpadLeft, pushed(stick.x, stick_.x, -1), {-1, 0}},
                 {KeyCode::GamepadDpadRight, pushed(stick.x, stick_.x, 1), {1, 0}}};
    // Stored only now, as the table above compares with the previous value.
    stick_ = stick;
    for (const auto& m : moves) {
        // With nothing focused, the push just picks the main button and does not step away from
        // it.
        if (in.wentDown(m.button) || m.stickEdge) move(focusedButton() ? m.direction : Vec2{0, 0});
    }
    // Gives a newly opened screen a focus without a push, and before the A check so that a press
    // this frame has a target.
    if (!focusedButton() && in.gamepadInUse()) move({0, 0});
    if (in.wentDown(KeyCode::GamepadA)) {
        if (ui::Button* b = focusedButton()) {
            // The pointer moves first so that the press lands on the button; the release follows
            // at the next update.
            in.feedMouseMove(rectOf(b->gameObject())->screenRect().center());
            in.feedMouseButton(0, true);
            releaseMouse_ = true;
        }
    }
    if (in.wentDown(KeyCode::GamepadB)) {
        in.feedKey(KeyCode::Escape, true);
        releaseEscape_ = true;
    }
    // Last, so the frame shows the focus chosen in this update.
    showFrame();
}

}  // namespace app::desktop
