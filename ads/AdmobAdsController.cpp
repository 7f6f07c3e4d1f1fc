/*
 * Runs AdMob ads from load to show to reward. An availability check starts a load when a slot has
 * nothing usable. A show takes an AdScreen token, stores it with the pending reward id in shows_,
 * and only then calls the SDK. SDK callbacks carry the ad's id, which finds the show again or
 * tells a current ad from one already replaced. start() must have run on the singleton instance,
 * because the listeners it adds clear the interstitial's loading flag and refill used interstitial
 * and rewarded slots.
 */
#include "ads/AdmobAdsController.h"

#include <charconv>
#include <cmath>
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
namespace admob = platform::admob;
using A = AdmobAdsController;

namespace {
// Bound on the remembered shows. With eight stored, a ninth drops the oldest, and a late callback
// for that one finds no record and so neither pays nor ends anything.
constexpr size_t kShowsKept = 8;
}

// Whole amounts below 1e15 in magnitude go through an integer, so 10.0 gives "10" without a
// decimal part; the bound also keeps the cast inside the range of long long. The rest gets the
// shortest text that reads back as the same double, so 1e15 itself comes out as "1e+15".
std::string rewardAmountText(double amount) {
    if (std::isfinite(amount) && std::trunc(amount) == amount && std::fabs(amount) < 1e15)
        return std::to_string(static_cast<long long>(amount));
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, amount);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(amount);
}

void A::reflect(engine::TypeBuilder<A>& b) {
    reflectSingleton(b);
    b.field("_appId", &A::_appId)
        .field("_bannerID", &A::_bannerID)
        .field("_interstitialID", &A::_interstitialID)
        .field("_rewarded_id", &A::_rewarded_id)
        .field("_rewardedInterstitialID", &A::_rewardedInterstitialID)
        .field("nativeAdsID", &A::nativeAdsID)
        .field("OnAdLoadedEvent", &A::OnAdLoadedEvent)
        .field("OnAdFailedToLoadEvent", &A::OnAdFailedToLoadEvent)
        .field("OnInterstitialAdClosedEvent", &A::OnInterstitialAdClosedEvent)
        .field("OnInterstitialAdLoadedEvent", &A::OnInterstitialAdLoadedEvent)
        .field("OnInterstitialAdFailedToLoadEvent", &A::OnInterstitialAdFailedToLoadEvent)
        .field("OnMainMenuUserEarnedRewardEvent", &A::OnMainMenuUserEarnedRewardEvent)
        .field("OnGamePlayUserEarnedRewardEvent", &A::OnGamePlayUserEarnedRewardEvent)
        .op("ShowInterstitialAd", &A::ShowInterstitialAd)
        .op("RequestAndLoadInterstitialAd", &A::RequestAndLoadInterstitialAd)
        .op("DestroyInterstitialAd", &A::DestroyInterstitialAd)
        .op("ShowRewardedAd", &A::ShowRewardedAd)
        .op("RequestAndLoadRewardedAd", &A::RequestAndLoadRewardedAd)
        .op("RequestAndLoadRewardedInterstitialAd", &A::RequestAndLoadRewardedInterstitialAd)
        .op("ShowRewardedInterstitialAd", &A::ShowRewardedInterstitialAd)
        .op("DestroyRewardedInterstitialAd", &A::DestroyRewardedInterstitialAd)
        .op("RequestBannerAd", &A::RequestBannerAd)
        .op("ShowBannerAd", &A::ShowBannerAd)
        .op("HideBannerAd", &A::HideBannerAd)
        .op("DestroyBannerAd", &A::DestroyBannerAd)
        .op("ShowBannerLoadingAd_ForNative", &A::ShowBannerLoadingAd_ForNative)
        .op("DestroyBannerLoadingAd_ForNative", &A::DestroyBannerLoadingAd_ForNative);
}

// An empty result lets the callers keep the size they already have instead of casting an unknown
// number to the enum.
std::optional<admob::AdSize> A::sizeFor(int bannerSize) {
    switch (bannerSize) {
        case 0: return admob::AdSize::Banner;
        case 1: return admob::AdSize::SmartBanner;
        case 2: return admob::AdSize::MediumRectangle;
        case 3: return admob::AdSize::IABBanner;
        case 4: return admob::AdSize::Leaderboard;
        default: return std::nullopt;
    }
}

