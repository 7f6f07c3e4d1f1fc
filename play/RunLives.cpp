#include "play/RunLives.h"

#include <string>

#include "core/Required.h"
#include "data/RunSession.h"
#include "engine/frame/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameManager.h"
#include "play/GameObjectsContainer.h"
#include "play/LevelInfo.h"
#include "play/RunPanels.h"
#include "play/TimeManager.h"
#include "play/course/CheckpointTrigger.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleEvents.h"

namespace game {

using engine::Time;
using engine::WaitForSeconds;

namespace {
GameManager& run() { return required(GameManager::Instance(), "GameManager"); }
platform::GrayscaleFilter& grayScale() {
    return *required(GameObjectsContainer::Instance(), "GameObjectsContainer").cameraGrayScale;
}
}  // namespace

void RunLives::reflect(engine::TypeBuilder<RunLives>& b) {
    using L = RunLives;
    b.field("livesCounterText", &L::livesCounterText)
        .op("ResetCar", &L::ResetCar)
        .op("ResetCarAfter", &L::ResetCarAfter)
        .op("CheckPointEnter", &L::CheckPointEnter)
        .op("GroundCrash", &L::GroundCrash);
}

void RunLives::awake() {
    RunEvents& events = runSessions().events();
    reset_ = RunRaiser<VehicleReset>(events);
    if (!claimInstance(instance, *this)) return;
    // The run controller has spawned the level: its start is the first reset point.
    if (const GameManager* g = GameManager::Instance(); g && g->levelInfo) lastSavedPos = g->levelInfo->vehiclePos;
    // The vehicle tells the run what happens to it.
    events.connect<VehicleAtCheckpoint>(*this, [this](const VehicleAtCheckpoint& e) {
        const auto* checkpoint = e.volume ? e.volume->getComponent<CheckpointTrigger>() : nullptr;
        if (checkpoint && checkpoint->targetPos) lastSavedPos = checkpoint->targetPos;
    });
    events.connect<VehicleResetAsked>(*this, [this](const VehicleResetAsked& e) { ResetCar(e.reason); });
}

// The body of the vehicle physics component under the controller that the level bound at initialisation.
engine::Rigidbody& RunLives::carBody() const {
    auto& physics =
        required(required(run().carController.get(), "carController").getComponent<platform::VehicleController>(),
                 "VehicleController");
    return required(physics.rigidbody(), "Rigidbody of the vehicle physics component");
}

void RunLives::ResetCar(int i) {
    // A reset ends a running crash fade: the fall it was for is paid once, by this reset.
    crashFade_.stop();
    if (livesCounter <= 0) {
        if (i != 0) run().MissionFail(i);
        return;
    }
    engine::Rigidbody& body = carBody();
    // Before it turns kinematic, which ignores writes. A spin kept through the reset would tip the vehicle
    // over on its reset point as soon as it is let go.
    body.setVelocity(engine::Vec3(0));
    body.setAngularVelocity(engine::Vec3(0));
    body.isKinematic = true;
    engine::Transform& vehicle = required(run().vehicleTransform.get(), "vehicleTransform");
    vehicle.setPosition(lastSavedPos->position());
    vehicle.setRotation(lastSavedPos->rotation());
    // The view goes behind the vehicle at once: a standing vehicle gives the chase view no heading to swing to.
    if (platform::CameraController* rig = run().cameraController.get()) rig->resetCamera();
    platform::GrayscaleFilter& gray = grayScale();
    gray.fade = 0;
    gray.setEnabled(false);
    --livesCounter;
    livesCounterText->setText(livesCounter == 0 ? "Ad. +1" : std::to_string(livesCounter));
    invoke("ResetCarAfter", 0.2f);
    reset_({livesCounter, i != 0});
}

void RunLives::ResetCarAfter() {
    carBody().isKinematic = false;
    required(RunPanels::Instance(), "RunPanels").showGameplay(true);
}

void RunLives::CheckPointEnter(engine::GameObject* t) {
    if (t) lastSavedPos = &t->transform();
}

void RunLives::GroundCrash() {
    // One crash, one reset: a second crash during the fade would otherwise cost a second life.
    if (crashFade_.isRunning()) return;
    platform::GrayscaleFilter& gray = grayScale();
    gray.setEnabled(true);
    gray.fade = 0;
    crashFade_ = startRoutine(CrashFade());
}

// The screen turns gray over about a second of game time, then slow motion and a forced reset.
engine::Routine<> RunLives::CrashFade() {
    for (;;) {
        co_await WaitForSeconds(Time::deltaTime());
        platform::GrayscaleFilter& gray = grayScale();
        if (gray.fade < 1) {
            gray.fade += Time::deltaTime();
            continue;
        }
        required(TimeManager::Instance(), "TimeManager").DoSlowmotion();
        ResetCar(1);
        co_return;
    }
}

}  // namespace game
