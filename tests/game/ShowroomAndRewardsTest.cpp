// The daily-rewards stand-in's days, the showroom cameras' arithmetic and the turntable, on objects built
// in code.
#include <gtest/gtest.h>

#include <chrono>

#include "app/game/GameTypes.h"
#include "camera/CameraRotateWithFinger.h"
#include "camera/RotateCam.h"
#include "camera/SelectionCamMovemoment.h"
#include "engine/base/Clock.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/storage/PlayerPrefs.h"
#include "platform/rewards/DailyRewards.h"

namespace {

using engine::PlayerPrefs;
using namespace std::chrono_literals;
// One frame at 60 per second. A turntable with speed 30 therefore turns 30 / 60 = 0.5 degrees in a
// frame.
constexpr float kShowroomFrame = 1.0f / 60.0f;

// Two suites below are aliases of this class, so each of their tests gets its own engine and its
// own clock, which the test moves by hand.
class Fixture : public ::testing::Test {
protected:
    Fixture() {
        game::registerGameTypes();
        engine_ = std::make_unique<engine::Engine>();
        engine_->setClock(&clock_);
    }
    ~Fixture() override { engine_.reset(); }
    // Starts at 09:00 UTC, which is 11:00 local time. It is declared before the engine, so it
    // exists before the engine is given its address and outlives it.
    engine::FixedClock clock_{engine::makeUtc(2024, 5, 10, 9), 2h};
    std::unique_ptr<engine::Engine> engine_;
};

using DailyRewardsTest = Fixture;

TEST_F(DailyRewardsTest, ConsecutiveDaysRunToSevenThenStartAgain) {
    auto& panel = engine::GameObject::create("Daily")->addComponent<platform::DailyRewards>();
    std::vector<int> paid;
    auto connection = platform::PrizeClaimedEvent::connect([&](int day) { paid.push_back(day); });
    struct Step {
        const char* what;
        std::chrono::hours advance;
        bool claimable;
        int day;
    };
    // Local days: the clock runs two hours ahead of UTC, so 23:00 UTC is already tomorrow.
    const Step steps[] = {
        {"a fresh install", 0h, true, 1}, {"the same day", 5h, false, 1}, {"just after local midnight", 8h, true, 2},
        {"day 3", 24h, true, 3},          {"day 4", 24h, true, 4},        {"day 5", 24h, true, 5},
        {"day 6", 24h, true, 6},          {"day 7", 24h, true, 7},        {"after day 7", 24h, true, 1},
        {"a missed day", 48h, true, 1},
    };
    // The steps share one stored state and the advances add up: 11:00 local on 10 May, then 16:00,
    // then 00:00 on 11 May (22:00 UTC), then one day at a time to 17 May, and 19 May after the
    // missed day. Reordering or inserting a step changes what every later one expects.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        clock_.advance(s.advance);
        const platform::DailyRewardState state = platform::DailyRewards::state(clock_);
        EXPECT_EQ(state.claimable, s.claimable);
        EXPECT_EQ(state.day, s.day);
        const size_t before = paid.size();
        // Claimed on every step, also when nothing is due: a refused claim must raise no event, so
        // the list of paid days stays as long as it was.
        panel.ClaimPrize();
        EXPECT_EQ(paid.size(), before + (s.claimable ? 1 : 0));
        if (s.claimable) EXPECT_EQ(paid.back(), s.day);
        EXPECT_FALSE(platform::DailyRewards::state(clock_).claimable) << "claimable twice in a day";
    }
    EXPECT_EQ(PlayerPrefs::getInt("LastReward", 0), 1);
    // The last claim fell on 19 May. The stored time is the start of that local day, not the
    // moment of the claim, and the next reward is due one day later.
    EXPECT_EQ(PlayerPrefs::getString("LastRewardTime", ""), "2024-05-19 00:00:00");
    EXPECT_EQ(PlayerPrefs::getString("TimedRewardsTime", ""), "2024-05-20 00:00:00");

    // A clock set back offers nothing; a stored time that is no time starts again at day 1.
    clock_.advance(-72h);
    // The clock now reads 16 May, before the stored 19 May.
    EXPECT_FALSE(platform::DailyRewards::state(clock_).claimable);
    PlayerPrefs::setString("LastRewardTime", "yesterday");
    EXPECT_TRUE(platform::DailyRewards::state(clock_).claimable);
    EXPECT_EQ(platform::DailyRewards::state(clock_).day, 1);
}

