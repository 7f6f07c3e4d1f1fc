// The ad trigger behaviours on panels and buttons, online and offline.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "ads/AdTriggers.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

using namespace engine;
using namespace game;

namespace {
// Checks the components that ask for ads when a panel becomes active or a button calls them, along
// with the loading overlay and the button sounds. Set-up builds the ad objects with U as the
// priority, lets 1.2 seconds pass so that ads can load, and then adds the caller. The tests set
// reachability and the dispatcher's last-call times, trigger a component, and read the outcome
// from the ad screen and the current rewarded identifier. Both carry over from one trigger to the
// next, so repeated triggers need a reset or enough time between them.
class TriggersTest : public ads_test::AdsFixture {
protected:
    void SetUp() override {
        build({.priority = "U"});
        step(1.2);
        caller = &GameObject::create("Caller")->addComponent<AdCaller>();
    }
    void offline() { engine.application().setInternetReachability(Reachability::NotReachable); }
    AdCaller* caller = nullptr;
};
}  // namespace

TEST_F(TriggersTest, RewardedCallsOnlineAndOffline) {
    struct Case {
        const char* name;
        std::function<void(AdCaller&)> call;
        Reachability reach;
        int idAfter;   // currentRewardedAdId (it starts at 42)
        bool showing;  // the dispatcher was reached and the U network showed
        const char* kind;
    };
    // The identifier alone does not tell whether an ad appeared: offline, the rewarded calls leave
    // it at 42, but the rewarded interstitial call writes 999 with nothing on screen.
    const Case cases[] = {
        {"ShowRewardedAd online", [](AdCaller& c) { c.ShowRewardedAd(); }, Reachability::ViaCarrier, 9999, true,
         "rewarded"},
        {"ShowRewardedAd offline", [](AdCaller& c) { c.ShowRewardedAd(); }, Reachability::NotReachable, 42, false, ""},
        {"ShowRewardedAdWithNo online", [](AdCaller& c) { c.ShowRewardedAdWithNo(6); }, Reachability::ViaLocalArea, 6,
         true, "rewarded"},
        {"ShowRewardedAdWithNo offline", [](AdCaller& c) { c.ShowRewardedAdWithNo(6); }, Reachability::NotReachable, 42,
         false, ""},
        {"ShowRewardedInterstitialAd offline", [](AdCaller& c) { c.ShowRewardedInterstitialAd(); },
         Reachability::NotReachable, 999, false, ""},
        // The first request found no ad but started a load; now one is held, and no reachability is asked.
        {"ShowRewardedInterstitialAdWithNo offline", [](AdCaller& c) { c.ShowRewardedInterstitialAdWithNo(8); },
         Reachability::NotReachable, 8, true, "rewarded interstitial"},
        {"ShowStaticAd", [](AdCaller& c) { c.ShowStaticAd(); }, Reachability::ViaCarrier, 42, true, "interstitial"},
    };
    for (const Case& c : cases) {
        engine.application().setInternetReachability(c.reach);
        Data_Container::currentRewardedAdId = 42;
        // The rows share one dispatcher. Last calls at -1000 put the pacing delay far in the past,
        // so no row is refused for following the previous one too closely.
        dispatcher->lastTimeRewardedAdCalled = dispatcher->lastTimeInterstitialAdCalled = -1000;
        dispatcher->lastTimeRewardedInterstitialAdCalled = -1000;
        c.call(*caller);
        EXPECT_EQ(Data_Container::currentRewardedAdId.get(), c.idAfter) << c.name;
        EXPECT_EQ(screen().showing(), c.showing) << c.name;
        if (c.showing) EXPECT_EQ(screen().current().kind, c.kind) << c.name;
        step(6.4);  // the ad ends; its placement loads again
    }
}

TEST_F(TriggersTest, AnInterstitialPanelShownTwiceWithinTheDelayShowsOnce) {
    auto* panel = GameObject::create("CompletePanel");
    // The panel is already active, so adding the component asks for the ad at once, without a
    // frame in between.
    panel->addComponent<ShowInterstitialAd>();
    EXPECT_TRUE(screen().showing());
    step(6.4);
    ASSERT_FALSE(screen().showing());
    // Going inactive and active again enables the component a second time, about 6.4 seconds after
    // the first request.
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_FALSE(screen().showing()) << "within the interstitial delay";
    EXPECT_EQ(AdScreen::shown(AdScreen::Kind::Interstitial), 1);
}

TEST_F(TriggersTest, ARewardedPanelRefusedByPacingStillRecordsItsIdentifier) {
    // A last call stamped with the current time makes the dispatcher refuse the next rewarded ad
    // as too early.
    dispatcher->lastTimeRewardedAdCalled = static_cast<float>(Time::time());
    // Built detached so that rewardedAdId is already 5 when attaching to the scene enables the
    // component.
    auto owned = GameObject::createDetached("VideoPanel");
    owned->addComponent<ShowRewardedAd>().rewardedAdId = 5;
    engine.scenes().activeScene().attach(std::move(owned));
    EXPECT_EQ(Data_Container::currentRewardedAdId.get(), 5);
    EXPECT_FALSE(screen().showing());
    offline();
    // A value other than the panel's 5 shows whether the offline path writes the identifier.
    Data_Container::currentRewardedAdId = 1;
    auto again = GameObject::createDetached("OfflinePanel");
    again->addComponent<ShowRewardedAd>().rewardedAdId = 5;
    engine.scenes().activeScene().attach(std::move(again));
    EXPECT_EQ(Data_Container::currentRewardedAdId.get(), 1) << "offline: left as it was";
}

TEST_F(TriggersTest, TheLoadingOverlayGoesAfterAThirdOfASecondEvenWhenPaused) {
    for (float scale : {1.0f, 0.0f}) {
        // At scale 0 game time stands still, so the overlay can only go if its delay runs on
        // unscaled time.
        Time::setTimeScale(scale);
        auto* overlay = GameObject::create("AdLoading");
        overlay->addComponent<DestroyAdsLoadPannel>();
        Ref<GameObject> ref(overlay);
        engine.runFrames(17);  // 0.283 s
        EXPECT_TRUE(ref) << "time scale " << scale;
        // Three more frames make 20, or 0.333 s at 60 frames a second, which reaches the third of
        // a second.
        engine.runFrames(3);
        EXPECT_FALSE(ref) << "time scale " << scale;
    }
}

TEST_F(TriggersTest, ButtonSoundsPlayOnTheirSource) {
    auto* object = GameObject::create("Sounds");
    auto& source = object->addComponent<AudioSource>();
    auto& sounds = object->addComponent<SoundManagerAdsCaller>();
    sounds.btnSoundSource = &source;
    sounds.btnSoundClip = AudioClip::tone("click", 440, 0.2f);
    sounds.btnSoundClip2 = AudioClip::tone("go", 660, 0.2f);
    sounds.btnClickSound();
    EXPECT_TRUE(source.isPlaying());
    // Both sounds share one source; without this stop the second check would pass on the first
    // click still playing.
    source.stop();
    sounds.btnGOSound();
    EXPECT_TRUE(source.isPlaying());
    GameObject::create("Varnel")->addComponent<AdsCallingManagerVarnelDep>();  // enabling does nothing
    EXPECT_FALSE(AdScreen::busy());
}
