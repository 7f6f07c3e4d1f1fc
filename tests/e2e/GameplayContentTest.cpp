// The game's own content, opened in the test process: the gameplay scene's controls reach the operations
// they are bound to, a lake costs a life, the vehicles differ, and every level has its course markers.
#include "E2eSupport.h"

#include <set>
#include <tuple>

#include "engine/anim/ParticleSystem.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/Template.h"
#include "engine/frame/Time.h"
#include "engine/input/InputSystem.h"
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

// Opens the game's own scenes and templates in the test process and checks that buttons, keys and
// event channels reach what they operate, and that vehicles and levels carry the parts they need.
// The scene tests call play(), act through the UI driver, fed input or a raised channel, let some
// frames pass, and then read objects by path, stored preferences and components. Each play()
// replaces the engine, so a manager, vehicle or transform taken from an earlier one must not be
// used after it. The template tests skip the scene and look at freshly built objects, which live
// for one pass of their loop.
bool shown(std::string_view path) {
    GameObject* o = UiTestDriver::find(path);
    return o && o->activeInHierarchy();
}

std::string textAt(std::string_view path) {
    GameObject* o = UiTestDriver::find(path);
    return o ? o->getComponent<engine::ui::Text>()->text : "<none>";
}

// Extends the scene fixture with a click that also verifies its target, so a button hidden behind
// another panel fails at the click and not later at some puzzling state.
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
    // Looked up on every call and not kept, because each case opens the scene on a new engine.
    static game::InputManager& input() { return *game::InputManager::Instance(); }
};

// Runs every case on its own fresh level 1, so the order of the cases does not matter and a paused
// or altered scene cannot affect the next one.
TEST_F(GameplayControls, ButtonsReachTheirOperations) {
    struct Case {
        const char* name;
        std::function<void(game::GameManager&)> act;
        // Gets the manager found after the action, which need not be the one act was given: the
        // next-level case opens the scene again.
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
             // The resume button sits on the pause panel, so the game has to be paused first for
             // the click to land.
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
             // A run starts with three lives, so one reset leaves two. The counter and its label
             // are checked separately, as the label could lag behind.
             EXPECT_EQ(game::role<game::RunLives>(g).livesCounter, 2);
             EXPECT_EQ(textAt("Canvas/Gameplay/Lives"), "2");
         }},
        {"race held",
         [this](auto&) {
             UiTestDriver ui(engine());
             ui.press("Canvas/Gameplay/Controls/Race");
             ui.hold(3);
             // The held value has to be read before the release; the check that follows sees the
             // pedal already let go.
             EXPECT_EQ(input().race, 1);
             ui.release();
         },
         [](auto&) { EXPECT_EQ(input().race, 0); }},
        {"left held",
         [this](auto&) {
             // Nothing releases this button: steer must still read -1 a frame later, when the
             // local driver is already gone.
             UiTestDriver ui(engine());
             ui.press("Canvas/Gameplay/Controls/Left");
         },
         [](auto&) { EXPECT_EQ(input().steer, -1); }},
        {"steering wheel chosen",
         [this](auto&) {
             click("Canvas/Gameplay/Pause");
             click("Canvas/Pause/Controls/Wheel");
         },
         [](auto&) {
             // The choice is stored as a preference, 1 for the steering wheel; the objects below
             // show that it was also applied to the panel.
             EXPECT_EQ(engine::PlayerPrefs::getInt("carcontrol", 0), 1);
             // The driving panel is hidden while paused; the choice shows once it is back.
             EXPECT_TRUE(UiTestDriver::find("Canvas/Gameplay/Controls/SteeringWheel")->activeSelf());
             EXPECT_FALSE(UiTestDriver::find("Canvas/Gameplay/Controls/Left")->activeSelf());
         }},
        {"next level",
         [this](auto& g) {
             // The panel is switched on by hand, which spares driving the level to its end; what
             // is tested is the button on it.
             game::role<game::RunPanels>(g).missionCompletePanel->setActive(true);
             click("Canvas/Complete/Next", true);
             // With the frame the loop runs after every action, two frames pass before the new
             // manager is looked up.
             frames(1);
         },
         [](auto& g) {
             // Level 1 was opened, so the next one is 2, both in the stored preference and in the
             // manager of the reopened scene.
             EXPECT_EQ(engine::PlayerPrefs::getInt("currentLevel", 0), 2);
             EXPECT_EQ(g.currentLevel, 2) << "\"GamePlay\" opened again on the next level";
         }},
        {"rate four stars, then the store",
         [this](auto& g) {
             game::role<game::RateUsPrompt>(g).RateUsPanel->setActive(true);
             // Choosing four stars must light the fourth, leave the fifth dark and bring up the
             // rate button, which the next step needs.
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
        // Names the case in every failure message below, since the checks themselves share the
        // same lines.
        SCOPED_TRACE(c.name);
        // The on-screen pedals and steering are a phone's: the desktop hides them.
        game::GameManager& g = play(1, 0, engine::Platform::Android);
        c.act(g);
        frames(1);
        game::GameManager* now = game::GameManager::Instance();
        // The checks dereference the manager, so the test stops here if the scene came back
        // without one.
        ASSERT_NE(now, nullptr);
        c.check(*now);
    }
}

