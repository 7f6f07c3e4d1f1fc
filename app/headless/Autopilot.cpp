#include "app/headless/Autopilot.h"

#include "app/headless/AdsSummary.h"

#include "app/headless/HeadlessRunner.h"
#include "app/headless/LevelStart.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include "core/RunEvents.h"
#include "core/SceneInstance.h"
#include "data/DatabaseManager.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/object/HierarchyVersion.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Find.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestDriver.h"
#include "platform/vehicle/VehicleController.h"
#include "play/GameManager.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/LevelInfo.h"
#include "play/UiObjectsContainer.h"
#include "play/pickups/AirScoreCounter.h"
#include "play/pickups/PickUp_Class.h"
#include "play/tutorial/TutorialLevelController.h"
#include "vehicle/AutoDrive.h"
#include "vehicle/InputManager.h"
#include "vehicle/nitro/VehicleNitro1.h"
#include "vehicle/stability/CarForceFullPositionAssigner.h"

namespace app {

using engine::Vec3;
namespace math = engine::math;

namespace {

constexpr const char* kHud = "Canvas/Gameplay";
// On-screen controls held by the phone driver; the desktop driver holds the fire button with the mouse.
constexpr const char* kPhoneButtons[6] = {"Canvas/Gameplay/Controls/Race",  "Canvas/Gameplay/Controls/Brake",
                                          "Canvas/Gameplay/Controls/Left",  "Canvas/Gameplay/Controls/Right",
                                          "Canvas/Gameplay/Controls/Nitro", "Canvas/Gameplay/Weapons/Shoot"};
enum Button { kRace, kBrake, kLeft, kRight, kNitroButton, kFireButton };
constexpr int kPulseFrames = 2;
// Full-lock taps saturate the tyres, so they turn the vehicle less than the share of time they are held
// suggests; the phone driver asks for this much more.
constexpr float kTapSteerGain = 3;
constexpr int kFirstFinger = 1;  // one finger a button, in the order of kPhoneButtons
constexpr int kTapFinger = 9;
constexpr float kStickDeadZone = 0.2f;  // just above the input axes' 0.19
constexpr float kLookahead = 6;         // metres at a standstill, growing with speed
constexpr float kTeleport = 8;          // metres in one frame: the vehicle was put somewhere else
constexpr float kOffCourseDrop = 1.5f;  // below the route this far and off its side: fallen off
constexpr float kOffCourseOffset = 10;  // metres beside the route: off the course whatever the height
constexpr float kOffCourseSeconds = 1.5f;
constexpr float kOverturnedSeconds = 1;

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The stick as a pad reports it, a 16-bit reading over 32767, so a recorded run can be played again on a
// real or virtual pad with the very same inputs.
float padReading(float value) {
    return static_cast<float>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f)) / 32767.0f;
}

// Splits the stick's small values into whole dead-zone steps over frames (the vehicle averages them), so a
// light steering correction is not lost inside the dead zone.
float quantise(float value, float& debt) {
    if (std::abs(value) >= kStickDeadZone) {
        debt = 0;
        return value;
    }
    debt += value;
    if (debt >= kStickDeadZone / 2) {
        debt -= kStickDeadZone;
        return kStickDeadZone;
    }
    if (debt <= -kStickDeadZone / 2) {
        debt += kStickDeadZone;
        return -kStickDeadZone;
    }
    return 0;
}

Vec3 pointAt(const std::vector<Vec3>& route, const std::vector<float>& lengths, float along) {
    if (along <= 0) return route.front();
    for (size_t i = 1; i < route.size(); ++i) {
        if (lengths[i] >= along) {
            const float span = lengths[i] - lengths[i - 1];
            const float t = span > 1e-4f ? (along - lengths[i - 1]) / span : 1.0f;
            return route[i - 1] + (route[i] - route[i - 1]) * t;
        }
    }
    // Past the last point: straight on along the last segment.
    const Vec3 last = route.back();
    const Vec3 dir = route.size() > 1 ? route.back() - route[route.size() - 2] : Vec3(0, 0, 1);
    const float len = std::max(1e-4f, flatDistance(dir, Vec3(0)));
    return last + dir * ((along - lengths.back()) / len);
}

}  // namespace

bool shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }

bool shownAt(const std::string& path) {
    engine::GameObject* o = engine::ui::UiTestDriver::find(path);
    return o && o->activeInHierarchy();
}

// ---- route geometry ---------------------------------------------------------------------------------

