/*
 * Runs one ad network's SDK for the game, from initialisation to the payment of a finished
 * rewarded video. singletonAwake() initialises the SDK and start() registers a Forwarder, which
 * carries the SDK's notifications back to this object. show() opens an ad screen and records the
 * show in shows_ before it calls the SDK; onFinish() later finds that record by placement, closes
 * its screen and pays its reward. Banners keep no record: each load or show takes the dispatcher's
 * position and passes it on.
 */
#include "ads/UNetworkAdsController.h"

#include <exception>

#include "ads/AdScreen.h"
#include "ads/OnMainThread.h"
#include "ads/ShowAdsController.h"
#include "data/Data_Container.h"
#include "engine/base/Log.h"
#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

using engine::Log;
using engine::Time;
namespace un = platform::unetwork;
using U = UNetworkAdsController;

namespace {

// Bounds the history of shows: a ninth push drops the oldest record, and a finish can only be
// matched to a record still kept.
constexpr size_t kUnetShowsKept = 8;

// Every SDK failure is logged as a warning and passed on.
template <class F>
auto warned(F f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::exception& e) {
        Log::warning(e.what());
        // A bare throw passes on the same exception with its own type, so show() can still undo
        // its work after the warning.
        throw;
    }
}

// Hands each notification to the adapter on the main thread.
class Forwarder : public un::Listener {
public:
    explicit Forwarder(U& adapter)
        : ready_(onMainThread(adapter, [](U& a, const std::string& p) { a.onReady(p); })),
          error_(onMainThread(adapter, [](U& a, const std::string& m) { a.onError(m); })),
          start_(onMainThread(adapter, [](U& a, const std::string& p) { a.onStart(p); })),
          finish_(onMainThread(adapter, [](U& a, const std::string& p, un::ShowResult r) { a.onFinish(p, r); })) {}

    void onReady(const std::string& placementId) override { ready_(placementId); }
    void onError(const std::string& message) override { error_(message); }
    void onStart(const std::string& placementId) override { start_(placementId); }
    void onFinish(const std::string& placementId, un::ShowResult result) override { finish_(placementId, result); }

private:
    // The strings are taken by value, so each call carries its own copy of the text and does not
    // depend on the SDK's reference.
    std::function<void(std::string)> ready_, error_, start_;
    std::function<void(std::string, un::ShowResult)> finish_;
};

}  // namespace

void U::reflect(engine::TypeBuilder<U>& b) {
    reflectSingleton(b);
    b.field("gameId", &U::gameId)
        .field("testMode", &U::testMode)
        .field("bannerId", &U::bannerId)
        .field("interstitialId", &U::interstitialId)
        .field("rewardedId", &U::rewardedId)
        .field("bannerPosition", &U::bannerPosition)
        .op("ShowInterstitialAd", &U::ShowInterstitialAd)
        .op("ShowRewardedAd", &U::ShowRewardedAd)
        .op("LoadBannerAd", &U::LoadBannerAd)
        .op("ShowBannerAd", &U::ShowBannerAd);
}

void U::singletonAwake() {
    warned([&] { un::Advertisement::Initialize(gameId, testMode); });
}

void U::start() {
    // Only the current singleton instance registers, and only once: a set listener_ means an
    // earlier start() succeeded.
    if (Instance() != this || listener_) return;
    auto listener = std::make_shared<Forwarder>(*this);
    warned([&] { un::Advertisement::AddListener(listener); });
    // Kept only after AddListener() returned; if it throws, listener_ stays empty and onDestroy()
    // has nothing to remove.
    listener_ = listener;
}

void U::update() { AdScreen::watch(); }

void U::onDestroy() {
    if (!listener_) return;
    // The move empties listener_ before the SDK is called, so a second onDestroy() returns early
    // even if the removal threw.
    std::shared_ptr<un::Listener> listener = std::move(listener_);
    warned([&] { un::Advertisement::RemoveListener(listener); });
}

bool U::IsInterstitialAdAvailable() {
    // IsReady() is asked only once the SDK is initialised; before that the answer is plainly
    // false.
    return warned([&] { return un::Advertisement::isInitialized() && un::Advertisement::IsReady(interstitialId); });
}

bool U::IsRewardedAdAvailable() {
    return warned([&] { return un::Advertisement::isInitialized() && un::Advertisement::IsReady(rewardedId); });
}

