// The end-of-run panels tell the truth: the failure panel offers no free way to the next level.
#include "E2eSupport.h"

#include "engine/ui/UiTestDriver.h"

namespace e2e {
namespace {

class PanelTruth : public GameplayScene {};

TEST_F(PanelTruth, TheFailurePanelOffersNoFreeNext) {
    game::GameManager& g = play(1, 0);
    g.MissionFail(0);
    ASSERT_TRUE(until([&] { return game::role<game::RunPanels>(g).missionFailPanel->activeInHierarchy(); }, 3));
    EXPECT_EQ(engine::ui::UiTestDriver::find("Canvas/Fail/Next"), nullptr) << "NEXT for free after a failure";
    for (const char* path : {"Canvas/Fail/Skip", "Canvas/Fail/Restart", "Canvas/Fail/Home"}) {
        const engine::GameObject* o = engine::ui::UiTestDriver::find(path);
        EXPECT_TRUE(o && o->activeInHierarchy()) << path;
    }
}

}  // namespace
}  // namespace e2e