// ---- creation ---------------------------------------------------------------------------------------

void A::singletonAwake() {
    // Without a dispatcher, or with a size outside 0 to 4, the defaults from the class declaration
    // stay in force.
    if (ShowAdsController* d = ShowAdsController::Instance()) {
        adPosition = static_cast<admob::AdPosition>(d->_bannerPosition);
        if (auto size = sizeFor(static_cast<int>(d->_bannerSize))) adSize = *size;
    }
}

void A::start() {
    // A duplicate that is not the singleton instance must stop here, or it would initialise the
    // SDK a second time and load ads of its own.
    if (Instance() != this) return;
    admob::MobileAds::SetiOSAppPauseOnBackground(true);
    admob::RequestConfiguration configuration;
    configuration.tagForChildDirectedTreatment = admob::TagForChildDirectedTreatment::Unspecified;
    configuration.testDeviceIds = {"SIMULATOR", _appId};
    admob::MobileAds::SetRequestConfiguration(configuration);
    admob::MobileAds::Initialize(onMainThread(
        *this, [](A& self, const admob::InitializationStatus& status) { self.HandleInitializationStatus(status); }));
    // These listeners close the loop between events and loads. An earned reward refills its own
    // rewarded slot, a closed interstitial loads the next one, and both outcomes of an
    // interstitial load clear its flag. The load method itself clears that flag only when an
    // exception stops it, so without the last two listeners an ad that failed to load would count
    // as loading and availability checks would not try again.
    OnMainMenuUserEarnedRewardEvent.addListener([this] { RewardedAdListenerCheckCallMainMenu(); });
    OnGamePlayUserEarnedRewardEvent.addListener([this] { RewardedAdListenerCheckCallGamePlay(); });
    OnInterstitialAdClosedEvent.addListener([this] { RequestAndLoadInterstitialAd(); });
    OnInterstitialAdLoadedEvent.addListener([this] { isInterstitialInProgress = false; });
    OnInterstitialAdFailedToLoadEvent.addListener([this] { isInterstitialInProgress = false; });
}

// Drives the time limit of AdScreen: a show whose close never arrives is ended after 120 real
// seconds. If the close still comes later, its token has already ended and does nothing.
void A::update() { AdScreen::watch(); }

// One adapter that is not NotReady is enough to open the availability checks. With two adapters,
// one ready and one not, the flag becomes true and the dispatcher is told once, after the loop. An
// empty status leaves the flag as it was.
void A::HandleInitializationStatus(const admob::InitializationStatus& status) {
    for (const admob::AdapterStatus& adapter : status) {
        if (adapter.state == admob::AdapterState::NotReady) {
            Log::info("Adapter: " + adapter.name + " not ready.");
        } else {
            isAdmobInitialized = true;
            Log::info("Adapter: " + adapter.name + " is initialized.");
        }
    }  // The server configuration usually lands first and asks for the banner before AdMob is ready.
    if (isAdmobInitialized.get()) {
        if (ShowAdsController* dispatcher = ShowAdsController::Instance()) dispatcher->OnNetworkReady();
    }
}

// ---- shows and their rewards -----------------------------------------------------------------------

A::Show& A::beginShow(uint64_t adId, int screen) {
    shows_.push_back(Show{adId, Data_Container::currentRewardedAdId.get(), screen, false, false});
    while (shows_.size() > kShowsKept) shows_.pop_front();
    return shows_.back();
}

// Searches from the newest entry, so if one ad id was recorded twice the latest show wins. The
// pointer leads into shows_ and must not be kept across later shows; null means that the show was
// never recorded or has been dropped.
A::Show* A::findShow(uint64_t adId) {
    for (auto it = shows_.rbegin(); it != shows_.rend(); ++it) {
        if (it->adId == adId) return &*it;
    }
    return nullptr;
}

// Can be called from several callbacks for the same ad: an unknown id is ignored, and AdScreen
// ignores a token that has already ended.
void A::endShow(uint64_t adId) {
    if (Show* show = findShow(adId)) AdScreen::end(show->screen);
}

// ---- interstitial -----------------------------------------------------------------------------------

