// The behaviours the content places, met as a player meets them: the kids' nitro fires by itself on a
// level's first nitro pickup, a health pickup gives health back, the sights beside the start move, and the
// showroom's camera turns the showroom.
#include "E2eSupport.h"

#include <set>

#include "core/KidsMode.h"
#include "data/Data_Container.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Find.h"
#include "engine/ui/UiTestDriver.h"
#include "menus/MainMenu.h"
#include "play/health/PlayerHealthManager.h"
#include "vehicle/nitro/VehicleNitro1.h"

namespace e2e {
namespace {

using engine::GameObject;

class PlacedBehaviours : public GameplayScene {
protected:
    // Puts the vehicle where the object stands, so that its trigger is entered in the next physics step.
    void driveInto(game::GameManager& g, const std::string& name) {
        GameObject* target = engine::findGameObject(name);
        ASSERT_NE(target, nullptr) << name;
        g.vehicleObj->transform().setPosition(target->transform().position());
        frames(3);
    }
};

TEST_F(PlacedBehaviours, InKidsModeTheFirstNitroPickupFiresTheNitroByItself) {
    for (const auto platform : {engine::Platform::Desktop, engine::Platform::Android})
        for (const bool kids : {false, true}) {
            SCOPED_TRACE(std::string(kids ? "kids" : "normal") +
                         (platform == engine::Platform::Android ? ", phone" : ""));
            game::GameManager& g = play(1, 0, platform);
            game::kidsMode = kids;
            frames(150);  // past the opening
            game::VehicleNitro1::NitroClicked = false;
            driveInto(g, "Nitro0");
            EXPECT_EQ(engine::findGameObject("Nitro0")->compareTag("AutoNitro"), true);
            // Still burning a second later, without a touch or a key.
            frames(60);
            EXPECT_EQ(static_cast<bool>(game::VehicleNitro1::NitroClicked), kids);
        }
}

TEST_F(PlacedBehaviours, AHealthPickupGivesHealthBackAndShowsItsEffect) {
    game::GameManager& g = play(2, 0);
    frames(150);
    auto* health = g.vehicleObj->getComponent<game::PlayerHealthManager>();
    health->ApplyDamage(150, 1);
    ASSERT_FLOAT_EQ(health->health, 50);
    driveInto(g, "Health0");
    EXPECT_FLOAT_EQ(health->health, 150);
    GameObject* effect = engine::findGameObject("PickupEffects");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->transform().find("Health")->gameObject().activeSelf());
}

TEST_F(PlacedBehaviours, TheSightsBesideTheStartMove) {
    // One of the six movers a level, in turn: the first six levels show all six.
    std::set<std::string> seen;
    for (int level = 0; level < 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        play(level, 0);
        struct Sight {
            std::string name;
            engine::Vec3 position;
            engine::Quat rotation;
        };
        std::vector<Sight> sights;
        for (const char* name : {"TurningCar", "Blimp", "Drone", "Emblem", "Signpost", "Ticker"}) {
            if (GameObject* o = engine::findGameObject(name)) {
                sights.push_back({name, o->transform().position(), o->transform().rotation()});
                seen.insert(name);
            }
        }
        EXPECT_EQ(sights.size(), 1u);
        const auto* ticker = engine::findGameObject("Ticker");
        const engine::Vec2 offset =
            ticker ? ticker->getComponent<engine::MeshRenderer>()->material->mainTextureOffset : engine::Vec2(0);
        frames(50);
        for (const Sight& s : sights) {
            const engine::Transform& t = engine::findGameObject(s.name)->transform();
            const bool moved = glm::length(t.position() - s.position) > 0.1f ||
                               engine::math::angle(t.rotation(), s.rotation) > 1.0f ||
                               (s.name == "Ticker" &&
                                ticker->getComponent<engine::MeshRenderer>()->material->mainTextureOffset != offset);
            EXPECT_TRUE(moved) << s.name << " stands still";
        }
        // The start banner and the smoke are gone after their seconds.
        frames(310);
        EXPECT_FALSE(engine::findGameObject("StartBanner")->activeSelf());
        EXPECT_EQ(engine::findGameObject("StartSmoke"), nullptr);
        EXPECT_EQ(engine::findGameObject("Confetti"), nullptr);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(PlacedBehaviours, TheGateLiftsAndTheFootballsHopIntoTheirGoal) {
    game::GameManager& g = play(1, 0);
    frames(150);
    GameObject* bar = engine::findGameObject("Bar");
    ASSERT_NE(bar, nullptr);
    const float low = bar->transform().localPosition().y;
    driveInto(g, "GateSensor");
    frames(90);
    EXPECT_GT(bar->transform().localPosition().y, low + 2) << "the gate's bar did not lift";

    game::GameManager& g8 = play(8, 0);
    frames(150);
    GameObject* balls = engine::findGameObject("Balls");
    ASSERT_NE(balls, nullptr);
    ASSERT_EQ(balls->transform().childCount(), 3);
    const float rest = engine::findGameObject("Ball0")->transform().position().y;
    driveInto(g8, "Release");
    ASSERT_TRUE(balls->activeSelf());
    EXPECT_TRUE(until(
        [&] {
            return engine::findGameObject("Ball0") &&
                   engine::findGameObject("Ball0")->transform().position().y > rest + 1;
        },
        1))
        << "the balls did not hop";
    EXPECT_TRUE(until([&] { return balls->transform().childCount() == 0; }, 3)) << "the goal took no ball";
}

TEST_F(PlacedBehaviours, TheShowroomCameraCirclesTheCarWhileTheShowroomIsOpen) {
    engine::EngineOptions options;
    options.contentDir = kContent;
    resetEngine(options);
    ASSERT_NE(engine().scenes().openScene("Launch"), nullptr);
    ASSERT_NE(engine().scenes().openScene("menu"), nullptr);
    frames(2);
    GameObject* camera = engine::findGameObject("ShowroomCamera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->activeInHierarchy());
    game::MainMenu::Instance()->SelectMode(0);
    frames(2);
    ASSERT_TRUE(camera->activeInHierarchy());
    EXPECT_EQ(engine::Camera::main(), camera->getComponent<engine::Camera>());
    const engine::Vec3 before = camera->transform().position();
    frames(120);
    EXPECT_GT(glm::length(camera->transform().position() - before), 0.3f) << "the showroom stands still";
    // The billboards round the stage take the ad network's custom native ad.
    auto* board = engine::findGameObject("Billboard1")->getComponent<engine::MeshRenderer>();
    EXPECT_TRUE(until([&] { return board->mainTexture != nullptr; }, 10)) << "no ad on the billboards";
}

TEST_F(PlacedBehaviours, TheCompletionPanelsBonusAsksForARewardedInterstitialThatPays) {
    game::GameManager& g = play(1, 0);
    frames(12 * 60);  // past the dispatcher's pause between full-screen ads
    game::Data_Container* ledger = game::Data_Container::Instance();
    ASSERT_NE(ledger, nullptr);
    const int before = ledger->Coins();
    game::role<game::RunPanels>(g).missionCompletePanel->setActive(true);
    engine::ui::UiTestDriver ui(engine());
    // The first ask loads one when none is ready yet; the next shows it.
    ASSERT_TRUE(until(
        [&] {
            ui.clickPath("Canvas/Complete/Bonus");
            frames(30);
            return engine::Log::contains("Reward Received");
        },
        30))
        << "no rewarded interstitial was shown and paid";
    EXPECT_TRUE(until([&] { return ledger->Coins() == before + 1000; }, 5)) << ledger->Coins() - before;
}

}  // namespace
}  // namespace e2e