RouteProgress Autopilot::locate(const std::vector<Vec3>& route, Vec3 p, size_t from, size_t window) {
    RouteProgress best;
    float bestDistance = std::numeric_limits<float>::max();
    float start = 0;
    for (size_t i = 0; i + 1 < route.size() && i < from; ++i) start += flatDistance(route[i], route[i + 1]);
    float along = start;
    for (size_t i = from; i + 1 < route.size() && i < from + window; ++i) {
        const Vec3 a = route[i], b = route[i + 1];
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float len2 = dx * dx + dz * dz;
        const float len = std::sqrt(len2);
        const float t = len2 > 1e-6f ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0;
        const float cx = a.x + dx * t, cz = a.z + dz * t;
        const float d = std::hypot(p.x - cx, p.z - cz);
        if (d < bestDistance) {
            bestDistance = d;
            best.segment = i;
            best.along = along + len * t;
            // Positive to the right of the direction of travel.
            best.offset = len > 1e-4f ? ((p.x - a.x) * dz - (p.z - a.z) * dx) / len : d;
        }
        along += len;
    }
    return best;
}

float Autopilot::speedLimit(const std::vector<Vec3>& route, const std::vector<float>& lengths, float along,
                            float cornerGrip) {
    float limit = kCruiseSpeed;
    const float horizon = kCruiseSpeed * kCruiseSpeed / (2 * kBraking) + 10;
    for (size_t j = 1; j + 1 < route.size(); ++j) {
        const float ahead = lengths[j] - along;
        if (ahead < -5) continue;
        if (ahead > horizon) break;
        const Vec3 in = route[j] - route[j - 1], out = route[j + 1] - route[j];
        const float lin = std::hypot(in.x, in.z), lout = std::hypot(out.x, out.z);
        if (lin < 1e-3f || lout < 1e-3f) continue;
        const float cosTurn = std::clamp((in.x * out.x + in.z * out.z) / (lin * lout), -1.0f, 1.0f);
        const float turn = std::acos(cosTurn);
        if (turn < 0.02f) continue;
        // A bend laid as chords: the turn at a joint over the chords around it gives its radius.
        const float radius = 0.5f * (lin + lout) / turn;
        const float corner = std::sqrt(cornerGrip * radius);
        const float allowed = std::sqrt(corner * corner + 2 * kBraking * std::max(0.0f, ahead));
        limit = std::min(limit, allowed);
    }
    return limit;
}

// ---- driving ----------------------------------------------------------------------------------------

Autopilot::Autopilot(engine::Engine& engine) : engine_(engine) {
    const engine::Platform p = engine.application().platform();
    phone_ = p == engine::Platform::Android || p == engine::Platform::IPhone;
}

bool Autopilot::bind() {
    game::GameManager* g = game::GameManager::Instance();
    // The level is ready once it has placed the vehicle and hidden the loading overlay.
    if (!g || !g->levelInfo || !g->vehicleObj || shown(g->assetsAreaLoading)) return false;
    auto* route = g->levelInfo->gameObject().getComponentInChildren<game::AutoDrive>();
    auto* physics = g->vehicleObj->getComponent<platform::VehicleController>();
    if (!route || route->Points.size() < 2 || !physics) return false;
    vehicle_ = g->vehicleObj.get();
    physics_ = physics;
    nitro_ = vehicle_->getComponent<game::VehicleNitro1>();
    placement_ = vehicle_->getComponent<game::CarForceFullPositionAssigner>();
    for (size_t i = 0; i < route->Points.size(); ++i) route_.push_back(route->worldPoint(i));
    lengths_.assign(1, 0.0f);
    for (size_t i = 1; i < route_.size(); ++i) {
        lengths_.push_back(lengths_.back() + flatDistance(route_[i - 1], route_[i]));
    }
    // A tutorial comes with its level, so a level without one (even switched off) never gets one.
    levelHasTutorial_ = engine::findObjectOfType<game::TutorialLevelController>(true) != nullptr;
    lastPosition_ = vehicle_->transform().position();
    progress_ = locate(route_, lastPosition_, 0, route_.size());
    bestAlong_ = progress_.along;
    return true;
}

void Autopilot::drive() {
    if (route_.empty() && !bind()) return;
    const float dt = engine_.time().deltaTime > 0 ? engine_.time().deltaTime : engine_.time().unscaledDeltaTime;
    controls_ = decide(dt);
    feed(controls_);
}