bool A::IsInterstitialAdAvailable() {
    if (!isAdmobInitialized.get()) return false;
    if (interstitialAd) {
        if (interstitialAd->IsLoaded()) return true;
        if (isInterstitialInProgress) return false;
    }
    RequestAndLoadInterstitialAd();
    return false;
}

void A::RequestAndLoadInterstitialAd() {
    isInterstitialInProgress = true;
    try {
        if (interstitialAd) interstitialAd->Destroy();
        interstitialAd = admob::InterstitialAd::Create(_interstitialID);
        // The handlers capture the id rather than the ad. If another request replaces this ad
        // while it loads, its late result no longer matches the slot and cannot clear the flag
        // that now belongs to the successor.
        const uint64_t id = interstitialAd->id();
        interstitialAd->OnAdLoaded += onMainThread(*this, [id](A& self) {
            if (self.interstitialAd && self.interstitialAd->id() == id) self.OnInterstitialAdLoadedEvent.invoke();
        });
        interstitialAd->OnAdFailedToLoad += onMainThread(*this, [id](A& self, const std::string&) {
            if (self.interstitialAd && self.interstitialAd->id() == id) self.OnInterstitialAdFailedToLoadEvent.invoke();
        });
        // Looks the ad up among the shows. The closed mark matters because the event starts a new
        // load, which destroys whatever the slot holds: a second close would throw away the
        // replacement. The screen is given back before the event is raised.
        interstitialAd->OnAdClosed += onMainThread(*this, [id](A& self) {
            Show* show = self.findShow(id);
            if (!show || show->closed) return;  // a close of no show of ours, or a second one
            show->closed = true;
            AdScreen::end(show->screen);
            self.OnInterstitialAdClosedEvent.invoke();
        });
        // Gives back the screen, and with it the game's time, but does not raise the closed event,
        // so no reload starts from here.
        interstitialAd->OnAdFailedToShow +=
            onMainThread(*this, [id](A& self, const std::string&) { self.endShow(id); });
        interstitialAd->LoadAd(admob::AdRequest{});
    } catch (const std::exception& e) {
        // A slot whose load never started must not stay "in progress" for the rest of the run.
        isInterstitialInProgress = false;
        Log::error(e.what());
    }
}

void A::ShowInterstitialAd() {
    if (!interstitialAd || !interstitialAd->IsLoaded()) return;
    const int screen = AdScreen::begin(AdScreen::Kind::Interstitial, "AdMob");
    // A zero token means that another ad is up. Leaving before the record and the time stamp makes
    // the refused request leave no trace.
    if (!screen) return;
    beginShow(interstitialAd->id(), screen);
    interstitialAd->Show();
    if (ShowAdsController* d = ShowAdsController::Instance()) d->lastTimeInterstitialAdCalled = Time::time();
}

// Callbacks of the destroyed ad that still arrive find an empty slot and are ignored.
void A::DestroyInterstitialAd() {
    if (!interstitialAd) return;
    interstitialAd->Destroy();
    interstitialAd.reset();
}

// ---- rewarded ---------------------------------------------------------------------------------------

std::shared_ptr<admob::RewardedAd>& A::slot(RewardedAdPosition p) {
    return p == RewardedAdPosition::MainMenu ? mainMenuRewardedAd : gamePlayRewardedAd;
}

bool& A::slotInProgress(RewardedAdPosition p) {
    return p == RewardedAdPosition::MainMenu ? isMainMenuRewardedInProgress : isGamePlayRewardedInProgress;
}

// One loaded slot is enough for true, and the main menu slot is asked first. Asking also repairs:
// with the main menu slot empty and the gameplay slot loaded, it starts a main menu load and still
// returns true. With both empty it loads both and returns false. The gameplay slot is not looked
// at when the main menu ad is loaded, so its reload waits for a later check.
bool A::IsRewardedAdAvailable() {
    if (!isAdmobInitialized.get()) return false;
    if (mainMenuRewardedAd) {
        if (mainMenuRewardedAd->IsLoaded()) return true;
        if (!isMainMenuRewardedInProgress) RequestAndLoadMainMenuRewardedAd();
    } else {
        if (!gamePlayRewardedAd) {
            RequestAndLoadRewardedAd();
            return false;
        }
        RequestAndLoadMainMenuRewardedAd();
    }
    if (gamePlayRewardedAd) {
        if (gamePlayRewardedAd->IsLoaded()) return true;
        if (isGamePlayRewardedInProgress) return false;
    }
    RequestAndLoadGamePlayRewardedAd();
    return false;
}

