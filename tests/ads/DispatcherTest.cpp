// The dispatcher: per-kind switches, pacing on the game clock, and the priority walks over the networks.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "platform/ads/AdMob.h"

using namespace engine;
using namespace game;

namespace {

struct Walk {
    const char* priority;
    bool admobReady;        // AdMob has an ad of the kind loaded before the request
    const char* shownBy;    // network whose ad is on screen after the request, or nullptr
    bool admobLoadStarted;  // the request started a load at AdMob
};

// GoogleTest prints the parameter of a failing case through this operator, so the priority string
// identifies the walk instead of a dump of raw bytes.
std::ostream& operator<<(std::ostream& os, const Walk& w) { return os << '"' << w.priority << '"'; }

// The bool selects the kind, true for rewarded and false for interstitial, so nine walks give
// eighteen cases and both kinds have to obey the same letter rules.
class WalkTest : public ads_test::AdsFixture, public ::testing::WithParamInterface<std::tuple<Walk, bool>> {};

}  // namespace

TEST_P(WalkTest, PriorityLetters) {
    const auto& [walk, rewarded] = GetParam();
    build({.priority = walk.priority});
    step(1.2);  // the U network's placements are ready
    if (walk.admobReady) {
        (void)(rewarded ? admob->IsRewardedAdAvailable() : admob->IsInterstitialAdAvailable());
        // The availability query is also what starts AdMob's load when it has no ad. With a load
        // time of 1.0 s, 1.2 s is enough for the ad to be ready before the request.
        step(1.2);
    }
    const char* kind = rewarded ? "rewarded" : "interstitial";
    // Taken after the optional preload, because the counter is cumulative and only a load started
    // by the request itself may count.
    const int loadsBefore = platform::admob::loadsStarted(kind);
    if (rewarded)
        dispatcher->ShowRewardedAd();
    else
        dispatcher->ShowInterstitialAd();
    if (walk.shownBy) {
        ASSERT_TRUE(screen().showing());
        EXPECT_EQ(screen().current().network, walk.shownBy);
        EXPECT_EQ(screen().current().kind, kind);
    } else {
        EXPECT_FALSE(screen().showing());
    }
    // Checked even when nothing is shown: in the "A?U" walk the screen stays empty, yet the visit
    // to A has started a load.
    EXPECT_EQ(platform::admob::loadsStarted(kind) > loadsBefore, walk.admobLoadStarted);
}

// F is passed over, so "AFU" reaches U and "FFA" reaches A. A character the walk doesn't know ends
// it: "A?U" asks A, finds no ad, starts a load and stops at the question mark although U has one
// ready. Letters are case-sensitive, so "aU" stops at once and doesn't even start a load. The
// first network with an ad wins, which is why "UA" shows the U network while AdMob is ready too.
INSTANTIATE_TEST_SUITE_P(
    Letters, WalkTest,
    ::testing::Combine(::testing::Values(Walk{"AU", true, "AdMob", false}, Walk{"AU", false, "U network", true},
                                         Walk{"AFU", false, "U network", true}, Walk{"FFA", true, "AdMob", false},
                                         Walk{"A?U", false, nullptr, true}, Walk{"aU", false, nullptr, false},
                                         Walk{"", false, nullptr, false}, Walk{"U", false, "U network", false},
                                         Walk{"UA", true, "U network", false}),
                       ::testing::Bool()));

namespace {
class DispatcherTest : public ads_test::AdsFixture {
protected:
    // The U network alone is in the walk and its placements are loaded before each test, so a
    // refused interstitial or rewarded request comes from the pacing or the flags and not from a
    // missing ad.
    void SetUp() override {
        build({.priority = "U"});
        step(1.2);
    }
    // Writes the game clock directly without running a frame, so no load finishes and no ad closes
    // as a side effect. The next frames count on from this value.
    void setClock(double t) { Time::state().time = t; }
};
}  // namespace

