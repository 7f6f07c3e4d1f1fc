/*
 * Counts timeLeft down in a routine and fails the run at zero. The routine's handle is shared:
 * StartCountdown replaces it, and the run's completed and failed events stop it.
 */
#include "play/RunCountdown.h"

#include "core/Required.h"
#include "core/RunEvents.h"
#include "data/RunSession.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/GameManager.h"

namespace game {

using engine::WaitForSeconds;

void RunCountdown::reflect(engine::TypeBuilder<RunCountdown>& b) {
    using C = RunCountdown;
    b.field("timerText", &C::timerText)
        .field("timeLeft", &C::timeLeft)
        .field("colonText", &C::colonText)
        .op("StartCountdown", &C::StartCountdown);
}

void RunCountdown::awake() {
    // An instance that does not get the slot connects no events.
    if (!claimInstance(instance, *this)) return;
    // The end of the run, either way, stops the clock.
    RunEvents& events = runSessions().events();
    events.connect<LevelCompleted>(*this, [this](const LevelCompleted&) { countdown_.stop(); });
    events.connect<LevelFailed>(*this, [this](const LevelFailed&) { countdown_.stop(); });
}

void RunCountdown::StartCountdown() {
    // Stopping the old routine first keeps two of them from both decrementing timeLeft.
    countdown_.stop();
    countdown_ = startRoutine(Countdown());
}

void RunCountdown::show() {
    // With the default separator, 150 seconds reads "2 : 30".
    timerText->setText(std::to_string(timeLeft / 60) + colonText + std::to_string(timeLeft % 60));
}

engine::Routine<> RunCountdown::Countdown() {
    co_await engine::NextFrame();
    show();
    // The starting value is held for one extra second: from 2, the failure comes about three
    // seconds after the start.
    co_await WaitForSeconds(oneSecondWait);
    while (timeLeft > 0) {
        show();
        co_await WaitForSeconds(oneSecondWait);
        --timeLeft;
    }
    GameManager& g = required(GameManager::Instance(), "GameManager");
    // A run that is already over must not be failed again.
    if (!g.isGameOver) g.MissionFail(0);
}

}  // namespace game
