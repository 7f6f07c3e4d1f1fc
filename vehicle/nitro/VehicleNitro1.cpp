/*
 * Runs the nitro as a burn-or-idle decision taken in each physics step, with separate rules for
 * phones and for keys. A burning step drains the meter, redraws it, advances the burn presentation
 * and pushes the body; an idle step goes through idleTail, which undoes that presentation. The
 * frame update adds the Impulse pushes, the phone's release on an empty meter and the key path's
 * small refill. Pickups fill the meter at once and queue themselves to reappear.
 */
#include "vehicle/nitro/VehicleNitro1.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/KidsMode.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Application.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/vehicle/CameraController.h"
#include "vehicle/InputManager.h"
#include "vehicle/VehicleRun.h"
#include "vehicle/nitro/NosSound.h"

namespace game {

using engine::Input;
using engine::KeyCode;

namespace {

bool nitroOnPhone() {
    const engine::Platform p = engine::Engine::current().application().platform();
    return p == engine::Platform::Android || p == engine::Platform::IPhone;
}

void show(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (o) o->setActive(shown);
}

}  // namespace

void VehicleNitro1::reflect(engine::TypeBuilder<VehicleNitro1>& b) {
    using V = VehicleNitro1;
    // Reactive must keep its name here, since takePickup schedules it by that string.
    b.field("mode", &V::mode)
        .field("value", &V::value)
        .field("startLook", &V::startLook)
        .field("EndLook", &V::EndLook)
        .field("currentNitroValue", &V::currentNitroValue)
        .field("maxNitroValue", &V::maxNitroValue)
        .field("SpeedyEffect", &V::SpeedyEffect)
        .field("nitrobarimage", &V::nitrobarimage)
        .field("nvm", &V::nvm)
        .field("Car1AfterBurner1", &V::Car1AfterBurner1)
        .field("Car1AfterBurner2", &V::Car1AfterBurner2)
        .field("reactivenitro", &V::reactivenitro)
        .field("nitroparticles", &V::nitroparticles)
        .field("inputManager", &V::inputManager)
        .field("Collide_Particle", &V::Collide_Particle)
        .field("pos", &V::pos)
        .field("nitroresttime", &V::nitroresttime)
        .field("cam", &V::cam)
        .field("m_rigidbody", &V::m_rigidbody)
        .field("isNitro", &V::isNitro)
        .field("key", &V::key)
        .field("padKey", &V::padKey)
        .op("NitroButtonClickedDown1", &V::NitroButtonClickedDown1)
        .op("NitroButtonClickedUp1", &V::NitroButtonClickedUp1)
        .op("UpdateNosBarAndText", &V::UpdateNosBarAndText)
        .op("Reactive", &V::Reactive);
}

engine::ui::Button* VehicleNitro1::RACE() const {
    const VehicleControls* ui = VehicleControls::current();
    return ui ? ui->raceButton() : nullptr;
}

engine::ui::Button* VehicleNitro1::Nos() const {
    const VehicleControls* ui = VehicleControls::current();
    return ui ? ui->nitroButton() : nullptr;
}

void VehicleNitro1::start() {
    maxNitroValue = currentNitroValue;
    if (!nvm) nvm = engine::findObjectOfType<platform::Haptics>();
    if (!inputManager) inputManager = InputManager::Instance();
    if (!cam) findCamera();
    // The flag is shared by all instances, so a vehicle that starts also releases nitro engaged
    // through another one.
    NitroClicked = false;
    nitroresttime = 0;
}

// The camera beneath the gameplay camera rig: the registry's rig, else the run's, else any in the scene.
void VehicleNitro1::findCamera() {
    platform::CameraController* rig = nullptr;
    const VehicleScene* scene = VehicleScene::current();
    if (scene) rig = scene->mainCameraRig();
    if (!rig) {
        if (const RunOfVehicle* run = RunOfVehicle::current()) rig = run->runCameraRig();
    }
    if (!rig) rig = engine::findObjectOfType<platform::CameraController>();
    if (rig) cam = rig->camera();
    // Last resort, when no rig was found or the rig has no camera.
    if (!cam && scene) cam = scene->mainCamera();
}

void VehicleNitro1::onEnable() {
    if (!m_rigidbody) m_rigidbody = getComponent<engine::Rigidbody>();
    UpdateNosBarAndText();
}

int VehicleNitro1::gameMode() const {
    if (const RunOfVehicle* run = RunOfVehicle::current()) return run->runMode();
    return PlayerPrefsHandler::CurrentMode();
}

void VehicleNitro1::UpdateNosBarAndText() {
    const RunOfVehicle* run = RunOfVehicle::current();
    if (!run) return;  // no meter outside a run (the showroom's vehicles)
    // A value of 7.25 gives a quarter-full bar and the text 7. A burn step can end slightly below
    // zero, and fmod keeps the sign, so the clamp holds the bar at 0.
    if (engine::ui::Image* bar = run->nitroBar()) bar->fillAmount = std::max(0.0f, std::fmod(currentNitroValue, 1.0f));
    if (engine::ui::Text* text = run->nitroText()) text->text = std::to_string(static_cast<int>(currentNitroValue));
}

// setAlpha only ever makes the button's image opaque, whatever live is; it never fades it.
void VehicleNitro1::setRaceLive(bool live, bool setAlpha) {
    engine::ui::Button* race = RACE();
    if (!race) return;
    race->setInteractable(live);
    if (!setAlpha) return;
    engine::ui::Graphic* g = race->getComponent<engine::ui::Image>();
    if (!g) g = race->graphic();
    if (g) g->color.a = 1;
}

// Impulse adds value straight to the velocity, while Acceleration is scaled by the physics step:
// with value 10 and a 0.02 s step, one call adds 0.2. That is why Acceleration pushes come from
// the physics step.
void VehicleNitro1::pushForward() {
    if (!m_rigidbody) return;
    const engine::Vec3 forward = m_rigidbody->transform().forward();
    m_rigidbody->addForce(forward * value,
                          mode == Mode::Impulse ? engine::ForceMode::VelocityChange : engine::ForceMode::Acceleration);
}

// Accepts null, in which case the default keys N and GamepadB are read.
bool VehicleNitro1::held(const VehicleNitro1* nitro) {
    return Input::getKey(nitro ? nitro->key : KeyCode::N) || Input::getKey(nitro ? nitro->padKey : KeyCode::GamepadB);
}

bool VehicleNitro1::pressed(const VehicleNitro1* nitro) {
    return Input::getKeyDown(nitro ? nitro->key : KeyCode::N) ||
           Input::getKeyDown(nitro ? nitro->padKey : KeyCode::GamepadB);
}

void VehicleNitro1::fixedUpdate() {
    if (nitroOnPhone()) {
        phoneStep(engine::Time::deltaTime());
    } else {
        keyStep();
    }
}

void VehicleNitro1::phoneStep(float dt) {
    const bool refillMode = gameMode() == 1;
    // The timer counts time below the maximum, not time without burning, so a burn does not
    // restart the wait. Reaching the maximum or leaving mode 1 does.
    if (refillMode && currentNitroValue < maxNitroValue) {
        nitroresttime += dt;
    } else {
        nitroresttime = 0;
    }
    if (currentNitroValue < maxNitroValue && refillMode && nitroresttime >= kRefillWait) {
        // Not past the maximum: the last step of a refill would otherwise overfill the meter.
        currentNitroValue = std::min(currentNitroValue + kRefillRate * dt, maxNitroValue);
    }
    // Only Acceleration burns here; in Impulse mode the push comes from update, and an engaged
    // flag merely holds off the idle tail below.
    if (mode == Mode::Acceleration && NitroClicked) {
        currentNitroValue -= kBurnRate * dt;
        UpdateNosBarAndText();
        NitroButtonClickedDown1();
        pushForward();
    }
    if (NitroClicked) return;
    idleTail();
}

void VehicleNitro1::keyStep() {
    const float dt = engine::Time::deltaTime();
    // An empty meter does not burn: without this the key would burn forever and the meter count below 0.
    // A kids' pickup burns the meter as the held key would; neither before the player has control.
    const bool burning = (held(this) || autoBurn_) && currentNitroValue > kEmpty && InputManager::playerDrives();
    // As on the phone, Impulse mode skips this block, yet a held key still counts as burning and
    // delays the idle tail.
    if (mode == Mode::Acceleration && burning) {
        currentNitroValue -= kBurnRate * dt;
        UpdateNosBarAndText();
        isNitro = true;
        setRaceLive(false, true);
        NitroButtonClickedDown1();
        pushForward();
    }
    if (burning) return;
    // An automatic burn gets here only when the meter is down to kEmpty or the player loses
    // control, and it does not resume afterwards. At 0.175 per second, a meter of 100 with no
    // refill lasts about 571 seconds.
    autoBurn_ = false;
    idleTail();
}

// Runs on every idle step, not once at the end of a burn, because the lens narrows a little per
// call. isNitro has to be cleared first: NitroButtonClickedUp1 leaves the lens alone while it is
// set.
void VehicleNitro1::idleTail() {
    isNitro = false;
    setRaceLive(true, false);
    NitroButtonClickedUp1();
}

void VehicleNitro1::update() {
    if (nitroOnPhone()) {
        if (mode == Mode::Impulse && NitroClicked) pushForward();
        // Dropping the flag lets the next phoneStep reach idleTail, which hides the afterburners
        // and narrows the lens.
        if (currentNitroValue <= kEmpty) {
            NitroClicked = false;
            setRaceLive(true, false);
        }
        return;
    }
    // One push per press. NitroClicked then stays set until keyStep reaches its idle tail.
    if (mode == Mode::Impulse && pressed(this) && InputManager::playerDrives()) {
        NitroClicked = true;
        setRaceLive(false, false);
        pushForward();
    }
    // The test comes before the addition, so the refill may pass 1: from 0.9, a frame of 1/60 s
    // adds about 0.58 and ends near 1.48. It then rests until burning takes the meter below 1
    // again.
    if (nitrobarimage && currentNitroValue < 1) {
        currentNitroValue += kKeyPathRefillRate * engine::Time::deltaTime();
        UpdateNosBarAndText();
    }
}

// The step methods call this on every burning step, so the lens widens gradually: 60 to 75 degrees
// at 40 per second takes about 0.38 seconds. The clamp removes any overshoot past EndLook.
void VehicleNitro1::NitroButtonClickedDown1() {
    NitroClicked = true;
    setRaceLive(false, false);
    if (cam) {
        if (cam->fieldOfView < EndLook) cam->fieldOfView += kWidenRate * engine::Time::deltaTime();
        cam->fieldOfView = std::min(cam->fieldOfView, EndLook);
    }
    show(Car1AfterBurner1, true);
    show(Car1AfterBurner2, true);
    if (SpeedyEffect) SpeedyEffect->play();
}

void VehicleNitro1::NitroButtonClickedUp1() {
    if (!isNitro && cam) {
        if (cam->fieldOfView > startLook) cam->fieldOfView -= kNarrowRate * engine::Time::deltaTime();
        // Narrowing may overshoot; the lens never rests below its normal view.
        if (cam->fieldOfView < startLook) cam->fieldOfView = startLook;
    }
    NitroClicked = false;
    setRaceLive(true, true);
    show(Car1AfterBurner1, false);
    show(Car1AfterBurner2, false);
    if (SpeedyEffect) SpeedyEffect->stop();
}

void VehicleNitro1::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& pickup = other.gameObject();
    if (pickup.compareTag("Nitor")) {
        takePickup(pickup, false);
    } else if (pickup.compareTag("AutoNitro")) {
        // Outside kids mode this pickup acts just like a "Nitor" one.
        takePickup(pickup, kidsMode);
    }
}

