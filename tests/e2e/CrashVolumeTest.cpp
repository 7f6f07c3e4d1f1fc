// Every level catches a vehicle that leaves its course: driven off at full throttle beside the road or far
// past the world's edge, it is caught within a few seconds, costs exactly one life (also when the player
// presses reset during the gray fade) and is put back on the course; the fourth fall fails the level.
#include "E2eSupport.h"

#include <glm/geometric.hpp>

#include "core/RunEvents.h"
#include "data/RunSession.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/UiTestDriver.h"
#include "platform/filters/ScreenFilters.h"
#include "play/GameObjectsContainer.h"
#include "play/LevelInfo.h"

namespace e2e {
namespace {

using engine::Vec3;

constexpr float kCaughtWithin = 5;  // game seconds

class CrashVolumes : public GameplayScene, public ::testing::WithParamInterface<int> {
protected:
    game::GameManager* g = nullptr;
    int resets = 0;
    game::RunConnection counting;

    void start(int level) {
        g = &play(level, 0);
        counting =
            game::runSessions().events().connect<game::VehicleReset>([this](const game::VehicleReset&) { ++resets; });
    }

    // Puts the vehicle `aside` metres to the right of the start (over the rail, or far out), facing away from
    // the course, and holds full throttle.
    void driveOff(float aside) {
        engine::Transform& start = *g->levelInfo->vehiclePos;
        engine::Transform& vehicle = g->vehicleObj->transform();
        auto& body = *g->vehicleObj->getComponent<engine::Rigidbody>();
        body.setVelocity(Vec3(0));
        vehicle.setPosition(start.position() + start.right() * aside + Vec3(0, 0.5f, 0));
        vehicle.setRotation(start.rotation() * engine::math::angleAxis(90, engine::math::kUp));
        engine().input().feedGamepadAxis(engine::GamepadAxis::LeftStickY, 1);
    }
    // Beyond the edge of the ground (or the lake), where there is nothing to land on.
    void driveOffTheEdge() {
        engine::GameObject* ground = engine::ui::UiTestDriver::find("Ground");
        if (!ground) ground = engine::ui::UiTestDriver::find("Lake");
        ASSERT_NE(ground, nullptr);
        engine::Transform& vehicle = g->vehicleObj->transform();
        g->vehicleObj->getComponent<engine::Rigidbody>()->setVelocity(Vec3(0));
        const engine::Transform& t = ground->transform();
        vehicle.setPosition(t.position() + Vec3(t.lossyScale().x / 2 + 100, 5, 0));
        vehicle.setRotation(engine::math::angleAxis(90, engine::math::kUp));
        engine().input().feedGamepadAxis(engine::GamepadAxis::LeftStickY, 1);
    }
    void letGo() { engine().input().feedGamepadAxis(engine::GamepadAxis::LeftStickY, 0); }

    [[nodiscard]] platform::GrayscaleFilter& gray() const {
        return *game::GameObjectsContainer::Instance()->cameraGrayScale;
    }
    [[nodiscard]] bool backOnCourse() const {
        return glm::distance(g->vehicleObj->transform().position(),
                             game::role<game::RunLives>(*g).lastSavedPos->position()) < 3;
    }
    // Game seconds of frames, however slow the slow motion makes them.
    bool withinGameSeconds(const std::function<bool()>& condition, float gameSeconds) {
        const double until = engine::Time::timeAsDouble() + gameSeconds;
        return engine().runUntil([&] { return condition() || engine::Time::timeAsDouble() > until; }, 60 * 60,
                                 kFrame) &&
               condition();
    }
    // Lets the reset settle (the body turns dynamic again after 0.2 s, slow motion passes).
    void settle() {
        letGo();
        frames(150);
    }
};

TEST_P(CrashVolumes, CatchAVehicleOffTheCourseForOneLifeEach) {
    const int level = GetParam();
    start(level);
    ASSERT_TRUE(game::role<game::RunLives>(*g).lastSavedPos);

    // Over the rail onto the grass (or into the lake).
    driveOff(9);
    ASSERT_TRUE(withinGameSeconds([&] { return resets == 1; }, kCaughtWithin)) << "never caught";
    EXPECT_EQ(game::role<game::RunLives>(*g).livesCounter, 2);
    EXPECT_TRUE(backOnCourse());
    settle();
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(gray().enabled());

    // Far past the world's edge; the player presses reset while the screen turns gray.
    driveOffTheEdge();
    ASSERT_TRUE(withinGameSeconds([&] { return gray().enabled() && gray().fade > 0.2f; }, kCaughtWithin))
        << "no crash fade";
    game::role<game::RunLives>(*g).ResetCar(0);  // what the reset button runs
    EXPECT_EQ(game::role<game::RunLives>(*g).livesCounter, 1);
    settle();
    frames(120);
    EXPECT_EQ(game::role<game::RunLives>(*g).livesCounter, 1) << "the fall cost one life, not two";
    EXPECT_EQ(resets, 2);
    EXPECT_FALSE(gray().enabled());
    EXPECT_TRUE(backOnCourse());

    driveOffTheEdge();
    ASSERT_TRUE(withinGameSeconds([&] { return resets == 3; }, kCaughtWithin));
    EXPECT_EQ(game::role<game::RunLives>(*g).livesCounter, 0);
    settle();
    EXPECT_FALSE(g->isGameOver);

    driveOffTheEdge();
    EXPECT_TRUE(withinGameSeconds([&] { return g->isGameOver; }, kCaughtWithin)) << "the fourth fall fails";
    EXPECT_EQ(resets, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, CrashVolumes, ::testing::Range(0, 20),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e