TEST_F(DailyRewardsTest, AListenerThatGoesIsNeverCalled) {
    int calls = 0;
    {
        // The connection lives as long as this variable. Leaving the block disconnects the
        // listener, so the second raise must not reach it.
        auto first = platform::PrizeClaimedEvent::connect([&](int) { ++calls; });
        platform::PrizeClaimedEvent::raise(1);
    }
    platform::PrizeClaimedEvent::raise(2);
    EXPECT_EQ(calls, 1);
    // One that disconnects another while the event is raised: the other is not called afterwards.
    platform::PrizeClaimedEvent::Connection second;
    // Captures `second` by reference while it is still empty; the next line fills it. The listener
    // connected first has to run first, otherwise the other would count once more before being
    // disconnected.
    auto first = platform::PrizeClaimedEvent::connect([&](int) { second.disconnect(); });
    second = platform::PrizeClaimedEvent::connect([&](int) { ++calls; });
    platform::PrizeClaimedEvent::raise(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(platform::PrizeClaimedEvent::listenerCount(), 1);
}

TEST(RotateCamTest, ClampAngleBringsAnglesIntoTheRange) {
    struct Case {
        float angle, min, max, expected;
    };
    const Case cases[] = {
        {350, -20, 80, -10}, {45, -20, 80, 45}, {-30, -20, 80, -20}, {170, -20, 80, 80},
        {250, -20, 80, -20}, {10, 30, 20, 370}, {720, 0, 90, 0},     {-350, -20, 80, 10},
    };
    // 350 is read as -10 and 250 as -110, which clamps to -20. With min above max (30..20) the
    // expected 370 is 10 plus a full turn, which lies in 30..380.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(game::RotateCam::ClampAngle(c.angle, c.min, c.max), c.expected)
            << c.angle << " in " << c.min << ".." << c.max;
    }
}

using ShowroomCameraTest = Fixture;

TEST_F(ShowroomCameraTest, ADragOfFiftyPixelsTurnsTheTurntableTenDegrees) {
    engine::GameObject& root = *engine::GameObject::create("Stage");
    engine::GameObject& pivot = *engine::GameObject::create("Turntable", &root.transform());
    engine::GameObject& model = *engine::GameObject::create("Model", &root.transform());
    auto& turntable = root.addComponent<game::CarSelectionRotation>();
    turntable.targetcamera = &pivot.transform();
    turntable.MonsterObj = &model.transform();
    turntable.speed = 30;
    engine::InputSystem& in = engine_->input();
    // One frame with no touch gives the self-spin alone and the starting angle for the drag.
    engine_->frame(kShowroomFrame);
    const float spun = pivot.transform().eulerAngles().y;
    EXPECT_NEAR(spun, 30 * kShowroomFrame, 1e-3f) << "self-spin without a pointer";

    in.feedTouch(0, {600, 300}, engine::TouchPhase::Began);
    engine_->frame(kShowroomFrame);
    // Five moves of 10 pixels give 10 degrees, or 0.2 per pixel. The self-spin must rest while the
    // finger is down: at 0.5 degrees a frame it would otherwise add about 3 degrees over these six
    // frames.
    for (int i = 1; i <= 5; ++i) {
        in.feedTouch(0, {600.0f + 10 * i, 300}, engine::TouchPhase::Moved);
        engine_->frame(kShowroomFrame);
    }
    EXPECT_NEAR(pivot.transform().eulerAngles().y, spun + 10, 1e-2f);
    in.feedTouch(0, {650, 300}, engine::TouchPhase::Ended);
    // Stops the self-spin so that the pivot stands still while the model catches up.
    turntable.speed = 0;
    engine_->runFrames(120, kShowroomFrame);
    // The model follows the pivot smoothly, and has caught up after two seconds.
    EXPECT_LT(engine::math::angle(model.transform().rotation(), pivot.transform().rotation()), 0.5f);
}

TEST_F(ShowroomCameraTest, AFastSwipeTurnsTheShowroomCameraAtMostTenDegreesAFrame) {
    engine::GameObject& root = *engine::GameObject::create("Vehicle");
    engine::GameObject& cam = *engine::GameObject::create("Main Camera");
    cam.setTag("MainCamera");
    auto& lens = cam.addComponent<engine::Camera>();
    cam.transform().setPosition({0, 2, -8});
    auto& circle = cam.addComponent<game::SelectionCamMovemoment>();
    circle.vehicleRoot = &root.transform();
    engine::InputSystem& in = engine_->input();
    in.feedTouch(0, {100, 300}, engine::TouchPhase::Began);
    engine_->frame(kShowroomFrame);
    // The finger jumps between x = 400 and x = 100, so every frame carries a 300 pixel swipe, for
    // ten seconds. The last move ends at 100, where the touch is then lifted, so the release adds
    // no movement.
    for (int i = 1; i <= 600; ++i) {
        in.feedTouch(0, {100.0f + 300 * (i % 2 ? 1 : 0), 300}, engine::TouchPhase::Moved);
        engine_->frame(kShowroomFrame);
        // ASSERT ends the test at the first frame over the limit instead of reporting up to 600
        // failures. The small margin is for float rounding.
        ASSERT_LE(std::abs(circle.x), 2 * circle.cameraRotateSpeed + 1e-4f);
    }
    EXPECT_LT(lens.fieldOfView, 50.5f) << "the lens narrows while dragging";
    in.feedTouch(0, {100, 300}, engine::TouchPhase::Ended);
    // Ten seconds without a finger, for the turn rate and the lens to ease back to their resting
    // values.
    engine_->runFrames(600, kShowroomFrame);
    EXPECT_NEAR(circle.x, 0.1f, 1e-3f) << "drifts back to a slow turn";
    EXPECT_NEAR(lens.fieldOfView, 60, 0.05f);
}

}  // namespace
