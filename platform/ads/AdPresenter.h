#pragma once
// The screen of a full-screen ad, shared by both simulated networks: one ad at a time with a countdown.
// Headless the ad closes by itself when its time is up; the desktop front-end draws it as an overlay with
// its countdown and a close button and closes it when the player clicks. Main thread only; it counts on
// the engine's unscaled clock, so an ad runs while the game stands still behind it.

#include <functional>
#include <string>

namespace engine {
class Engine;
}

namespace platform {

struct FullScreenAd {
    std::string network;  // "AdMob", "U network"
    std::string kind;     // "interstitial", "rewarded", "rewarded interstitial"
    std::string unit;     // ad unit or placement
    bool rewarded = false;
    double seconds = 5;  // the countdown
};

class AdPresenter {
public:
    enum class Closing { Timed, ByPlayer };
    using Completed = std::function<void()>;           // a rewarded ad was watched to its end
    using Closed = std::function<void(bool watched)>;  // watched: closed after its time was up

    explicit AdPresenter(engine::Engine& engine);
    AdPresenter(const AdPresenter&) = delete;
    AdPresenter& operator=(const AdPresenter&) = delete;

    void setClosing(Closing closing) noexcept { closing_ = closing; }
    // Off while a replay plays: nothing goes on screen (the networks answer a show as they do when they
    // cannot serve it, and the desktop draws no banners).
    void setAdsShown(bool shown) noexcept { adsShown_ = shown; }
    [[nodiscard]] bool adsShown() const noexcept { return adsShown_; }
    [[nodiscard]] Closing closing() const noexcept { return closing_; }

    // SDK side: puts the ad on screen; false when another is up or ads are not shown.
    bool present(FullScreenAd ad, Completed onCompleted, Closed onClosed);
    // Once a frame: the countdown; when it ends a rewarded ad counts as watched, and a timed ad closes.
    void advance(double now);

    [[nodiscard]] bool showing() const noexcept { return showing_; }
    [[nodiscard]] const FullScreenAd& current() const noexcept { return ad_; }
    [[nodiscard]] double remaining() const noexcept;
    // The player's close button: any time on a rewarded ad (a skip before the end earns nothing), on an
    // interstitial once its time is up.
    [[nodiscard]] bool canClose() const noexcept;
    bool close();
    [[nodiscard]] int shownCount() const noexcept { return shown_; }

    // Test hook: the ad stays up after its time and no close comes until close() is called.
    void holdOpen(bool hold) noexcept { holdOpen_ = hold; }

private:
    void finish(bool watched);

    engine::Engine& engine_;
    Closing closing_ = Closing::Timed;
    FullScreenAd ad_;
    Completed onCompleted_;
    Closed onClosed_;
    bool showing_ = false;
    bool adsShown_ = true;
    bool watched_ = false;
    bool holdOpen_ = false;
    double started_ = 0;
    double now_ = 0;
    int shown_ = 0;
};

}  // namespace platform
