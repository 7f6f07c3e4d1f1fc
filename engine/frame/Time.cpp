/*
 * Answers time queries from the current engine's TimeState, fetched anew on each call. deltaTime()
 * and timeAsDouble() switch to the physics step's values while inFixedStep is set, and time() and
 * timeSinceLevelLoad() follow because they build on timeAsDouble().
 */
#include "engine/frame/Time.h"

#include <algorithm>

#include "engine/frame/Engine.h"

namespace engine {

TimeState& Time::state() { return Engine::current().time(); }

float Time::deltaTime() {
    const TimeState& t = state();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
    const TimeState& t = state();
    return t.inFixedStep ? t.fixedTime : t.time;
}
float Time::unscaledDeltaTime() { return state().unscaledDeltaTime; }
float Time::unscaledTime() { return static_cast<float>(state().unscaledTime); }
float Time::fixedDeltaTime() { return state().fixedDeltaTime; }
void Time::setFixedDeltaTime(float seconds) { state().fixedDeltaTime = std::max(seconds, kMinFixedDeltaTime); }
float Time::timeScale() { return state().timeScale; }
// Negative scales become 0, so game time can halt but not be set to run backwards.
void Time::setTimeScale(float scale) { state().timeScale = std::max(0.0f, scale); }
int Time::frameCount() { return state().frameCount; }
float Time::timeSinceLevelLoad() {
    const TimeState& t = state();
    // Subtracted as doubles and narrowed last, which keeps precision in long sessions.
    return static_cast<float>(timeAsDouble() - t.levelLoadTime);
}
float Time::realtimeSinceStartup() { return static_cast<float>(state().unscaledTime); }

}  // namespace engine
