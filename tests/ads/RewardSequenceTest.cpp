// Exactly-once payouts whatever order, repetition or thread the SDK events come in; the reward paid is
// the one recorded when the show began; one ad at a time; the game's time scale comes back after an ad.
#include <gtest/gtest.h>

#include <thread>

#include "AdsFixture.h"
#include "platform/ads/AdMob.h"
#include "platform/ads/UNetwork.h"

using namespace engine;
using namespace game;
namespace admob = platform::admob;
namespace un = platform::unetwork;

namespace {

using A = admob::ShowStep;
using UStep = un::ShowStep;

struct Sequence {
    const char* name;
    std::vector<A> admob;         // for an AdMob rewarded video
    std::vector<UStep> unetwork;  // for a U network rewarded video
    bool anotherThread;
    int admobPayouts;
    int unetworkPayouts;  // its reward and its close are one notification
    bool closes;          // the ad reports its end
};

std::ostream& operator<<(std::ostream& os, const Sequence& s) { return os << s.name; }

const UStep kFinished{UStep::Finish, un::ShowResult::Finished};
const UStep kStart{UStep::Start};

const Sequence kSequences[] = {
    {"reward before close", {A::Opening, A::EarnedReward, A::Closed}, {kStart, kFinished}, false, 1, 1, true},
    {"close before reward", {A::Opening, A::Closed, A::EarnedReward}, {kFinished, kStart}, false, 1, 1, true},
    {"duplicated reward",
     {A::Opening, A::EarnedReward, A::EarnedReward, A::Closed},
     {kStart, kFinished, kFinished},
     false,
     1,
     1,
     true},
    {"reward from another thread", {A::Opening, A::EarnedReward, A::Closed}, {kStart, kFinished}, true, 1, 1, true},
    {"close that never comes", {A::Opening, A::EarnedReward}, {kStart}, false, 1, 0, false},
    {"closed without a reward",
     {A::Opening, A::Closed},
     {kStart, {UStep::Finish, un::ShowResult::Skipped}},
     false,
     0,
     0,
     true},
};

class SequenceTest : public ads_test::AdsFixture, public ::testing::WithParamInterface<std::tuple<Sequence, bool>> {};

}  // namespace

TEST_P(SequenceTest, PaysExactlyOnce) {
    const auto& [seq, admobServes] = GetParam();
    const int payouts = admobServes ? seq.admobPayouts : seq.unetworkPayouts;
    build({.priority = admobServes ? "A" : "U"});
    if (admobServes) (void)admob->IsRewardedAdAvailable();
    step(1.2);
    Time::setTimeScale(0.5f);  // slow motion when the video starts
    Data_Container::currentRewardedAdId = 9999;
    if (admobServes)
        admob::TestHooks::scriptNextShow(seq.admob, seq.anotherThread);
    else
        un::TestHooks::scriptNextShow(seq.unetwork, seq.anotherThread);
    dispatcher->lastTimeRewardedAdCalled = -1000;
    dispatcher->ShowRewardedAd();
    ASSERT_TRUE(AdScreen::busy());
    Data_Container::currentRewardedAdId = 9;  // another trigger meanwhile must not change what is paid
    step(0.2);
    admob::TestHooks::settle();  // what other threads sent has arrived; the next frame drains it
    un::TestHooks::settle();
    step(0.05);
    if (payouts) {
        EXPECT_EQ(coins(), 1000) << "identifier 9999 pays once";
    } else {
        EXPECT_EQ(coins(), 0);
    }
    EXPECT_EQ(Data_Container::rewardsPaid.get(), payouts);
    if (seq.closes) {
        EXPECT_FALSE(AdScreen::busy());
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f) << "the time scale the game had, not 1";
    } else {
        EXPECT_TRUE(AdScreen::busy());
        EXPECT_EQ(Time::timeScale(), 0.0f);
        step(AdScreen::kLongestAd + 1);
        EXPECT_FALSE(AdScreen::busy()) << "an ad that never closes does not hold the game for ever";
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
        EXPECT_TRUE(Log::contains("did not report its close", LogLevel::Warning));
    }
    step(6);  // the screen's own end and anything late
    EXPECT_EQ(Data_Container::rewardsPaid.get(), payouts);
}

INSTANTIATE_TEST_SUITE_P(Events, SequenceTest, ::testing::Combine(::testing::ValuesIn(kSequences), ::testing::Bool()));

namespace {
class ShowGuardTest : public ads_test::AdsFixture {};
}  // namespace

TEST_F(ShowGuardTest, AShowWhileAnotherAdIsUpIsRefused) {
    build({.priority = "UA"});
    (void)admob->IsInterstitialAdAvailable();
    step(1.2);
    dispatcher->ShowInterstitialAd();
    ASSERT_EQ(screen().current().network, "U network");
    const float stamp = dispatcher->lastTimeInterstitialAdCalled;
    dispatcher->lastTimeInterstitialAdCalled = -1000;
    admob->ShowInterstitialAd();
    EXPECT_EQ(screen().current().network, "U network");
    EXPECT_FLOAT_EQ(dispatcher->lastTimeInterstitialAdCalled, -1000.0f) << "a refused show writes no stamp";
    EXPECT_TRUE(admob->interstitialAd->IsLoaded()) << "and keeps its ad";
    EXPECT_TRUE(Log::contains("an ad is on screen already", LogLevel::Warning));
    (void)stamp;
}

TEST_F(ShowGuardTest, ARewardedHandlerAttachedAgainStillPaysOnce) {
    build({.priority = "A"});
    (void)admob->IsRewardedAdAvailable();
    step(1.2);
    // As a reload that attaches its handlers once more would: the ledger's handler runs twice.
    auto ad = admob->mainMenuRewardedAd;
    ad->OnUserEarnedReward += [](const admob::Reward&) {};
    Data_Container::currentRewardedAdId = 6;
    dispatcher->ShowRewardedAd();
    admob::TestHooks::raise(ad, admob::ShowStep::EarnedReward, true);
    step(5.2);
    admob::TestHooks::settle();
    step(0.05);
    EXPECT_EQ(coins(), 500);
    EXPECT_EQ(Data_Container::rewardsPaid.get(), 1);
}

TEST_F(ShowGuardTest, ARewardForAnAdThatWasNeverShownPaysNothing) {
    build({.priority = "A"});
    (void)admob->IsRewardedAdAvailable();
    step(1.2);
    Data_Container::currentRewardedAdId = 9999;
    admob::TestHooks::raise(admob->gamePlayRewardedAd, admob::ShowStep::EarnedReward);
    un::TestHooks::raiseFinish(unetwork->rewardedId, un::ShowResult::Finished);
    step(0.1);
    EXPECT_EQ(coins(), 0);
}

TEST_F(ShowGuardTest, SdkCallbacksRunOnTheMainThreadThroughTheQueue) {
    build({.priority = "A"});
    (void)admob->IsInterstitialAdAvailable();
    // A raw SDK handler runs on the SDK's thread; the adapter's work waits for the frame's drain.
    std::thread::id seen;
    admob->interstitialAd->OnAdLoaded += [&seen] { seen = std::this_thread::get_id(); };
    step(1.2);
    EXPECT_NE(seen, std::thread::id());
    EXPECT_NE(seen, std::this_thread::get_id());
    EXPECT_FALSE(admob->isInterstitialInProgress) << "cleared on the main thread";
}
