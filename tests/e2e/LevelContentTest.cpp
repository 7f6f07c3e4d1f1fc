// What every level carries for the run, as its template is built: stars, boost and nitro pickups, counted
// jumps, forced-placement flights, shooting areas on the shooting levels, checkpoints that move the reset
// point, the tutorial's pickups; and in the running game, a checkpoint that a reset goes back to.
#include "E2eSupport.h"

#include <set>

#include "core/GameEvent.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/Template.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UiTestDriver.h"
#include "play/LevelInfo.h"
#include "play/course/CheckpointTrigger.h"
#include "play/course/OnTriggerReation.h"
#include "play/pickups/Balloons.h"
#include "play/pickups/BoostPickUP.h"
#include "play/pickups/Gun.h"
#include "play/pickups/PickUp_Class.h"

namespace e2e {
namespace {

using engine::GameObject;
using Action = game::OnTriggerReation::Action;

// Levels count from 0, so the templates read are Level0 to Level19. A higher number needs a
// template for each added level, or level() throws.
constexpr int kLevels = 20;
// Zero-based level numbers. A level listed here must hold exactly one shooting area and one gun,
// and a level left out must hold neither, so moving an area to another level means changing this
// set too.
const std::set<int> kShootingLevels = {2, 3, 12, 13};

// The checks below compare a component's event with the object found here, not with its name, so a
// different event that merely looks alike does not count.
std::shared_ptr<game::GameEvent> channel(const char* name) {
    return engine::AssetDatabase::current().get<game::GameEvent>(name);
}

// False for an object without a collider too, so one expectation catches both a missing collider
// and a solid one.
bool isTrigger(const GameObject& o) {
    const auto* c = o.getComponent<engine::Collider>();
    return c && c->isTrigger;
}

// Depth first, a parent before its children, with `o` itself included. The active state is not
// looked at, so hidden objects count as well. The visitor must not add or remove children, since
// the loop goes by index.
void walk(GameObject& o, const std::function<void(GameObject&)>& visit) {
    visit(o);
    for (int i = 0; i < o.transform().childCount(); ++i) walk(o.transform().child(i).gameObject(), visit);
}

// One level's run content, counted over its template; the content faults a player would meet fail here.
struct RunContent {
    // Starts and stops are counted apart so that the test can demand equal numbers of them.
    int stars = 0, nitro = 0, boosts = 0, airStarts = 0, airStops = 0, flights = 0, shootingAreas = 0, shootingEnds = 0,
        guns = 0;

    // The checks are independent, so one object can add to several totals. The totals only grow,
    // which is why each level needs a fresh RunContent.
    void count(GameObject& o) {
        const std::string& name = o.name();
        if (auto* star = o.getComponent<game::PickUp_Class>(); star && star->eventToCall == channel("StarPicked")) {
            ++stars;
            EXPECT_TRUE(isTrigger(o)) << name;
        }
        if (o.compareTag("Nitor") || o.compareTag("AutoNitro")) {
            ++nitro;
            EXPECT_TRUE(isTrigger(o)) << name;
        }
        if (auto* boost = o.getComponent<game::BoostPickUP>()) {
            // The comparison adds 1 or 0: a boost wired to another event must still be a trigger,
            // but does not help the level reach its required boost.
            boosts += boost->boostPickUp == channel("BoostPicked");
            EXPECT_TRUE(isTrigger(o)) << name;
        }
        if (auto* gun = o.getComponent<game::Gun>()) {
            guns += gun->gunNo == 0 && gun->eventToTrigger == channel("GunPicked");
            EXPECT_TRUE(isTrigger(o)) << name;
        }
        if (auto* t = o.getComponent<game::OnTriggerReation>()) trigger(o, *t);
    }