void U::ShowInterstitialAd() { show(interstitialId, false); }
void U::ShowRewardedAd() { show(rewardedId, true); }

void U::show(const std::string& placement, bool rewarded) {
    if (!warned([] { return un::Advertisement::isInitialized(); })) return;
    const int screen = AdScreen::begin(rewarded ? AdScreen::Kind::Rewarded : AdScreen::Kind::Interstitial, "U network");
    // A zero token means that no screen was opened: the request ends here, with no time stamped
    // and no record made.
    if (!screen) return;
    if (ShowAdsController* d = ShowAdsController::Instance()) {
        (rewarded ? d->lastTimeRewardedAdCalled : d->lastTimeInterstitialAdCalled) = Time::time();
    }
    // The reward id is read now, so the finish pays what was current at the request even if
    // another id is set meanwhile. An interstitial stores one too, but onFinish() does not use it.
    shows_.push_back(Show{placement, Data_Container::currentRewardedAdId.get(), screen, false});
    while (shows_.size() > kUnetShowsKept) shows_.pop_front();
    try {
        warned([&] { un::Advertisement::Show(placement); });
    } catch (...) {
        // The record just pushed is still the last one, as trimming works from the front. Settling
        // it keeps a later finish of the same placement from matching a show that never started.
        shows_.back().settled = true;
        AdScreen::end(screen);  // nothing is on screen; the game must not stay paused
        throw;
    }
}

void U::UpdateBannerPosition() {
    ShowAdsController* d = ShowAdsController::Instance();
    // Without a dispatcher, or with a position not listed below, bannerPosition keeps its present
    // value.
    if (!d) return;
    using P = un::BannerPosition;
    switch (d->_bannerPosition) {
        case ShowAdsController::AdPosition::Top: bannerPosition = P::TOP_CENTER; break;
        case ShowAdsController::AdPosition::Bottom: bannerPosition = P::BOTTOM_CENTER; break;
        case ShowAdsController::AdPosition::TopLeft: bannerPosition = P::TOP_LEFT; break;
        case ShowAdsController::AdPosition::TopRight: bannerPosition = P::TOP_RIGHT; break;
        case ShowAdsController::AdPosition::BottomLeft: bannerPosition = P::BOTTOM_LEFT; break;
        case ShowAdsController::AdPosition::BottomRight: bannerPosition = P::BOTTOM_RIGHT; break;
        case ShowAdsController::AdPosition::Center: bannerPosition = P::CENTER; break;
        default: break;
    }
}

void U::LoadBannerAd() {
    if (!warned([] { return un::Advertisement::isInitialized(); })) return;
    UpdateBannerPosition();
    warned([&] {
        // The position is set before the load, and ShowBannerAd() sets it again in case the
        // dispatcher's choice changed in between.
        un::Advertisement::Banner::SetPosition(bannerPosition);
        un::Advertisement::Banner::Load(bannerId);
    });
}

void U::ShowBannerAd() {
    if (!warned([] { return un::Advertisement::isInitialized(); })) return;
    UpdateBannerPosition();
    warned([&] {
        un::Advertisement::Banner::SetPosition(bannerPosition);
        un::Advertisement::Banner::Show(bannerId);
    });
}

void U::onReady(const std::string&) {}
void U::onError(const std::string&) {}
void U::onStart(const std::string&) {}

void U::onFinish(const std::string& placementId, un::ShowResult showResult) {
    // A failed show is only logged here; it still goes on to be settled and to have its screen
    // closed.
    if (showResult == un::ShowResult::Failed) Log::warning("The ad did not finish due to an error.");
    Show* show = nullptr;
    // Searched from the newest. With two open shows of one placement, the first finish settles the
    // later show and the second finish the earlier one.
    for (auto it = shows_.rbegin(); it != shows_.rend(); ++it) {
        if (!it->settled && it->placement == placementId) {
            show = &*it;
            break;
        }
    }
    if (!show) return;  // a repeated finish, or one of no show of ours: paid and closed already
    show->settled = true;
    AdScreen::end(show->screen);
    // Closing the screen does not depend on the result, but payment does: it takes a Finished
    // result on the rewarded placement.
    if (showResult == un::ShowResult::Finished && placementId == rewardedId) {
        if (Data_Container* ledger = Data_Container::Instance()) ledger->PayReward(show->rewardId);
    }
}

}  // namespace game
