// The end-of-run interstitial as a player meets it on the game's levels: none after the tutorial's finish,
// none on a level's first failure in a session, one otherwise when the interval allows; and the shipped
// interval (the launch scene's and the maker's server configuration) is minutes, not seconds.
#include "E2eSupport.h"

#include "ads/AdScreen.h"
#include "ads/ShowAdsController.h"

namespace e2e {
namespace {

class AdPacing : public GameplayScene {
protected:
    // Opens the level with every interval off, so only the end-of-run rule decides; the ads have loaded.
    game::GameManager& open(int level) {
        game::GameManager& g = play(level, 0);
        game::ShowAdsController::Instance()->interstitialAdDelayTime = 0;
        frames(180);
        return g;
    }
    int interstitials() { return game::AdScreen::shown(game::AdScreen::Kind::Interstitial); }
    void fail(game::GameManager& g) {
        g.MissionFail(0);
        ASSERT_TRUE(until([&] { return game::role<game::RunPanels>(g).missionFailPanel->activeInHierarchy(); }, 3));
        frames(2);
    }
    void finish(game::GameManager& g) {
        g.MissionComplete();
        ASSERT_TRUE(
            until([&] { return game::role<game::RunPanels>(g).missionCompletePanel->activeInHierarchy(); }, 12));
        frames(2);
    }
};

TEST_F(AdPacing, NoneAfterTheTutorialOrALevelsFirstFailure) {
    finish(open(0));
    EXPECT_EQ(interstitials(), 0) << "after the tutorial";

    game::GameManager* g = &open(1);
    fail(*g);
    EXPECT_EQ(interstitials(), 0) << "after the first failure";
    g->Restart();
    ASSERT_TRUE(until([&] { return game::GameManager::Instance() != g; }, 1));
    g = game::GameManager::Instance();
    frames(180);
    fail(*g);
    EXPECT_EQ(interstitials(), 1) << "after the second failure of the level";

    finish(open(2));
    EXPECT_EQ(interstitials(), 1) << "a new session: the count is its own";
    EXPECT_EQ(game::AdScreen::shownTotal(), 1);
}

TEST_F(AdPacing, ALevelsFinishShowsOne) {
    finish(open(1));
    EXPECT_EQ(interstitials(), 1);
}

TEST(AdPacingContent, TheShippedIntervalIsThreeMinutes) {
    const auto launch = contentFile("scenes/Launch.json").dump();
    EXPECT_NE(launch.find("\"interstitialAdDelayTime\":180"), std::string::npos);
    const auto server = contentFile("server/ads/config.json");
    bool found = false;
    for (const auto& record : server["AdIdsForGames"]) {
        if (record["BundleId"] != "com.stunts.game") continue;
        found = true;
        EXPECT_EQ(record["InterstitialAdDelayTime"], "180");
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace e2e
