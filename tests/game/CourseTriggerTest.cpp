// Course triggers on the run scene: the configurable trigger's actions and shooting mode, checkpoints,
// the finish sound, football removal and the steering buttons on leaving a volume.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "core/SoundManager.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/frame/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Button.h"
#include "fixtures/run/RunScene.h"
#include "platform/vehicle/RigidbodyPause.h"
#include "play/GameObjectsContainer.h"
#include "play/TimeManager.h"
#include "play/UiObjectsContainer.h"
#include "play/course/CheckpointTrigger.h"
#include "play/course/DestroyObjectsTrigger.h"
#include "play/course/FinishEntrance.h"
#include "play/course/OnTriggerExitReaction.h"
#include "play/course/OnTriggerReation.h"
#include "play/pickups/Gun.h"
#include "vehicle/InputManager.h"
#include "vehicle/stability/CarForceFullPositionAssigner.h"

using namespace engine;
using namespace game;
using Action = OnTriggerReation::Action;

namespace {

// Sends a vehicle and other tagged boxes through trigger volumes and checks how the components on
// those volumes answer. A typical test opens the scene, builds a volume while it is inactive, sets
// its fields, activates it, then teleports a mover in or out and lets frames run so that the
// contact is reported. Results are read from scene objects, the captured log and counting
// listeners on event channels. Opening the scene must come first, because it parks the vehicle far
// from the volumes and empties the log that later checks count.
constexpr Vec3 kAway{-200, 1, -200};
// The default place for a volume. With its 6 x 4 x 6 box centred here, it covers x from -3 to 3, y
// from -1 to 3 and z from 97 to 103, far from the parking place.
constexpr Vec3 kVolumeAt{0, 1, 100};

class CourseTriggerTest : public runtest::RunScene {
protected:
    // The run scene with its vehicle placed; the vehicle's collider sits on a child tagged "Player", as the
    // vehicle templates have it. The buttons the shooting mode and the exit reaction touch are added here.
    GameManager& openCourse() {
        // Capture has to be on before the tests look at the log, since the checks with Log::count
        // and Log::contains read the captured entries.
        Log::setCapture(true);
        GameManager& g = openWithPlayerBody();
        UiObjectsContainer& ui = *UiObjectsContainer::Instance();
        ui.raceBtn = &button("Race");
        ui.nosBtn = &button("Nos");
        ui.rightBtn = &button("Right");
        ui.leftBtn = &button("Left");
        // The vehicle is parked before the two frames run, so start-up happens with it outside the
        // place where the tests put their volumes.
        vehicle().transform().setPosition(kAway);
        frames(2);
        // Entries written while the scene opens are dropped here, so a test can expect an exact
        // count. In a test that reopens the course for each case, this also restarts the count.
        Log::clearCaptured();
        return g;
    }

    // Looked up by path on each call instead of being kept, because some tests reopen the course
    // inside a loop and must then get the vehicle of the current scene.
    static GameObject& vehicle() { return at("Vehicle"); }
    static Rigidbody& vehicleBody() { return *vehicle().getComponent<Rigidbody>(); }

    static ui::Button& button(const std::string& name) {
        return GameObject::create(name, &at("Canvas/Gameplay").transform())->addComponent<ui::Button>();
    }

    // A trigger volume, created inactive so that its fields are set before it wakes.
    static GameObject& volume(const std::string& name, Vec3 at = kVolumeAt, const std::string& tag = "Untagged") {
        GameObject& o = *GameObject::create(name);
        o.setActive(false);
        o.setTag(tag);
        o.transform().setPosition(at);
        auto& box = o.addComponent<BoxCollider>();
        // As a trigger the box reports a mover that overlaps it without pushing it away, so a
        // mover can be placed right at its centre.
        box.isTrigger = true;
        box.size = {6, 4, 6};
        return o;
    }

    // The returned reaction is still inactive. The caller sets target, channel and the other
    // fields, then activates the object; for the enable and disable actions that activation is
    // itself part of what is tested.
    static OnTriggerReation& reaction(Action action) {
        GameObject& o = volume("Reaction");
        auto& r = o.addComponent<OnTriggerReation>();
        r.action = action;
        return r;
    }

