// What the desktop HUD shows on a level of the game: the run clock as the recorder keeps it, the best time
// of this level and vehicle, the speed in km/h; nothing while paused or after a failure.
#include "E2eSupport.h"

#include "app/desktop/RunHud.h"
#include "platform/vehicle/VehicleController.h"
#include "replay/BestTimes.h"
#include "replay/RunRecorder.h"

namespace e2e {
namespace {

class RunHudTest : public GameplayScene {};

TEST_F(RunHudTest, ShowsTheClockTheBestAndTheSpeedWhileDriving) {
    game::GameManager& g = play(1, 0);
    engine().input().feedKey(engine::KeyCode::W, true);
    frames(120);
    auto lines = app::desktop::runHudLines();
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->clock,
              game::best::format(game::best::toMilliseconds(game::RunRecorder::Instance()->runSeconds())));
    EXPECT_NE(lines->clock, "0:00.00");
    EXPECT_EQ(lines->best, "BEST --");
    const float speed = g.vehicleObj->getComponent<platform::VehicleController>()->speed();
    ASSERT_GT(speed, 3.0f);
    EXPECT_EQ(lines->speed, std::to_string(static_cast<int>(std::lround(speed * 3.6f))));

    game::best::store(1, 0, 41240);
    EXPECT_EQ(app::desktop::runHudLines()->best, "BEST 0:41.24");
    game::best::store(1, 1, 30000);  // another vehicle's best is not this one's
    EXPECT_EQ(app::desktop::runHudLines()->best, "BEST 0:41.24");

    engine().application().setPlatform(engine::Platform::Android);
    EXPECT_EQ(app::desktop::runHudLines()->speed, "") << "the gauge over the phone's pedals";
    engine().application().setPlatform(engine::Platform::Desktop);

    game::role<game::RunPanels>(g).Pause();
    frames(1);
    EXPECT_FALSE(app::desktop::runHudLines()) << "shown over the pause panel";
    game::role<game::RunPanels>(g).Resume();
    frames(1);
    EXPECT_TRUE(app::desktop::runHudLines());
    g.MissionFail(0);
    frames(90);
    EXPECT_FALSE(app::desktop::runHudLines()) << "shown over the failure panel";
}

}  // namespace
}  // namespace e2e
