// The simulated SDKs underneath the adapters: their thread and clock, their settings file, native ads,
// the ad screen.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AdsFixture.h"
#include "platform/ads/AdMob.h"
#include "platform/ads/AdNetworkSettings.h"
#include "platform/ads/SdkThread.h"
#include "platform/ads/UNetwork.h"

using namespace engine;
namespace admob = platform::admob;

TEST(SdkThreadTest, RunsDueTasksOnItsOwnThreadInOrderOnlyWhenAdvanced) {
    platform::SdkThread thread;
    std::vector<int> order;
    std::thread::id where;
    // Queued before the task due at 1.0 but run after it: due time decides the order, not the
    // order of insertion.
    thread.at(2.0, [&] { order.push_back(3); });
    thread.at(1.0, [&] {
        order.push_back(1);
        where = std::this_thread::get_id();
        thread.at(1.0, [&] { order.push_back(2); });  // scheduled by a task, due now: still this advance
    });
    thread.at(5.0, [&] { order.push_back(9); });
    thread.advance(0.5);
    EXPECT_TRUE(order.empty());
    // The results are read without a lock straight afterwards, so advance() must not return before
    // the due tasks have finished, including the one that a task adds while running.
    thread.advance(2.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(where, std::this_thread::get_id());
    // Only the task due at 5.0 is left.
    EXPECT_EQ(thread.waiting(), 1u);
    thread.at(0.0, [&] { order.push_back(4); });  // due already, but waits for the next advance
    EXPECT_EQ(thread.waiting(), 2u);
    thread.advance(2.0);
    EXPECT_EQ(order.back(), 4);
}

TEST(SdkThreadTest, ATaskThatThrowsIsLoggedAndTheThreadGoesOn) {
    // This test has no fixture, so it has to switch on log capture itself and drop what earlier
    // tests left behind.
    Log::setCapture(true);
    Log::clearCaptured();
    platform::SdkThread thread;
    int ran = 0;
    // Queued first with the same due time, so the counting task can only run if the thread
    // survives the exception.
    thread.at(0, [] { throw std::runtime_error("callback broke"); });
    thread.at(0, [&] { ++ran; });
    thread.advance(1);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(Log::contains("callback broke", LogLevel::Error));
}

TEST(AdNetworkSettingsTest, ReadsWhatItKnowsAndNamesWhatIsWrong) {
    Log::setCapture(true);
    Log::clearCaptured();
    // Good and bad values are mixed on purpose: a bad one is reported under its full name and
    // keeps its default, while its neighbours are still applied.
    const auto s = platform::AdNetworkSettings::parse(R"({
        "admob": {"loadSeconds": 2.5, "fillRate": 1.5, "rewardType": 7,
                  "adapters": [["A", "ready"], ["B", "not ready"]]},
        "unetwork": {"failureMessage": "Nothing to show", "placements": {"video": "rewarded"}}})",
                                                      "ad_networks.json");
    EXPECT_DOUBLE_EQ(s.admob.loadSeconds, 2.5);
    EXPECT_DOUBLE_EQ(s.admob.fillRate, 0.9) << "out of range: the default stays";
    EXPECT_TRUE(Log::contains("ad_networks.json: 'admob.fillRate' is 1.5", LogLevel::Error));
    EXPECT_TRUE(Log::contains("'admob.rewardType' is 7", LogLevel::Error));
    EXPECT_EQ(s.admob.rewardType, "coins");
    ASSERT_EQ(s.admobAdapters.size(), 2u);
    // The adapter's state text becomes a flag, and "not ready" gives false.
    EXPECT_FALSE(s.admobAdapters[1].second);
    EXPECT_EQ(s.unetwork.failureMessage, "Nothing to show");
    ASSERT_EQ(s.unetworkPlacements.size(), 1u);
    EXPECT_EQ(s.unetworkPlacements[0].second, "rewarded");

    Log::clearCaptured();
    // Text that can't be parsed at all yields a complete set of defaults plus one logged error, so
    // callers get usable settings either way.
    const auto broken = platform::AdNetworkSettings::parse("{ not json", "x.json");
    EXPECT_DOUBLE_EQ(broken.unetwork.loadSeconds, 1.0);
    EXPECT_TRUE(Log::contains("x.json: not a JSON object", LogLevel::Error));
    EXPECT_EQ(platform::AdNetworkSettings::load("/nonexistent/dir").admob.initSeconds, 0.5) << "no file: defaults";
}

namespace {
// Writes settings but builds no adapters, so the tests drive the SDK classes directly and no other
// ad request interferes.
class SimulatedSdkTest : public ads_test::AdsFixture {
protected:
    void SetUp() override { writeSettings(ads_test::kDefaultSettings); }
};
}  // namespace

TEST_F(SimulatedSdkTest, LoadsCompleteAfterTheirLatencyWithTheConfiguredFill) {
    // Replaces the file from SetUp. This works because no SDK call has been made yet, and the
    // settings are read at the first one.
    writeSettings(R"({"admob": {"loadSeconds": 2, "fillRate": 0.5, "seed": 3, "failureMessage": "Try later."}})");
    // The handlers run on the SDK's thread while the test reads the counters on the main thread,
    // hence the atomics.
    std::atomic<int> loaded = 0, failed = 0;
    std::vector<std::shared_ptr<admob::InterstitialAd>> ads;
    std::string message;
    for (int i = 0; i < 40; ++i) {
        auto ad = admob::InterstitialAd::Create("unit");
        ad->OnAdLoaded += [&] { ++loaded; };
        ad->OnAdFailedToLoad += [&](const std::string& m) {
            ++failed;
            message = m;
        };
        ad->LoadAd({});
        // Holds a reference to each ad until its load has reported.
        ads.push_back(ad);
    }
    engine.runFrames(110);  // 1.83 s
    EXPECT_EQ(loaded + failed, 0);
    // 125 frames in total are 2.08 s, just past the latency of 2 s, so all forty loads have
    // reported by now.
    engine.runFrames(15);
    EXPECT_EQ(loaded + failed, 40);
    // A fill rate of 0.5 gives about twenty of forty. The wide bounds only show that both outcomes
    // occur.
    EXPECT_GT(loaded, 5);
    EXPECT_GT(failed, 5);
    EXPECT_EQ(message, "Try later.");
}