    // Something else that moves through the course: a kinematic box with a tag.
    static GameObject& probe(const std::string& tag) {
        GameObject& o = *GameObject::create(tag + "Probe");
        o.setTag(tag);
        // This is (-200, 1, -150), 50 units from the parked vehicle, so the two do not touch while
        // they wait.
        o.transform().setPosition(kAway + Vec3(0, 0, 50));
        // A kinematic body is not moved by gravity or forces, so the probe stays where a test puts
        // it.
        o.addComponent<Rigidbody>().isKinematic = true;
        o.addComponent<BoxCollider>();
        return o;
    }

    // A channel with a real listener counting its raises. The count outlives the test body: a trigger
    // that raises when disabled still does so while the engine is torn down.
    struct Counted {
        std::shared_ptr<GameEvent> event = std::make_shared<GameEvent>();
        std::shared_ptr<int> raised = std::make_shared<int>(0);
    };
    static Counted channel() {
        Counted c;
        // The lambda holds its own shared pointer to the count, not a reference to the local
        // struct, which is gone once this function returns.
        listen(c.event, [raised = c.raised] { ++*raised; });
        return c;
    }
    static void listen(const std::shared_ptr<GameEvent>& event, std::function<void()> answer) {
        GameObject& o = *GameObject::create("Listener");
        // The listener wakes with its channel and its answer already set. Activation comes last,
        // so listeners made one after another also join the channel in that order.
        o.setActive(false);
        auto& l = o.addComponent<GameEventListener>();
        l.gameEvent = event;
        l.response.addListener(std::move(answer));
        o.setActive(true);
    }

    void moveTo(GameObject& mover, Vec3 p) {
        mover.transform().setPosition(p);
        // Setting the position reports nothing by itself; the contact is found while the engine
        // runs. Three frames leave time for that before the caller checks the result.
        frames(3);
    }
    // The mover is left inside the volume. To get a second entry from the same mover, a test has
    // to call leave first.
    void enter(GameObject& mover, const GameObject& into) { moveTo(mover, into.transform().position()); }
    void leave(GameObject& mover) { moveTo(mover, kAway); }