void VehicleNitro1::takePickup(engine::GameObject& pickup, bool autoFire) {
    const RunOfVehicle* run = RunOfVehicle::current();
    if (engine::ui::Image* bar = run ? run->nitroBar() : nullptr) bar->setEnabled(true);
    // The button is highlighted only when the player has to press it; a pickup that fires by
    // itself needs no prompt.
    if (!autoFire) {
        if (engine::ui::Button* nos = Nos()) {
            if (auto* anim = nos->getComponent<engine::Animator>()) anim->setEnabled(true);
            engine::Transform& t = nos->transform();
            if (t.childCount() > 0) t.child(0).gameObject().setActive(true);  // its highlight
        }
    }
    if (nvm) nvm->MediumImpact();
    if (nitroparticles) {
        nitroparticles->setActive(true);
        if (auto* effect = nitroparticles->getComponentInChildren<engine::ParticleSystem>()) effect->play();
        if (auto* sound = nitroparticles->getComponentInChildren<engine::AudioSource>()) sound->play();
    }
    if (autoFire) {
        // This flag is enough for phoneStep, but keyStep decides from the key and autoBurn_, and
        // clears the flag when idle, so both are set.
        NitroClicked = true;  // kids mode: the nitro fires by itself
        autoBurn_ = true;     // on the key path too, until the meter is empty
        playNosSound();
    }
    // Sets the meter to full instead of adding to it, so a second pickup taken at the maximum
    // gains nothing.
    currentNitroValue = maxNitroValue;
    UpdateNosBarAndText();
    reactivenitro = &pickup;
    hiddenPickups_.emplace_back(&pickup);
    pickup.setActive(false);
    invoke("Reactive", kReactiveDelay);
}

void VehicleNitro1::Reactive() {
    // One scheduled call per pickup taken, all with the same delay, so the oldest is the one due.
    engine::Ref<engine::GameObject> due = reactivenitro;
    // Pickups taken at 0 s and 1 s come due at 3 s and 4 s, matching the queue's order. With an
    // empty queue, a direct call falls back to the last pickup taken.
    if (!hiddenPickups_.empty()) {
        due = hiddenPickups_.front();
        hiddenPickups_.pop_front();
    }
    show(due, true);
}

void VehicleNitro1::onCollisionEnter(const engine::Collision& collision) {
    // The tag may sit on the touched object or on the one that owns its rigid body, so hitting an
    // untagged child collider still counts.
    const bool pickup = (collision.gameObject && collision.gameObject->compareTag("Pickup")) ||
                        (collision.rigidbody && collision.rigidbody->gameObject().compareTag("Pickup"));
    if (!pickup || !Collide_Particle || !pos) return;
    engine::instantiate(Collide_Particle, pos->position(), pos->rotation());
}

}  // namespace game
