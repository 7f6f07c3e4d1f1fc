// Pickups on the run scene: stars and their flying icons, boosts, guns, pickup effects, the air score and
// the balloon targets. The pickups are loaded through the content loader, so their fields are the ones
// content writes, and the vehicle touches them through real trigger contacts.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Time.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/run/RunScene.h"
#include "play/GameObjectsContainer.h"
#include "play/pickups/AirScoreCounter.h"
#include "play/pickups/Balloons.h"
#include "play/pickups/BoostPickUP.h"
#include "play/pickups/Gun.h"
#include "play/pickups/GunPickUpController.h"
#include "play/pickups/PickUpsHandler.h"
#include "play/pickups/PickedUpStarsUiHandler.h"
#include "play/pickups/StarMover.h"
#include "vehicle/nitro/VehicleNitro1.h"

using namespace engine;
using namespace game;

namespace {

// The vehicle waits here between touches. The nearest pickup in these rigs is over 250 m away, so
// parking it here ends the contact that touch() made.
constexpr Vec3 kFarAway{-200, 1, -200};
constexpr Vec2 kScreenCentre{640, 360};  // the headless screen is 1280 x 720
constexpr Vec2 kCounterAt{1040, 560};    // StarUi/End: 400, 200 from the centre

// The star panel: a camera looking down +z, the handler with a pool of icons on a screen-space canvas,
// and three stars in a row 100 m ahead, bound through the "StarPicked" channel.
std::string starRig(int icons) {
    // `pool` becomes the inside of the handler's "stars" array, and `iconObjects` the matching
    // child objects. With two icons, `pool` is "StarUi/Icon0", "StarUi/Icon1" in quotes. With
    // none, both strings stay empty and the array is written as [].
    std::string pool, iconObjects;
    for (int i = 0; i < icons; ++i) {
        const std::string name = "StarUi/Icon" + std::to_string(i);
        // The comma goes before each name but the first, because the list is closed by a bracket.
        // The icon objects below can each end in a comma, since the Start object follows them.
        pool += (i ? ", \"" : "\"") + name + "\"";
        iconObjects += R"({"name": "Icon)" + std::to_string(i) + R"(", "active": false, "components": [
            {"type": "RectTransform"},
            {"type": "StarMover", "fields": {"startPosition": "StarUi/Start", "endPosition": "StarUi/End",
                                             "speed": 3}}]},)";
    }
    // The stars hold no reference to the panel. They raise "StarPicked", and the listener on
    // StarUi turns that into a call of StarPickedUp on the handler beside it, so a rename of the
    // channel has to be made in both places.
    return R"({"types": ["Camera", "Canvas", "RectTransform", "AudioSource", "PickedUpStarsUiHandler",
                         "StarMover", "GameEventListener", "SphereCollider", "PickUp_Class"],
     "objects": [
      {"name": "StarCam", "position": [0, 1, 0], "components": [{"type": "Camera"}]},
      {"name": "StarUi", "components": [
        {"type": "Canvas"},
        {"type": "PickedUpStarsUiHandler", "fields": {"startPosition": "StarUi/Start",
          "endPosition": "StarUi/End", "stars": [)" +
           pool + R"(], "coinPickUpSound": "coin", "coinPickUpAudioSource": "StarUi/Sound",
          "mainCamera": "StarCam"}},
        {"type": "GameEventListener", "fields": {"gameEvent": "StarPicked", "response": [
          {"target": "StarUi", "component": "PickedUpStarsUiHandler", "operation": "StarPickedUp"}]}}],
       "children": [)" +
           iconObjects + R"(
        {"name": "Start", "components": [{"type": "RectTransform"}]},
        {"name": "End", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [400, 200]}}]},
        {"name": "Sound", "components": [{"type": "AudioSource", "fields": {"playOnAwake": false}}]}]},
      {"name": "Stars", "children": [
        {"name": "S0", "position": [0, 1, 100], "components": [
          {"type": "SphereCollider", "fields": {"isTrigger": true}},
          {"type": "PickUp_Class", "fields": {"eventToCall": "StarPicked"}}]},
        {"name": "S1", "position": [20, 1, 100], "components": [
          {"type": "SphereCollider", "fields": {"isTrigger": true}},
          {"type": "PickUp_Class", "fields": {"eventToCall": "StarPicked"}}]},
        {"name": "S2", "position": [-20, 1, 100], "components": [
          {"type": "SphereCollider", "fields": {"isTrigger": true}},
          {"type": "PickUp_Class", "fields": {"eventToCall": "StarPicked"}}]}]}]})";
}