TEST_F(GameplayControls, FireButtonsShowOnlyOnTheShootingLevels) {
    for (int level : {2, 3, 4}) {
        play(level, 0);
        // The comparison is the expected visibility: true on levels 2 and 3, false on level 4,
        // where both buttons must be hidden.
        EXPECT_EQ(shown("Canvas/Gameplay/Weapons/Shoot"), level != 4) << level;
        EXPECT_EQ(shown("Canvas/Gameplay/Weapons/Missile"), level != 4) << level;
    }
}

TEST_F(GameplayScene, ALakeCostsALifeAndPutsTheVehicleBackOnTheRoad) {
    game::GameManager& g = play(2, 0);
    engine::Transform& car = g.vehicleObj->transform();
    // A copy of the start position, so it stays put as the point to measure from while the car
    // moves.
    const engine::Vec3 start = g.levelInfo->vehiclePos->position();
    // Beside the first straight, over the lake.
    car.setPosition(start + engine::Vec3(25, 0, 20));
    // Without this the car could carry its speed away from the spot where it is meant to sink.
    g.vehicleObj->getComponent<engine::Rigidbody>()->setVelocity(engine::Vec3(0));
    // Waiting for fewer than three lives, not for exactly two, ends the wait at the first loss; if
    // the lake took two lives at once, the next check would say so. Six seconds are about 360
    // frames.
    ASSERT_TRUE(until([&] { return game::role<game::RunLives>(g).livesCounter < 3; }, 6))
        << "the water never reset the vehicle";
    EXPECT_EQ(game::role<game::RunLives>(g).livesCounter, 2);
    EXPECT_EQ(textAt("Canvas/Gameplay/Lives"), "2");
    // Measured in the very frame the wait ended, so the vehicle must be moved back by the time the
    // life is gone.
    EXPECT_LT(glm::length(car.position() - start), 1.0f);
    // A second for the car to come to rest: if there were no road under the reset point, it would
    // by then have dropped well below the limit.
    frames(60);
    EXPECT_GT(car.position().y, -0.5f) << "and it stands on the road";
    EXPECT_FALSE(g.isGameOver);
}

