// The game's own content, opened in the test process: the gameplay scene's controls reach the operations
// they are bound to, a lake costs a life, the vehicles differ, and every level has its course markers.
#include "E2eSupport.h"

#include <set>
#include <tuple>

#include "engine/content/AssetDatabase.h"
#include "engine/content/Template.h"
#include "engine/frame/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/ui/UiTestDriver.h"
#include "platform/vehicle/CameraController.h"
#include "platform/vehicle/VehicleController.h"
#include "play/LevelInfo.h"
#include "vehicle/AutoDrive.h"
#include "vehicle/CarController.h"
#include "vehicle/InputManager.h"
#include "vehicle/PlayerCar.h"

namespace e2e {
namespace {

using engine::GameObject;
using engine::ui::UiTestDriver;

bool shown(std::string_view path) {
    GameObject* o = UiTestDriver::find(path);
    return o && o->activeInHierarchy();
}

std::string textAt(std::string_view path) {
    GameObject* o = UiTestDriver::find(path);
    return o ? o->getComponent<engine::ui::Text>()->text : "<none>";
}

class GameplayControls : public GameplayScene {
protected:
    // A button that loads another scene takes its click with it: `leaves` skips the look at what took it.
    void click(std::string_view path, bool leaves = false) {
        UiTestDriver ui(engine());
        const auto r = ui.clickPath(path);
        if (!leaves) {
            EXPECT_TRUE(r.reachedTarget()) << path << " took no click";
        }
    }
    static game::InputManager& input() { return *game::InputManager::Instance(); }
};

TEST_F(GameplayControls, ButtonsReachTheirOperations) {
    struct Case {
        const char* name;
        std::function<void(game::GameManager&)> act;
        std::function<void(game::GameManager&)> check;
    };
    const Case cases[] = {
        {"pause", [this](auto&) { click("Canvas/Gameplay/Pause"); },
         [](auto&) {
             EXPECT_TRUE(shown("Canvas/Pause"));
             EXPECT_EQ(engine::Time::timeScale(), 0);
         }},
        {"resume",
         [this](auto&) {
             click("Canvas/Gameplay/Pause");
             click("Canvas/Pause/Resume");
         },
         [](auto&) {
             EXPECT_FALSE(shown("Canvas/Pause"));
             EXPECT_TRUE(shown("Canvas/Gameplay"));
             EXPECT_EQ(engine::Time::timeScale(), 1);
         }},
        {"camera", [this](auto&) { click("Canvas/Gameplay/Camera"); },
         [](auto& g) { EXPECT_EQ(g.cameraController->mode, platform::CameraMode::Orbit); }},
        {"reset", [this](auto&) { click("Canvas/Gameplay/Reset"); },
         [](auto& g) {
             EXPECT_EQ(g.livesCounter, 2);
             EXPECT_EQ(textAt("Canvas/Gameplay/Lives"), "2");
         }},
        {"race held",
         [this](auto&) {
             UiTestDriver ui(engine());
             ui.press("Canvas/Gameplay/Pedals/Race");
             ui.hold(3);
             EXPECT_EQ(input().race, 1);
             ui.release();
         },
         [](auto&) { EXPECT_EQ(input().race, 0); }},
        {"left held",
         [this](auto&) {
             UiTestDriver ui(engine());
             ui.press("Canvas/Gameplay/Steering/Left");
         },
         [](auto&) { EXPECT_EQ(input().steer, -1); }},
        {"steering wheel chosen",
         [this](auto&) {
             click("Canvas/Gameplay/Pause");
             click("Canvas/Pause/Controls/Wheel");
         },
         [](auto&) {
             EXPECT_EQ(engine::PlayerPrefs::getInt("carcontrol", 0), 1);
             // The driving panel is hidden while paused; the choice shows once it is back.
             EXPECT_TRUE(UiTestDriver::find("Canvas/Gameplay/Steering/SteeringWheel")->activeSelf());
             EXPECT_FALSE(UiTestDriver::find("Canvas/Gameplay/Steering/Left")->activeSelf());
         }},
        {"next level",
         [this](auto& g) {
             g.missionCompletePanel->setActive(true);
             click("Canvas/Complete/Next", true);
             frames(1);
         },
         [](auto& g) {
             EXPECT_EQ(engine::PlayerPrefs::getInt("currentLevel", 0), 2);
             EXPECT_EQ(g.currentLevel, 2) << "\"GamePlay\" opened again on the next level";
         }},
        {"rate four stars, then the store",
         [this](auto& g) {
             g.RateUsPanel->setActive(true);
             click("Canvas/RateUs/Star4");
             EXPECT_TRUE(shown("Canvas/RateUs/RateButton"));
             EXPECT_TRUE(shown("Canvas/RateUs/Star4/On"));
             EXPECT_FALSE(shown("Canvas/RateUs/Star5/On"));
             click("Canvas/RateUs/RateButton");
         },
         [](auto&) {
             EXPECT_EQ(engine::PlayerPrefs::getInt("RateDone", 0), 1);
             EXPECT_FALSE(shown("Canvas/RateUs"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::GameManager& g = play(1, 0);
        c.act(g);
        frames(1);
        game::GameManager* now = game::GameManager::Instance();
        ASSERT_NE(now, nullptr);
        c.check(*now);
    }
}

TEST_F(GameplayControls, FireButtonsShowOnlyOnTheShootingLevels) {
    for (int level : {2, 3, 4}) {
        play(level, 0);
        EXPECT_EQ(shown("Canvas/Gameplay/Weapons/Shoot"), level != 4) << level;
        EXPECT_EQ(shown("Canvas/Gameplay/Weapons/Missile"), level != 4) << level;
    }
}

TEST_F(GameplayScene, ALakeCostsALifeAndPutsTheVehicleBackOnTheRoad) {
    game::GameManager& g = play(2, 0);
    engine::Transform& car = g.vehicleObj->transform();
    const engine::Vec3 start = g.levelInfo->vehiclePos->position();
    // Beside the first straight, over the lake.
    car.setPosition(start + engine::Vec3(25, 0, 20));
    g.vehicleObj->getComponent<engine::Rigidbody>()->setVelocity(engine::Vec3(0));
    ASSERT_TRUE(until([&] { return g.livesCounter < 3; }, 6)) << "the water never reset the vehicle";
    EXPECT_EQ(g.livesCounter, 2);
    EXPECT_EQ(textAt("Canvas/Gameplay/Lives"), "2");
    EXPECT_LT(glm::length(car.position() - start), 1.0f);
    frames(60);
    EXPECT_GT(car.position().y, -0.5f) << "and it stands on the road";
    EXPECT_FALSE(g.isGameOver);
}

// Vehicles and levels as templates, built without a scene.
class ContentTemplates : public ::testing::Test {
protected:
    ContentTemplates() {
        game::registerGameTypes();
        engine::EngineOptions options;
        options.contentDir = kContent;
        engine_ = std::make_unique<engine::Engine>(options);
    }
    static std::unique_ptr<GameObject> build(const std::string& name) {
        auto t = engine::AssetDatabase::current().get<engine::Template>(name);
        if (!t) throw std::runtime_error("no template " + name);
        return t->build();
    }
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(ContentTemplates, EachVehicleIsAPlayerVehicleWithItsOwnTuning) {
    std::set<std::tuple<float, float, float, float>> tunings;
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE("Vehicle" + std::to_string(i));
        auto v = build("Vehicle" + std::to_string(i));
        EXPECT_EQ(v->tag(), "Player");
        auto* physics = v->getComponent<platform::VehicleController>();
        auto* body = v->getComponent<engine::Rigidbody>();
        ASSERT_TRUE(physics && body);
        EXPECT_NE(v->getComponent<game::CarController>(), nullptr);
        ASSERT_NE(v->getComponent<game::PlayerCar>(), nullptr);
        EXPECT_TRUE(v->getComponent<game::PlayerCar>()->isplayercar);
        EXPECT_EQ(v->getComponentsInChildren<engine::WheelCollider>(true).size(), 4u);
        tunings.insert({body->mass, physics->maxSpeed, physics->tyreGrip, physics->engineForce});
    }
    EXPECT_EQ(tunings.size(), 13u) << "two vehicles share their tuning";
}

TEST_F(ContentTemplates, EachLevelHasItsStartCheckpointsRouteFinishAndReward) {
    int lakes = 0;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("Level" + std::to_string(i));
        auto level = build("Level" + std::to_string(i));
        auto* info = level->getComponent<game::LevelInfo>();
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->vehiclePos);
        EXPECT_GT(info->levelReward, 0);
        ASSERT_TRUE(info->checkPoints);
        ASSERT_GT(info->checkPoints->childCount(), 0);
        for (int k = 0; k < info->checkPoints->childCount(); ++k) {
            engine::Transform& gate = info->checkPoints->child(k);
            EXPECT_EQ(gate.gameObject().tag(), "CheckPoint");
            EXPECT_GT(gate.childCount(), 0) << "checkpoint " << k << " has no pose";
            auto* box = gate.gameObject().getComponent<engine::BoxCollider>();
            EXPECT_TRUE(box && box->isTrigger);
        }
        auto* route = level->getComponent<game::AutoDrive>();
        ASSERT_TRUE(route);
        EXPECT_GE(route->Points.size(), 10u);

        engine::Scene* env = engine_->scenes().openScene(info->EnvironmentToLoad);
        ASSERT_NE(env, nullptr);
        int finishes = 0, water = 0;
        std::function<void(GameObject&)> walk = [&](GameObject& o) {
            auto* trigger = o.getComponent<engine::Collider>();
            if (trigger && trigger->isTrigger) {
                finishes += o.compareTag("EndPoint");
                water += o.compareTag("Water");
            }
            for (int c = 0; c < o.transform().childCount(); ++c) walk(o.transform().child(c).gameObject());
        };
        for (const auto& root : env->roots()) walk(*root);
        EXPECT_EQ(finishes, 1);
        lakes += water > 0;
    }
    EXPECT_GT(lakes, 0) << "some levels run over water";
    EXPECT_LT(lakes, 20) << "and some do not";
}

}  // namespace
}  // namespace e2e