void A::RequestAndLoadMainMenuRewardedAd() {
    isMainMenuRewardedInProgress = true;
    try {
        // If creation throws, the assignment is not reached and the slot keeps its previous ad.
        mainMenuRewardedAd = CreateAndLoadRewardedAd(_rewarded_id, RewardedAdPosition::MainMenu);
        const uint64_t id = mainMenuRewardedAd->id();
        // Joins the paying handler that CreateAndLoadRewardedAd attaches. This one only raises the
        // event whose listener refills the slot, and only while the ad still occupies it.
        mainMenuRewardedAd->OnUserEarnedReward += onMainThread(*this, [id](A& self, const admob::Reward&) {
            if (self.mainMenuRewardedAd && self.mainMenuRewardedAd->id() == id)
                self.OnMainMenuUserEarnedRewardEvent.invoke();
        });
    } catch (const std::exception& e) {
        isMainMenuRewardedInProgress = false;  // so that the next check tries again
        Log::error(e.what());
    }
}

void A::RequestAndLoadGamePlayRewardedAd() {
    isGamePlayRewardedInProgress = true;
    try {
        gamePlayRewardedAd = CreateAndLoadRewardedAd(_rewarded_id, RewardedAdPosition::GamePlay);
        const uint64_t id = gamePlayRewardedAd->id();
        gamePlayRewardedAd->OnUserEarnedReward += onMainThread(*this, [id](A& self, const admob::Reward&) {
            if (self.gamePlayRewardedAd && self.gamePlayRewardedAd->id() == id)
                self.OnGamePlayUserEarnedRewardEvent.invoke();
        });
    } catch (const std::exception& e) {
        isGamePlayRewardedInProgress = false;
        Log::error(e.what());
    }
}

void A::RequestAndLoadRewardedAd() {
    RequestAndLoadMainMenuRewardedAd();
    RequestAndLoadGamePlayRewardedAd();
}

std::shared_ptr<admob::RewardedAd> A::CreateAndLoadRewardedAd(const std::string& adUnitId,
                                                              RewardedAdPosition position) {
    std::shared_ptr<admob::RewardedAd> ad = admob::RewardedAd::Create(adUnitId);
    const uint64_t id = ad->id();
    // Tells whether this ad still occupies its slot. A load result from a replaced ad must not
    // clear the flag of the ad that took its place.
    auto current = [position, id](A& self) { return self.slot(position) && self.slot(position)->id() == id; };
    ad->OnAdLoaded += onMainThread(*this, [position, current](A& self) {
        if (current(self)) self.slotInProgress(position) = false;
        Log::info("HandleRewardedAdLoaded event received");
    });
    ad->OnUserEarnedReward += onMainThread(
        *this, [position, id](A& self, const admob::Reward& reward) { self.rewardEarned(position, id, reward); });
    // Goes by the recorded show and not by the slot: the reward can arrive before the close, and
    // its listener may already have put a new ad there.
    ad->OnAdClosed += onMainThread(*this, [id](A& self) {
        Log::info("HandleRewardedAdClosed event received");
        self.endShow(id);
    });
    ad->OnAdFailedToLoad += onMainThread(*this, [position, current](A& self, const std::string& message) {
        if (current(self)) self.slotInProgress(position) = false;
        Log::info("HandleRewardedAdFailedToLoad event received with message: " + message);
    });
    ad->OnAdFailedToShow += onMainThread(*this, [id](A& self, const std::string&) { self.endShow(id); });
    ad->LoadAd(admob::AdRequest{});
    return ad;
}

// Pays by the id recorded when the show began; the SDK's amount and type only reach the log. For a
// show requested through AdCaller::ShowRewardedAd the recorded id is 9999, so PayReward gets 9999
// even if the SDK reports 10. The paid mark is set before the ledger is called, so a repeated
// callback ends at the check above it.
void A::rewardEarned(RewardedAdPosition, uint64_t adId, const admob::Reward& reward) {
    Show* show = findShow(adId);
    if (!show || show->paid) {
        Log::info("HandleRewardedAdRewarded: the reward of this show was paid already; this one is ignored");
        return;
    }
    show->paid = true;
    if (Data_Container* ledger = Data_Container::Instance()) ledger->PayReward(show->rewardId);
    Log::info("HandleRewardedAdRewarded event received for " + rewardAmountText(reward.Amount) + " " + reward.Type);
}