// The pickup comes first because load() returns the first root. The boost test overwrites
// doReEnable in each case, so the value written here is just a start.
constexpr const char* kBoostRig = R"({"types": ["SphereCollider", "BoostPickUP"], "objects": [
    {"name": "Boost", "position": [0, 1, 60], "components": [
      {"type": "SphereCollider", "fields": {"isTrigger": true}},
      {"type": "BoostPickUP", "fields": {"boostPickUp": "BoostPicked", "doReEnable": true}}]}]})";

// Pickup and mount are joined through the "GunPicked" channel alone. Gun and Bullets start
// inactive, so finding them shown proves that the controller switched them on. The test changes
// gunNo and doPickUP after loading.
constexpr const char* kGunRig = R"({"types": ["BoxCollider", "Gun", "GunPickUpController", "WeaponLauncher",
                                               "GameEventListener"], "objects": [
    {"name": "GunPickup", "position": [0, 1, 60], "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true}},
      {"type": "Gun", "fields": {"eventToTrigger": "GunPicked", "gunNo": 0, "tagToDetect": "Player"}}]},
    {"name": "Mount", "components": [
      {"type": "GunPickUpController", "fields": {"mainGunParent": "Mount/Gun",
        "weaponControllerBullets": "Mount/Bullets", "doPickUP": true}},
      {"type": "GameEventListener", "fields": {"gameEvent": "GunPicked", "response": [
        {"target": "Mount", "component": "GunPickUpController", "operation": "GunPickedUp"}]}}],
     "children": [
      {"name": "Gun", "active": false},
      {"name": "Bullets", "active": false, "components": [{"type": "WeaponLauncher", "fields": {"kind": 0}}]}]}]})";

// The three effects start inactive, so one that shows was switched on by a trigger. The rocket
// trigger uses the Companion effect and is the one that raises "RocketPicked".
constexpr const char* kEffectsRig = R"({"types": ["PickUpsHandler"], "objects": [
    {"name": "Effects", "components": [
      {"type": "PickUpsHandler", "fields": {"healthPickUpEffect": "Effects/Health", "oilPickUpEffect": "Effects/Oil",
        "companionPickUpEffect": "Effects/Companion", "OnRocketPickUp": "RocketPicked"}}],
     "children": [{"name": "Health", "active": false}, {"name": "Oil", "active": false},
                  {"name": "Companion", "active": false}]}]})";

// The Animator is given no controller here; openCounter() builds one in code and assigns it before
// the first count starts. Panel and stars begin switched off.
constexpr const char* kAirRig = R"({"types": ["AirScoreCounter", "Text", "Animator"], "objects": [
    {"name": "Air", "components": [
      {"type": "AirScoreCounter", "fields": {"airScoreCounterText": "Air/Panel/Text",
        "airScoreCounterPannel": "Air/Panel", "stars": ["Air/Panel/S0", "Air/Panel/S1", "Air/Panel/S2"],
        "animator": "Air/Panel"}}],
     "children": [{"name": "Panel", "active": false, "components": [{"type": "Animator"}], "children": [
       {"name": "Text", "components": [{"type": "Text"}]},
       {"name": "S0", "active": false}, {"name": "S1", "active": false}, {"name": "S2", "active": false}]}]}]})";

// The legs between the waypoints are about 20.6 m (W0 to W1), 14.7 m (W1 to W2) and 13.6 m (W0 to
// W2). The arrival count in the drift test depends on these lengths and on the speed of 20.
constexpr const char* kBalloonRig = R"({"types": ["Balloons"], "objects": [
    {"name": "Route", "children": [
      {"name": "W0", "position": [10, 5, 0]}, {"name": "W1", "position": [-10, 8, 4]},
      {"name": "W2", "position": [0, 12, -6]}]},
    {"name": "Balloon", "components": [{"type": "Balloons", "fields": {"waypoints": "Route", "speed": 20}}]}]})";

// Tests call openRun() first and then load() a rig, since load() attaches to whatever scene is
// active. Loops that open the run again for each case must also fetch their objects and components
// again, because earlier references belong to the previous opening.
class PickupTest : public runtest::RunScene {
protected:
    // Log capture is a process-wide switch, so it is turned off here even when a test ends early
    // on a failed assertion.
    ~PickupTest() override { Log::setCapture(false); }

