// The AdMob adapter on the simulated SDK: initialisation, availability and its loads, the two rewarded
// slots, the rewarded interstitial, banners, failures.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "platform/ads/AdMob.h"

using namespace engine;
using namespace game;
namespace admob = platform::admob;

namespace {
// Fixture for the adapter tests; it adds a build with unetwork switched off, so the tests deal
// with the AdMob adapter alone.
class AdmobTest : public ads_test::AdsFixture {
protected:
    void buildAdmobOnly(const char* settings = nullptr) {
        // Written before the build so that the build can pick the settings up. With null nothing
        // is written, and the test runs on what the fixture provides.
        if (settings) writeSettings(settings);
        build({.unetwork = false, .priority = "A"});
    }
};
}  // namespace

// With initSeconds at 10, the three availability checks fall before initialisation has finished.
// Stepping 10 s completes it, and only then are the flag, the log line and the request
// configuration expected.
TEST_F(AdmobTest, NothingIsAvailableOrLoadedBeforeInitialisation) {
    buildAdmobOnly(R"({"admob": {"initSeconds": 10, "loadSeconds": 1, "fillRate": 1}})");
    EXPECT_FALSE(AdmobAdsController::isAdmobInitialized.get());
    EXPECT_FALSE(admob->IsInterstitialAdAvailable());
    EXPECT_FALSE(admob->IsRewardedAdAvailable());
    EXPECT_FALSE(admob->IsRewardedInterstitialAdAvailable());
    // The counts matter as much as the false answers: an availability check normally starts a
    // load, and before initialisation it must not.
    for (const char* kind : {"interstitial", "rewarded", "rewarded interstitial"})
        EXPECT_EQ(admob::loadsStarted(kind), 0) << kind;
    step(10);
    EXPECT_TRUE(AdmobAdsController::isAdmobInitialized.get());
    EXPECT_TRUE(Log::contains("Adapter: GADMobileAds is initialized."));
    EXPECT_TRUE(admob::pausesOnBackground());
    const admob::RequestConfiguration config = admob::requestConfiguration();
    EXPECT_EQ(config.tagForChildDirectedTreatment, admob::TagForChildDirectedTreatment::Unspecified);
    EXPECT_EQ(config.testDeviceIds, (std::vector<std::string>{"SIMULATOR", "ca-app-pub-test~1"}));
}

// Both adapters are scripted as not ready, so 2 s later the initialised flag must still be false.
// Each adapter is named in the log, and the rewarded check starts no load.
TEST_F(AdmobTest, OnlyNotReadyAdaptersLeaveEverythingUnavailable) {
    buildAdmobOnly(R"({"admob": {"adapters": [["MediationA", "not ready"], ["MediationB", "not ready"]]}})");
    step(2);
    EXPECT_FALSE(AdmobAdsController::isAdmobInitialized.get());
    EXPECT_TRUE(Log::contains("Adapter: MediationA not ready."));
    EXPECT_TRUE(Log::contains("Adapter: MediationB not ready."));
    EXPECT_FALSE(admob->IsInterstitialAdAvailable());
    EXPECT_FALSE(admob->IsRewardedAdAvailable());
    EXPECT_EQ(admob::loadsStarted("rewarded"), 0);
}

// Asking for availability is also what starts a load, so the first check answers false and raises
// the in-progress flag. A second check during the load must leave the count at 1. After 1.1 s the
// ad is ready; another 5.1 s takes the shown ad to its close, which raises the count to 2.
TEST_F(AdmobTest, InterstitialLoadsOnTheFirstCheckAndReloadsAfterItsClose) {
    buildAdmobOnly();
    EXPECT_FALSE(admob->IsInterstitialAdAvailable());
    EXPECT_TRUE(admob->isInterstitialInProgress);
    EXPECT_FALSE(admob->IsInterstitialAdAvailable()) << "loading: no second load";
    EXPECT_EQ(admob::loadsStarted("interstitial"), 1);
    step(1.1);
    EXPECT_FALSE(admob->isInterstitialInProgress);
    EXPECT_TRUE(admob->IsInterstitialAdAvailable());
    admob->ShowInterstitialAd();
    EXPECT_TRUE(screen().showing());
    step(5.1);
    EXPECT_FALSE(screen().showing());
    EXPECT_EQ(admob::loadsStarted("interstitial"), 2) << "the close requested the next one";
}