// Return is the RESET button: the vehicle, tilted against the kerb away from the start, goes back to its
// reset point upright on the road for a life, not up where it stands.
TEST_F(GameplayScene, ReturnPutsTheVehicleBackOnItsResetPointUpright) {
    game::GameManager& g = play(1, 0);
    // The key is tried once the player has control, which gets up to 12 seconds to arrive, so that
    // the reset is tested in normal play.
    ASSERT_TRUE(until([&] { return g.hasControl(); }, 12)) << "the player never got control";
    engine::Transform& car = g.vehicleObj->transform();
    const engine::Transform& resetPoint = *game::role<game::RunLives>(g).lastSavedPos;
    // Far enough from the reset point, over 12 m, that standing the car up on the spot could not
    // pass for a return.
    car.setPosition(resetPoint.position() + engine::Vec3(4, 0.5f, 12));
    car.setEulerAngles(engine::Vec3(0, 40, 35));  // turned and rolled into the kerb
    g.vehicleObj->getComponent<engine::Rigidbody>()->setVelocity(engine::Vec3(0));
    frames(2);
    engine().input().feedKey(engine::KeyCode::Return, true);
    // The key is down for a single frame, and the life count below shows that one press costs
    // exactly one life.
    frames(1);
    engine().input().feedKey(engine::KeyCode::Return, false);
    frames(90);  // held there a moment, then let go onto the road
    EXPECT_EQ(game::role<game::RunLives>(g).livesCounter, 2) << "a reset costs a life";
    // The offset is split because the limits differ: half a metre across the ground, but a full
    // metre in height, where the car settles on its wheels.
    const engine::Vec3 off = car.position() - resetPoint.position();
    EXPECT_LT(glm::length(engine::Vec3(off.x, 0, off.z)), 0.5f) << "back on the reset point, not where it stood";
    EXPECT_LT(std::abs(off.y), 1.0f) << "and on the road under it";
    const engine::Vec3 up = car.rotation() * engine::Vec3(0, 1, 0);
    // The dot product of the two up directions is the cosine of the tilt between them. 0.995
    // allows nearly 6 degrees; the 35 degree roll set above would give about 0.82 and fail.
    // Measuring against the reset point's own up keeps the check right on a sloping one.
    EXPECT_GT(glm::dot(up, resetPoint.rotation() * engine::Vec3(0, 1, 0)), 0.995f) << "upright";
}

// Vehicles and levels as templates, built without a scene.
class ContentTemplates : public ::testing::Test {
protected:
    // Registers the game's types and sets up the engine before any build(), which reads from the
    // current asset database.
    ContentTemplates() {
        game::registerGameTypes();
        engine::EngineOptions options;
        options.contentDir = kContent;
        engine_ = std::make_unique<engine::Engine>(options);
    }
    static std::unique_ptr<GameObject> build(const std::string& name) {
        auto t = engine::AssetDatabase::current().get<engine::Template>(name);
        // A function that returns a value cannot use ASSERT, so a missing template throws, which
        // the test framework reports as a failure. On success the caller owns the built object.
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
        // Stops here if either part is missing, because the tuning below is read from both.
        ASSERT_TRUE(physics && body);
        EXPECT_NE(v->getComponent<game::CarController>(), nullptr);
        ASSERT_NE(v->getComponent<game::PlayerCar>(), nullptr);
        EXPECT_TRUE(v->getComponent<game::PlayerCar>()->isplayercar);
        EXPECT_EQ(v->getComponentsInChildren<engine::WheelCollider>(true).size(), 4u);
        // The set drops a tuple equal to one already in it, so 13 entries mean that any two
        // vehicles differ in at least one of the four values; sharing some of them is allowed.
        tunings.insert({body->mass, physics->maxSpeed, physics->tyreGrip, physics->engineForce});
    }
    EXPECT_EQ(tunings.size(), 13u) << "two vehicles share their tuning";
}

