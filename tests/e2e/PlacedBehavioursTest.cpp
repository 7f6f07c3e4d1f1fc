// The behaviours the content places, met as a player meets them: the kids' nitro fires by itself on a
// level's first nitro pickup, a health pickup gives health back, the sights beside the start move, and the
// showroom's camera turns the showroom.
#include "E2eSupport.h"

#include "core/KidsMode.h"
#include "data/Data_Container.h"
#include "engine/render/Camera.h"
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
    play(1, 0);
    struct Sight {
        const char* name;
        engine::Vec3 position;
        engine::Quat rotation;
    };
    std::vector<Sight> sights;
    for (const char* name : {"TurningCar", "Blimp", "Drone", "Emblem", "Signpost"}) {
        GameObject* o = engine::findGameObject(name);
        ASSERT_NE(o, nullptr) << name;
        sights.push_back({name, o->transform().position(), o->transform().rotation()});
    }
    frames(50);
    for (const Sight& s : sights) {
        const engine::Transform& t = engine::findGameObject(s.name)->transform();
        const bool moved =
            glm::length(t.position() - s.position) > 0.1f || engine::math::angle(t.rotation(), s.rotation) > 1.0f;
        EXPECT_TRUE(moved) << s.name << " stands still";
    }
    // The start banner and the smoke are gone after their seconds.
    frames(310);
    EXPECT_FALSE(engine::findGameObject("StartBanner")->activeSelf());
    EXPECT_EQ(engine::findGameObject("StartSmoke"), nullptr);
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
}

TEST_F(PlacedBehaviours, TheCompletionPanelsBonusAsksForARewardedInterstitialThatPays) {
    game::GameManager& g = play(1, 0);
    frames(12 * 60);  // past the dispatcher's pause between full-screen ads
    game::Data_Container* ledger = game::Data_Container::Instance();
    ASSERT_NE(ledger, nullptr);
    const int before = ledger->Coins();
    g.missionCompletePanel->setActive(true);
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