    // The run scene with its vehicle placed out of the way; its collider sits on a child tagged "Player"
    // as on the vehicle templates, and it carries the nitro meter the boosts fill (switched off: only its
    // value matters here).
    GameManager& openRun() {
        // Capture starts before the scene opens, so that errors logged while a rig loads or runs
        // can be found later with Log::contains.
        Log::setCapture(true);
        GameManager& g = openWithPlayerBody();
        nitro_ = &vehicle().addComponent<VehicleNitro1>();
        nitro_->setEnabled(false);
        // A known start value: a boost that counts takes the meter from 3 to 4, and one that is
        // ignored leaves it at 3.
        nitro_->currentNitroValue = 3;
        // The star rig names its sound "coin", so the clip has to be registered before that rig is
        // loaded. It is silent but lasts half a second, long enough for the star test to find the
        // source still playing.
        AssetDatabase::current().add("AudioClip", "coin", AudioClip::silent("coin", 0.5f));
        vehicle().transform().setPosition(kFarAway);
        frames(2);
        return g;
    }

    // Builds a rig from its JSON text, hands its roots to the active scene and returns the first
    // one in document order: StarCam for the star rig, GunPickup for the gun rig. Callers after
    // another object look it up by path.
    static GameObject& load(const std::string& text) {
        std::string error;
        auto doc = ContentDocument::parse(text, "scenes/pickups.json", error);
        std::vector<std::unique_ptr<GameObject>> roots;
        if (doc) (void)doc->build(roots, error);
        EXPECT_EQ(error, "");
        // A reference has to be returned, so a rig without roots ends the test with an exception
        // that carries the parser's message instead of going on with a null pointer.
        if (roots.empty()) throw std::runtime_error("pickup rig did not build: " + error);
        GameObject* first = nullptr;
        for (auto& root : roots) {
            // Ownership moves from the local vector to the scene here, which is why the returned
            // reference outlives this call.
            GameObject& o = Engine::current().scenes().activeScene().attach(std::move(root));
            if (!first) first = &o;
        }
        return *first;
    }

    // Looked up by name at each call rather than stored, so it gives the vehicle of the current
    // scene after a loop has opened the run again.
    static GameObject& vehicle() { return at("Vehicle"); }
    // Puts the vehicle at a point for one frame (a trigger contact), then takes it away again.
    // Two frames each way, so that at least one physics step sees it.
    void touch(Vec3 at) {
        // Inside this function `at` is the point and hides the at() lookup, so the vehicle is
        // reached through vehicle(). The point is passed by value, which matters because the
        // pickup it was read from may be destroyed during the frames below.
        vehicle().transform().setPosition(at);
        frames(2);
        vehicle().transform().setPosition(kFarAway);
        frames(2);
    }
    // Runs `answer` whenever the channel is raised (a listener added in code, as the scene's would be).
    static void hear(const std::string& channel, std::function<void()> answer) {
        GameObject& o = *GameObject::create("Hears " + channel);
        // The object stays inactive until the channel and the answer are set, so the listener is
        // complete by the time it is enabled. Callers pass lambdas that capture their locals by
        // reference, so the channel must not be raised once those locals are gone.
        o.setActive(false);
        auto& listener = o.addComponent<GameEventListener>();
        listener.gameEvent = AssetDatabase::current().get<GameEvent>(channel);
        listener.response.addListener(std::move(answer));
        o.setActive(true);
    }
    static bool exists(std::string_view path) { return ui::UiTestDriver::find(path) != nullptr; }
    // The object must carry a RectTransform; the pointer is used without a check.
    static Vec2 screenCentreOf(std::string_view path) {
        return at(path).getComponent<ui::RectTransform>()->screenRect().center();
    }

    // Null until openRun() sets it, and replaced by each further openRun(). The component belongs
    // to the vehicle, not to the fixture.
    VehicleNitro1* nitro_ = nullptr;
};

// --- Stars ---------------------------------------------------------------------------------------------

TEST_F(PickupTest, StarsTakeIconsFromThePoolAndPay100CoinsEach) {
    struct Case {
        int icons;
        std::vector<std::string> currentAfterEach;
    };
    // With three icons each star gets its own. With two, both are still flying when the third star
    // is touched, so currentStar stays at Icon1, yet the star is collected and paid like the
    // others.
    for (const Case& c : {Case{3, {"Icon0", "Icon1", "Icon2"}}, Case{2, {"Icon0", "Icon1", "Icon1"}}}) {
        SCOPED_TRACE(c.icons);
        openRun();
        load(starRig(c.icons));
        // Coins are compared with the balance before the touches, not with a fixed total, because
        // the second case starts after the first has already paid.
        const int coinsBefore = PlayerPrefsHandler::Coins();
        auto& ui = *PickedUpStarsUiHandler::Instance();
        ASSERT_EQ(ui.coinPickUpAudioSource->clip, AssetDatabase::current().get<AudioClip>("coin"))
            << "the sound is put on its source on creation";

        std::vector<std::string> current;
        for (const char* star : {"Stars/S0", "Stars/S1", "Stars/S2"}) {
            touch(at(star).transform().position());
            current.push_back(ui.currentStar ? ui.currentStar->gameObject().name() : "none");
        }
        EXPECT_EQ(current, c.currentAfterEach);
        for (int i = 0; i < c.icons; ++i) EXPECT_TRUE(shown("StarUi/Icon" + std::to_string(i)));
        EXPECT_EQ(at("Stars").transform().childCount(), 0) << "collected stars are gone";
        EXPECT_EQ(PlayerPrefsHandler::Coins(), coinsBefore + 300);
        EXPECT_EQ(text("Canvas/Gameplay/Coins"), std::to_string(coinsBefore + 300));
        EXPECT_TRUE(ui.coinPickUpAudioSource->isPlaying());
    }
}

