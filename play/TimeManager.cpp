/*
 * Each frame either holds time at zero while the game state reports a pause, or moves the time
 * scale back towards 1. DoSlowmotion only sets the low starting scale and the state's flag; update
 * does the recovery and clears the flag.
 */
#include "play/TimeManager.h"

#include <algorithm>

#include "core/Required.h"
#include "engine/frame/Time.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameStateHandler.h"

namespace game {

using engine::Time;

namespace {
constexpr float kStepAtScaleOne = 0.02f;  // physics step length at time scale 1
}

void TimeManager::reflect(engine::TypeBuilder<TimeManager>& b) {
    b.field("slowdownFactor", &TimeManager::slowdownFactor)
        .field("slowdownLength", &TimeManager::slowdownLength)
        .op("DoSlowmotion", &TimeManager::DoSlowmotion);
}

void TimeManager::awake() { claimInstance(instance, *this); }

void TimeManager::DoSlowmotion() {
    required(GameStateHandler::Instance(), "GameStateHandler").IsInSlowMotionEffect(true);
    Time::setTimeScale(slowdownFactor);
    // The physics step shrinks with the scale, at 0.05 to 0.001 s, so physics still runs about 50
    // steps per real second and motion stays smooth.
    Time::setFixedDeltaTime(Time::timeScale() * kStepAtScaleOne);
}

void TimeManager::update() {
    GameStateHandler& state = required(GameStateHandler::Instance(), "GameStateHandler");
    if (state.IsTimeScalePaused()) {
        Time::setTimeScale(0);
        // Scaling the step as below would make it 0 here, so it keeps its full length during the
        // pause.
        Time::setFixedDeltaTime(kStepAtScaleOne);
    } else {
        // Any scale below 1 climbs back, whoever lowered it.
        const float scale =
            std::clamp(Time::timeScale() + (1.0f / slowdownLength) * Time::unscaledDeltaTime(), 0.0f, 1.0f);
        // Unscaled time keeps the climb independent of the slowdown itself. With a length of 2 the
        // scale gains 0.5 per real second, so 0.05 reaches 1 after 1.9 s. The length must not be
        // 0, as it is a divisor.
        Time::setTimeScale(scale);
        Time::setFixedDeltaTime(scale * kStepAtScaleOne);
        // The clamp returns exactly 1 at the top, so the equality test is reliable.
        if (scale == 1.0f) state.IsInSlowMotionEffect(false);
    }
    // Debug keys: U starts slow motion, holding I keeps it going.
    if (engine::Input::getKeyDown(engine::KeyCode::U)) DoSlowmotion();
    if (engine::Input::getKey(engine::KeyCode::I)) DoSlowmotion();
}

}  // namespace game
