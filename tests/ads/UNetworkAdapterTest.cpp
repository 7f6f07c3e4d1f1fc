// The U network adapter on the simulated SDK: readiness, show results, banner placement, failures.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "platform/ads/UNetwork.h"

using namespace engine;
using namespace game;
namespace un = platform::unetwork;

namespace {
// Only the U network adapter is built, so whatever is paid, stamped or shown comes through it. The
// 1.2 seconds let initialisation finish and the placements become ready; without them the shows
// would be refused, as in the test before initialisation.
class UNetworkTest : public ads_test::AdsFixture {
protected:
    void SetUp() override {
        build({.admob = false, .priority = "U"});
        step(1.2);
    }
};
}  // namespace

TEST_F(UNetworkTest, InitialisesWithItsGameAndListensFromItsFirstFrame) {
    EXPECT_EQ(un::gameId(), unetwork->gameId);
    EXPECT_FALSE(un::testMode());
    EXPECT_EQ(un::listenerCount(), 1);
    EXPECT_TRUE(unetwork->IsInterstitialAdAvailable());
    EXPECT_TRUE(unetwork->IsRewardedAdAvailable());
    destroy(&unetwork->gameObject());
    // The removal is checked after a step, once the destruction has been carried out.
    step(0.1);
    EXPECT_EQ(un::listenerCount(), 0) << "removed when destroyed";
}

TEST_F(UNetworkTest, ShowResults) {
    struct Case {
        bool rewarded;
        std::vector<un::ShowStep> steps;
        int coins;
        bool warned;
    };
    // Only a rewarded video that reports Finished pays. A skipped one pays nothing and gives no
    // warning, a failed one warns even with no Start before it, and a finished interstitial pays
    // nothing although identifier 9999 is set.
    const std::vector<Case> cases = {
        {true, {{un::ShowStep::Start}, {un::ShowStep::Finish, un::ShowResult::Finished}}, 1000, false},
        {true, {{un::ShowStep::Start}, {un::ShowStep::Finish, un::ShowResult::Skipped}}, 0, false},
        {true, {{un::ShowStep::Finish, un::ShowResult::Failed}}, 0, true},
        {false, {{un::ShowStep::Start}, {un::ShowStep::Finish, un::ShowResult::Finished}}, 0, false},
    };
    for (const Case& c : cases) {
        PlayerPrefs::setInt("Coins", 0);
        Log::clearCaptured();
        Data_Container::currentRewardedAdId = 9999;
        un::TestHooks::scriptNextShow(c.steps);
        // The time is read before the show and no step comes between, so the stamp has to equal it
        // exactly.
        const float now = static_cast<float>(Time::time());
        c.rewarded ? unetwork->ShowRewardedAd() : unetwork->ShowInterstitialAd();
        EXPECT_FLOAT_EQ(c.rewarded ? dispatcher->lastTimeRewardedAdCalled : dispatcher->lastTimeInterstitialAdCalled,
                        now)
            << "stamped before the show";
        step(0.1);
        EXPECT_EQ(coins(), c.coins);
        EXPECT_EQ(Log::contains("The ad did not finish due to an error.", LogLevel::Warning), c.warned);
        EXPECT_FALSE(AdScreen::busy()) << "the finish ends the ad's pause";
        step(5.2);  // the scripted ad's screen runs out; the placement is ready again
    }
}

TEST_F(UNetworkTest, AFinishForAPlacementThatOnlyDiffersInCasePaysNothing) {
    Data_Container::currentRewardedAdId = 9999;
    // Only Start is scripted, so the show stays open and the test decides when, and for which
    // placement, a finish arrives.
    un::TestHooks::scriptNextShow({{un::ShowStep::Start}});
    unetwork->ShowRewardedAd();
    un::TestHooks::raiseFinish("Rewarded_Mediation", un::ShowResult::Finished);
    step(0.1);
    EXPECT_EQ(coins(), 0);
    // The finish with the wrong case must not use up the waiting reward: the exact name still pays
    // its 1000 afterwards.
    un::TestHooks::raiseFinish("rewarded_mediation", un::ShowResult::Finished);
    step(0.1);
    EXPECT_EQ(coins(), 1000);
}