// A fill rate of 0 makes the load fail after 1 s. The flag must be down again by then, and the
// next check must put a different object in the slot, which is why the old one is remembered for
// comparison.
TEST_F(AdmobTest, AFailedInterstitialIsReplacedAtTheNextCheck) {
    buildAdmobOnly(R"({"admob": {"initSeconds": 0.5, "loadSeconds": 1, "fillRate": 0, "failureMessage": "No fill."}})");
    (void)admob->IsInterstitialAdAvailable();
    step(1.1);
    EXPECT_FALSE(admob->isInterstitialInProgress);
    auto failed = admob->interstitialAd;
    EXPECT_FALSE(admob->IsInterstitialAdAvailable());
    EXPECT_NE(admob->interstitialAd, failed);
    admob->ShowInterstitialAd();
    EXPECT_FALSE(screen().showing()) << "a show of an ad that is not loaded does nothing";
    // A show that did nothing must leave the dispatcher's stamp alone; a new value would count as
    // an interstitial shown.
    EXPECT_FLOAT_EQ(dispatcher->lastTimeInterstitialAdCalled, -10.0f);
}

// The main-menu and gameplay slots load separately, so one check with both empty starts two loads
// and raises both flags. The steps after that show that one loaded slot is enough for
// availability, whichever it is.
TEST_F(AdmobTest, RewardedSlots) {
    buildAdmobOnly();
    EXPECT_FALSE(admob->IsRewardedAdAvailable()) << "both slots empty";
    EXPECT_EQ(admob::loadsStarted("rewarded"), 2);
    EXPECT_TRUE(admob->isMainMenuRewardedInProgress && admob->isGamePlayRewardedInProgress);
    step(1.1);
    EXPECT_TRUE(Log::contains("HandleRewardedAdLoaded event received"));

    // Main-menu slot loaded, gameplay slot empty: available, no load.
    admob->gamePlayRewardedAd.reset();
    EXPECT_TRUE(admob->IsRewardedAdAvailable());
    EXPECT_EQ(admob::loadsStarted("rewarded"), 2);

    // Main-menu slot loading, gameplay slot loaded: available.
    admob->RequestAndLoadRewardedAd();
    step(1.1);
    // Holding the loads keeps the main-menu slot in its loading state. The check must start that
    // load, seen in the flag, and still answer true because of the gameplay slot.
    admob::TestHooks::holdLoads(true);
    admob->mainMenuRewardedAd.reset();
    EXPECT_TRUE(admob->IsRewardedAdAvailable());
    EXPECT_TRUE(admob->isMainMenuRewardedInProgress);
    admob::TestHooks::holdLoads(false);
}