    // The ASSERT lines leave only this function, so after a missing target the walk still goes on
    // to the other objects.
    void trigger(GameObject& o, const game::OnTriggerReation& t) {
        const std::string& name = o.name();
        switch (t.action) {
            case Action::CallEvent:
                // A CallEvent with none of these three events adds nothing and passes.
                airStarts += t.eventToCall == channel("AirScoreStart");
                airStops += t.eventToCall == channel("AirScoreStop");
                shootingEnds += t.eventToCall == channel("ShootingEnd");
                break;
            case Action::AssignTargetPosition:
            case Action::AssignTargetPositionAndRotation:
                ++flights;
                EXPECT_TRUE(isTrigger(o)) << name;
                // Fatal because the next line reads the target's position.
                ASSERT_TRUE(t.target) << name;
                EXPECT_GT(t.target->transform().position().y, o.transform().position().y) << name << " flies down";
                // A turn ends only within 0.2 m of the point, which a move without the auto end stops short
                // of: the vehicle would be held in the air for good.
                if (t.action == Action::AssignTargetPositionAndRotation) {
                    EXPECT_TRUE(t.doDisableAuto) << name;
                }
                break;
            case Action::ShootTargetInThisArea:
                ++shootingAreas;
                EXPECT_TRUE(isTrigger(o)) << name;
                EXPECT_EQ(t.eventToCall, channel("ShootingStart")) << name;
                EXPECT_FALSE(t.gunToPick) << name << " would never start";
                // Fatal because the two checks after it go through the target.
                ASSERT_TRUE(t.target && t.positionAssign) << name;
                EXPECT_TRUE(t.target->activeSelf()) << name << " would never start";
                EXPECT_FALSE(t.target->getComponentsInChildren<game::Balloons>(true).empty()) << name;
                break;
            case Action::EnableTarget:
            case Action::DisableTarget:
                EXPECT_TRUE(isTrigger(o)) << name;
                EXPECT_TRUE(t.target) << name << " shows or hides nothing";
                break;
            case Action::EnableTargetsAnimator:
                EXPECT_TRUE(isTrigger(o)) << name;
                EXPECT_TRUE(t.animator) << name << " starts no animator";
                break;
            case Action::OnEnableCallEvent:
            case Action::OnDisableCallEvent: EXPECT_TRUE(t.eventToCall) << name << " raises nothing"; break;
            // An action without a case above fails here, so a new kind of course trigger has to be
            // given its own checks before it can be used in a level.
            default: ADD_FAILURE() << name << ": a course trigger with action " << static_cast<int>(t.action);
        }
    }
};

class LevelTemplates : public ::testing::Test {
protected:
    LevelTemplates() {
        game::registerGameTypes();
        engine::EngineOptions options;
        options.contentDir = kContent;
        engine_ = std::make_unique<engine::Engine>(options);
    }
    // Throws instead of returning null, so callers use the result unchecked; the exception fails
    // the test and ends its loop over the levels. The caller owns the built tree, and references
    // into it last only as long as the returned pointer.
    static std::unique_ptr<GameObject> level(int i) {
        auto t = engine::AssetDatabase::current().get<engine::Template>("Level" + std::to_string(i));
        if (!t) throw std::runtime_error("no template Level" + std::to_string(i));
        return t->build();
    }
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(LevelTemplates, EachLevelCarriesStarsPickupsAndStunts) {
    int flights = 0;
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("Level" + std::to_string(i));
        auto root = level(i);
        RunContent run;
        walk(*root, [&](GameObject& o) { run.count(o); });
        EXPECT_GE(run.stars, 5);
        EXPECT_GE(run.nitro, 1);
        EXPECT_GE(run.boosts, 1);
        EXPECT_EQ(run.airStarts, run.airStops) << "a counted jump that never stops, or stops without a start";
        // Level 0 may have no counted jump, though its starts and stops must still match.
        if (i > 0) {
            EXPECT_GE(run.airStarts, 1);
        }
        // For level 2 this is 1: exactly one area, exactly one gun and at least one end. For level
        // 4 it is 0: no area and no gun, while the last check holds for any number of ends.
        const int shooting = kShootingLevels.count(i) ? 1 : 0;
        EXPECT_EQ(run.shootingAreas, shooting);
        EXPECT_EQ(run.guns, shooting) << "a shooting area needs the gun on its way";
        EXPECT_GE(run.shootingEnds, shooting) << "the shooting mode never ends";
        flights += run.flights;
    }
    // Summed over all levels, because a single level may have no flight.
    EXPECT_GT(flights, 0);
}

TEST_F(LevelTemplates, EachCheckpointMakesItsPoseTheResetPoint) {
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("Level" + std::to_string(i));
        auto root = level(i);
        engine::Transform& gates = *root->getComponent<game::LevelInfo>()->checkPoints;
        for (int k = 0; k < gates.childCount(); ++k) {
            auto* checkpoint = gates.child(k).gameObject().getComponent<game::CheckpointTrigger>();
            ASSERT_NE(checkpoint, nullptr) << "checkpoint " << k;
            // Compared by address: the target must be the gate's own first child, not another
            // transform in the same place.
            EXPECT_EQ(checkpoint->targetPos.get(), &gates.child(k).child(0)) << "checkpoint " << k;
        }
    }
}

TEST_F(LevelTemplates, TheTutorialHasItsPickupsInTheOrderOfItsSteps) {
    auto root = level(0);
    engine::Transform* tutorial = root->transform().find("Tutorial");
    ASSERT_NE(tutorial, nullptr);
    const char* steps[] = {"BackPickUp", "RightPickUp", "LeftPickUp", "BasicTutorialPickUp", "BoosterToPick"};
    // Fatal, so that child(k) below stays in range.
    ASSERT_EQ(tutorial->childCount(), 5);
    for (int k = 0; k < 5; ++k) {
        GameObject& pickup = tutorial->child(k).gameObject();
        EXPECT_EQ(pickup.name(), steps[k]);
        EXPECT_TRUE(isTrigger(pickup)) << steps[k];
    }
    // The right name is not enough for the last step; it must carry the boost component as well.
    EXPECT_NE(tutorial->find("BoosterToPick")->gameObject().getComponent<game::BoostPickUP>(), nullptr);
}

TEST_F(GameplayScene, AResetAfterACheckpointGoesBackToIt) {
    game::GameManager& g = play(1, 0);
    engine::Transform& gate = g.levelInfo->checkPoints->child(0);
    engine::Transform& car = g.vehicleObj->transform();
    // The car is placed in the gate rather than driven there, and the frames that follow let the
    // checkpoint notice it before the reset is pressed.
    car.setPosition(gate.position());
    car.setRotation(gate.rotation());
    frames(5);
    engine::ui::UiTestDriver ui(engine());
    EXPECT_TRUE(ui.clickPath("Canvas/Gameplay/Reset").reachedTarget());
    frames(1);
    EXPECT_EQ(game::role<game::RunLives>(g).livesCounter, 2);
    // Measured to the gate's first child, the reset point the template test above checks, not to
    // the gate where the car was put.
    EXPECT_LT(glm::length(car.position() - gate.child(0).position()), 0.5f);
    EXPECT_FALSE(engine::Log::contains("", engine::LogLevel::Error)) << firstError();
}

}  // namespace
}  // namespace e2e