TEST_F(PickupTest, StarIconFliesFromTheStarOnScreenShrinksAndFreesItself) {
    openRun();
    // A pool of one, so the pickup at the end of the test can only be shown by the same icon,
    // which proves that it was freed.
    load(starRig(1));
    touch(at("Stars/S1").transform().position());  // 20 m right of the view axis, 100 m ahead

    // The icon starts where the star was on screen: right of the centre, level with it.
    auto& ui = *PickedUpStarsUiHandler::Instance();
    const Vec3 starOnScreen = ui.mainCamera->worldToScreenPoint({20, 1, 100}, {1280, 720});
    EXPECT_NEAR(screenCentreOf("StarUi/Start").x, starOnScreen.x, 0.01f);
    // Star and camera are both at height 1, so the star projects onto the vertical centre of the
    // screen.
    EXPECT_NEAR(screenCentreOf("StarUi/Start").y, kScreenCentre.y, 0.01f);
    // Makes sure that the star really is off centre. Otherwise an icon that simply started in the
    // middle would pass the comparison above.
    EXPECT_GT(starOnScreen.x, kScreenCentre.x + 10);

    StarMover& icon = *at("StarUi/Icon0").getComponent<StarMover>();
    ASSERT_TRUE(icon.gameObject().activeSelf());
    // Each frame covers speed x frame time of the way left.
    const float before = icon.distanceRemaining;
    frames(1);
    // The rig sets speed 3, so at 60 frames a second one frame leaves 1 - 3/60 = 0.95 of the
    // distance. The steps shrink along with the way left, so the icon slows down as it nears the
    // counter.
    EXPECT_NEAR(icon.distanceRemaining, before * (1 - 3 * runtest::kFrame), 0.01f);
    EXPECT_EQ(icon.transform().localScale(), Vec3(1)) << "full size while far";

    float last = icon.distanceRemaining;
    int frameCount = 0;
    // The frame limit ends the loop if the icon never arrives. At 5 % a frame, a flight of some
    // 450 units drops below 0.2 after roughly 150 frames, far inside the limit.
    while (icon.gameObject().activeSelf() && frameCount++ < 2000) {
        // Taken before the frame runs, so after the loop `last` is the distance from which the
        // final step was made.
        last = icon.distanceRemaining;
        frames(1);
        // The activity check is repeated because the frame just run may have switched the icon
        // off. While it flies within the last unit its scale equals the distance: with 0.5 left it
        // is drawn at half size.
        if (icon.gameObject().activeSelf() && icon.distanceRemaining < 1) {
            EXPECT_FLOAT_EQ(icon.transform().localScale().x, icon.distanceRemaining) << "shrinks over the last unit";
        }
    }
    EXPECT_FALSE(icon.gameObject().activeSelf());
    // Together with the next check this pins the arrival limit from both sides: the icon was still
    // flying at 0.2 or more, and was switched off once the distance fell below that.
    EXPECT_GE(last, 0.2f);
    EXPECT_LT(icon.distanceRemaining, 0.2f);
    const Vec2 arrived = screenCentreOf("StarUi/Icon0");
    EXPECT_NEAR(glm::distance(arrived, kCounterAt), 0, 0.2f) << "it ends on the coin counter";

    // Back in the pool: the next star uses it again from the new start.
    ui.StarPickedUp();
    EXPECT_TRUE(icon.gameObject().activeSelf());
    // The icon ended its first flight shrunk to a fraction of its size, so a new start has to
    // restore the scale as well as the position.
    EXPECT_EQ(icon.transform().localScale(), Vec3(1));
    EXPECT_NEAR(glm::distance(screenCentreOf("StarUi/Icon0"), screenCentreOf("StarUi/Start")), 0, 0.01f);
}