TEST_F(DispatcherTest, PacingIsStrictlyLongerThanTheDelay) {
    setClock(20.0);
    dispatcher->lastTimeInterstitialAdCalled = 10.0f;
    // 20.0 - 10.0 is exactly the default delay of 10, and the comparison is strict. At 20.01 the
    // gap is 10.01 and the same request passes.
    dispatcher->ShowInterstitialAd();
    EXPECT_FALSE(screen().showing()) << "exactly the delay is refused";
    setClock(20.01);
    dispatcher->ShowInterstitialAd();
    EXPECT_TRUE(screen().showing());
    EXPECT_FLOAT_EQ(dispatcher->lastTimeInterstitialAdCalled, 20.01f) << "the U network stamps before showing";
}

// The initial stamps are the negated default delays: -10 with a delay of 10 for interstitials, -30
// with a delay of 30 for rewarded ads. The gap at clock 0 therefore equals the delay and is
// refused, while 0.001 is already enough.
TEST_F(DispatcherTest, ConstructorStampsLetTheFirstRequestsThroughOnceTheClockIsAboveZero) {
    for (bool rewarded : {false, true}) {
        setClock(0.0);
        rewarded ? dispatcher->ShowRewardedAd() : dispatcher->ShowInterstitialAd();
        EXPECT_FALSE(screen().showing()) << rewarded;
        setClock(0.001);
        rewarded ? dispatcher->ShowRewardedAd() : dispatcher->ShowInterstitialAd();
        EXPECT_TRUE(screen().showing()) << rewarded;
        step(6);  // the ad runs out and closes
        ASSERT_FALSE(screen().showing());
        step(1.2);  // the placement loads again
    }
}

// The interstitial at 50 has a gap of 50 + 10 = 60, equal to its delay, and is refused. The
// rewarded ad at 15 has 15 + 30 = 45, refused as well, and at 15.5 the gap of 45.5 passes. Moving
// the clock back from 50 to 15 is harmless because each kind has its own stamp.
TEST_F(DispatcherTest, ConfiguredDelaysCountFromTheInitialStamps) {
    dispatcher->interstitialAdDelayTime = 60;
    dispatcher->rewardedAdDelayTime = 45;
    setClock(50.0);
    dispatcher->ShowInterstitialAd();
    EXPECT_FALSE(screen().showing()) << "-10 + 60";
    setClock(15.0);
    dispatcher->ShowRewardedAd();
    EXPECT_FALSE(screen().showing()) << "-30 + 45";
    setClock(15.5);
    dispatcher->ShowRewardedAd();
    EXPECT_TRUE(screen().showing());
}

TEST_F(DispatcherTest, AStoppedClockKeepsARefusedRequestRefused) {
    dispatcher->lastTimeInterstitialAdCalled = static_cast<float>(Time::time());
    Time::setTimeScale(0);
    // Thirty seconds of real time would be three times the delay, but at time scale 0 the game
    // clock stands still and the gap remains zero.
    step(30);
    dispatcher->ShowInterstitialAd();
    EXPECT_FALSE(screen().showing());
    Time::setTimeScale(1);
    // Just over the delay of 10, now that game time runs again.
    step(10.1);
    dispatcher->ShowInterstitialAd();
    EXPECT_TRUE(screen().showing());
}

TEST_F(DispatcherTest, AFlagThatIsOffServesNothing) {
    dispatcher->showInterstitialAdsFlag = false;
    dispatcher->showRewardedAdsFlag = false;
    dispatcher->showRewardedInterstitialAdsFlag = false;
    // Far past the delay of every kind, so that the flags alone can be the cause of the refusals.
    setClock(100);
    dispatcher->ShowInterstitialAd();
    dispatcher->ShowRewardedAd();
    dispatcher->ShowRewardedInterstitialAd();
    EXPECT_FALSE(screen().showing());
    // A flag that is off is looked at before AdMob is asked, so the request doesn't start a load
    // either.
    EXPECT_EQ(platform::admob::loadsStarted("rewarded interstitial"), 0);
}

