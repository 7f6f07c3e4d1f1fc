/*
 * Shows the clock, best time and speed over the game while a run is being driven. Each frame
 * update() asks runHudLines() for the text: an empty result hides the canvas, otherwise the
 * strings go into the labels that build() made on the first update. Visibility and content come
 * from the same call, so they cannot disagree. shown_ mirrors the root's active flag, which is why
 * build() leaves the root inactive, matching the initial false.
 */
#include "app/desktop/RunHud.h"

#include <cmath>
#include <string>

#include "app/desktop/OverlayCanvas.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "platform/vehicle/VehicleController.h"
#include "play/GameManager.h"
#include "play/PlatformHud.h"
#include "play/RateUsPrompt.h"
#include "play/RunPanels.h"
#include "replay/BestTimes.h"
#include "replay/RunRecorder.h"

namespace app::desktop {

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

constexpr int kHudOrder = 50;  // above the game's canvases, below the ad overlay
constexpr float kKmhPerMetrePerSecond = 3.6f;

bool showing(const engine::Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

// One point serves as anchor and pivot, so the box hangs by it from the same point of its parent:
// {1, 0} at {-20, 44} puts the bottom right corner 20 left of and 44 above the parent's.
GameObject& box(const char* name, GameObject& parent, Vec2 anchor, Vec2 at, Vec2 size) {
    GameObject* o = GameObject::create(name, &parent.transform());
    auto& r = o->addComponent<ui::RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = anchor;
    r.anchoredPosition = at;
    r.sizeDelta = size;
    auto& backing = o->addComponent<ui::Image>();
    backing.color = {0.05f, 0.07f, 0.1f, 0.55f};  // the figures stay readable over sky and snow alike
    backing.raycastTarget = false;
    return *o;
}

ui::Text& label(GameObject& parent, Vec2 anchor, Vec2 at, Vec2 size, int font, engine::Color color,
                ui::TextAnchor align) {
    GameObject* o = GameObject::create("Text", &parent.transform());
    auto& r = o->addComponent<ui::RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = anchor;
    r.anchoredPosition = at;
    r.sizeDelta = size;
    auto& t = o->addComponent<ui::Text>();
    t.fontSize = font;
    t.color = color;
    t.alignment = align;
    t.raycastTarget = false;
    return t;
}

}  // namespace

std::optional<RunHudLines> runHudLines() {
    game::GameManager* g = game::GameManager::Instance();
    const game::RunPanels* panels = game::RunPanels::Instance();
    if (!g || !panels || !panels->playing() || !g->vehicleObj) return std::nullopt;
    const game::RateUsPrompt* rate = game::RateUsPrompt::Instance();
    if (panels->paused() || panels->completed() || panels->failed() || (rate && rate->showing())) return std::nullopt;
    RunHudLines lines;
    const game::RunRecorder* recorder = game::RunRecorder::Instance();
    // Without a recorder the clock shows zero seconds.
    lines.clock = game::best::format(game::best::toMilliseconds(recorder ? recorder->runSeconds() : 0));
    // Best times are looked up by level and vehicle together, so both switch to the testing fields
    // at once.
    const int level = g->isTestingMode ? g->levelNoForTesting : g->currentLevel;
    const int vehicle = g->isTestingMode ? g->vehicleNoTesting : g->currentVehicle;
    const auto best = game::best::milliseconds(level, vehicle);
    lines.best = "BEST " + (best ? game::best::format(*best) : std::string("--"));
    if (!game::PlatformHud::hidesTouchControls()) return lines;  // the phone's pedals are bottom right
    const auto* body = g->vehicleObj->getComponent<platform::VehicleController>();
    // Reversing reads as a positive speed, and a vehicle without a controller reads 0. At 24.2 m/s
    // this gives 87.12, shown as "87".
    const float kmh = body ? std::abs(body->speed()) * kKmhPerMetrePerSecond : 0;
    lines.speed = std::to_string(static_cast<int>(std::lround(kmh)));
    return lines;
}

void RunHud::build() {
    GameObject* root = &makeOverlayCanvas("RunHud", kHudOrder);
    root_ = root;

    // Top middle, between the coins and the camera buttons and above the nitro bar.
    GameObject& timing = box("Clock", *root, {0.5f, 1}, {0, -14}, {300, 104});
    // In the box of 104 the clock covers 2 to 64 from the top and the best time 66 to 100, so they
    // do not overlap.
    clock_ = &label(timing, {0.5f, 1}, {0, -2}, {300, 62}, 46, {1, 1, 1, 1}, ui::TextAnchor::MiddleCenter);
    best_ = &label(timing, {0.5f, 0}, {0, 4}, {300, 34}, 22, {1, 0.85f, 0.3f, 1}, ui::TextAnchor::MiddleCenter);

    // Bottom right, above the key hints.
    GameObject& gauge = box("Speed", *root, {1, 0}, {-20, 44}, {220, 88});
    gauge_ = &gauge;
    // The figure ends at x = 140, where the unit's label begins, and the two align toward that
    // edge, so the number grows leftward.
    speed_ = &label(gauge, {0, 0.5f}, {10, 0}, {130, 80}, 54, {1, 1, 1, 1}, ui::TextAnchor::MiddleRight);
    label(gauge, {1, 0.5f}, {-10, -10}, {70, 40}, 22, {0.75f, 0.85f, 1, 1}, ui::TextAnchor::MiddleLeft).text = "km/h";
    root->setActive(false);
}

void RunHud::show(bool on) {
    if (on == shown_) return;  // touched only on a change: activation is not free
    shown_ = on;
    root_->setActive(on);
}

void RunHud::update() {
    if (!root_) build();
    const auto lines = runHudLines();
    show(lines.has_value());
    if (!lines) return;
    clock_->text = lines->clock;
    best_->text = lines->best;
    speed_->text = lines->speed;
    // The two flags are equal just when the gauge is in the wrong state: active with no speed, or
    // inactive with one.
    if (gauge_->activeSelf() == lines->speed.empty()) gauge_->setActive(!lines->speed.empty());
}

}  // namespace app::desktop
