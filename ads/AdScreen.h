#pragma once
// One full-screen ad at a time, and the game stands still behind it as a phone game does behind an ad:
// the time scale goes to 0 (and a run's pause hold is set) when an adapter starts a show and comes back to
// what it was when that ad closes. An ad whose close never comes gives the game back after kLongestAd
// seconds of real time. Also counts what was shown, for the run summaries.

#include "engine/frame/Statics.h"

namespace game {

class AdScreen {
public:
    enum class Kind { Interstitial, Rewarded, RewardedInterstitial };
    // Real seconds after which an ad that never reported its close is taken as closed.
    static constexpr double kLongestAd = 120;

    // Main thread, as a show starts: a token for end(), or 0 (nothing changes) while another ad is up.
    [[nodiscard]] static int begin(Kind kind, const char* network);
    // The ad of that token closed or could not be shown; a token that already ended does nothing.
    static void end(int token);
    [[nodiscard]] static bool busy();
    // Once a frame (the adapters call it): ends an ad that has been up for longer than kLongestAd.
    static void watch();

    [[nodiscard]] static int shown(Kind kind);
    [[nodiscard]] static int shownTotal();

private:
    struct State;
    static State& state();
};

}  // namespace game