void A::ShowRewardedAd() {
    // A shared copy, so the ad stays alive through this call even if its slot is given a new one.
    std::shared_ptr<admob::RewardedAd> picked;
    if (mainMenuRewardedAd && mainMenuRewardedAd->IsLoaded())
        picked = mainMenuRewardedAd;
    else if (gamePlayRewardedAd && gamePlayRewardedAd->IsLoaded())
        picked = gamePlayRewardedAd;
    if (!picked) return;
    const int screen = AdScreen::begin(AdScreen::Kind::Rewarded, "AdMob");
    if (!screen) return;
    if (ShowAdsController* d = ShowAdsController::Instance()) d->lastTimeRewardedAdCalled = Time::time();
    beginShow(picked->id(), screen);
    picked->Show();
}

void A::RewardedAdListenerCheckCallMainMenu() {
    // Not while a replacement is loading: a repeated reward must not throw that one away.
    if (!(mainMenuRewardedAd && mainMenuRewardedAd->IsLoaded()) && !isMainMenuRewardedInProgress)
        RequestAndLoadMainMenuRewardedAd();
}

// Mirrors the main menu listener: a load starts only when the gameplay ad is neither loaded nor
// loading.
void A::RewardedAdListenerCheckCallGamePlay() {
    if (!(gamePlayRewardedAd && gamePlayRewardedAd->IsLoaded()) && !isGamePlayRewardedInProgress)
        RequestAndLoadGamePlayRewardedAd();
}

// ---- rewarded interstitial --------------------------------------------------------------------------

bool A::IsRewardedInterstitialAdAvailable() {
    if (!isAdmobInitialized.get()) return false;
    // This slot is filled only by a successful load callback, so holding an ad is already the
    // answer and no loaded test is needed.
    if (rewardedInterstitialAd) return true;
    if (!isRewardedInterstitialInProgress) RequestAndLoadRewardedInterstitialAd();
    return false;
}

// Unlike the other formats, the ad object does not exist until the SDK hands it to the callback,
// so the slot stays empty during the load and the flag alone tells that one is under way.
void A::RequestAndLoadRewardedInterstitialAd() {
    isRewardedInterstitialInProgress = true;
    rewardedInterstitialAd.reset();
    try {
        admob::RewardedInterstitialAd::LoadAd(
            _rewardedInterstitialID, admob::AdRequest{},
            onMainThread(*this, [](A& self, std::shared_ptr<admob::RewardedInterstitialAd> ad,
                                   std::optional<std::string> error) {
                self.AdLoadCallback_RewardedInterstitial(std::move(ad), std::move(error));
            }));
    } catch (const std::exception& e) {
        isRewardedInterstitialInProgress = false;
        Log::error(e.what());
    }
}

// The handlers are attached here because this is the first moment the ad exists. A failed load
// leaves the slot as it is and clears the flag too, so that the next availability check can try
// again.
void A::AdLoadCallback_RewardedInterstitial(std::shared_ptr<admob::RewardedInterstitialAd> ad,
                                            std::optional<std::string> error) {
    if (!error && ad) {
        rewardedInterstitialAd = ad;
        const uint64_t id = ad->id();
        ad->OnAdFailedToPresentFullScreenContent +=
            onMainThread(*this, [id](A& self, const std::string&) { self.HandleAdFailedToPresent(id); });
        ad->OnAdDidDismissFullScreenContent += onMainThread(*this, [id](A& self) { self.endShow(id); });
    }
    isRewardedInterstitialInProgress = false;
}

void A::ShowRewardedInterstitialAd() {
    if (!rewardedInterstitialAd) return;
    const int screen = AdScreen::begin(AdScreen::Kind::RewardedInterstitial, "AdMob");
    if (!screen) return;
    // The reload at the end empties the member, so this copy is what keeps the ad alive until the
    // method returns.
    std::shared_ptr<admob::RewardedInterstitialAd> ad = rewardedInterstitialAd;
    const uint64_t id = ad->id();
    beginShow(id, screen);
    ad->Show(onMainThread(*this, [id](A& self, const admob::Reward& reward) {
        self.UserEarnedRewardCallback_RewardedInterstitial(id, reward);
    }));
    if (ShowAdsController* d = ShowAdsController::Instance()) d->lastTimeRewardedInterstitialAdCalled = Time::time();
    // A shown rewarded interstitial cannot be shown again: drop it and load the next.
    RequestAndLoadRewardedInterstitialAd();
}

