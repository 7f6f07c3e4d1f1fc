/*
 * Scores a jump from StartAirScoreCounter to DisableCounter. Starting clears the stars and totals
 * and launches a routine that adds steps, while update separately adds up the air time. Both
 * depend on DoCount: clearing it ends the routine and resets the time, and the finished jump is
 * reported through the run's StuntLanded event.
 */
#include "play/pickups/AirScoreCounter.h"

#include <cmath>
#include <string>

#include "core/RunEvents.h"
#include "data/RunSession.h"
#include "engine/base/Log.h"
#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

namespace {
// Steps beyond which star 0, 1 and 2 light up.
constexpr float kStarSteps[3] = {100, 200, 300};
}  // namespace

void AirScoreCounter::reflect(engine::TypeBuilder<AirScoreCounter>& b) {
    using A = AirScoreCounter;
    b.field("airScoreCounterText", &A::airScoreCounterText)
        .field("airScoreCounterPannel", &A::airScoreCounterPannel)
        .field("score", &A::score)
        .field("timeInAir", &A::timeInAir)
        .field("DoCount", &A::DoCount)
        .field("stars", &A::stars)
        .field("animator", &A::animator)
        .op("StartAirScoreCounter", &A::StartAirScoreCounter)
        .op("DisableCounter", &A::DisableCounter);
}

void AirScoreCounter::awake() { stuntLanded_ = RunRaiser<StuntLanded>(runSessions().events()); }

void AirScoreCounter::StartAirScoreCounter() {
    if (airScoreCounterPannel) airScoreCounterPannel->setActive(true);
    for (const auto& star : stars) {
        if (star) star->setActive(false);
    }
    score = 0;
    timeInAir = 0;
    DoCount = true;
    showScore();
    // A jump started again before the last one was stopped must not count twice per frame.
    counting_.stop();
    counting_ = startRoutine(countAir());
}

void AirScoreCounter::DisableCounter() {
    // Sent before DoCount is cleared, because the next update then zeroes timeInAir. A repeated
    // call finds DoCount false and reports nothing, though it still fires the animator trigger.
    if (DoCount) stuntLanded_({score, timeInAir});
    DoCount = false;
    if (animator) animator->setTrigger("Play");
}

void AirScoreCounter::update() { timeInAir = DoCount ? timeInAir + engine::Time::deltaTime() : 0; }

engine::Routine<> AirScoreCounter::countAir() {
    for (;;) {
        co_await engine::WaitForSeconds(engine::Time::deltaTime());
        // DisableCounter does not stop the routine; it ends here at its next wake-up without
        // adding a step.
        if (!DoCount) co_return;
        score += 1;
        showScore();
        // Checked from the highest threshold down, so one star is lit per pass and earlier ones
        // stay on. Step 100 lights nothing, 101 lights star 0, 201 star 1 and 301 star 2.
        if (score > kStarSteps[2])
            lightStar(2);
        else if (score > kStarSteps[1])
            lightStar(1);
        else if (score > kStarSteps[0])
            lightStar(0);
    }
}

void AirScoreCounter::showScore() {
    if (!airScoreCounterText) return;
    // The score only holds whole steps; no decimals on screen.
    airScoreCounterText->setText("AIR " + std::to_string(static_cast<long long>(std::lround(score))) + "m");
}

void AirScoreCounter::lightStar(size_t index) {
    if (index < stars.size() && stars[index]) {
        stars[index]->setActive(true);
    }
}

}  // namespace game
