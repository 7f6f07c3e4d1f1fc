// Skid marks and dust behind sliding wheels, in the game's own content: none while the tyres grip, marks
// laid on the road and dust in the air in a handbrake slide; the marks stay where they were laid when the
// vehicle drives on, and go with the vehicle.
#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/scene/Find.h"
#include "platform/vehicle/VehicleController.h"
#include "vehicle/WheelEffects.h"

namespace {

class WheelEffectsTest : public e2e::GameplayScene {
protected:
    void hold(engine::KeyCode key, bool down) { engine().input().feedKey(key, down); }
    static int shownMarks(const engine::GameObject& holder) {
        int n = 0;
        for (int i = 0; i < holder.transform().childCount(); ++i) {
            n += holder.transform().child(i).gameObject().activeSelf();
        }
        return n;
    }
};

TEST_F(WheelEffectsTest, MarksAndDustOnlyWhileTheWheelsSlide) {
    play(1, 0);
    auto* effects = engine::findObjectOfType<game::WheelEffects>();
    auto* car = engine::findObjectOfType<platform::VehicleController>();
    ASSERT_NE(effects, nullptr);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(effects->markHolder(), nullptr) << "the skid mark segments were not spawned";
    ASSERT_NE(effects->dust.get(), nullptr);
    const engine::GameObject& holder = *effects->markHolder();
    EXPECT_GE(holder.transform().childCount(), 100) << "a ring of segments from the template";
    EXPECT_EQ(shownMarks(holder), 0);

    // Straight at speed: the tyres grip.
    hold(engine::KeyCode::W, true);
    ASSERT_TRUE(until([&] { return car->speed() > 18; }, 8)) << "the car never got going";
    EXPECT_EQ(effects->marksLaid(), 0) << "marks while gripping";
    EXPECT_EQ(effects->dust->particleCount(), 0) << "dust while gripping";

    // A handbrake turn slides the tail out.
    hold(engine::KeyCode::Space, true);
    hold(engine::KeyCode::D, true);
    int mostDust = 0;
    for (int k = 0; k < 40; ++k) {
        frames(1);
        mostDust = std::max(mostDust, effects->dust->particleCount());
    }
    hold(engine::KeyCode::Space, false);
    hold(engine::KeyCode::D, false);
    hold(engine::KeyCode::W, false);
    EXPECT_GT(effects->marksLaid(), 4) << "no skid marks in a handbrake slide";
    EXPECT_GT(mostDust, 5) << "no dust in a handbrake slide";
    ASSERT_GT(shownMarks(holder), 0);

    // The shown marks lie on the road (its top is at 0 on level 1), under where the car slid.
    const engine::Vec3 carAt = car->transform().position();
    for (int i = 0; i < holder.transform().childCount(); ++i) {
        const engine::Transform& mark = holder.transform().child(i);
        if (!mark.gameObject().activeSelf()) continue;
        EXPECT_NEAR(mark.position().y, 0.02f, 0.1f) << mark.gameObject().name();
        EXPECT_LT(glm::length(mark.position() - carAt), 40.0f) << mark.gameObject().name();
    }
}

TEST(WheelEffectsSlide, ShareStartsAtTheThresholdAndIsFullWhenSlidingFreely) {
    game::WheelEffects e;
    e.slideSkid = 0.35f;
    EXPECT_EQ(e.slideShare(0), 0);
    EXPECT_EQ(e.slideShare(0.35f), 0);
    EXPECT_GT(e.slideShare(0.5f), 0);
    EXPECT_LT(e.slideShare(0.5f), 1);
    EXPECT_FLOAT_EQ(e.slideShare(1), 1);
    EXPECT_FLOAT_EQ(e.slideShare(3), 1);
}

}  // namespace