Autopilot::Controls Autopilot::decide(float dt) {
    Controls c;
    game::GameManager* g = game::GameManager::Instance();
    if (!g || g->isGameOver || !vehicle_ || !physics_ || !vehicle_->activeInHierarchy()) return c;
    // The opening tour: hands off until it gives the player control.
    if (g->levelInfo && g->levelInfo->doesDependOnCutScene && g->levelInfo->cutSceneCamera &&
        g->levelInfo->cutSceneCamera->gameObject().activeInHierarchy()) {
        stuckFor_ = 0;
        return c;
    }
    followTutorial();

    const engine::Transform& t = vehicle_->transform();
    const Vec3 position = t.position();
    const bool moved = flatDistance(position, lastPosition_) > kTeleport;
    lastPosition_ = position;
    if (moved) {
        // Put back by a reset: find the route again from the start.
        progress_ = locate(route_, position, 0, route_.size());
        bestAlong_ = progress_.along;
        stuckFor_ = 0;
    } else {
        progress_ = locate(route_, position, progress_.segment > 0 ? progress_.segment - 1 : 0, 6);
    }

    followStunt(dt);
    if (stunt_ == Stunt::Flight || stunt_ == Stunt::Shooting) {
        // Hands off while the course holds the vehicle: a steering input nudges it sideways in a flight,
        // and a shooting stop is no lack of progress.
        c.fire = stunt_ == Stunt::Shooting;
        stuckFor_ = 0;
        blockedFor_ = 0;
        reversingFor_ = 0;
        overturnedFor_ = 0;
        return c;
    }

    const float v = physics_->speed();
    const Vec3 target = pointAt(route_, lengths_, progress_.along + kLookahead + 0.55f * std::abs(v));
    const Vec3 toTarget = target - position;
    const Vec3 forward = t.forward(), right = t.right();
    const float ahead = toTarget.x * forward.x + toTarget.z * forward.z;
    const float aside = toTarget.x * right.x + toTarget.z * right.z;

    // Pure pursuit: the arc through the target point, as a wheel angle for this vehicle's wheelbase.
    const float curvature = 2 * aside / std::max(1.0f, ahead * ahead + aside * aside);
    const float wheelAngle = std::atan(curvature * physics_->wheelbase()) * math::kRad2Deg;
    const float lock = physics_->steerLock(v);
    c.steer = physics_->isGrounded() ? math::clampSigned(wheelAngle / std::max(0.5f, lock)) : 0.0f;
    if (ahead < 0) c.steer = aside >= 0 ? 1.0f : -1.0f;  // the target is behind: turn round to it

    // Full-lock taps on a phone bite less than a steady stick, so bends are taken slower there.
    const float wanted = speedLimit(route_, lengths_, progress_.along, phone_ ? kTapCornerGrip : kCornerGrip);
    c.pedal = math::clampSigned((wanted - v) * 0.5f);
    if (v < -0.5f) c.pedal = 1;  // rolling back: the throttle stops it first
    c.nitro = wantsNitro(v, wanted);

    // Nose against a wall: back off for a moment, turning the nose toward the route.
    if (reversingFor_ > 0) {
        reversingFor_ -= dt;
        c.pedal = -1;
        c.steer = reverseSteer_;
    } else if (std::abs(v) < 0.3f && c.pedal > 0.5f && physics_->isGrounded()) {
        blockedFor_ += dt;
        if (blockedFor_ > kBlockedSeconds) {
            blockedFor_ = 0;
            reversingFor_ = kReverseSeconds;
            reverseSteer_ = c.steer >= 0 ? -1.0f : 1.0f;
        }
    } else {
        blockedFor_ = 0;
    }

    // Progress, and what to do when there is none. Sliding along beside the course is no progress.
    const bool offCourse = std::abs(progress_.offset) > kOffCourseOffset;
    if (stunt_ == Stunt::DriveOn) {
        // Still in the shooting mode: on a phone the pedals come back only when it ends.
        stuckFor_ = 0;
    } else if (progress_.along > bestAlong_ + kStuckProgress && !offCourse) {
        bestAlong_ = progress_.along;
        stuckFor_ = 0;
    } else {
        stuckFor_ += dt;
    }
    const Vec3 onRoute = pointAt(route_, lengths_, progress_.along);
    const bool fallen = (position.y < onRoute.y - kOffCourseDrop && std::abs(progress_.offset) > 3) || offCourse;
    overturnedFor_ = t.up().y < 0.5f ? overturnedFor_ + dt : 0;
    if (overturnedFor_ > kOverturnedSeconds && !fallen) {
        // On its side or roof on the road: the reset key stands it up where it is, at no cost.
        c.uprightVehicle = true;
        overturnedFor_ = 0;
        stuckFor_ = 0;
    } else if ((fallen && stuckFor_ > kOffCourseSeconds) || stuckFor_ > kStuckSeconds) {
        c.resetVehicle = true;
        ++resets_;
        stuckFor_ = 0;
    }
    return c;
}

