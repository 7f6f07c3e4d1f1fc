// The end-of-run panels tell the truth: the completion panel's totals are right from the frame it opens and
// follow the doubled reward at once, whose button then goes; the failure panel offers no free way to the
// next level.
#include "E2eSupport.h"

#include "data/CoinLedger.h"
#include "data/Data_Container.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestDriver.h"
#include "play/LevelInfo.h"

namespace e2e {
namespace {

using engine::ui::UiTestDriver;

std::string textAt(const char* path) { return UiTestDriver::find(path)->getComponent<engine::ui::Text>()->text; }
bool shownAt(const char* path) {
    const engine::GameObject* o = UiTestDriver::find(path);
    return o && o->activeInHierarchy();
}

class PanelTruth : public GameplayScene {};

TEST_F(PanelTruth, TheCompletionPanelsTotalsAreTrueAtOnceAndFollowTheDoubledReward) {
    game::GameManager& g = play(1, 0);
    const int before = game::coinLedger().balance();
    const int reward = g.levelInfo->levelReward;
    ASSERT_GT(reward, 0);
    g.MissionComplete();
    ASSERT_TRUE(until([] { return shownAt("Canvas/Complete"); }, 12));
    EXPECT_EQ(textAt("Canvas/Complete/Coins"), std::to_string(before + reward)) << "COINS as the panel opens";
    EXPECT_EQ(textAt("Canvas/Complete/Total"), std::to_string(reward)) << "EARNED as the panel opens";
    ASSERT_TRUE(shownAt("Canvas/Complete/Double"));

    game::Data_Container::currentRewardedAdId = 7;  // the 2X video has paid
    game::Data_Container::Instance()->RewardedAdWatched();
    EXPECT_EQ(game::coinLedger().balance(), before + 2 * reward);
    EXPECT_EQ(textAt("Canvas/Complete/Coins"), std::to_string(before + 2 * reward));
    EXPECT_EQ(textAt("Canvas/Complete/Total"), std::to_string(2 * reward));
    EXPECT_FALSE(shownAt("Canvas/Complete/Double")) << "2X after it paid";
    EXPECT_TRUE(shownAt("Canvas/Complete/DoubleTaken"));
    frames(120);  // the reward's count-up, if it still ran, leaves the doubled figures alone
    EXPECT_EQ(textAt("Canvas/Complete/Reward"), " " + std::to_string(2 * reward));
    EXPECT_EQ(textAt("Canvas/Complete/Coins"), std::to_string(before + 2 * reward));
}

TEST_F(PanelTruth, TheFailurePanelOffersNoFreeNext) {
    game::GameManager& g = play(1, 0);
    g.MissionFail(0);
    ASSERT_TRUE(until([&] { return game::role<game::RunPanels>(g).missionFailPanel->activeInHierarchy(); }, 3));
    EXPECT_EQ(UiTestDriver::find("Canvas/Fail/Next"), nullptr) << "NEXT for free after a failure";
    for (const char* path : {"Canvas/Fail/Skip", "Canvas/Fail/Restart", "Canvas/Fail/Home"}) {
        const engine::GameObject* o = UiTestDriver::find(path);
        EXPECT_TRUE(o && o->activeInHierarchy()) << path;
    }
}

}  // namespace
}  // namespace e2e