TEST_F(SimulatedSdkTest, AnInterstitialShowsOnceAndOneAdAtATime) {
    auto first = admob::InterstitialAd::Create("unit");
    auto second = admob::InterstitialAd::Create("unit");
    std::vector<std::string> failures;
    int closed = 0;
    for (auto& ad : {first, second}) {
        ad->OnAdFailedToShow += [&](const std::string& m) { failures.push_back(m); };
        ad->OnAdClosed += [&] { ++closed; };
        ad->LoadAd({});
    }
    // 70 frames are 1.17 s, past the load time of 1.0 s, so both ads are ready.
    engine.runFrames(70);
    first->Show();
    // Both are shown before any frame runs. The first takes the screen and the second is told so
    // through its failure handler, not by an exception.
    second->Show();
    engine.runFrames(1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "Another ad is being shown.");
    // 5.17 s outlast the five-second ad. A single close is counted, because the refused ad was
    // never opened.
    engine.runFrames(310);
    EXPECT_EQ(closed, 1);
    first->Show();
    engine.runFrames(1);
    EXPECT_EQ(failures.back(), "The ad has already been shown.");
}

TEST_F(SimulatedSdkTest, NativeAdsUnifiedAndTheGamesTemplate) {
    std::shared_ptr<admob::CustomNativeTemplateAd> custom;
    std::shared_ptr<admob::UnifiedNativeAd> unified;
    // The builder's choice decides which of the two events a loader raises, so each format gets a
    // loader and a handler of its own.
    auto templateLoader = admob::AdLoader::Builder("native-unit").ForCustomNativeAd(admob::kCustomTemplateId).Build();
    templateLoader->OnCustomNativeTemplateAdLoaded +=
        [&](std::shared_ptr<admob::CustomNativeTemplateAd> ad) { custom = ad; };
    templateLoader->LoadAd({});
    auto unifiedLoader = admob::AdLoader::Builder("native-unit").ForUnifiedNativeAd().Build();
    unifiedLoader->OnUnifiedNativeAdLoaded += [&](std::shared_ptr<admob::UnifiedNativeAd> ad) { unified = ad; };
    unifiedLoader->LoadAd({});
    engine.runFrames(70);
    ASSERT_TRUE(custom);
    // Spelled out as a literal so that a change to the constant used above is noticed.
    EXPECT_EQ(custom->GetCustomTemplateId(), "10085730");
    EXPECT_FALSE(custom->GetText("MainText").empty());
    ASSERT_TRUE(custom->GetTexture("Image1"));
    ASSERT_TRUE(custom->GetTexture("Image2"));
    // Four bytes for each pixel of a 320 by 180 image, 230400 in all. A name the template doesn't
    // have gives null, not an empty texture.
    EXPECT_EQ(custom->GetTexture("Image1")->rgba.size(), size_t(320 * 180 * 4));
    EXPECT_EQ(custom->GetTexture("Image3"), nullptr);
    custom->RecordImpression();
    custom->PerformClick("Image1");
    // The click is not counted as an impression.
    EXPECT_EQ(custom->impressions(), 1);
    ASSERT_TRUE(unified);
    EXPECT_FALSE(unified->GetHeadlineText().empty());
    EXPECT_TRUE(unified->GetIconTexture());
}

TEST_F(SimulatedSdkTest, ThePlayersCloseButton) {
    platform::AdPresenter& s = screen();
    // In this mode the end of an ad's time only makes it closable. Without it the ad would close
    // by itself, as the other tests expect.
    s.setClosing(platform::AdPresenter::Closing::ByPlayer);
    int completed = 0;
    std::vector<bool> closes;
    ASSERT_TRUE(s.present(
        {"AdMob", "interstitial", "u", false, 2}, [&] { ++completed; }, [&](bool w) { closes.push_back(w); }));
    EXPECT_FALSE(s.present({"AdMob", "interstitial", "u", false, 2}, nullptr, nullptr));
    EXPECT_FALSE(s.canClose()) << "an interstitial closes once its time is up";
    // 2.17 s, just past the two seconds this ad runs.
    engine.runFrames(130);
    EXPECT_TRUE(s.showing()) << "the player closes it, not the clock";
    EXPECT_TRUE(s.close());
    // The close callback receives true when the ad had run its full time, and false, as below,
    // when it was closed early.
    EXPECT_EQ(closes, std::vector<bool>{true});
    ASSERT_TRUE(s.present(
        {"U network", "rewarded", "r", true, 2}, [&] { ++completed; }, [&](bool w) { closes.push_back(w); }));
    EXPECT_TRUE(s.canClose()) << "a rewarded ad can be skipped";
    EXPECT_TRUE(s.close());
    // Neither ad called its completion callback: not the skipped rewarded ad, and not the
    // interstitial either, although it ran its full time.
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(closes.back(), false);
}