TEST_F(PickupTest, StarWithoutIconsStillPaysAndNamesTheContentError) {
    openRun();
    // No icons at all: the handler's "stars" array is empty, and payment must not depend on
    // finding an icon.
    load(starRig(0));
    const int coinsBefore = PlayerPrefsHandler::Coins();
    touch(at("Stars/S0").transform().position());
    EXPECT_EQ(PlayerPrefsHandler::Coins(), coinsBefore + 100);
    EXPECT_TRUE(Log::contains("no star icons", LogLevel::Error));
}

TEST_F(PickupTest, AStarTouchedByTwoPlayerCollidersInOneStepPaysOnce) {
    openRun();
    load(starRig(3));
    // A second "Player" collider on the vehicle (a bumper), overlapping the star with the body.
    GameObject& bumper = *GameObject::create("Bumper", &vehicle().transform());
    // The bumper needs the tag itself, since the pickup looks at the tag of the object that
    // carries the collider, not at the vehicle's root.
    bumper.setTag("Player");
    bumper.addComponent<BoxCollider>().size = {2, 1, 1};
    // One unit long and centred one unit ahead, the box covers 0.5 to 1.5 in front of the
    // vehicle's origin, so it reaches the star in the same placement as the body.
    bumper.transform().setLocalPosition({0, 0, 1});
    frames(1);
    const int coinsBefore = PlayerPrefsHandler::Coins();
    touch(at("Stars/S0").transform().position());
    // Two tagged colliders meet the star, so a pickup that answered each contact would pay 200 and
    // start a second icon.
    EXPECT_EQ(PlayerPrefsHandler::Coins(), coinsBefore + 100);
    EXPECT_EQ(at("Stars").transform().childCount(), 2);
    EXPECT_TRUE(shown("StarUi/Icon0"));
    EXPECT_FALSE(shown("StarUi/Icon1")) << "one star, one icon";
}

TEST_F(PickupTest, StarIgnoresCollidersNotTaggedPlayer) {
    openRun();
    load(starRig(1));
    // The tag is changed on the child that holds the collider. The vehicle still overlaps the star
    // as before, so the tag is the one thing that can make the star ignore it.
    at("Vehicle/Body").setTag("Untagged");
    const int coinsBefore = PlayerPrefsHandler::Coins();
    touch(at("Stars/S0").transform().position());
    EXPECT_EQ(PlayerPrefsHandler::Coins(), coinsBefore);
    EXPECT_EQ(at("Stars").transform().childCount(), 3);
    EXPECT_FALSE(shown("StarUi/Icon0"));
}

// --- Boosts --------------------------------------------------------------------------------------------

TEST_F(PickupTest, BoostCountsOnlyAfterTwoSecondsAndComesBackTenSecondsLater) {
    // The entry times lie on either side of the two-second limit. A touch lasts four frames, about
    // 0.07 s, so the one begun at 1.5 s is over well before the limit and cannot count late.
    struct Case {
        float enterAt;  // seconds since the scene loaded
        const char* tag;
        bool doReEnable;
        bool taken;
    };
    for (const Case& c : {Case{1.5f, "Player", true, false}, Case{2.5f, "Player", true, true},
                          Case{2.5f, "Untagged", true, false}, Case{2.5f, "Player", false, true}}) {
        SCOPED_TRACE(std::to_string(c.enterAt) + " " + c.tag + (c.doReEnable ? " re-enable" : ""));
        openRun();
        GameObject& boost = load(kBoostRig);
        boost.getComponent<BoostPickUP>()->doReEnable = c.doReEnable;
        int raised = 0;
        hear("BoostPicked", [&] { ++raised; });
        at("Vehicle/Body").setTag(c.tag);
        // Opening the run and loading the rig use up game time too. If that ever passed the entry
        // time, the early case would be testing the wrong side of the limit.
        ASSERT_LT(Time::timeSinceLevelLoad(), c.enterAt);
        until([&] { return Time::timeSinceLevelLoad() >= c.enterAt; }, 400);

        touch(boost.transform().position());
        EXPECT_FLOAT_EQ(nitro_->currentNitroValue, c.taken ? 4.0f : 3.0f);
        EXPECT_EQ(raised, c.taken ? 1 : 0);
        EXPECT_EQ(boost.activeSelf(), !c.taken);
        // The remaining checks are about the return of a boost that was taken; an ignored one
        // never left.
        if (!c.taken) continue;
        EXPECT_FALSE(boost.getComponent<Collider>()->enabled());
        // The waits bracket the ten seconds. Counting the few frames of the touch, the boost is at
        // most about 9.6 s gone at the first check and at least 10.1 s at the second.
        seconds(9.5f);
        EXPECT_FALSE(boost.activeSelf());
        seconds(0.6f);
        EXPECT_EQ(boost.activeSelf(), c.doReEnable) << "back after 10 s unless told not to";
        // Object and collider must come back together: a boost that was visible with its collider
        // still off could not be taken again.
        EXPECT_EQ(boost.getComponent<Collider>()->enabled(), c.doReEnable);
    }
}