    // Adds the forced-placement pair the vehicle templates carry.
    static CarForceFullPositionAssigner& placementOnVehicle() {
        vehicle().addComponent<platform::RigidbodyPause>();
        return vehicle().addComponent<CarForceFullPositionAssigner>();
    }
};

// The content file is opened on top of the run scene. References are compared by identity with the
// objects found by path, so a field that points at a similar but different object fails.
TEST_F(CourseTriggerTest, ContentSetsEveryDesignerField) {
    openCourse();
    ASSERT_NE(engine().scenes().openSceneFile(STUNTS_SOURCE_DIR "/tests/game/fixtures/triggers/CourseTriggers.json",
                                              LoadSceneMode::Additive),
              nullptr);
    const OnTriggerReation& r = *at("ShootingArea").getComponent<OnTriggerReation>();
    EXPECT_EQ(r.action, Action::ShootTargetInThisArea);
    EXPECT_EQ(r.targetTag, "Car");
    EXPECT_EQ(r.target.get(), &at("ShootingArea/Targets"));
    // The channel is compared with the asset held in the database, so the trigger must share that
    // instance; a separate event with the same name would not reach the asset's listeners.
    EXPECT_EQ(r.eventToCall, AssetDatabase::current().get<GameEvent>("ShootingStart"));
    EXPECT_EQ(r.animator.get(), at("ShootingArea/Door").getComponent<Animator>());
    EXPECT_FALSE(r.doDisableAuto);
    EXPECT_EQ(r.gunToPick.get(), at("GunPickup").getComponent<Gun>());
    EXPECT_EQ(r.positionAssign.get(), &at("ShootingArea/Hold"));
    EXPECT_EQ(at("CheckPoint1").getComponent<CheckpointTrigger>()->targetPos.get(),
              &at("CheckPoint1/Pose").transform());
}

TEST_F(CourseTriggerTest, ShowHideAndEventActionsAnswerOnlyTheirTag) {
    struct Case {
        Action action;
        std::string tag;
        bool targetShownAfter;  // the target starts shown for DisableTarget, hidden otherwise
        int raises;
        bool logsEntry;
    };
    // For EnableTarget the log entry is expected for the Enemy too, although its target stays
    // hidden, so the entry tells that something came in and not that the action ran. The last two
    // rows expect an entry to change nothing: the target exists, is still hidden as it started,
    // and the channel is silent.
    const Case cases[] = {
        {Action::EnableTarget, "Player", true, 0, true},    {Action::EnableTarget, "Enemy", false, 0, true},
        {Action::DisableTarget, "Player", false, 0, false}, {Action::DisableTarget, "Enemy", true, 0, false},
        {Action::CallEvent, "Player", false, 1, false},     {Action::CallEvent, "Enemy", false, 0, false},
        {Action::DestroyTarget, "Player", false, 0, false}, {Action::OnDisableCallEvent, "Player", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << int(c.action) << " tag " << c.tag);
        openCourse();
        Counted counted = channel();
        OnTriggerReation& r = reaction(c.action);
        GameObject& target = *GameObject::create("Target");
        // The target starts in the state opposite to the one its show or hide action sets. With
        // DisableTarget it starts shown, so the Player row ends false and the Enemy row stays
        // true.
        target.setActive(c.action == Action::DisableTarget);
        r.target = &target;
        r.eventToCall = counted.event;
        r.gameObject().setActive(true);
        // The Player case uses the real vehicle, whose tagged collider sits on a child, so the tag
        // has to be found on the collider that came in and not on the vehicle's root.
        GameObject& mover = c.tag == "Player" ? vehicle() : probe(c.tag);
        enter(mover, r.gameObject());
        EXPECT_EQ(target.activeSelf(), c.targetShownAfter);
        EXPECT_EQ(*counted.raised, c.raises);
        EXPECT_EQ(Log::count("TriggerEntered"), c.logsEntry ? 1u : 0u);
        EXPECT_TRUE(r.gameObject().activeSelf());
    }
}

TEST_F(CourseTriggerTest, CallEventRaisesOnEveryEntryToListenersInRegistrationOrder) {
    openCourse();
    auto event = std::make_shared<GameEvent>();
    // Shared ownership lets the listeners outlive the test body without writing to a vector that
    // is gone.
    auto heard = std::make_shared<std::vector<std::string>>();
    listen(event, [heard] { heard->push_back("first"); });
    listen(event, [heard] { heard->push_back("second"); });
    OnTriggerReation& r = reaction(Action::CallEvent);
    r.eventToCall = event;
    r.gameObject().setActive(true);
    enter(vehicle(), r.gameObject());
    // Without leaving, the second call to enter would move the vehicle to where it already is and
    // would be no new entry. Two entries times two listeners give the four strings expected below.
    leave(vehicle());
    enter(vehicle(), r.gameObject());
    EXPECT_EQ(*heard, (std::vector<std::string>{"first", "second", "first", "second"}));
}

TEST_F(CourseTriggerTest, ChannelWithoutListenersOrUnsetDoesNothing) {
    openCourse();
    // The first round has a channel that nobody listens to, the second leaves eventToCall null. An
    // entry has to get through both without logging an error.
    for (bool withChannel : {true, false}) {
        OnTriggerReation& r = reaction(Action::CallEvent);
        if (withChannel) r.eventToCall = std::make_shared<GameEvent>();
        r.gameObject().setActive(true);
        enter(vehicle(), r.gameObject());
        leave(vehicle());
        // Both rounds build their volume at the same place, so the first one is removed before the
        // second is made; otherwise the vehicle would enter two at once.
        destroy(&r.gameObject());
        frames(1);
    }
    EXPECT_FALSE(Log::contains("", LogLevel::Error));
}

// The two triggers are switched on and off twice. Enabling raises after a delay, so time has to
// run before the count changes, while disabling raises before setActive returns, so its count is
// checked with no frame in between.
TEST_F(CourseTriggerTest, EnablingRaisesAFifthOfASecondLaterEachTimeAndDisablingAtOnce) {
    openCourse();
    const Counted enableChannel = channel(), disableChannel = channel();
    const int& onEnable = *enableChannel.raised;
    const int& onDisable = *disableChannel.raised;
    OnTriggerReation& enabling = reaction(Action::OnEnableCallEvent);
    enabling.eventToCall = enableChannel.event;
    OnTriggerReation& disabling = reaction(Action::OnDisableCallEvent);
    disabling.eventToCall = disableChannel.event;
    for (int round = 1; round <= 2; ++round) {
        enabling.gameObject().setActive(true);
        disabling.gameObject().setActive(true);
        // The delay is 0.2 s. At 0.15 s the count still has its old value, and after another 0.1
        // s, at 0.25 s, it has grown by one.
        seconds(0.15f);
        EXPECT_EQ(onEnable, round - 1) << "round " << round;
        seconds(0.1f);
        EXPECT_EQ(onEnable, round) << "round " << round;
        enabling.gameObject().setActive(false);
        // The other trigger is still active here, so its count must not have moved yet.
        EXPECT_EQ(onDisable, round - 1);
        disabling.gameObject().setActive(false);
        EXPECT_EQ(onDisable, round) << "raised inside the disable call";
    }
    // A further second shows that no late or repeated raise is left over from the two rounds.
    seconds(1);
    EXPECT_EQ(onEnable, 2);
}

TEST_F(CourseTriggerTest, AnimatorActionEnablesItsAnimatorAndIgnoresAMissingOne) {
    openCourse();
    OnTriggerReation& r = reaction(Action::EnableTargetsAnimator);
    GameObject& animated = *GameObject::create("Animated");
    auto& animator = animated.addComponent<Animator>();
    animator.setEnabled(false);
    r.gameObject().setActive(true);
    // On the first entry the reaction's animator field is unset. The Animator that exists in the
    // scene has to stay disabled, which shows that the trigger does not look for one by itself.
    enter(vehicle(), r.gameObject());
    EXPECT_FALSE(animator.enabled());
    leave(vehicle());
    // The field is set while the trigger is already active, so the value is read at the time of
    // entry and not kept from when the trigger woke.
    r.animator = &animator;
    enter(vehicle(), r.gameObject());
    EXPECT_TRUE(animator.enabled());
    EXPECT_FALSE(Log::contains("", LogLevel::Error));
}

TEST_F(CourseTriggerTest, PlacementActionsStartTheForcedFlightInSlowMotion) {
    struct Case {
        Action action;
        bool doDisableAuto;
        bool turns;
    };
    for (const Case& c :
         {Case{Action::AssignTargetPosition, true, false}, Case{Action::AssignTargetPosition, false, false},
          Case{Action::AssignTargetPositionAndRotation, false, true},
          Case{Action::AssignTargetPositionAndRotation, true, true}}) {
        SCOPED_TRACE(testing::Message() << "action " << int(c.action) << " auto " << c.doDisableAuto);
        openCourse();
        CarForceFullPositionAssigner& assigner = placementOnVehicle();
        // The assigner starts with the opposite of the case's value, so the equality below holds
        // only if the trigger wrote its own setting over it.
        assigner.doDisableAuto = !c.doDisableAuto;
        GameObject& point = *GameObject::create("LandingPoint");
        // The point lies 60 units beyond the volume and 4 above it, so the flight is still under
        // way when the distances are compared.
        point.transform().setPosition({0, 5, 160});
        OnTriggerReation& r = reaction(c.action);
        r.target = &point;
        r.doDisableAuto = c.doDisableAuto;
        r.gameObject().setActive(true);

        enter(vehicle(), r.gameObject());
        EXPECT_EQ(assigner.doDisableAuto, c.doDisableAuto);
        EXPECT_TRUE(assigner.assignPositionFlag);
        EXPECT_EQ(assigner.assignRotationFlag, c.turns);
        EXPECT_EQ(assigner.targetPosition.get(), &point.transform());
        EXPECT_LT(Time::timeScale(), 1.0f);
        // Several frames have run since the entry, so the scale is checked as a range, from the
        // slowdown factor up to just below normal speed.
        EXPECT_GE(Time::timeScale(), TimeManager::Instance()->slowdownFactor);
        const float before = glm::distance(vehicle().transform().position(), point.transform().position());
        frames(30);
        EXPECT_LT(glm::distance(vehicle().transform().position(), point.transform().position()), before)
            << "the vehicle is carried toward the point";
    }
}

// placementOnVehicle is deliberately not called. The trigger has to report the missing component
// by the vehicle's name and stop before it slows time, and the scene must keep running for the
// frames that follow.
TEST_F(CourseTriggerTest, PlacementOnAVehicleWithoutTheForcedPlacementIsAContentError) {
    openCourse();
    GameObject& point = *GameObject::create("LandingPoint");
    OnTriggerReation& r = reaction(Action::AssignTargetPosition);
    r.target = &point;
    r.gameObject().setActive(true);
    enter(vehicle(), r.gameObject());
    EXPECT_TRUE(Log::contains("'Vehicle' has no CarForceFullPositionAssigner", LogLevel::Error));
    EXPECT_EQ(Time::timeScale(), 1.0f) << "no flight, no slow motion";
    frames(5);
    EXPECT_TRUE(r.gameObject().activeSelf());
}

// Each test starts with an active shooting area that has a target, a hold pose and a counted
// channel. The pointers refer to objects of the scene opened in SetUp, which owns them.
class ShootingAreaTest : public CourseTriggerTest {
protected:
    void SetUp() override {
        openCourse();
        targets = GameObject::create("Targets");
        hold = GameObject::create("Hold");
        // The hold pose is 160 units from the volume and turned by 90 degrees, so a vehicle that
        // merely stayed at the entry cannot pass for a placed one.
        hold->transform().setPosition({0, 1, -60});
        hold->transform().setRotation(math::fromEuler({0, 90, 0}));
        area = &reaction(Action::ShootTargetInThisArea);
        area->target = targets;
        area->positionAssign = hold;
        shootingStart = channel();
        area->eventToCall = shootingStart.event;
        area->gameObject().setActive(true);
    }
    [[nodiscard]] bool heldAtPlacement() const {
        const Transform& t = vehicle().transform();
        // Both position and facing must match within a thousandth. Roll about the forward axis is
        // not compared.
        return glm::distance(t.position(), hold->transform().position()) < 1e-3f &&
               glm::distance(t.forward(), hold->transform().forward()) < 1e-3f;
    }