TEST_F(UNetworkTest, BannerPositionFollowsTheDispatcher) {
    using D = ShowAdsController::AdPosition;
    using P = un::BannerPosition;
    const std::pair<D, P> cases[] = {{D::Top, P::TOP_CENTER},         {D::Bottom, P::BOTTOM_CENTER},
                                     {D::TopLeft, P::TOP_LEFT},       {D::TopRight, P::TOP_RIGHT},
                                     {D::BottomLeft, P::BOTTOM_LEFT}, {D::BottomRight, P::BOTTOM_RIGHT},
                                     {D::Center, P::CENTER}};
    for (const auto& [dispatcherPosition, expected] : cases) {
        // The adapter reads the position from the dispatcher at each load, so it has to be set
        // before LoadBannerAd().
        dispatcher->_bannerPosition = dispatcherPosition;
        unetwork->LoadBannerAd();
        EXPECT_EQ(un::banner().position, expected) << static_cast<int>(dispatcherPosition);
    }
    // Center comes last in the table, so CENTER is the position left in place here. Reordering the
    // table would change what the check below has to expect.
    dispatcher->_bannerPosition = static_cast<D>(17);
    unetwork->LoadBannerAd();
    EXPECT_EQ(un::banner().position, P::CENTER) << "an unknown position leaves it as it was";
    step(1.1);
    unetwork->ShowBannerAd();
    EXPECT_TRUE(un::banner().visible);
    EXPECT_EQ(un::banner().placement, "banner_mediated");
}

TEST_F(UNetworkTest, EveryOperationLogsAnSdkFailureAndPassesItOn) {
    struct Case {
        const char* call;
        std::function<void(UNetworkAdsController&)> run;
    };
    // Each name is the SDK call that fails and each function is the adapter operation that reaches
    // it. LoadBannerAd() appears twice because it both sets the position and loads, and either
    // call can fail.
    const Case cases[] = {
        {"IsReady", [](UNetworkAdsController& u) { (void)u.IsInterstitialAdAvailable(); }},
        {"Show", [](UNetworkAdsController& u) { u.ShowRewardedAd(); }},
        {"Banner.SetPosition", [](UNetworkAdsController& u) { u.LoadBannerAd(); }},
        {"Banner.Load", [](UNetworkAdsController& u) { u.LoadBannerAd(); }},
        {"Banner.Show", [](UNetworkAdsController& u) { u.ShowBannerAd(); }},
    };
    for (const Case& c : cases) {
        // The message carries the name of the call because the log is not cleared between cases; a
        // shared text could be matched by an earlier failure.
        un::TestHooks::throwNext(c.call, std::string("u failure in ") + c.call);
        EXPECT_THROW(c.run(*unetwork), std::runtime_error) << c.call;
        EXPECT_TRUE(Log::contains(std::string("u failure in ") + c.call, LogLevel::Warning)) << c.call;
        EXPECT_FALSE(AdScreen::busy()) << c.call << ": a show that failed does not hold the game";
        EXPECT_EQ(Time::timeScale(), 1.0f) << c.call;
    }
}

namespace {
class UNetworkStartTest : public ads_test::AdsFixture {};
}  // namespace

TEST_F(UNetworkStartTest, BeforeInitialisationNothingIsReadyAndNothingShows) {
    // The settings are written before build() so that the adapter starts with them. No time passes
    // in this test, so the 30 seconds of initialisation are still running at every check.
    writeSettings(R"({"unetwork": {"initSeconds": 30}})");
    build({.admob = false, .priority = "U"});
    EXPECT_FALSE(unetwork->IsInterstitialAdAvailable());
    EXPECT_FALSE(unetwork->IsRewardedAdAvailable());
    unetwork->ShowRewardedAd();
    unetwork->LoadBannerAd();
    EXPECT_FALSE(screen().showing());
    // A show that went ahead would have stamped the current time, close to 0. The stamp still at
    // -30 means the refused show wrote none.
    EXPECT_FLOAT_EQ(dispatcher->lastTimeRewardedAdCalled, -30.0f);
    EXPECT_TRUE(un::banner().placement.empty());
}

TEST_F(UNetworkStartTest, InitialisationAndListenerFailuresAreLoggedAndPassedOn) {
    writeSettings(ads_test::kDefaultSettings);
    un::TestHooks::throwNext("Initialize", "cannot initialise");
    auto* object = GameObject::create("U");
    // No exception reaches the test here, unlike in the operations above, so the logged warning is
    // what shows the failure.
    object->addComponent<UNetworkAdsController>();  // the engine reports what its creation threw
    EXPECT_TRUE(Log::contains("cannot initialise", LogLevel::Warning));
    // The listener is added in the first frame and not at creation, so this failure can be set up
    // after the component exists and is met in the step that follows.
    un::TestHooks::throwNext("AddListener", "cannot listen");
    step(0.1);
    EXPECT_TRUE(Log::contains("cannot listen", LogLevel::Warning));
    // The failed call must leave no half-registered listener behind.
    EXPECT_EQ(un::listenerCount(), 0);
}