// Checks each level in two steps: its template for the start, gates, route and reward, then the
// environment scene it names for the finish and the water.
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
        // An empty checkpoint list would let the loop below pass without checking anything.
        ASSERT_GT(info->checkPoints->childCount(), 0);
        for (int k = 0; k < info->checkPoints->childCount(); ++k) {
            engine::Transform& gate = info->checkPoints->child(k);
            EXPECT_EQ(gate.gameObject().tag(), "CheckPoint");
            EXPECT_GT(gate.childCount(), 0) << "checkpoint " << k << " has no pose";
            auto* box = gate.gameObject().getComponent<engine::BoxCollider>();
            // A solid box would stop the vehicle at the gate instead of letting it drive through.
            EXPECT_TRUE(box && box->isTrigger);
        }
        auto* route = level->getComponent<game::AutoDrive>();
        ASSERT_TRUE(route);
        EXPECT_GE(route->Points.size(), 10u);

        engine::Scene* env = engine_->scenes().openScene(info->EnvironmentToLoad);
        ASSERT_NE(env, nullptr);
        int finishes = 0, water = 0;
        // A std::function, since the lambda has to call itself by name to go down the tree.
        std::function<void(GameObject&)> walk = [&](GameObject& o) {
            auto* trigger = o.getComponent<engine::Collider>();
            if (trigger && trigger->isTrigger) {
                // compareTag counts as 0 or 1. The tag alone is not enough: an object tagged as
                // the finish without a trigger collider is not counted, as nothing could be
                // detected there.
                finishes += o.compareTag("EndPoint");
                water += o.compareTag("Water");
            }
            for (int c = 0; c < o.transform().childCount(); ++c) walk(o.transform().child(c).gameObject());
        };
        for (const auto& root : env->roots()) walk(*root);
        // Exactly one: with none the level could not be finished, and a second would show up here
        // as 2.
        EXPECT_EQ(finishes, 1);
        // Counts levels, not triggers: an environment with three water triggers still adds one.
        lakes += water > 0;
    }
    EXPECT_GT(lakes, 0) << "some levels run over water";
    EXPECT_LT(lakes, 20) << "and some do not";
}

}  // namespace
}  // namespace e2e

// ---- the vehicles' stunt gear, and what the gameplay scene and the vehicle answer to the course ----------

#include "core/GameEvent.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioSource.h"
#include "platform/vehicle/RigidbodyPause.h"
#include "platform/weapons/WeaponLauncher.h"
#include "play/UiObjectsContainer.h"
#include "play/pickups/Gun.h"
#include "play/pickups/GunPickUpController.h"
#include "vehicle/nitro/VehicleNitro1.h"
#include "vehicle/stability/CarBalance.h"
#include "vehicle/stability/CarForceFullPositionAssigner.h"
#include "vehicle/stability/WheelRotate.h"

