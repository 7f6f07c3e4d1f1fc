// The input hub's weapon side: the vehicle's launchers gathered by kind a second after the first frame,
// and held fire buttons firing them every frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "fixtures/run/RunScene.h"
#include "platform/weapons/WeaponLauncher.h"
#include "vehicle/InputManager.h"

using namespace engine;
using namespace game;

namespace {

constexpr float kFrameStep = 0.02f;

class WeaponInputTest : public runtest::RunScene {
protected:
    // The run with launchers under its vehicle (an inactive one among them, and one of an unknown kind) and
    // one launcher elsewhere in the scene.
    void openArmed() {
        Log::setConsole(false);
        Log::setCapture(true);
        Log::clearCaptured();
        open(2);
        Transform& car = at("Vehicle").transform();
        bullets = &launcher("Gun", 0, &car);
        rockets = &launcher("Rockets", 1, &car);
        missiles = &launcher("Missiles", 2, &car);
        GameObject* mount = GameObject::create("Mount", &car);
        mount->setActive(false);  // a gun pickup shows it later
        spareMissiles = &launcher("SpareMissiles", 2, &mount->transform());
        launcher("Odd", 5, &car);
        roadside = &launcher("Roadside", 0, nullptr);
        frames(1);
    }
    static platform::WeaponLauncher& launcher(const char* name, int kind, Transform* parent) {
        auto& l = GameObject::create(name, parent)->addComponent<platform::WeaponLauncher>();
        l.kind = kind;
        l.fireInterval = 0;  // free to fire every frame
        return l;
    }
    static InputManager& hub() { return *InputManager::Instance(); }
    using List = std::vector<platform::WeaponLauncher*>;
    static List listed(const std::vector<Ref<platform::WeaponLauncher>>& refs) {
        List out;
        for (const auto& r : refs) out.push_back(r.get());
        return out;
    }

    platform::WeaponLauncher *bullets = nullptr, *rockets = nullptr, *missiles = nullptr, *spareMissiles = nullptr,
                             *roadside = nullptr;
};

TEST_F(WeaponInputTest, LaunchersAreGatheredByKindOneSecondAfterTheFirstFrame) {
    openArmed();
    seconds(0.9f);
    EXPECT_TRUE(hub().playerWeaponsLuanchersBullets.empty());
    seconds(0.2f);
    EXPECT_EQ(listed(hub().playerWeaponsLuanchersBullets), List{bullets}) << "only the vehicle's";
    EXPECT_EQ(listed(hub().playerWeaponsLuanchersMiniRockets), List{rockets});
    EXPECT_EQ(listed(hub().playerWeaponsLuanchersMissiles), (List{missiles, spareMissiles}));
    EXPECT_TRUE(Log::contains("'Odd' has kind 5, ignored", LogLevel::Warning));
    hub().GetWeaponsinPlayer();
    EXPECT_EQ(hub().playerWeaponsLuanchersMissiles.size(), 2u) << "gathering again adds no copies";
}

TEST_F(WeaponInputTest, AHeldFireButtonFiresItsLaunchersEveryFrame) {
    struct Case {
        const char* button;
        int bullets, rockets, missiles;  // shots after four frames held
    };
    const Case cases[] = {
        {"BulletShoot", 4, 0, 0},
        {"MiniRocketShoot", 0, 4, 0},
        {"MissileShoot", 0, 0, 4},
        {"Cannon", 0, 0, 0},
    };
    for (const Case& c : cases) {
        openArmed();
        seconds(1.1f);
        hub().ButtonPointerDown(c.button);
        for (int i = 0; i < 4; ++i) engine().frame(kFrameStep);
        hub().ButtonPointerUp(c.button);
        for (int i = 0; i < 3; ++i) engine().frame(kFrameStep);
        EXPECT_EQ(bullets->shotsFired(), c.bullets) << c.button;
        EXPECT_EQ(rockets->shotsFired(), c.rockets) << c.button;
        EXPECT_EQ(missiles->shotsFired(), c.missiles) << c.button;
        EXPECT_EQ(spareMissiles->shotsFired(), 0) << c.button << ": an unmounted launcher stays quiet";
        EXPECT_EQ(roadside->shotsFired(), 0) << c.button;
    }
}

}  // namespace