    [[nodiscard]] int started() const { return *shootingStart.raised; }

    Counted shootingStart;
    GameObject* targets = nullptr;
    GameObject* hold = nullptr;
    OnTriggerReation* area = nullptr;
};

TEST_F(ShootingAreaTest, EntryStopsTheRunAndHoldsTheVehicleOnItsSchedule) {
    InputManager& input = *InputManager::Instance();
    // The inputs are given non-zero values first, so the zeros checked after the entry show that
    // the trigger reset them.
    input.nitor = true;
    input.race = 1;
    input.brake = 1;
    input.steer = 0.5f;
    GameObject& steer = at("Canvas/Gameplay/Steer");  // listed to hide in the shooting mode
    steer.setActive(true);
    GameObjectsContainer& objects = *GameObjectsContainer::Instance();
    // The camera has to be following the velocity beforehand, or the later check for false would
    // prove nothing.
    ASSERT_TRUE(objects.playerMainCameraScript->smoothFollow.followVelocity);

    // The vehicle is moved directly and not through enter, whose three frames might run past the
    // moment the trigger goes inactive. The timings below are measured from that moment.
    vehicle().transform().setPosition(area->transform().position());
    until([&] { return !area->gameObject().activeSelf(); }, 10);
    EXPECT_EQ(started(), 1);
    EXPECT_FALSE(input.nitor);
    EXPECT_EQ(input.race, 0);
    EXPECT_EQ(input.brake, 0);
    EXPECT_EQ(input.steer, 0.0f);
    EXPECT_FALSE(objects.playerMainCameraScript->smoothFollow.followVelocity);
    EXPECT_EQ(objects.playerCar->viewState, platform::ViewState::Shooting);
    EXPECT_FALSE(steer.activeSelf());

    // The trigger went inactive during the last frame; the schedule counts from there.
    seconds(0.45f);
    EXPECT_FALSE(vehicleBody().isKinematic);
    seconds(0.1f);
    EXPECT_TRUE(vehicleBody().isKinematic) << "stopped at 0.5 s";
    // This brings the clock to 0.95 s: 0.45, then 0.1, then 0.4.
    seconds(0.4f);
    EXPECT_FALSE(heldAtPlacement()) << "not placed before 1 s";
    // The checks fall at about 1.05, 1.15 and 1.25 s. At each one the vehicle stands at the hold
    // pose and its body is no longer kinematic.
    for (int placement = 0; placement < 3; ++placement) {
        seconds(0.1f);
        EXPECT_TRUE(heldAtPlacement()) << "placement " << placement;
        EXPECT_FALSE(vehicleBody().isKinematic) << "placement " << placement;
        // Moving the vehicle off again makes the next check depend on a new placement. After the
        // third, it stays away for the final second.
        vehicle().transform().setPosition(kAway);
    }
    seconds(1);
    EXPECT_FALSE(heldAtPlacement()) << "three placements only";
}

TEST_F(ShootingAreaTest, FiresOncePerActivation) {
    enter(vehicle(), area->gameObject());
    // The schedule places the vehicle for the last time before 1.25 s, so after 1.5 s nothing
    // pulls it back when it is moved away.
    seconds(1.5f);
    leave(vehicle());
    enter(vehicle(), area->gameObject());
    EXPECT_EQ(started(), 1) << "inactive after the first entry";
    // The vehicle is still inside the volume, and it is not moved again. Activating the trigger
    // around it is enough to count as a new entry.
    area->gameObject().setActive(true);  // content brings it back
    frames(3);
    EXPECT_EQ(started(), 2);
}

TEST_F(ShootingAreaTest, DoesNothingWithAGunToPickOrWithoutAnActiveTarget) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    GameObject& gunObject = *GameObject::create("Gun");
    // Each case breaks one condition and then restores it, so a refusal can come from that
    // condition alone. The lambdas capture by reference and run while these locals are alive.
    const Case cases[] = {
        {"gun to pick", [&] { area->gunToPick = &gunObject.addComponent<Gun>(); }, [&] { area->gunToPick.reset(); }},
        {"no target", [&] { area->target.reset(); }, [&] { area->target = targets; }},
        {"inactive target", [&] { targets->setActive(false); }, [&] { targets->setActive(true); }},
        {"target inside an inactive parent",
         [&] {
             // The target's own flag stays true here while its parent is off, so the area has to
             // look at the state of the whole hierarchy and not just at the target.
             targets->transform().setParent(&gunObject.transform());
             gunObject.setActive(false);
         },
         [&] {
             targets->transform().setParent(nullptr);
             gunObject.setActive(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        enter(vehicle(), area->gameObject());
        EXPECT_EQ(started(), 0);
        EXPECT_TRUE(area->gameObject().activeSelf());
        EXPECT_EQ(GameObjectsContainer::Instance()->playerCar->viewState, platform::ViewState::Normal);
        // The vehicle leaves before the condition is restored, so the mended area cannot start
        // with it still inside.
        leave(vehicle());
        c.mend();
    }
    // A refused entry must not use up the trigger. After four refusals the same area still starts
    // on a valid entry.
    enter(vehicle(), area->gameObject());
    EXPECT_EQ(started(), 1) << "the mended area works";
}

TEST_F(CourseTriggerTest, CheckpointMovesTheResetPointSoAResetReturnsThere) {
    GameManager& g = openCourse();
    GameObject& plain = volume("PlainCheckPoint", {0, 1, 40}, "CheckPoint");
    plain.setActive(true);
    GameObject& marked = volume("MarkedCheckPoint", kVolumeAt, "CheckPoint");
    GameObject& pose = *GameObject::create("Pose", &marked.transform());
    // The pose is 10 units past the volume's centre and turned, so a return to the pose can be
    // told from a return to the volume itself.
    pose.transform().setPosition({3, 1, 110});
    pose.transform().setRotation(math::fromEuler({0, -90, 0}));
    marked.addComponent<CheckpointTrigger>().targetPos = &pose.transform();
    marked.setActive(true);

    Transform* start = game::role<game::RunLives>(g).lastSavedPos.get();
    ASSERT_NE(start, nullptr);
    enter(vehicle(), plain);
    EXPECT_EQ(game::role<game::RunLives>(g).lastSavedPos.get(), start)
        << "a checkpoint volume without a CheckpointTrigger";
    enter(vehicle(), marked);
    // The saved point is the pose's own transform, compared by address, and not a copy of its
    // position.
    EXPECT_EQ(game::role<game::RunLives>(g).lastSavedPos.get(), &pose.transform());

    leave(vehicle());
    // The vehicle is far away when the reset is called, and no frame runs before the checks, so
    // the move has to happen within the call.
    game::role<game::RunLives>(g).ResetCar(0);
    EXPECT_EQ(vehicle().transform().position(), pose.transform().position());
    EXPECT_LT(glm::distance(vehicle().transform().forward(), pose.transform().forward()), 1e-4f);
}

TEST_F(CourseTriggerTest, FinishPlaysItsSoundForThePlayerOnly) {
    openCourse();
    SoundManager& sound = *SoundManager::Instance();
    sound.FinishEntrance = AudioClip::tone("finish", 440, 1);
    GameObject& finish = volume("Finish");
    finish.addComponent<FinishEntrance>();
    finish.setActive(true);
    AudioSource& effects = *at("Sound/Effects").getComponent<AudioSource>();

    // The Enemy goes first, while the source is still silent; after the vehicle's entry, isPlaying
    // could no longer tell who started the sound.
    enter(probe("Enemy"), finish);
    EXPECT_FALSE(Log::contains("FinishEntrance"));
    EXPECT_FALSE(effects.isPlaying());
    enter(vehicle(), finish);
    EXPECT_EQ(Log::count("FinishEntrance"), 1u);
    EXPECT_TRUE(effects.isPlaying());
}

TEST_F(CourseTriggerTest, FootballsAreRemovedAndTheVehicleStays) {
    openCourse();
    GameObject& goal = volume("Goal");
    goal.addComponent<DestroyObjectsTrigger>();
    goal.setActive(true);
    // A Ref compares equal to null once its object is destroyed, so it can be checked after the
    // removal, when a plain pointer would dangle.
    Ref<GameObject> ball = &probe("FootBall");
    Ref<GameObject> other = &probe("Untagged");
    enter(*ball, goal);
    enter(*other, goal);
    enter(vehicle(), goal);
    frames(1);
    EXPECT_EQ(ball, nullptr);
    EXPECT_NE(other, nullptr);
    EXPECT_TRUE(vehicle().activeInHierarchy());
    // Being active is not enough, because an object waiting for its removal could still be active;
    // so the queue flag is checked as well.
    EXPECT_FALSE(vehicle().destroyQueued());
}

TEST_F(CourseTriggerTest, LeavingAVolumeBringsTheSteeringButtonsBackForThePlayer) {
    openCourse();
    UiObjectsContainer& ui = *UiObjectsContainer::Instance();
    GameObject& stretch = volume("NoSteering");
    stretch.addComponent<OnTriggerExitReaction>();
    stretch.setActive(true);
    // True while both buttons are hidden, so bringing back just one of them already fails the
    // checks.
    auto hidden = [&] { return !ui.rightBtn->gameObject().activeSelf() && !ui.leftBtn->gameObject().activeSelf(); };

    ui.rightBtn->gameObject().setActive(false);
    ui.leftBtn->gameObject().setActive(false);
    GameObject& enemy = probe("Enemy");
    enter(enemy, stretch);
    leave(enemy);
    EXPECT_TRUE(hidden()) << "someone else leaving";
    enter(vehicle(), stretch);
    EXPECT_TRUE(hidden()) << "entering does nothing";
    leave(vehicle());
    EXPECT_TRUE(ui.rightBtn->gameObject().activeSelf());
    EXPECT_TRUE(ui.leftBtn->gameObject().activeSelf());
}

}  // namespace
