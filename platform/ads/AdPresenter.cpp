/*
 * Runs one full-screen ad at a time from `present` to `finish`. The frame hook calls `advance`,
 * which moves the countdown, reports a rewarded ad as watched and closes a timed ad; `close` is
 * the player's way to the same `finish`. The closing callback learns whether the countdown had
 * ended.
 */
#include "platform/ads/AdPresenter.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"

namespace platform {

AdPresenter::AdPresenter(engine::Engine& engine) : engine_(engine) {
    now_ = engine.time().unscaledTime;
    engine.addFrameHook(engine::FramePhase::Input, [this] { advance(engine_.time().unscaledTime); });
}

bool AdPresenter::present(FullScreenAd ad, Completed onCompleted, Closed onClosed) {
    if (showing_ || !adsShown_) return false;
    ad_ = std::move(ad);
    onCompleted_ = std::move(onCompleted);
    onClosed_ = std::move(onClosed);
    showing_ = true;
    watched_ = false;
    started_ = engine_.time().unscaledTime;
    now_ = started_;
    ++shown_;
    engine::Log::info("ad screen: " + ad_.network + " " + ad_.kind + " \"" + ad_.unit + "\" is showing");
    return true;
}

double AdPresenter::remaining() const noexcept {
    return showing_ ? std::max(0.0, ad_.seconds - (now_ - started_)) : 0.0;
}

bool AdPresenter::canClose() const noexcept { return showing_ && (ad_.rewarded || remaining() <= 0); }

void AdPresenter::advance(double now) {
    if (!showing_) return;
    now_ = now;
    if (remaining() > 0) return;
    // `advance` keeps coming after zero while the ad waits for the player or is held open, so this
    // flag limits the reward to one call.
    if (!watched_) {
        watched_ = true;
        if (ad_.rewarded && onCompleted_) onCompleted_();
    }
    if (closing_ == Closing::Timed && !holdOpen_) finish(watched_);
}

bool AdPresenter::close() {
    if (!showing_) return false;
    if (!holdOpen_ && !canClose()) return false;
    finish(watched_);
    return true;
}

void AdPresenter::finish(bool watched) {
    // The state is cleared and the callback moved out before it runs, so it can present the next
    // ad at once without that ad's callbacks being overwritten.
    showing_ = false;
    Closed closed = std::move(onClosed_);
    onCompleted_ = nullptr;
    engine::Log::info("ad screen: " + ad_.network + " " + ad_.kind + (watched ? " closed" : " closed early"));
    if (closed) closed(watched);
}

}  // namespace platform