// --- Guns ----------------------------------------------------------------------------------------------

TEST_F(PickupTest, GunZeroAlsoMountsTheBulletLauncherOtherGunsOnlyTheModel) {
    struct Case {
        int gunNo;
        bool doPickUP;
        bool gunShown, bulletsShown;
    };
    // The last case has doPickUP off. The gun number is still recorded, the fire buttons appear
    // and the pickup goes away, but the mount shows neither model nor launcher.
    for (const Case& c : {Case{0, true, true, true}, Case{2, true, true, false}, Case{0, false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.gunNo) + (c.doPickUP ? " pick" : " no pick"));
        openRun();
        GameObject& gun = load(kGunRig);
        gun.getComponent<Gun>()->gunNo = c.gunNo;
        at("Mount").getComponent<GunPickUpController>()->doPickUP = c.doPickUP;
        // The number is static and outlives a scene, so it is set to a value that no case uses.
        // Without this, a 0 left by an earlier pickup could pass for the one expected here.
        Gun::gunPickedUp = 7;
        ASSERT_FALSE(shown("Canvas/Gameplay/Shoot"));

        touch(gun.transform().position());
        EXPECT_EQ(Gun::gunPickedUp.get(), c.gunNo);
        EXPECT_EQ(shown("Mount/Gun"), c.gunShown);
        EXPECT_EQ(shown("Mount/Bullets"), c.bulletsShown);
        EXPECT_TRUE(shown("Canvas/Gameplay/Shoot")) << "the fire buttons show in any case";
        EXPECT_TRUE(shown("Canvas/Gameplay/Missile"));
        frames(1);
        EXPECT_FALSE(exists("GunPickup")) << "the pickup is gone";
    }
}

TEST_F(PickupTest, GunIgnoresOtherTags) {
    openRun();
    GameObject& gun = load(kGunRig);
    // The vehicle keeps its "Player" tag and the gun is told to look for another, which shows that
    // the gun compares with its own field and not with a fixed tag.
    gun.getComponent<Gun>()->tagToDetect = "Enemy";
    touch(gun.transform().position());
    EXPECT_FALSE(shown("Mount/Gun"));
    EXPECT_FALSE(shown("Canvas/Gameplay/Shoot"));
    EXPECT_TRUE(exists("GunPickup"));
}

// --- Pickup effects ------------------------------------------------------------------------------------

TEST_F(PickupTest, EachPickupEffectShowsForTwoSeconds) {
    using Trigger = void (PickUpsHandler::*)();
    struct Case {
        Trigger trigger;
        const char* effect;
        int rocketEvents;
    };
    for (const Case& c : {Case{&PickUpsHandler::HealthPickedUpEffectTrigger, "Effects/Health", 0},
                          Case{&PickUpsHandler::OilPickUpEffectTrigger, "Effects/Oil", 0},
                          Case{&PickUpsHandler::RocketPickUpEffectTrigger, "Effects/Companion", 1}}) {
        SCOPED_TRACE(c.effect);
        openRun();
        PickUpsHandler& handler = *load(kEffectsRig).getComponent<PickUpsHandler>();
        int rockets = 0;
        // The check runs inside the channel call, the one moment at which the order can be seen:
        // after the trigger returns, the event has been raised and the effect is already on.
        hear("RocketPicked", [&] {
            ++rockets;
            EXPECT_FALSE(shown(c.effect)) << "the rocket channel goes first";
        });

        (handler.*c.trigger)();
        EXPECT_TRUE(shown(c.effect));
        EXPECT_EQ(rockets, c.rocketEvents);
        // Checks at 1.9 s and 2.1 s enclose the two seconds without depending on the exact frame
        // in which the effect goes off.
        seconds(1.9f);
        EXPECT_TRUE(shown(c.effect));
        seconds(0.2f);
        EXPECT_FALSE(shown(c.effect));
    }
}