// Uses the show's record because the slot has normally moved on to the next ad by now. The paid
// mark limits each show to one payment.
void A::UserEarnedRewardCallback_RewardedInterstitial(uint64_t adId, const admob::Reward&) {
    Show* show = findShow(adId);
    if (!show || show->paid) return;
    show->paid = true;
    if (Data_Container* ledger = Data_Container::Instance()) ledger->PayReward(show->rewardId);
}

// Usually the show has already emptied the slot and started the next load, so only the screen is
// given back. A successor that has already loaded has another id and is kept. A new load starts
// only when the slot is empty and nothing is loading.
void A::HandleAdFailedToPresent(uint64_t adId) {
    endShow(adId);
    if (rewardedInterstitialAd && rewardedInterstitialAd->id() == adId) {
        // Held but unshowable: it would answer "available" for ever.
        rewardedInterstitialAd.reset();
        isRewardedInterstitialInProgress = false;
    }
    if (!rewardedInterstitialAd && !isRewardedInterstitialInProgress) RequestAndLoadRewardedInterstitialAd();
}

void A::DestroyRewardedInterstitialAd() {
    if (!rewardedInterstitialAd) return;
    rewardedInterstitialAd->Destroy();
    rewardedInterstitialAd.reset();
}

// ---- banners ----------------------------------------------------------------------------------------

void A::RequestBannerAd() {
    if (bannerView) bannerView->Destroy();
    bannerView.reset();
    bannerView = admob::BannerView::Create(_bannerID, adSize, adPosition);
    bannerView->LoadAd(admob::AdRequest{});
}

void A::ShowBannerAd() {
    if (bannerView) bannerView->Show();
}

void A::HideBannerAd() {
    if (bannerView) bannerView->Hide();
}

void A::DestroyBannerAd() {
    if (!bannerView) return;
    bannerView->Destroy();
    bannerView.reset();
}

namespace {
// Logs a standard exception and rethrows the same one, so callers of the native loading banner
// must still handle it, whereas the full-screen load methods swallow theirs.
template <class F>
void warnAndPassOn(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::warning(e.what());
        throw;
    }
}
}  // namespace

void A::RequestBannerLoadingAd_ForNative(int nativeAdBannerSize, int nativeAdBannerPosition) {
    warnAndPassOn([&] {
        if (loadingBannerAd_ForNative) loadingBannerAd_ForNative->Destroy();
        loadingBannerAd_ForNative.reset();
        // Must come before the creation below, which reads both values; the unit is the same one
        // the ordinary banner uses.
        UpdateNativeBannerAdSizeAndAdPosition(nativeAdBannerSize, nativeAdBannerPosition);
        loadingBannerAd_ForNative = admob::BannerView::Create(_bannerID, adSize_ForNative, bannerAdPosition_ForNative);
        loadingBannerAd_ForNative->LoadAd(admob::AdRequest{});
    });
}

void A::ShowBannerLoadingAd_ForNative() {
    warnAndPassOn([&] {
        if (loadingBannerAd_ForNative) loadingBannerAd_ForNative->Show();
    });
}

void A::DestroyBannerLoadingAd_ForNative() {
    warnAndPassOn([&] {
        if (!loadingBannerAd_ForNative) return;
        loadingBannerAd_ForNative->Destroy();
        loadingBannerAd_ForNative.reset();
    });
}

// Checks the two values separately, and a bad one keeps what was set before. Size 7 with position
// 3 changes only the position; size 2 with position 7 changes only the size.
void A::UpdateNativeBannerAdSizeAndAdPosition(int nativeAdBannerSize, int nativeAdBannerPosition) {
    if (auto size = sizeFor(nativeAdBannerSize)) adSize_ForNative = *size;
    if (nativeAdBannerPosition >= 0 && nativeAdBannerPosition <= 6)
        bannerAdPosition_ForNative = static_cast<admob::AdPosition>(nativeAdBannerPosition);
}

}  // namespace game