namespace e2e {
namespace {

// Fetches an event channel by name from the current engine's assets, the same object the loaded
// content listens to, so raising it here reaches the game's own listeners.
std::shared_ptr<game::GameEvent> channel(const char* name) {
    return engine::AssetDatabase::current().get<game::GameEvent>(name);
}

// The wheel colliders and the models WheelRotate puts on them, in the order FL, FR, BL, BR.
std::vector<std::pair<engine::WheelCollider*, engine::Transform*>> wheelPairs(const game::WheelRotate& w) {
    // Plain pointers into the vehicle, valid as long as the vehicle itself; an unwired reference
    // comes out as null, which the wiring test checks for.
    return {{w.wheelFL.get(), w.wheelFLTrans.get()},
            {w.wheelFR.get(), w.wheelFRTrans.get()},
            {w.wheelBL.get(), w.wheelBLTrans.get()},
            {w.wheelBR.get(), w.wheelBRTrans.get()}};
}

// Checks the references between a vehicle's parts on the bare template, where a lost link shows up
// as null or as the wrong object before any driving depends on it.
TEST_F(ContentTemplates, EachVehicleCarriesItsStuntGearWired) {
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE("Vehicle" + std::to_string(i));
        auto v = build("Vehicle" + std::to_string(i));

        // Pickups and course triggers read the entering collider's own tag.
        for (auto* c : v->getComponentsInChildren<engine::Collider>(true)) EXPECT_EQ(c->gameObject().tag(), "Player");

        auto* nitro = v->getComponent<game::VehicleNitro1>();
        ASSERT_NE(nitro, nullptr);
        EXPECT_GE(nitro->currentNitroValue, 3);
        EXPECT_LE(nitro->currentNitroValue, 5);
        EXPECT_GT(nitro->EndLook, nitro->startLook);
        ASSERT_TRUE(nitro->SpeedyEffect && nitro->Car1AfterBurner1 && nitro->Car1AfterBurner2 && nitro->pos);
        // Both burners must be built switched off; otherwise they would burn before any nitro is
        // used.
        EXPECT_FALSE(nitro->Car1AfterBurner1->activeSelf() || nitro->Car1AfterBurner2->activeSelf());
        ASSERT_TRUE(nitro->nitroparticles);
        EXPECT_TRUE(nitro->nitroparticles->getComponentInChildren<engine::ParticleSystem>(true));
        EXPECT_TRUE(nitro->nitroparticles->getComponentInChildren<engine::AudioSource>(true));
        EXPECT_TRUE(nitro->Collide_Particle);

        auto* balance = v->getComponent<game::CarBalance>();
        ASSERT_NE(balance, nullptr);
        EXPECT_TRUE(balance->doNormilization);
        // Compares the objects, not their names: the balance must hold the very channel that a
        // raise of "VehicleLanded" goes through.
        EXPECT_EQ(balance->groundedEvent, channel("VehicleLanded"));
        auto* placement = v->getComponent<game::CarForceFullPositionAssigner>();
        ASSERT_NE(placement, nullptr);
        // It has to be the pause component on this vehicle, so finding just any one is not enough.
        EXPECT_EQ(placement->rbPause.get(), v->getComponent<platform::RigidbodyPause>());

        // On the vehicle itself, WheelRotate would put the vehicle back at its spawn point after a pause.
        auto* wheels = v->getComponentInChildren<game::WheelRotate>(true);
        ASSERT_NE(wheels, nullptr);
        EXPECT_NE(&wheels->gameObject(), v.get());
        std::set<engine::WheelCollider*> colliders;
        for (auto [collider, model] : wheelPairs(*wheels)) {
            ASSERT_TRUE(collider && model);
            colliders.insert(collider);
            // WheelRotate places each model from its collider's pose, so the model must hang
            // somewhere other than under that collider.
            EXPECT_FALSE(model->isChildOf(collider->transform())) << model->gameObject().name();
        }
        // Four different colliders: one wired to two wheels would leave three in the set, although
        // no reference is null.
        EXPECT_EQ(colliders.size(), 4u);

        auto* guns = v->getComponent<game::GunPickUpController>();
        ASSERT_NE(guns, nullptr);
        EXPECT_TRUE(guns->doPickUP);
        ASSERT_TRUE(guns->mainGunParent && guns->weaponControllerBullets);
        // Gun and bullet launcher start switched off; the gun appears when "GunPicked" is raised,
        // as the channel test shows.
        EXPECT_FALSE(guns->mainGunParent->activeSelf());
        EXPECT_FALSE(guns->weaponControllerBullets->gameObject().activeSelf());
        EXPECT_EQ(guns->weaponControllerBullets->kind, 0);
        std::set<int> kinds;
        // A set, because a vehicle may have several launchers of one kind; what counts is that
        // kinds 0, 1 and 2 all occur and no other does.
        for (auto* l : v->getComponentsInChildren<platform::WeaponLauncher>(true)) kinds.insert(l->kind);
        EXPECT_EQ(kinds, (std::set<int>{0, 1, 2}));

        std::set<game::GameEvent*> answered;
        // Gathers the channels that listeners on the vehicle or below it wait for; others may be
        // among them, but the two pickups must be.
        for (auto* l : v->getComponentsInChildren<game::GameEventListener>(true)) answered.insert(l->gameEvent.get());
        EXPECT_TRUE(answered.count(channel("BoostPicked").get()));
        EXPECT_TRUE(answered.count(channel("GunPicked").get()));
    }
}

// Drives off in a curve, so that the wheels both roll and steer, and compares every model with the
// pose its collider reports.
TEST_F(GameplayScene, WheelModelsFollowTheirCollidersAndTheLensStartsWhereTheNitroLeavesIt) {
    game::GameManager& g = play(1, 0, engine::Platform::Android);  // the touch pedals drive
    game::InputManager::Instance()->race = 1;
    game::InputManager::Instance()->steer = 1;
    // A second and a half of driving, enough for the wheels to have turned visibly away from their
    // starting pose.
    frames(90);
    auto* wheels = g.vehicleObj->getComponentInChildren<game::WheelRotate>();
    ASSERT_NE(wheels, nullptr);
    for (auto [collider, model] : wheelPairs(*wheels)) {
        engine::Vec3 at;
        engine::Quat turn;
        collider->getWorldPose(at, turn);
        EXPECT_LT(glm::length(model->position() - at), 1e-3f) << model->gameObject().name();
        // A quaternion and its negative describe the same rotation, hence the absolute value.
        // 0.9999 allows about 1.6 degrees between model and collider.
        EXPECT_GT(std::abs(glm::dot(model->rotation(), turn)), 0.9999f) << model->gameObject().name();
    }
    // Guards the checks above: on a car that never moved, the models could match simply by
    // standing where they were built.
    EXPECT_GT(g.vehicleObj->getComponent<platform::VehicleController>()->speed(), 3) << "it drove off";
    // The idle nitro pulls the lens back to startLook: any other value would jolt the view at the start.
    EXPECT_EQ(g.cameraController->camera()->fieldOfView, g.vehicleObj->getComponent<game::VehicleNitro1>()->startLook);
}

// Raises the channels directly, without driving to the pickups and triggers that would raise them,
// so a failure points to the listeners and not to the course.
TEST_F(GameplayScene, TheCoursesChannelsReachWhatTheySwitch) {
    struct Case {
        const char* name;
        std::function<void(game::GameManager&)> act;
        float seconds;  // then run this long
        std::function<void(game::GameManager&)> check;
    };
    // A wrong path throws and ends the test with the path in the message, instead of handing a
    // null object to the check.
    const auto vehicle = [](game::GameManager& g, std::string_view path) {
        engine::Transform* t = g.vehicleObj->transform().find(path);
        if (!t) throw std::runtime_error("no " + std::string(path) + " on the vehicle");
        return &t->gameObject();
    };
    const Case cases[] = {
        {"a star pays 100 and its icon flies to the coin counter",
         [](auto&) {
             // The preference is set to a known 500 first, so one star must make it exactly 600,
             // in storage and on the label alike.
             engine::PlayerPrefs::setInt("Coins", 500);
             channel("StarPicked")->Raise();
             EXPECT_TRUE(shown("Canvas/Gameplay/StarIcons/Star0"));
         },
         3,
         [](auto&) {
             EXPECT_EQ(engine::PlayerPrefs::getInt("Coins", 0), 600);
             EXPECT_EQ(textAt("Canvas/Gameplay/Coins"), "600");
             EXPECT_FALSE(shown("Canvas/Gameplay/StarIcons/Star0")) << "the icon never arrived";
         }},
        {"a boost lights the booster for a while",
         [&](auto& g) {
             // The booster must be lit one frame after the pickup and dark again 3.5 seconds
             // later, so both ends of its run are checked.
             channel("BoostPicked")->Raise();
             frames(1);
             EXPECT_TRUE(vehicle(g, "Effects/Booster")->activeSelf());
         },
         3.5f, [&](auto& g) { EXPECT_FALSE(vehicle(g, "Effects/Booster")->activeSelf()); }},
        {"gun 0 mounts the gun with its bullet launcher",
         [](auto&) {
             // The gun's number is a static that has to be set before the raise, since the channel
             // itself carries no value.
             game::Gun::gunPickedUp = 0;
             channel("GunPicked")->Raise();
         },
         0,
         [&](auto& g) {
             EXPECT_TRUE(vehicle(g, "Gun")->activeInHierarchy());
             EXPECT_TRUE(vehicle(g, "Gun/Barrel")->activeInHierarchy());
         }},
        {"a counted jump shows the air score; the landing closes it",
         [this](auto&) {
             channel("AirScoreStart")->Raise();
             // Half a second, in which the score must have moved on from "AIR 0m"; that tells a
             // running count from a panel that is merely shown.
             frames(30);
             EXPECT_TRUE(shown("Canvas/Gameplay/AirScore"));
             EXPECT_NE(textAt("Canvas/Gameplay/AirScore/Text"), "AIR 0m");
             channel("VehicleLanded")->Raise();
         },
         1, [](auto&) { EXPECT_FALSE(shown("Canvas/Gameplay/AirScore")) << "the closing animation never hid it"; }},
        {"the shooting stop shows the targets, its end gives the controls back",
         [](auto& g) {
             channel("ShootingStart")->Raise();
             EXPECT_TRUE(shown("Canvas/Gameplay/Targets"));
             // Hides the controls and stops the velocity following by hand, so the check below
             // proves that ShootingEnd restores both; had they never been off, it would pass
             // without any listener.
             for (const auto& o : game::UiObjectsContainer::Instance()->objectsToDisableInShootingMode)
                 o->setActive(false);
             g.cameraController->smoothFollow.followVelocity = false;
             channel("ShootingEnd")->Raise();
         },
         0,
         [](auto& g) {
             EXPECT_FALSE(shown("Canvas/Gameplay/Targets"));
             EXPECT_TRUE(shown("Canvas/Gameplay/Controls"));
             EXPECT_TRUE(shown("Canvas/Gameplay/Reset"));
             EXPECT_TRUE(g.cameraController->smoothFollow.followVelocity);
         }},
        {"a nitro release hides the pickup's glow, not the button's caption",
         [this](auto&) {
             UiTestDriver ui(engine());
             ui.clickPath("Canvas/Gameplay/Controls/Nitro");
         },
         0, [](auto&) { EXPECT_TRUE(shown("Canvas/Gameplay/Controls/Nitro/Label")); }},
        {"the podium's view button goes on to the orbit camera",
         [this](auto& g) {
             // Switched on directly instead of finishing a level; the view button belongs to the
             // cutscene and could not be clicked while it is off.
             g.cutscene->setActive(true);
             UiTestDriver ui(engine());
             EXPECT_TRUE(ui.clickPath("FinishCutScene/Banner/View").reachedTarget());
         },
         0,
         [](auto&) {
             EXPECT_TRUE(shown("FinishCutScene/Orbit View"));
             EXPECT_FALSE(shown("FinishCutScene/Podium View"));
             EXPECT_EQ(textAt("FinishCutScene/Banner/View/Label"), "Orbit View");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The on-screen pedals and steering are a phone's: the desktop hides them.
        game::GameManager& g = play(1, 0, engine::Platform::Android);
        c.act(g);
        // Turns the seconds into frames, so 3 seconds are about 180. Zero runs none, and such a
        // case must show its effect as soon as its action returns.
        frames(static_cast<int>(c.seconds / kFrame));
        c.check(g);
        // Errors logged by a listener fail the case even when the state it checks looks right.
        EXPECT_FALSE(engine::Log::contains("", engine::LogLevel::Error)) << firstError();
    }
}

// Presses each on-screen button in turn within one scene and looks at the launcher it is meant to
// fire.
TEST_F(GameplayScene, EachFireButtonShootsItsLaunchersOnAShootingLevel) {
    game::GameManager& g = play(2, 0);
    frames(75);  // the input hub collects the vehicle's launchers a second after its first frame
    game::Gun::gunPickedUp = 0;
    channel("GunPicked")->Raise();
    // Pairs each button with the launcher expected to answer. The rocket button lies inside the
    // missile button, so a press on it has to reach the inner one.
    const std::pair<const char*, const char*> buttons[] = {
        {"Canvas/Gameplay/Weapons/Shoot", "Gun/Barrel"},
        {"Canvas/Gameplay/Weapons/Missile/Rockets", "Gun/Launchers/RocketPod"},
        {"Canvas/Gameplay/Weapons/Missile", "Gun/Launchers/MissilePod"}};
    for (auto [button, launcher] : buttons) {
        SCOPED_TRACE(button);
        auto* l = g.vehicleObj->transform().find(launcher)->gameObject().getComponent<platform::WeaponLauncher>();
        ASSERT_NE(l, nullptr);
        UiTestDriver ui(engine());
        ui.press(button);
        ui.hold(10);
        ui.release();
        // The launcher keeps its own count, so a button that fires nothing, or another launcher,
        // leaves this one at zero.
        EXPECT_GT(l->shotsFired(), 0);
    }
}

// The fire buttons' keys (and pad buttons) press them: each fires its launchers with a flash seen at the
// muzzle, while "NO GUN YET" says why nothing fires before the gun is picked up; behind the pause panel a
// key presses nothing.
TEST_F(GameplayScene, EachFireKeyShootsItsLaunchersWithAVisibleFlash) {
    using engine::KeyCode;
    // Level 2 again, one of the levels that show the fire buttons; this time without Android as
    // platform, as the keys are what is tested.
    game::GameManager& g = play(2, 0);
    frames(75);
    EXPECT_TRUE(shown("Canvas/Gameplay/Weapons/Shoot/NoGun"));
    EXPECT_EQ(textAt("Canvas/Gameplay/Weapons/Shoot/Keys"), "F / X");
    game::Gun::gunPickedUp = 0;
    channel("GunPicked")->Raise();
    // One frame for the caption to follow the pickup.
    frames(1);
    EXPECT_FALSE(shown("Canvas/Gameplay/Weapons/Shoot/NoGun")) << "NO GUN YET with the gun mounted";
    // Counts the flash objects now in the scene by the name their copies carry; flashes that have
    // gone are no longer counted, so it is not a running total.
    auto flashes = [] {
        int n = 0;
        for (const engine::ParticleSystem* p : engine::findObjectsOfType<engine::ParticleSystem>())
            n += p->gameObject().name() == "ShotFlash(Clone)" ? 1 : 0;
        return n;
    };
    const std::tuple<KeyCode, const char*> keys[] = {{KeyCode::F, "Gun/Barrel"},
                                                     {KeyCode::R, "Gun/Launchers/RocketPod"},
                                                     {KeyCode::GamepadLeftBumper, "Gun/Launchers/MissilePod"}};
    for (auto [key, launcher] : keys) {
        SCOPED_TRACE(launcher);
        auto* l = g.vehicleObj->transform().find(launcher)->gameObject().getComponent<platform::WeaponLauncher>();
        // The three keys share one scene and the counts carry on, so each key is measured against
        // the values just before its press.
        const int before = l->shotsFired(), flashesBefore = flashes();
        engine().input().feedKey(key, true);
        frames(10);
        engine().input().feedKey(key, false);
        // Lets the release take effect before counting; a shot fired in these frames still belongs
        // to the press.
        frames(2);
        EXPECT_GT(l->shotsFired(), before);
        // The flash must still be in the scene two frames after the key came up, so one that
        // vanishes at once does not count as visible.
        EXPECT_GT(flashes(), flashesBefore) << "no flash at the muzzle";
        const int after = l->shotsFired();
        frames(10);
        EXPECT_EQ(l->shotsFired(), after) << "still firing after the key came up";
    }
    // Called directly, as the pause button has its own test.
    game::role<game::RunPanels>(g).Pause();
    frames(2);
    // Without the panel up, the key check below would say nothing about the pause, so the test
    // stops here.
    ASSERT_TRUE(shown("Canvas/Pause"));
    engine().input().feedKey(KeyCode::F, true);
    frames(3);
    // Looks at the input flag and not at the shots: game time stands still during a pause, so an
    // unchanged shot count would not tell whether the key got through.
    EXPECT_FALSE(game::InputManager::Instance()->bulletShootFlag) << "F pressed FIRE behind the pause panel";
    engine().input().feedKey(KeyCode::F, false);
    frames(1);
}

}  // namespace
}  // namespace e2e
