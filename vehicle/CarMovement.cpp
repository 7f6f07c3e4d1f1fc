#include "vehicle/CarMovement.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/frame/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Math.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

using engine::Input;
using engine::KeyCode;

namespace {
constexpr float kSlideSpeed = 5;
constexpr float kWheelSpin = 50;
constexpr float kIdleStep = 0.05f;
constexpr size_t kSpunWheels = 4;

// The body's angles with its lean read signed (-180 .. 180), so a left lean is negative: it is bounded
// below the right limit and straightens the short way instead of spinning round.
engine::Vec3 leanAngles(const engine::Transform& body) {
    engine::Vec3 e = body.localEulerAngles();
    e.y = std::remainder(e.y, 360.0f);
    return e;
}
}  // namespace

void CarMovement::reflect(engine::TypeBuilder<CarMovement>& b) {
    using C = CarMovement;
    b.field("Speed", &C::Speed)
        .field("MySpeed", &C::MySpeed)
        .field("AccelarationThrust", &C::AccelarationThrust)
        .field("Wheels", &C::Wheels)
        .field("Body", &C::Body)
        .field("SteerLimitRight", &C::SteerLimitRight)
        .op("Accelrate", &C::Accelrate)
        .op("Brake", &C::Brake)
        .op("TurnRight", &C::TurnRight)
        .op("TurnLeft", &C::TurnLeft);
}

void CarMovement::start() {
    if (Wheels.size() < kSpunWheels) {
        engine::Log::error("CarMovement on '" + gameObject().name() + "' needs four Wheels, has " +
                           std::to_string(Wheels.size()));
    }
}

void CarMovement::update() {
    if (Input::getKey(KeyCode::W)) Accelrate();
    if (Input::getKeyUp(KeyCode::W)) resumeStop();
    if (Input::getKey(KeyCode::S)) Brake();
    if (Input::getKey(KeyCode::D)) TurnRight();
    if (Input::getKey(KeyCode::A)) TurnLeft();
    if (Input::getKeyUp(KeyCode::A) || Input::getKeyUp(KeyCode::D)) {
        startRoutine(Idle());
        TempCount = 0;
    }
    const float dt = engine::Time::deltaTime();
    transform().translate(engine::math::kForward * (MySpeed * dt));
    const engine::Vec3 spin = transform().right() * (MySpeed * kWheelSpin * dt);
    for (size_t i = 0; i < std::min(Wheels.size(), kSpunWheels); ++i) {
        if (Wheels[i]) Wheels[i]->rotate(spin);
    }
}

void CarMovement::Accelrate() {
    if (Speed >= MySpeed) {
        IsDriving = true;
        MySpeed += AccelarationThrust;
    }
    pauseStop();
}

void CarMovement::Brake() {
    if (MySpeed >= 0) MySpeed -= 1;
}

void CarMovement::TurnRight() {
    if (!IsDriving) return;
    transform().translate(engine::math::kRight * (kSlideSpeed * engine::Time::deltaTime()));
    if (!Body) return;
    engine::Vec3 e = leanAngles(*Body);
    if (e.y < SteerLimitRight) {
        e.y += 1;
        Body->setLocalEulerAngles(e);
    }
}

void CarMovement::TurnLeft() {
    if (!IsDriving) return;
    transform().translate(-engine::math::kRight * (kSlideSpeed * engine::Time::deltaTime()));
    if (!Body || TempCount == kLeftLeanFrames) return;
    engine::Vec3 e = leanAngles(*Body);
    e.y -= 1;
    Body->setLocalEulerAngles(e);
    ++TempCount;
}

void CarMovement::pauseStop() {
    if (stopState_ == StopState::Running) stopState_ = StopState::Paused;
}

// The stop routine is one object for the behaviour's life: resuming carries on where it paused, and once
// it has run to its end it never runs again. A routine cut off by deactivation starts over from the same
// state, which is all it keeps.
void CarMovement::resumeStop() {
    if (stopState_ == StopState::Finished) return;
    stopState_ = StopState::Running;
    if (!stop_.isRunning()) stop_ = startRoutine(StopCar());
}

engine::Routine<> CarMovement::StopCar() {
    for (;;) {
        co_await engine::WaitUntil([this] { return stopState_ != StopState::Paused; });
        if (MySpeed > 0) {
            MySpeed -= 1;
            co_await engine::NextFrame();
        } else {
            MySpeed = 0;
            IsDriving = false;
            stopState_ = StopState::Finished;
            co_return;
        }
    }
}

engine::Routine<> CarMovement::Idle() {
    if (!Body) co_return;
    engine::Vec3 target = leanAngles(*Body);
    target.y = 0;
    for (float t = 0; t <= 1; t += kIdleStep) {
        Body->setLocalEulerAngles(glm::mix(leanAngles(*Body), target, t));
        co_await engine::NextFrame();
    }
}

}  // namespace game
