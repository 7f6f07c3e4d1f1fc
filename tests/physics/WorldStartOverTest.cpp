// A world that empties starts over: what runs after it is the same as in a fresh engine, bit for bit, so a
// level plays the same whatever was played before it (replays rely on it).
#include "PhysicsTestSupport.h"

namespace physics_test {
namespace {

class WorldStartOverTest : public PhysicsTest {
protected:
    // A stack of crates dropped onto a ramp and the ground, and a vehicle driven into them.
    std::vector<Vec3> tumble() {
        ground();
        ramp(Vec3(0, 0, 10), 15, 12, false);
        std::vector<GameObject*> crates;
        // A leaning pile: who touches whom first decides how it falls, to the last bit.
        for (int i = 0; i < 24; ++i)
            crates.push_back(
                &box("Crate", Vec3(0.37f * (i % 5), 2 + 1.05f * i, 14 + 0.21f * (i % 3)), Vec3(1), true, 20));
        auto& car = vehicle(Vec3(0, kRideHeight + 0.05f, 0));
        drive(car, 4, 1, 0.1f);
        std::vector<Vec3> out;
        for (GameObject* c : crates) out.push_back(c->transform().position());
        out.push_back(car.transform().position());
        return out;
    }

    // Whatever was there goes, as when a scene replaces the open ones.
    void clear() {
        for (Scene* s : engine().scenes().allScenes()) engine().scenes().closeScene(*s);
        engine().scenes().createScene("Next");
    }
};

TEST_F(WorldStartOverTest, AfterAnEmptyingTheSameRunIsTheSameBitForBit) {
    const std::vector<Vec3> fresh = tumble();

    freshWorld();
    // History: bodies added and removed in another order, contacts made and broken.
    for (int i = 0; i < 40; ++i)
        box("Other", Vec3(0.5f * (i % 7), 1 + 1.2f * i, -5 + 0.3f * (i % 4)), Vec3(1.2f), true, 3);
    ground();
    runSeconds(3);
    clear();
    ASSERT_TRUE(engine().physics().startOverIfEmpty());
    const std::vector<Vec3> after = tumble();
    ASSERT_EQ(after.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(after[i].x, fresh[i].x) << i;
        EXPECT_EQ(after[i].y, fresh[i].y) << i;
        EXPECT_EQ(after[i].z, fresh[i].z) << i;
    }
}

TEST_F(WorldStartOverTest, AWorldWithAnythingInItIsLeftAsItIs) {
    GameObject& crate = box("Crate", Vec3(0, 5, 0), Vec3(1), true);
    ground();
    runSteps(5);
    EXPECT_FALSE(engine().physics().startOverIfEmpty());
    runSteps(5);
    EXPECT_LT(crate.transform().position().y, 5.0f) << "the body still falls in the same world";
    // A static collider alone also holds the world.
    freshWorld();
    box("Wall", Vec3(0), Vec3(1));
    runSteps(1);
    EXPECT_FALSE(engine().physics().startOverIfEmpty());
    freshWorld();
    EXPECT_TRUE(engine().physics().startOverIfEmpty()) << "an empty world may always start over";
    EXPECT_EQ(engine().physics().gravity(), Vec3(0, -9.81f, 0));
}

}  // namespace
}  // namespace physics_test
