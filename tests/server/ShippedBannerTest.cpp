// The shipped flow with the local maker's server: the launch scene downloads the ad configuration, which
// lands before AdMob has initialised; the banner it asks for is requested once AdMob is ready, and shows.
#include "ServerFixture.h"

#include "engine/scene/SceneManager.h"
#include "platform/ads/AdMob.h"

namespace game::test {
namespace {

class ShippedBanner : public ServerFixture {};

TEST_F(ShippedBanner, IsRequestedOnceAdMobIsReadyAndShows) {
    engine_.reset();
    engine::EngineOptions options;
    options.dataDir = data_.path();
    options.contentDir = std::filesystem::path(STUNTS_SOURCE_DIR) / "content";
    engine_ = std::make_unique<engine::Engine>(options);
    engine::PlayerPrefs::setString(kServerUrlKey, server_.url());
    engine_->application().setOpener(nullptr);
    ASSERT_NE(engine_->scenes().openScene("Launch"), nullptr);
    const auto shownBanner = [] {
        for (const auto& b : platform::admob::liveBanners()) {
            if (b.loaded && b.visible) return true;
        }
        return false;
    };
    EXPECT_TRUE(runUntil(shownBanner)) << "no banner shown; banner loads started: "
                                       << platform::admob::loadsStarted("banner");
    EXPECT_TRUE(platform::admob::initialized());
}

}  // namespace
}  // namespace game::test
