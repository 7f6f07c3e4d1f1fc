/*
 * Gathers the driver's input once per physics step, applies the pedal rules and writes the four
 * results into the vehicle controller held in target. Input reaches it through fields that the
 * screen controls set, or through the engine's axes, depending on the platform. Firing, the nitro
 * blur and the reset key are handled once per frame instead; the reset is passed to the physics
 * step through a flag. Press and release handlers only change state, and the frame update acts on
 * it for as long as it holds. An instance that failed to claim the scene slot in awake does no
 * per-frame or per-step work.
 */
#include "vehicle/InputManager.h"

#include <algorithm>
#include <string>

#include "core/Required.h"
#include "engine/anim/Animator.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/input/Input.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "platform/filters/ScreenFilters.h"
#include "vehicle/VehicleRun.h"
#include "vehicle/nitro/NosSound.h"

namespace game {

using engine::Input;
using engine::KeyCode;

namespace {

// Applied once per rendered frame without scaling by frame time, so the blur closes and opens
// faster at higher frame rates.
constexpr float kEyeStep = 5;
constexpr float kNarrowestEye = 9;
constexpr float kDimmedAlpha = 0.5f;
constexpr float kBlurNitro = 0.1f;     // at or below this the blur fades out
constexpr float kWeaponsDelay = 1.0f;  // the level has spawned the vehicle and its launchers by then

bool onPhone() {
    const engine::Platform p = engine::Engine::current().application().platform();
    return p == engine::Platform::Android || p == engine::Platform::IPhone;
}

using engine::math::clamp01;
using engine::math::clampSigned;

// The race button is dimmed and locked while nitro is held.
void setRaceButtonLive(engine::ui::Button& race, bool live) {
    // Only alpha changes, so the tint set in the content survives. The button's own Image is
    // preferred, and its graphic() is the fallback when it has none.
    race.setInteractable(live);
    engine::ui::Graphic* g = race.getComponent<engine::ui::Image>();
    if (!g) g = race.graphic();
    if (g) g->color.a = live ? 1.0f : kDimmedAlpha;
}

using LauncherList = std::vector<engine::Ref<platform::WeaponLauncher>>;

// Empty references are skipped, so a list may hold launchers that no longer exist.
void shootAll(const LauncherList& launchers) {
    for (const auto& launcher : launchers) {
        if (launcher) launcher->Shoot();
    }
}

// Keeps a launcher from being listed twice when the collection runs again; a double entry would be
// told to shoot twice per frame.
void addOnce(LauncherList& list, platform::WeaponLauncher* launcher) {
    for (const auto& held : list) {
        if (held == launcher) return;
    }
    list.emplace_back(launcher);
}

}  // namespace

void InputManager::reflect(engine::TypeBuilder<InputManager>& b) {
    using I = InputManager;
    // The op string "GetWeaponsinPlayer" is the same one start() passes to invoke, so a rename has
    // to change both. Odd spellings in the other strings are part of the registered names too.
    b.field("target", &I::target)
        .field("continuousForwardAndReverse", &I::continuousForwardAndReverse)
        .field("throttleAndBrakeInput", &I::throttleAndBrakeInput)
        .field("steerAxis", &I::steerAxis)
        .field("throttleAndBrakeAxis", &I::throttleAndBrakeAxis)
        .field("throttleAxis", &I::throttleAxis)
        .field("brakeAxis", &I::brakeAxis)
        .field("handbrakeAxis", &I::handbrakeAxis)
        .field("resetVehicleKey", &I::resetVehicleKey)
        .field("resetVehiclePadKey", &I::resetVehiclePadKey)
        .field("m_doReset", &I::m_doReset)
        .field("nitor", &I::nitor)
        .field("VN", &I::VN)
        .field("fireButtonDownEvent", &I::fireButtonDownEvent)
        .field("fireButtonUpEvent", &I::fireButtonUpEvent)
        .field("race", &I::race)
        .field("brake", &I::brake)
        .field("steer", &I::steer)
        .field("handbrake", &I::handbrake)
        .field("bulletShootFlag", &I::bulletShootFlag)
        .field("miniRocketShootFlag", &I::miniRocketShootFlag)
        .field("missileShootFlag", &I::missileShootFlag)
        .field("playerWeaponsLuanchersBullets", &I::playerWeaponsLuanchersBullets)
        .field("playerWeaponsLuanchersMiniRockets", &I::playerWeaponsLuanchersMiniRockets)
        .field("playerWeaponsLuanchersMissiles", &I::playerWeaponsLuanchersMissiles)
        .op("RaceInput", &I::RaceInput)
        .op("BrakeInput", &I::BrakeInput)
        .op("HandBrakeInput", &I::HandBrakeInput)
        .op("SteerInput", &I::SteerInput)
        .op("IsNitrodown", &I::IsNitrodown)
        .op("IsNitroup", &I::IsNitroup)
        .op("ButtonPointerDown", &I::ButtonPointerDown)
        .op("ButtonPointerUp", &I::ButtonPointerUp)
        .op("GetWeaponsinPlayer", &I::GetWeaponsinPlayer)
        .op("ShootBullets", &I::ShootBullets)
        .op("ShootMiniRockets", &I::ShootMiniRockets)
        .op("ShootMissiles", &I::ShootMissiles);
}

// The result gates the later callbacks, so this must run before onEnable and start.
void InputManager::awake() { claimed_ = claimInstance(instance, *this); }

void InputManager::onEnable() {
    // A target assigned earlier is kept; the component beside this one is only a default.
    if (claimed_ && !target) target = getComponent<platform::VehicleController>();
}

void InputManager::start() {
    if (!claimed_) return;
    VN = engine::findObjectOfType<VehicleNitro1>();
    invoke("GetWeaponsinPlayer", kWeaponsDelay);
}

DriveInputs InputManager::readRawInputs() const {
    DriveInputs in;
    // The phone path returns before any axis is read, so the screen controls' values are never
    // mixed with keys or a pad.
    if (onPhone()) {
        in.throttle = clamp01(static_cast<float>(race));
        in.steer = clampSigned(steer);
        in.brake = clamp01(static_cast<float>(brake));
        in.handbrake = clamp01(static_cast<float>(handbrake));
        return in;
    }
    in.steer = clampSigned(Input::getAxis(steerAxis));
    in.handbrake = clamp01(Input::getAxis(handbrakeAxis));
    if (throttleAndBrakeInput == ThrottleAndBrakeInput::SeparateAxes) {
        in.throttle = clamp01(Input::getAxis(throttleAxis));
        in.brake = clamp01(Input::getAxis(brakeAxis));
    } else {
        // One signed axis splits into two pedals: 0.7 gives throttle 0.7 and brake 0, while -0.4
        // gives throttle 0 and brake 0.4. Both can be pressed together only with separate axes.
        const float pedal = Input::getAxis(throttleAndBrakeAxis);
        in.throttle = clamp01(pedal);
        in.brake = clamp01(-pedal);
    }
    return in;
}

DriveInputs InputManager::continuousPedals(DriveInputs in, float v) {
    // Moving forward faster than the threshold, the pedals keep their plain meaning, so the brake
    // slows the vehicle before it can reverse it.
    if (v > kStandstillSpeed) return in;
    // Tested before the throttle, so the brake wins when both are pressed. At v = 0 a brake of 0.8
    // becomes throttle -0.8 with brake 0.
    if (in.brake > kPedalDeadZone) {
        in.throttle = -in.brake;
        in.brake = 0;
    } else if (in.throttle > kPedalDeadZone) {
        // Still rolling backwards, the throttle first acts as a brake: v = -3 with throttle 0.6
        // gives brake 0.6 and throttle 0. Once v is back within 0.1 of zero, the same pedal drives
        // forward.
        if (v < -kStandstillSpeed) {
            in.brake = in.throttle;
            in.throttle = 0;
        } else {
            in.brake = 0;
        }
    } else {
        in.throttle = 0;
        in.brake = 0;
    }
    return in;
}

void InputManager::fixedUpdate() {
    if (!claimed_ || !target) return;
    DriveInputs in = readRawInputs();
    if (!driverHasControl) {
        in = {0, 0, 1, 0};  // held on the brakes; the one-pedal rule would reverse on them
    } else if (continuousForwardAndReverse) {
        in = continuousPedals(in, target->speed());
    } else if (Input::getKey(KeyCode::LeftControl) || Input::getKey(KeyCode::RightControl)) {
        // With the one-pedal rule off, holding Control turns the brake pedal into reverse. The
        // forward throttle is overwritten, so it has no effect meanwhile.
        in.throttle = -in.brake;
        in.brake = 0;
    }
    target->steerInput = in.steer;
    target->throttleInput = in.throttle;
    target->brakeInput = in.brake;
    target->handbrakeInput = in.handbrake;
    // Cleared as soon as it is served, so one request resets the vehicle once even if several
    // physics steps follow in the same frame.
    if (m_doReset) {
        target->resetVehicle();
        m_doReset = false;
    }
}

void InputManager::update() {
    if (!claimed_ || !target) return;
    // A held fire button asks its launchers to shoot every frame.
    if (bulletShootFlag) ShootBullets();
    if (miniRocketShootFlag) ShootMiniRockets();
    if (missileShootFlag) ShootMissiles();
    nitroBlur();
    // A key press is reported for a single frame, which may contain no physics step, so it is
    // stored in the flag rather than acted on here.
    if (driverHasControl && (Input::getKeyDown(resetVehicleKey) || Input::getKeyDown(resetVehiclePadKey)))
        m_doReset = true;
}

void InputManager::nitroBlur() {
    const VehicleScene* scene = VehicleScene::current();
    platform::FocusBlurFilter* blur = scene ? scene->nitroBlur() : nullptr;
    if (!blur) return;  // a scene without the filter shows no nitro blur
    // Without a nitro component the amount counts as zero, so the blur can only fade out.
    const float nitroLeft = VN ? VN->currentNitroValue : 0.0f;
    if (nitor && nitroLeft > kBlurNitro) {
        blur->setEnabled(true);
        blur->eyeSize -= kEyeStep;
        // Stops the last step from overshooting: 19 goes to 14, then 9, and the next 4 is raised
        // back to 9.
        if (blur->eyeSize <= kNarrowestEye) blur->eyeSize = kNarrowestEye;
    } else {
        blur->eyeSize += kEyeStep;
        if (blur->eyeSize >= platform::FocusBlurFilter::kOpenEye) {
            blur->eyeSize = platform::FocusBlurFilter::kOpenEye;
            // The filter is switched off only when fully open, so the fade-out stays visible until
            // its end.
            blur->setEnabled(false);
        }
    }
}

void InputManager::IsNitrodown() {
    nitor = true;
    // The flag is static on the nitro class, so it is shared by all its instances, while nitor
    // belongs to this hub and drives the blur.
    VehicleNitro1::NitroClicked = true;
    const VehicleControls& ui = required(VehicleControls::current(), "UiObjectsContainer");
    setRaceButtonLive(required(ui.raceButton(), "raceBtn"), false);
    if (auto* anim = required(ui.nitroButton(), "nosBtn").getComponent<engine::Animator>()) anim->setEnabled(false);
    playNosSound();
    if (nitroPressedHook) nitroPressedHook();
}

void InputManager::IsNitroup() {
    nitor = false;
    const VehicleControls& ui = required(VehicleControls::current(), "UiObjectsContainer");
    setRaceButtonLive(required(ui.raceButton(), "raceBtn"), true);
    engine::Transform& nos = required(ui.nitroButton(), "nosBtn").transform();
    if (nos.childCount() > 0) nos.child(0).gameObject().setActive(false);  // the pickup's highlight
    VehicleNitro1::NitroClicked = nitor;
}

void InputManager::ButtonPointerDown(const std::string& btnName) {
    if (btnName == "BulletShoot") {
        // Only the bullet button raises events; the other two just set their flags, which stay set
        // until the matching release arrives.
        if (fireButtonDownEvent) fireButtonDownEvent->Raise();
        bulletShootFlag = true;
    } else if (btnName == "MiniRocketShoot") {
        miniRocketShootFlag = true;
    } else if (btnName == "MissileShoot") {
        missileShootFlag = true;
    }
}

void InputManager::ButtonPointerUp(const std::string& btnName) {
    if (btnName == "BulletShoot") {
        if (fireButtonUpEvent) fireButtonUpEvent->Raise();
        bulletShootFlag = false;
    } else if (btnName == "MiniRocketShoot") {
        miniRocketShootFlag = false;
    } else if (btnName == "MissileShoot") {
        missileShootFlag = false;
    }
}

void InputManager::GetWeaponsinPlayer() {
    const RunOfVehicle* run = RunOfVehicle::current();
    engine::GameObject* vehicle = run ? run->runVehicle() : nullptr;
    if (!vehicle && target) vehicle = &target->gameObject();  // a scene without a run drives its own vehicle
    if (!vehicle) return;
    // Inactive launchers count too: a gun pickup mounts (activates) them later.
    for (platform::WeaponLauncher* launcher : vehicle->getComponentsInChildren<platform::WeaponLauncher>(true)) {
        // The kind picks the list, and so the button that fires the launcher. An unknown kind is
        // logged and left out, so no button here fires it.
        switch (launcher->kind) {
            case 0: addOnce(playerWeaponsLuanchersBullets, launcher); break;
            case 1: addOnce(playerWeaponsLuanchersMiniRockets, launcher); break;
            case 2: addOnce(playerWeaponsLuanchersMissiles, launcher); break;
            default:
                engine::Log::warning("InputManager: launcher '" + launcher->gameObject().name() + "' has kind " +
                                     std::to_string(launcher->kind) + ", ignored");
        }
    }
}

void InputManager::ShootBullets() { shootAll(playerWeaponsLuanchersBullets); }
void InputManager::ShootMiniRockets() { shootAll(playerWeaponsLuanchersMiniRockets); }
void InputManager::ShootMissiles() { shootAll(playerWeaponsLuanchersMissiles); }

}  // namespace game