game::TutorialLevelController* Autopilot::tutorial() {
    if (!levelHasTutorial_) return nullptr;
    // Objects coming, going, switching on or off all move the version, so a kept answer is never stale.
    if (tutorialAt_ != engine::hierarchyVersion()) {
        tutorial_ = engine::findObjectOfType<game::TutorialLevelController>();
        tutorialAt_ = engine::hierarchyVersion();
    }
    return tutorial_;
}

void Autopilot::followTutorial() {
    // The tutorial's prompts, as a player follows them: close the first hints, press the highlighted
    // nitro button when the boost step asks for it.
    auto* tutorial = this->tutorial();
    if (!tutorial) return;
    if (shown(tutorial->continueScreen)) {
        if (engine::Transform* button = tutorial->continueScreen->transform().find("Continue"))
            tapObject(button->gameObject());
    } else if (shown(tutorial->boostTapHere)) {
        if (!phone_) {
            // The desktop hides the on-screen controls: its nitro key does the button's part.
            if (tapCooldown_ == 0) {
                engine_.input().feedKey(nitro_ ? nitro_->key : engine::KeyCode::N, true);
                engine_.input().feedKey(nitro_ ? nitro_->key : engine::KeyCode::N, false);
                nitroKeyHeld_ = false;
                tapCooldown_ = 10;
            }
        } else if (game::UiObjectsContainer* ui = game::UiObjectsContainer::Instance(); ui && ui->nosBtn) {
            tapObject(ui->nosBtn->gameObject());
        }
    }
}

void Autopilot::tapObject(engine::GameObject& control) {
    auto* rect = control.getComponent<engine::ui::RectTransform>();
    if (!rect || tapCooldown_ > 0 || mouseFireHeld_) return;
    const engine::Vec2 centre = rect->screenRect().center();
    engine::InputSystem& in = engine_.input();
    if (phone_) {
        in.feedTouch(kTapFinger, centre, engine::TouchPhase::Began);
        in.feedTouch(kTapFinger, centre, engine::TouchPhase::Ended);
    } else {
        in.feedMouseMove(centre);
        in.feedMouseButton(0, true);
        in.feedMouseButton(0, false);
    }
    tapCooldown_ = 10;
}

void Autopilot::followStunt(float dt) {
    const bool carried = placement_ && (placement_->assignPositionFlag || placement_->assignRotationFlag);
    const bool shootingView = physics_->viewState == platform::ViewState::Shooting;
    if (carried) {
        stunt_ = Stunt::Flight;
    } else if (!shootingView) {
        stunt_ = Stunt::None;
    } else if (stunt_ != Stunt::Shooting && stunt_ != Stunt::DriveOn) {
        stunt_ = Stunt::Shooting;
        shootingFor_ = 0;
    } else if (stunt_ == Stunt::Shooting) {
        // Fire until every target is down, or until the window is nearly over.
        shootingFor_ += dt;
        const game::GameStateHandler* state = game::GameStateHandler::Instance();
        const bool allDown = state && state->EnemiesToKill() <= 0 && shootingFor_ >= kPlacedSeconds;
        if (allDown || shootingFor_ >= kShootingSeconds) stunt_ = Stunt::DriveOn;
    }
}

bool Autopilot::wantsNitro(float v, float wanted) {
    // Only on a straight (nothing ahead asks for less than cruising), on the ground, from a meter with
    // something left in it.
    const bool may = nitro_ && stunt_ == Stunt::None && physics_->isGrounded() && reversingFor_ <= 0 &&
                     wanted >= kCruiseSpeed && nitro_->currentNitroValue > kNitroReserve;
    if (!may || v > wanted - kNitroUntil) {
        nitroOn_ = false;
    } else if (v < wanted - kNitroFrom) {
        nitroOn_ = true;
    }
    return nitroOn_;
}

void Autopilot::feed(const Controls& c) {
    if (tapCooldown_ > 0) --tapCooldown_;
    if (phone_) {
        feedPhone(c);
    } else {
        feedDesktop(c);
    }
    if (c.resetVehicle) tap(std::string(kHud) + "/Reset");
}

