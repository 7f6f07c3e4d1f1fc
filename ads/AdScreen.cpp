/*
 * Keeps one shared record of the ad on screen: begin() saves the time settings, freezes the game
 * and hands out a token, and end() puts the saved values back when given that same token. watch()
 * calls end() itself once an ad has been up too long. Because the token ties the calls together, a
 * close that arrives late cannot end a newer ad.
 */
#include "ads/AdScreen.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/frame/Time.h"
#include "play/GameStateHandler.h"

namespace game {

using engine::Time;

struct AdScreen::State {
    int token = 0;  // of the ad on screen, 0 when none
    int lastToken = 0;
    double since = 0;  // unscaled clock
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    bool heldPause = false;  // the run's pause hold as it was
    bool hadRun = false;
    int shown[3] = {0, 0, 0};
};

AdScreen::State& AdScreen::state() {
    static engine::Static<State> state{};
    return state.get();
}

int AdScreen::begin(Kind kind, const char* network) {
    State& s = state();
    if (s.token != 0) {
        engine::Log::warning(std::string(network) + ": an ad is on screen already; this show is refused");
        return 0;
    }
    // The count goes on across shows, so an old token does not match again.
    s.token = ++s.lastToken;
    s.since = Time::realtimeSinceStartup();
    s.timeScale = Time::timeScale();
    s.fixedDeltaTime = Time::fixedDeltaTime();
    GameStateHandler* run = GameStateHandler::Instance();
    s.hadRun = run != nullptr;
    s.heldPause = run && run->IsTimeScalePaused();
    if (run) run->IsTimeScalePaused(true);  // the run's slow-motion recovery must not lift the pause
    Time::setTimeScale(0);
    ++s.shown[static_cast<int>(kind)];
    return s.token;
}

void AdScreen::end(int token) {
    State& s = state();
    // If ad 1 timed out and ad 2 is up, a late end(1) stops here.
    if (token == 0 || token != s.token) return;
    s.token = 0;
    Time::setTimeScale(s.timeScale);
    Time::setFixedDeltaTime(s.fixedDeltaTime);
    // Without a run at begin() no hold was saved, so a run started since keeps its own.
    if (s.hadRun) {
        if (GameStateHandler* run = GameStateHandler::Instance()) run->IsTimeScalePaused(s.heldPause);
    }
}

bool AdScreen::busy() { return state().token != 0; }

void AdScreen::watch() {
    State& s = state();
    // Real time, because the scaled clock stands still at time scale 0.
    if (s.token == 0 || Time::realtimeSinceStartup() - s.since <= kLongestAd) return;
    engine::Log::warning("An ad did not report its close within " + std::to_string(static_cast<int>(kLongestAd)) +
                         " s; the game goes on");
    end(s.token);
}

int AdScreen::shown(Kind kind) { return state().shown[static_cast<int>(kind)]; }

int AdScreen::shownTotal() {
    const State& s = state();
    return s.shown[0] + s.shown[1] + s.shown[2];
}

}  // namespace game