// One check fills both slots. The two pointers are kept so that identity can tell the replaced ad
// from the untouched one: the main-menu object must change, while the gameplay object must stay
// the same and still be loaded.
TEST_F(AdmobTest, BothSlotsLoadedShowsTheMainMenuOneAndReplacesItAfterItsReward) {
    buildAdmobOnly();
    (void)admob->IsRewardedAdAvailable();
    step(1.1);
    auto mainAd = admob->mainMenuRewardedAd;
    auto gameplayAd = admob->gamePlayRewardedAd;
    Data_Container::currentRewardedAdId = 9999;
    dispatcher->ShowRewardedAd();
    ASSERT_TRUE(screen().showing());
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the game stands still behind the ad";
    step(5.1);
    // The SDK reports a reward of 10 coins, yet the player receives 1000, so the payout does not
    // follow the ad's own amount.
    EXPECT_EQ(coins(), 1000);
    EXPECT_TRUE(Log::contains("HandleRewardedAdRewarded event received for 10 coins"));
    EXPECT_TRUE(Log::contains("HandleRewardedAdClosed event received"));
    EXPECT_NE(admob->mainMenuRewardedAd, mainAd) << "replaced once its reward was earned";
    EXPECT_EQ(admob->gamePlayRewardedAd, gameplayAd);
    EXPECT_TRUE(gameplayAd->IsLoaded());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

// The rewarded stamp is taken when the ad is shown, not when the reward is earned. An early close
// therefore pays nothing but still starts the delay before the next rewarded ad.
TEST_F(AdmobTest, ARewardedAdClosedEarlyPaysNothingButItsStampHolds) {
    buildAdmobOnly();
    (void)admob->IsRewardedAdAvailable();
    step(1.1);
    screen().setClosing(platform::AdPresenter::Closing::ByPlayer);
    // Read before the show, since the stamp is expected to hold the time of the show and not that
    // of the close.
    const float before = static_cast<float>(Time::time());
    dispatcher->ShowRewardedAd();
    ASSERT_TRUE(screen().showing());
    EXPECT_FLOAT_EQ(dispatcher->lastTimeRewardedAdCalled, before);
    step(2);
    EXPECT_TRUE(screen().canClose());
    EXPECT_TRUE(screen().close());
    step(0.1);
    EXPECT_EQ(coins(), 0);
    EXPECT_TRUE(Log::contains("HandleRewardedAdClosed event received"));
    // By now 2 + 0.1 + 1 = 3.1 s have been stepped since the show, and the delay still refuses a
    // second ad.
    step(1);
    dispatcher->ShowRewardedAd();
    EXPECT_FALSE(screen().showing()) << "the rewarded delay applies anyway";
}

// The controller lets go of the ad as soon as it is shown: the pointer is compared right after the
// call, before time is stepped. The next load runs behind the ad, so 5.1 s later the successor is
// ready without a further request.
TEST_F(AdmobTest, RewardedInterstitialIsDroppedAndReloadedOnceShown) {
    buildAdmobOnly();
    EXPECT_FALSE(admob->IsRewardedInterstitialAdAvailable());
    EXPECT_TRUE(admob->isRewardedInterstitialInProgress);
    step(1.1);
    EXPECT_FALSE(admob->isRewardedInterstitialInProgress);
    ASSERT_TRUE(admob->IsRewardedInterstitialAdAvailable()) << "a held ad counts as available";
    auto shown = admob->rewardedInterstitialAd;
    Data_Container::currentRewardedAdId = 999;
    admob->ShowRewardedInterstitialAd();
    EXPECT_NE(admob->rewardedInterstitialAd, shown) << "not held any more: it cannot be shown twice";
    EXPECT_TRUE(admob->isRewardedInterstitialInProgress);
    step(5.1);
    EXPECT_EQ(coins(), 1000);
    ASSERT_TRUE(admob->IsRewardedInterstitialAdAvailable()) << "its successor loaded meanwhile";
    EXPECT_NE(admob->rewardedInterstitialAd, shown);
}

// The next show is scripted to fail at presentation. The screen must be released and the time
// scale must be back at 1, or the game would stay frozen behind an ad that never appeared. The
// failed ad is not kept: after the reload a different object is held.
TEST_F(AdmobTest, ARewardedInterstitialThatFailsToPresentIsDroppedAndReloaded) {
    buildAdmobOnly();
    (void)admob->IsRewardedInterstitialAdAvailable();
    step(1.1);
    auto held = admob->rewardedInterstitialAd;
    ASSERT_TRUE(held);
    admob::TestHooks::scriptNextShow({admob::ShowStep::FailedToShow});
    admob->ShowRewardedInterstitialAd();
    step(0.1);
    EXPECT_FALSE(AdScreen::busy()) << "a failed show gives the game back";
    EXPECT_EQ(Time::timeScale(), 1.0f);
    step(1.1);
    EXPECT_TRUE(admob->IsRewardedInterstitialAdAvailable());
    EXPECT_NE(admob->rewardedInterstitialAd, held);
}

TEST_F(AdmobTest, TwoBannerRequestsLeaveOneBanner) {
    dispatcher = nullptr;
    // The component is set up while its object is still detached, so position and size are in
    // place before it joins the scene and before build() runs. The adapter's own values can then
    // be compared with them.
    auto owned = GameObject::createDetached("Dispatcher");
    auto& d = owned->addComponent<ShowAdsController>();
    d._bannerPosition = ShowAdsController::AdPosition::BottomRight;
    d._bannerSize = ShowAdsController::BannerSize::Leaderboard;
    engine.scenes().activeScene().attach(std::move(owned));
    build({.dispatcher = false, .unetwork = false});
    EXPECT_EQ(admob->adPosition, admob::AdPosition::BottomRight);
    EXPECT_EQ(admob->adSize, admob::AdSize::Leaderboard);
    // The second request must remove the first banner. Otherwise two would be live while the
    // controller holds a view of only one.
    admob->RequestBannerAd();
    admob->RequestBannerAd();
    step(1.1);
    const auto banners = admob::liveBanners();
    ASSERT_EQ(banners.size(), 1u);
    // The matching id shows that the surviving banner is the one the controller holds, so the hide
    // and destroy calls below reach it.
    EXPECT_EQ(banners[0].id, admob->bannerView->id());
    EXPECT_TRUE(banners[0].visible);
    EXPECT_EQ(banners[0].position, admob::AdPosition::BottomRight);
    // Hiding keeps the banner in the live list but invisible; destroying it empties the list.
    admob->HideBannerAd();
    EXPECT_FALSE(admob::liveBanners()[0].visible);
    admob->DestroyBannerAd();
    EXPECT_TRUE(admob::liveBanners().empty());
}

// Checks how plain numbers map to SDK values: size 5 has no match and gives nullopt. The request
// with 3 and 6 selects IABBanner and Center; 9 and 42 lie outside the ranges, so those values
// stay, and two requests still leave one banner.
TEST_F(AdmobTest, SizeMappingAndTheNativeLoadingBanner) {
    buildAdmobOnly();
    EXPECT_EQ(AdmobAdsController::sizeFor(0), admob::AdSize::Banner);
    EXPECT_EQ(AdmobAdsController::sizeFor(2), admob::AdSize::MediumRectangle);
    EXPECT_EQ(AdmobAdsController::sizeFor(5), std::nullopt);
    admob->RequestBannerLoadingAd_ForNative(3, 6);
    admob->RequestBannerLoadingAd_ForNative(9, 42);  // out of range: the last values stay
    EXPECT_EQ(admob->adSize_ForNative, admob::AdSize::IABBanner);
    EXPECT_EQ(admob->bannerAdPosition_ForNative, admob::AdPosition::Center);
    EXPECT_EQ(admob::liveBanners().size(), 1u);
    // Each SDK call in turn is made to throw once. These three banner methods log a warning and
    // let the exception reach the caller, whereas the requests in the next test log an error and
    // do not throw.
    for (const char* call : {"BannerView.Show", "BannerView.Destroy", "BannerView.Create"}) {
        admob::TestHooks::throwNext(call, std::string("native banner: ") + call);
        // Picks the controller method that reaches the SDK call named in this round.
        auto run = [&] {
            if (std::string(call) == "BannerView.Create")
                admob->RequestBannerLoadingAd_ForNative(0, 0);
            else if (std::string(call) == "BannerView.Show")
                admob->ShowBannerLoadingAd_ForNative();
            else
                admob->DestroyBannerLoadingAd_ForNative();
        };
        EXPECT_THROW(run(), std::runtime_error) << call;
        EXPECT_TRUE(Log::contains(std::string("native banner: ") + call, LogLevel::Warning)) << call;
    }
}

// Each row names the SDK call to fail, the flag that guards the slot and the request that reaches
// the call. The flag must be false afterwards, because one left true would look like a load still
// running and keep the slot from loading again.
TEST_F(AdmobTest, ACreateOrLoadThatThrowsIsLoggedAndClearsItsFlag) {
    buildAdmobOnly();
    struct Case {
        const char* call;
        // A pointer to member, so that one loop can read a different flag for each row.
        bool AdmobAdsController::*flag;
        std::function<void(AdmobAdsController&)> request;
    };
    const Case cases[] = {
        {"RewardedAd.Create", &AdmobAdsController::isMainMenuRewardedInProgress,
         [](AdmobAdsController& a) { (void)a.IsRewardedAdAvailable(); }},
        {"RewardedAd.LoadAd", &AdmobAdsController::isMainMenuRewardedInProgress,
         [](AdmobAdsController& a) { a.RequestAndLoadRewardedAd(); }},
        {"InterstitialAd.LoadAd", &AdmobAdsController::isInterstitialInProgress,
         [](AdmobAdsController& a) { (void)a.IsInterstitialAdAvailable(); }},
        {"RewardedInterstitialAd.LoadAd", &AdmobAdsController::isRewardedInterstitialInProgress,
         [](AdmobAdsController& a) { (void)a.IsRewardedInterstitialAdAvailable(); }},
    };
    for (const Case& c : cases) {
        // Empty slots force a new create and load; an ad left from an earlier row could answer
        // without reaching the scripted call. The rewarded interstitial is not reset, as only the
        // last row asks for it.
        admob->mainMenuRewardedAd.reset();
        admob->gamePlayRewardedAd.reset();
        admob->interstitialAd.reset();
        admob::TestHooks::throwNext(c.call, std::string("sdk failure in ") + c.call);
        EXPECT_NO_THROW(c.request(*admob)) << c.call;
        EXPECT_TRUE(Log::contains(std::string("sdk failure in ") + c.call, LogLevel::Error)) << c.call;
        EXPECT_FALSE((*admob).*c.flag) << c.call << ": the slot must be able to load again";
        // Gives a load still running time to finish before the next row empties the slots.
        step(1.1);
    }
}

// Whole amounts print without a decimal point, and 0.1 must not show its binary rounding error.
// The last value guards against exponent form: a stream with default settings would print 1000000
// as 1e+06.
TEST(RewardAmountTextTest, DefaultDecimalForm) {
    EXPECT_EQ(rewardAmountText(10), "10");
    EXPECT_EQ(rewardAmountText(2.5), "2.5");
    EXPECT_EQ(rewardAmountText(0.1), "0.1");
    EXPECT_EQ(rewardAmountText(-3), "-3");
    EXPECT_EQ(rewardAmountText(1000000), "1000000");
}