void Autopilot::feedDesktop(const Controls& c) {
    engine::InputSystem& in = engine_.input();
    in.feedGamepadAxis(engine::GamepadAxis::LeftStickX, padReading(quantise(c.steer, steerDebt_)));
    in.feedGamepadAxis(engine::GamepadAxis::LeftStickY, padReading(c.pedal));
    if (c.nitro != nitroKeyHeld_) {
        in.feedKey(nitro_ ? nitro_->key : engine::KeyCode::N, c.nitro);
        nitroKeyHeld_ = c.nitro;
    }
    holdFireWithMouse(c.fire);
    if (c.uprightVehicle) {
        in.feedKey(engine::KeyCode::Return, true);
        in.feedKey(engine::KeyCode::Return, false);  // waits for the next frame: one press
    }
}

void Autopilot::feedPhone(const Controls& c) {
    // Buttons are all or nothing: hold one for the share of frames the steering asks for, in pulses of at
    // least two frames (the tyres need that long to bite), never against the way it asks to turn.
    const float owed = std::clamp(steerDebt_ + c.steer * kTapSteerGain, -1.0f, 1.0f);
    int steer = steerOut_;
    if (stunt_ == Stunt::Flight || stunt_ == Stunt::Shooting) {
        steer = 0;  // at once: a held steering button nudges a carried vehicle every frame
        steerFrames_ = 0;
    } else if (++steerFrames_ >= kPulseFrames) {
        int next = owed >= 0.5f ? 1 : owed <= -0.5f ? -1 : 0;
        if (next * c.steer < 0) next = 0;
        if (next != steer) {
            steer = next;
            steerFrames_ = 0;
        }
    }
    steerDebt_ = stunt_ == Stunt::None || stunt_ == Stunt::DriveOn ? owed - static_cast<float>(steer) : 0;
    steerOut_ = steer;
    // A full brake takes all the tyres' grip, so while moving it waits for the steering button to be let go
    // (at a standstill the brake button reverses, steering and all).
    const bool braking = c.pedal < -0.15f && (steer == 0 || physics_->speed() < 1);
    const bool want[6] = {c.pedal > 0.15f, braking, steer<0, steer> 0, c.nitro, c.fire};
    for (int i = 0; i < 6; ++i) {
        // A hidden control takes no touch (the shooting mode hides the pedals): let go of it, and press it
        // again once it is back.
        const bool wanted = want[i] && shownAt(kPhoneButtons[i]);
        // Left and right change over through a frame with neither held, so their values never cross.
        if (wanted && !buttonHeld_[i] && (i == kLeft || i == kRight) && buttonHeld_[kLeft + kRight - i]) continue;
        if (wanted != buttonHeld_[i]) holdButton(i, wanted);
    }
    if (c.uprightVehicle) {
        engine_.input().feedKey(engine::KeyCode::Return, true);
        engine_.input().feedKey(engine::KeyCode::Return, false);
    }
}

void Autopilot::holdButton(int button, bool down) {
    const auto centre = engine::ui::UiTestDriver::centreOf(kPhoneButtons[button]);
    if (!centre) return;
    engine_.input().feedTouch(kFirstFinger + button, *centre,
                              down ? engine::TouchPhase::Began : engine::TouchPhase::Ended);
    buttonHeld_[button] = down;
}

void Autopilot::holdFireWithMouse(bool down) {
    if (down == mouseFireHeld_ || (down && !shownAt(kPhoneButtons[kFireButton]))) return;
    engine::InputSystem& in = engine_.input();
    if (down) {
        const auto centre = engine::ui::UiTestDriver::centreOf(kPhoneButtons[kFireButton]);
        if (!centre) return;
        in.feedMouseMove(*centre);
    }
    in.feedMouseButton(0, down);
    mouseFireHeld_ = down;
}

void Autopilot::tap(const std::string& path) {
    if (tapCooldown_ > 0 || mouseFireHeld_) return;
    const auto centre = engine::ui::UiTestDriver::centreOf(path);
    if (!centre) return;
    engine::InputSystem& in = engine_.input();
    if (phone_) {
        in.feedTouch(kTapFinger, *centre, engine::TouchPhase::Began);
        in.feedTouch(kTapFinger, *centre, engine::TouchPhase::Ended);
    } else {
        in.feedMouseMove(*centre);
        in.feedMouseButton(0, true);
        in.feedMouseButton(0, false);
    }
    tapCooldown_ = 3;
}

}  // namespace app