TEST_F(DispatcherTest, RewardedInterstitialAndInterstitialKeepSeparateStamps) {
    (void)admob->IsRewardedInterstitialAdAvailable();
    step(1.2);
    setClock(100);
    dispatcher->ShowRewardedInterstitialAd();
    ASSERT_TRUE(screen().showing());
    EXPECT_EQ(screen().current().kind, "rewarded interstitial");
    EXPECT_FLOAT_EQ(dispatcher->lastTimeRewardedInterstitialAdCalled, 100.0f);
    // Still the constructor's value: showing the rewarded interstitial wrote its own stamp and
    // left this one alone.
    EXPECT_FLOAT_EQ(dispatcher->lastTimeInterstitialAdCalled, -10.0f);
    step(6);
    ASSERT_FALSE(screen().showing());
    // At most six seconds of game time have passed since the stamp of 100, less than the
    // interstitial's delay of 10. A stamp shared by both kinds would refuse this request.
    dispatcher->ShowInterstitialAd();
    EXPECT_TRUE(screen().showing()) << "the rewarded interstitial did not delay the interstitial";
}

TEST_F(DispatcherTest, NoBannerWhenAdmobIsNotInitialisedOrTheFlagIsOff) {
    dispatcher->adNetworksPriority = "UA";
    dispatcher->showBannerAdsFlag = false;
    dispatcher->InitialAdsCallForAllNetworks();
    EXPECT_TRUE(platform::admob::liveBanners().empty());
    dispatcher->showBannerAdsFlag = true;
    dispatcher->InitialAdsCallForAllNetworks();
    ASSERT_EQ(platform::admob::liveBanners().size(), 1u) << "U passes the banner on to A";
    // Two rounds of initial calls ran with no frame between them, yet there is a single
    // interstitial load: a load under way is not started again. The rewarded count is only bounded
    // from below because AdMob holds more than one rewarded ad.
    EXPECT_EQ(platform::admob::loadsStarted("interstitial"), 1) << "the first calls start AdMob's loads";
    EXPECT_GE(platform::admob::loadsStarted("rewarded"), 1);
}

namespace {
// Has no SetUp that builds, unlike the fixture above, so a test can write its own settings before
// the SDKs start and read them.
class BannerBeforeInitTest : public ads_test::AdsFixture {};
}  // namespace

TEST_F(BannerBeforeInitTest, ConfigurationAppliedBeforeAdmobStartedRequestsNoBanner) {
    // Must come before build(), which writes the default settings if none exist. An initialisation
    // of 30 s far outlasts the 0.6 s that build() runs, so AdMob is still starting when the banner
    // is asked for.
    writeSettings(R"({"admob": {"initSeconds": 30}})");
    build();
    dispatcher->InitialAdsCallForAllNetworks();
    dispatcher->ShowBannerAd();
    EXPECT_TRUE(platform::admob::liveBanners().empty());
}

TEST_F(BannerBeforeInitTest, BannerFailuresAreLoggedAndPassedOn) {
    build();
    dispatcher->InitialAdsCallForAllNetworks();
    ASSERT_EQ(platform::admob::liveBanners().size(), 1u);
    for (const char* call : {"BannerView.Show", "BannerView.Hide", "BannerView.Destroy"}) {
        // Arms one exception for the named call. The banner has to exist already, which the
        // assertion above ensures, and Destroy comes last because the other two calls need it.
        platform::admob::TestHooks::throwNext(call, std::string("boom in ") + call);
        EXPECT_THROW(std::string(call) == "BannerView.Show"   ? dispatcher->ShowBannerAd()
                     : std::string(call) == "BannerView.Hide" ? dispatcher->HideBannerAd()
                                                              : dispatcher->DestroyBannerAd(),
                     std::runtime_error);
        // Together with the expected throw this pins both halves: the dispatcher logs the error
        // and then lets it reach the caller.
        EXPECT_TRUE(Log::contains(std::string("boom in ") + call, LogLevel::Error));
    }
}