TEST_F(PickupTest, PickupEffectTakenAgainShowsForTwoSecondsFromTheSecondPickup) {
    openRun();
    PickUpsHandler& handler = *load(kEffectsRig).getComponent<PickUpsHandler>();
    handler.HealthPickedUpEffectTrigger();
    seconds(1.5f);
    handler.HealthPickedUpEffectTrigger();
    // Now 2.5 s after the first pickup and 1 s after the second. If the first pickup's timer were
    // still running it would have hidden the effect at 2 s. The second one ends at 3.5 s, so the
    // check at 3.6 s finds it hidden.
    seconds(1.0f);
    EXPECT_TRUE(shown("Effects/Health"));
    seconds(1.1f);
    EXPECT_FALSE(shown("Effects/Health"));
}

// --- Air score -----------------------------------------------------------------------------------------

class AirScoreTest : public PickupTest {
protected:
    // Opens the run, loads the air rig and gives its panel a working animator. The counter is
    // returned idle, so each test starts the count itself.
    AirScoreCounter& openCounter() {
        openRun();
        auto& counter = *load(kAirRig).getComponent<AirScoreCounter>();
        // The panel's closing animation: "Play" takes it from Shown to Closing.
        auto controller = std::make_shared<AnimatorController>("airPanel");
        // Both states have a null clip. The tests ask just which state the animator is in, so
        // nothing here moves or hides the panel.
        controller->addState("Shown", nullptr);
        controller->addState("Closing", nullptr);
        controller->addParameter("Play", AnimatorParameterType::Trigger);
        controller->addTransition("Shown", "Closing", {AnimatorCondition{"Play", ConditionMode::If}});
        controller->setDefaultState("Shown");
        counter.animator->controller = controller;
        return counter;
    }
    static std::vector<bool> starsShown() {
        return {shown("Air/Panel/S0"), shown("Air/Panel/S1"), shown("Air/Panel/S2")};
    }
};

