#pragma once
// A small ad setup built in code: the ledger, the dispatcher and both network adapters on their simulated
// SDKs, whose settings the test writes before anything asks for an ad.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ads/AdScreen.h"
#include "ads/AdmobAdsController.h"
#include "ads/ShowAdsController.h"
#include "ads/UNetworkAdsController.h"
#include "app/game/GameTypes.h"
#include "data/Data_Container.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/storage/PlayerPrefs.h"
#include "platform/ads/AdPresenter.h"

namespace ads_test {

// Quick and sure unless a test says otherwise: full fill, short latencies, five-second ads.
inline const char* kDefaultSettings = R"({
  "admob":    {"initSeconds": 0.5, "loadSeconds": 1.0, "fillRate": 1, "showSeconds": 5, "rewardAmount": 10},
  "unetwork": {"initSeconds": 0.5, "loadSeconds": 1.0, "fillRate": 1, "showSeconds": 5}
})";

// A data directory of the test's own, made before the engine that keeps its progress there.
inline std::filesystem::path freshDataDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    auto dir = std::filesystem::temp_directory_path() / ("stunts-ads-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline engine::EngineOptions optionsIn(const std::filesystem::path& dir) {
    engine::EngineOptions o;
    o.dataDir = dir;
    return o;
}

class AdsFixture : public ::testing::Test {
protected:
    AdsFixture() {
        game::registerGameTypes();
        engine::Log::setConsole(false);
        engine::Log::setCapture(true);
        engine::Log::clearCaptured();
        // A player without coins, so that the balance reads as what the ads paid.
        engine::PlayerPrefs::setInt("Coins", 0);
    }
    ~AdsFixture() override = default;

    // Before the first SDK call of the test.
    void writeSettings(const std::string& json) {
        std::ofstream(dir_ / "ad_networks.json") << json;
        settingsWritten_ = true;
    }

    struct Options {
        bool ledger = true;
        bool dispatcher = true;
        bool admob = true;
        bool unetwork = true;
        std::string priority = "AU";
        bool allFlags = true;
    };

    // Builds the objects and runs until both SDKs have reported their start.
    void build(Options o) {
        if (!settingsWritten_) writeSettings(kDefaultSettings);
        if (o.ledger) ledger = &engine::GameObject::create("Ledger")->addComponent<game::Data_Container>();
        if (o.dispatcher) {
            auto owned = engine::GameObject::createDetached("Dispatcher");
            dispatcher = &owned->addComponent<game::ShowAdsController>();
            dispatcher->adNetworksPriority = o.priority;
            if (o.allFlags) {
                dispatcher->showInterstitialAdsFlag = dispatcher->showRewardedAdsFlag = true;
                dispatcher->showRewardedInterstitialAdsFlag = dispatcher->showBannerAdsFlag = true;
            }
            engine.scenes().activeScene().attach(std::move(owned));
        }
        if (o.admob) {
            auto owned = engine::GameObject::createDetached("AdMob");
            admob = &owned->addComponent<game::AdmobAdsController>();
            admob->_appId = "ca-app-pub-test~1";
            admob->_bannerID = "banner-unit";
            admob->_interstitialID = "interstitial-unit";
            admob->_rewarded_id = "rewarded-unit";
            admob->_rewardedInterstitialID = "rewarded-interstitial-unit";
            engine.scenes().activeScene().attach(std::move(owned));
        }
        if (o.unetwork) unetwork = &engine::GameObject::create("UNetwork")->addComponent<game::UNetworkAdsController>();
        step(0.6);
    }
    void build() { build(Options{}); }

    // Frames of 1/60 s of real time until `seconds` have passed.
    void step(double seconds) {
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        engine.runFrames(frames < 1 ? 1 : frames);
    }

    platform::AdPresenter& screen() { return engine.service<platform::AdPresenter>(); }
    [[nodiscard]] int coins() const { return engine::PlayerPrefs::getInt("Coins", 0); }

    struct DirGuard {
        std::filesystem::path path;
        ~DirGuard() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    DirGuard dirGuard_{freshDataDir()};  // before the engine: it outlives it
    const std::filesystem::path& dir_ = dirGuard_.path;
    engine::Engine engine{optionsIn(dir_)};
    game::Data_Container* ledger = nullptr;
    game::ShowAdsController* dispatcher = nullptr;
    game::AdmobAdsController* admob = nullptr;
    game::UNetworkAdsController* unetwork = nullptr;

private:
    bool settingsWritten_ = false;
};

}  // namespace ads_test