TEST_F(AirScoreTest, TwoHundredFiftyStepsLightStarsZeroAndOne) {
    AirScoreCounter& counter = openCounter();
    counter.StartAirScoreCounter();
    EXPECT_TRUE(shown("Air/Panel"));
    EXPECT_EQ(text("Air/Panel/Text"), "AIR 0m");
    EXPECT_TRUE(counter.DoCount);

    until([&] { return counter.score >= 250; }, 400);
    // The wait above ends at 250 or more, so equality also shows that the score grows in whole
    // steps and does not jump past the mark.
    EXPECT_EQ(counter.score, 250);
    EXPECT_EQ(text("Air/Panel/Text"), "AIR 250m");
    EXPECT_EQ(starsShown(), (std::vector<bool>{true, true, false}));
    // One step per frame: the jump's game time matches the count.
    EXPECT_NEAR(counter.timeInAir, 250 * runtest::kFrame, 2 * runtest::kFrame);

    counter.DisableCounter();
    // A few frames for two things: the score must stand still after the counter is disabled, and
    // the animator needs time to act on the "Play" trigger.
    frames(3);
    EXPECT_EQ(counter.score, 250);
    EXPECT_EQ(counter.timeInAir, 0);
    EXPECT_TRUE(counter.animator->isInState("Closing"));
    EXPECT_EQ(starsShown(), (std::vector<bool>{true, true, false})) << "lit stars stay until the next jump";

    // A new start is what clears the last jump: the stars go out and the text returns to zero,
    // although DisableCounter left the score at 250.
    counter.StartAirScoreCounter();
    EXPECT_EQ(starsShown(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(text("Air/Panel/Text"), "AIR 0m");
}

TEST_F(AirScoreTest, StarsMarkMoreThanOneTwoAndThreeHundredSteps) {
    struct Case {
        float steps;
        std::vector<bool> lit;
    };
    AirScoreCounter& counter = openCounter();
    // The limits are strict: 100 steps light nothing and 101 light the first star, 300 still show
    // two and 301 all three. One counter serves all the cases, so each start also has to reset the
    // score and the stars of the case before.
    for (const Case& c :
         {Case{100, {false, false, false}}, Case{101, {true, false, false}}, Case{201, {true, true, false}},
          Case{300, {true, true, false}}, Case{301, {true, true, true}}}) {
        counter.StartAirScoreCounter();
        until([&] { return counter.score >= c.steps; }, 400);
        EXPECT_EQ(starsShown(), c.lit) << c.steps << " steps";
        counter.DisableCounter();
    }
}

TEST_F(AirScoreTest, DisableRightAfterStartKeepsZeroAndNoStar) {
    AirScoreCounter& counter = openCounter();
    counter.StartAirScoreCounter();
    // Start and stop fall in the same frame, so no step may be counted, neither at once nor during
    // the ten frames that follow.
    counter.DisableCounter();
    frames(10);
    EXPECT_EQ(counter.score, 0);
    EXPECT_EQ(text("Air/Panel/Text"), "AIR 0m");
    EXPECT_EQ(starsShown(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(shown("Air/Panel")) << "only the closing animation hides it";
}

TEST_F(AirScoreTest, StartingAgainMidJumpCountsOncePerStep) {
    AirScoreCounter& counter = openCounter();
    counter.StartAirScoreCounter();
    frames(30);
    const float once = counter.score;
    // Start, stop and start again without a frame between them, while a count is already running.
    // A count left over from an earlier start would add its own steps, and 30 frames would then
    // give more than `once`.
    counter.StartAirScoreCounter();
    counter.DisableCounter();
    counter.StartAirScoreCounter();
    frames(30);
    EXPECT_EQ(counter.score, once);
}

// --- Balloons ------------------------------------------------------------------------------------------

TEST_F(PickupTest, BalloonDriftsFromWaypointToWaypointAtItsSpeed) {
    openRun();
    load(kBalloonRig);
    Balloons& balloon = *at("Balloon").getComponent<Balloons>();
    Transform& route = at("Route").transform();
    // The balloon needs a frame to choose its first waypoint; before that there is no heading to
    // compare with.
    frames(1);
    ASSERT_TRUE(balloon.currentWaypoint);
    EXPECT_EQ(balloon.m_Transform, &balloon.transform());

    // At 20 m/s and 60 frames a second a step is at most about 0.333 m. The small extra allows for
    // float rounding.
    const float maxStep = 20 * runtest::kFrame + 1e-4f;
    int arrivals = 0;
    Vec3 previous = balloon.transform().position();
    Transform* heading = balloon.currentWaypoint.get();
    for (int i = 0; i < 600; ++i) {
        frames(1);
        const Vec3 now = balloon.transform().position();
        EXPECT_LE(glm::distance(now, previous), maxStep);
        // Compared with the heading noted before this frame, because the balloon may already have
        // chosen its next waypoint in the frame in which it arrives. The tight tolerance also
        // requires it to land on the point instead of passing it by part of a step.
        if (glm::distance(now, heading->position()) < 1e-4f) ++arrivals;
        EXPECT_TRUE(balloon.currentWaypoint->isChildOf(route));
        heading = balloon.currentWaypoint.get();
        previous = now;
    }
    EXPECT_GE(arrivals, 3) << "10 s at 20 m/s over waypoints some 20 m apart";
}

TEST_F(PickupTest, BalloonWithoutWaypointsStaysAndSaysSo) {
    openRun();
    GameObject& route = *GameObject::create("EmptyRoute");
    GameObject& lone = *GameObject::create("Lone");
    // Kept inactive while it is put together, so the component does not start before its route is
    // assigned. The route exists but has no children, which is a different case from having no
    // route.
    lone.setActive(false);
    lone.transform().setPosition({1, 2, 3});
    lone.addComponent<Balloons>().waypoints = &route.transform();
    lone.setActive(true);
    frames(5);
    EXPECT_FALSE(lone.getComponent<Balloons>()->currentWaypoint);
    EXPECT_EQ(lone.transform().position(), Vec3(1, 2, 3));
    EXPECT_TRUE(Log::contains("no waypoints", LogLevel::Error));
}

// --- Content -------------------------------------------------------------------------------------------

TEST_F(PickupTest, RegistryTakesTheAirScoreCounterFromContent) {
    openRun();
    std::string error;
    // "Registry" refers to "Air", which stands after it in the document, so the reference can be
    // filled in only once both objects exist. The field names an object but receives the
    // AirScoreCounter on it.
    auto doc = ContentDocument::parse(R"({"types": ["GameObjectsContainer", "AirScoreCounter"], "objects": [
        {"name": "Registry", "components": [{"type": "GameObjectsContainer",
                                             "fields": {"airScoreCounterInstance": "Air"}}]},
        {"name": "Air", "components": [{"type": "AirScoreCounter"}]}]})",
                                      "scenes/registry.json", error);
    // A hard assertion, because the document is dereferenced below. The roots are never attached
    // to the scene; they stay owned by the local vector, in document order.
    ASSERT_TRUE(doc) << error;
    std::vector<std::unique_ptr<GameObject>> roots;
    ASSERT_TRUE(doc->build(roots, error)) << error;
    EXPECT_EQ(roots[0]->getComponent<GameObjectsContainer>()->airScoreCounterInstance,
              roots[1]->getComponent<AirScoreCounter>());
}

}  // namespace
