// Nitro: the meter, the phone and key paths, the refill, pickups, the lens, the blur it drives, the
// collision effect, the canister and the simple key nitro.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/PlayerPrefsHandler.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/content/Template.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "fixtures/run/RunScene.h"
#include "menus/MainMenu.h"
#include "platform/filters/ScreenFilters.h"
#include "platform/haptics/Haptics.h"
#include "play/GameObjectsContainer.h"
#include "play/UiObjectsContainer.h"
#include "vehicle/InputManager.h"
#include "vehicle/nitro/Nos.h"
#include "vehicle/nitro/VehicleNitro.h"
#include "vehicle/nitro/VehicleNitro1.h"

using namespace engine;
using namespace game;

namespace {

// With one step to a frame, a number of frames is also a number of burn steps: step(10) burns for
// 10 * 0.02 = 0.2 s.
constexpr float kNitroFrameStep = 0.02f;  // frames of one physics step each

// The run scene with a nitro on its vehicle, the race and nitro buttons, the nitro sound, the pickup
// feedback and a haptics service.
class NitroTest : public runtest::RunScene {
protected:
    // May be called several times in one test. Each call opens the scene again and refills the
    // members below, so references from an earlier call must not be used after it.
    // beforeFirstFrame runs when everything is wired but the nitro has not yet had a frame.
    VehicleNitro1& openWithNitro(Platform platform, int gameMode = 0, float meter = 4,
                                 const std::function<void()>& beforeFirstFrame = {}) {
        Log::setConsole(false);
        Log::setCapture(true);
        // Drops lines captured by an earlier case, which could otherwise satisfy a later search of
        // the log.
        Log::clearCaptured();
        open(1, [&] { PlayerPrefsHandler::CurrentMode(gameMode); });
        // Chosen before the nitro exists, because it decides between the phone button and the key.
        engine().application().setPlatform(platform);
        GameObject& car = vehicle();
        car.addComponent<BoxCollider>().size = {2, 1, 4};
        nitro = &car.addComponent<VehicleNitro1>();
        // Has to be set before the first frame, when the nitro takes this value as its maximum.
        nitro->currentNitroValue = meter;
        nitro->startLook = 60;
        nitro->EndLook = 70;
        // Walks over the addresses of both fields so that each gets its own hidden burner; the
        // nitro is what shows them.
        for (auto* burner : {&nitro->Car1AfterBurner1, &nitro->Car1AfterBurner2}) {
            GameObject* o = GameObject::create("Burner", &car.transform());
            o->setActive(false);
            *burner = o;
        }
        nitro->SpeedyEffect = &GameObject::create("Speedy", &car.transform())->addComponent<ParticleSystem>();
        feedback = GameObject::create("NitroFeedback");
        feedback->addComponent<ParticleSystem>().playOnAwake = false;
        addSound(*feedback);
        // Hidden and silent at the start, so a test that finds it active and playing knows that a
        // pickup did it.
        feedback->setActive(false);
        nitro->nitroparticles = feedback;
        // Neither this sound nor the haptics service is assigned to the nitro, which has to find
        // them by itself.
        nosSound = &addSound(*GameObject::create("NosSound"));
        haptics = &GameObject::create("Haptics")->addComponent<platform::Haptics>();

        UiObjectsContainer& ui = *UiObjectsContainer::Instance();
        ui.raceBtn = &button("Race");
        ui.nosBtn = &button("NosButton");
        // Starts disabled, as the highlight below starts hidden, so that either one being on is
        // the result of a pickup.
        ui.nosBtn->gameObject().addComponent<Animator>().setEnabled(false);
        highlight = GameObject::create("Highlight", &ui.nosBtn->transform());
        highlight->setActive(false);
        if (beforeFirstFrame) beforeFirstFrame();
        // Runs the nitro's first frame, in which it takes its maximum and clears the burn flag.
        step(1);
        // The environment places the vehicle (a teleport) and hands it to the input hub.
        until([] { return bool(GameManager::Instance()->vehicleTransform); }, 10);
        GameManager::Instance()->GiveControl();  // the fixture's level waits for a tour that never plays
        return *nitro;
    }
    static AudioSource& addSound(GameObject& o) {
        auto& s = o.addComponent<AudioSource>();
        s.playOnAwake = false;
        // Five seconds of silence: nothing is heard, yet isPlaying stays true long enough to be
        // checked.
        s.clip = AudioClip::silent("hiss", 5);
        return s;
    }
    static ui::Button& button(const char* name) {
        GameObject* o = GameObject::create(name);
        o->addComponent<ui::Image>();
        return o->addComponent<ui::Button>();
    }
    // A trigger tagged `tag` around the vehicle, met in the next physics step.
    GameObject& pickupAtVehicle(const std::string& tag) {
        GameObject* p = GameObject::create("Pickup_" + tag);
        p->setTag(tag);
        // Uses the place where the vehicle is now. Make the pickup right before the step that
        // should meet it, since a burning vehicle moves on.
        p->transform().setPosition(vehicle().transform().position());
        auto& c = p->addComponent<BoxCollider>();
        c.isTrigger = true;
        c.size = {3, 3, 3};
        return *p;
    }

    void step(int n) {
        for (int i = 0; i < n; ++i) engine().frame(kNitroFrameStep);
    }
    // Rounds where a plain cast would cut off, so 2.9 s is 145 steps even if the division comes
    // out slightly under.
    void stepSeconds(float s) { step(static_cast<int>(std::lround(s / kNitroFrameStep))); }
    // This and the accessors after it look the object up on each call, so they follow the scene
    // that was opened last.
    static GameObject& vehicle() { return at("Vehicle"); }
    static Rigidbody& body() { return *vehicle().getComponent<Rigidbody>(); }
    // Signed speed along the vehicle's nose; falling or sliding sideways on level ground adds
    // nothing to it.
    static float forwardSpeed() { return glm::dot(body().velocity(), vehicle().transform().forward()); }
    static InputManager& hub() { return *InputManager::Instance(); }
    static ui::Button& race() { return *UiObjectsContainer::Instance()->raceBtn; }
    static ui::Image& bar() { return *GameManager::Instance()->Nosbar; }
    static Camera& lens() { return *GameObjectsContainer::Instance()->playerMainCameraScript->camera(); }
    [[nodiscard]] bool burnersShown() const {
        return nitro->Car1AfterBurner1->activeSelf() && nitro->Car1AfterBurner2->activeSelf();
    }

    VehicleNitro1* nitro = nullptr;
    GameObject* feedback = nullptr;
    GameObject* highlight = nullptr;
    AudioSource* nosSound = nullptr;
    platform::Haptics* haptics = nullptr;
};

TEST_F(NitroTest, MeterShowsWholeUnitsAndTheFractionOfTheNextUnit) {
    struct Case {
        float value;
        float fill;
        const char* text;
    };
    VehicleNitro1& n = openWithNitro(Platform::Desktop);
    // The text holds the whole part and the bar the rest: 2.5 gives "2" and 0.5, while a whole
    // number such as 4 leaves the bar empty.
    for (const Case& c : {Case{1, 0, "1"}, Case{2.5f, 0.5f, "2"}, Case{0.75f, 0.75f, "0"}, Case{4, 0, "4"}}) {
        n.currentNitroValue = c.value;
        n.UpdateNosBarAndText();
        EXPECT_FLOAT_EQ(bar().fillAmount, c.fill) << c.value;
        EXPECT_EQ(text("Canvas/Gameplay/NosText"), c.text) << c.value;
    }
}

TEST_F(NitroTest, FirstFrameTakesTheMaximumAndLetsGoOfTheFlag) {
    // The flag belongs to the class and not to one nitro, so it can still be set from before.
    // Setting it here stands for such a leftover, which the first frame has to clear.
    VehicleNitro1& n = openWithNitro(Platform::Desktop, 0, 3.5f, [] { VehicleNitro1::NitroClicked = true; });
    EXPECT_FLOAT_EQ(n.maxNitroValue, 3.5f);
    EXPECT_FALSE(VehicleNitro1::NitroClicked);
    EXPECT_EQ(n.nvm.get(), haptics);
    EXPECT_EQ(n.cam.get(), &lens());
    EXPECT_EQ(hub().VN.get(), &n) << "the input hub finds the nitro on its first frame";
}

// Pressing with an empty meter burns in the steps before the next frame only.
TEST_F(NitroTest, PhonePressWithAnEmptyMeterBurnsOnlyUntilTheNextFrame) {
    VehicleNitro1& n = openWithNitro(Platform::Android);
    n.value = 100;
    // Emptied after the first frame, so the maximum stays at 4.
    n.currentNitroValue = 0;
    const float before = forwardSpeed();
    hub().IsNitrodown();
    // A frame three steps long runs its physics before its update. All three steps burn and push
    // before the update sees the empty meter and ends the burn.
    engine().frame(3 * kNitroFrameStep);  // three steps, then the frame
    // The steps do not stop at zero, so the meter ends slightly negative on this path.
    EXPECT_NEAR(n.currentNitroValue, -3 * kNitroFrameStep * VehicleNitro1::kBurnRate, 1e-5f);
    EXPECT_FALSE(VehicleNitro1::NitroClicked) << "the frame lets go at 0.01 or less";
    EXPECT_TRUE(race().interactable);
    const float pushed = forwardSpeed();
    // An acceleration of 100 over 0.06 s adds 6 units a second.
    EXPECT_NEAR(pushed - before, 100 * 3 * kNitroFrameStep, 0.3f);
    step(5);
    EXPECT_NEAR(forwardSpeed(), pushed, 0.05f) << "idle steps push no more";
    EXPECT_FALSE(burnersShown());
}

TEST_F(NitroTest, RefillWaitsThreeSecondsOfModeOneThenAddsFivePerSecond) {
    struct Case {
        const char* name;
        int mode;
        bool interrupted;  // one step outside mode 1 after 2 s
        float unchangedUntil;
        float refilledAt;
    };
    // The step outside mode 1 comes at 2.02 s and starts the wait again, so that case refills from
    // about 5.02 s and is still unchanged at 4.9 s. A refilledAt of 0 marks the case with no
    // refill to check.
    const Case cases[] = {
        {"mode 1", 1, false, 2.9f, 3.5f},
        {"mode 1 with a step outside it", 1, true, 4.9f, 5.5f},
        {"mode 0 never refills", 0, false, 6.0f, 0},
    };
    for (const Case& c : cases) {
        VehicleNitro1& n = openWithNitro(Platform::Android, c.mode, 4);
        // Lowered only after opening, so the refill has room to climb from 1 to the maximum of 4.
        n.currentNitroValue = 1;
        float t = 0;
        if (c.interrupted) {
            stepSeconds(2);
            GameManager::Instance()->currentMode = 0;
            step(1);
            // Leaving mode 1 for a single step throws away the two seconds already waited.
            EXPECT_EQ(n.nitroresttime, 0) << c.name;
            GameManager::Instance()->currentMode = 1;
            t = 2 + kNitroFrameStep;
        }
        // Takes off the time already stepped: for the interrupted case 4.9 - 2.02 = 2.88 s.
        stepSeconds(c.unchangedUntil - t);
        EXPECT_FLOAT_EQ(n.currentNitroValue, 1) << c.name;
        if (c.refilledAt == 0) continue;
        stepSeconds(c.refilledAt - c.unchangedUntil);
        // The 0.1 is what is left of the wait at the earlier check. In mode 1 that is 3.5 - 2.9 -
        // 0.1 = 0.5 s of refill, so 1 + 5 * 0.5 = 3.5. The tolerance takes in the extra step of
        // the interrupted case.
        EXPECT_NEAR(n.currentNitroValue, 1 + 5 * (c.refilledAt - c.unchangedUntil - 0.1f), 0.15f) << c.name;
        stepSeconds(1);
        EXPECT_FLOAT_EQ(n.currentNitroValue, 4) << c.name << ": full, and no further";
        EXPECT_EQ(n.nitroresttime, 0) << c.name << ": the wait starts over at the maximum";
    }
}

TEST_F(NitroTest, InModeOneTheMeterRisesDuringABurnOnceTheWaitIsOver) {
    VehicleNitro1& n = openWithNitro(Platform::Android, 1, 4);
    n.currentNitroValue = 2;
    hub().IsNitrodown();
    // Ends just before the three seconds are over, so up to here the meter only falls. Burning
    // does not hold up the wait.
    stepSeconds(2.9f);
    const float burnt = n.currentNitroValue;
    EXPECT_NEAR(burnt, 2 - 2.9f * VehicleNitro1::kBurnRate, 0.01f);
    stepSeconds(0.5f);
    // Of the half second, 0.4 s has refill and burn together, a net gain of 5 less the burn rate.
    // The first 0.1 s of burning alone is left to the tolerance.
    EXPECT_NEAR(n.currentNitroValue - burnt, 0.4f * (5 - VehicleNitro1::kBurnRate), 0.12f);
    EXPECT_TRUE(VehicleNitro1::NitroClicked) << "still burning";
}

TEST_F(NitroTest, PickupsRefillByTagAndKidsMode) {
    struct Case {
        const char* tag;
        bool kids;
        bool taken;
        bool highlighted;  // the nitro button's highlight and pulse
        bool fires;        // the nitro fires by itself
    };
    // Kids mode changes only AutoNitro: it fires at once instead of lighting up the button. Other
    // tags leave the meter and the object alone in either mode.
    const Case cases[] = {
        {"Nitor", false, true, true, false},    {"AutoNitro", false, true, true, false},
        {"AutoNitro", true, true, false, true}, {"Nitor", true, true, true, false},
        {"Pickup", false, false, false, false}, {"Untagged", true, false, false, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.tag) + (c.kids ? " in kids mode" : "");
        VehicleNitro1& n = openWithNitro(Platform::Android);
        MainMenu::kidsmode = c.kids;
        n.currentNitroValue = 1.5f;
        // Switched off first, so that finding it on shows that the pickup brought it back.
        bar().setEnabled(false);
        GameObject& pickup = pickupAtVehicle(c.tag);
        step(1);
        // A taken pickup fills the meter from 1.5 to its maximum. When it also fires, this step
        // still ends at 4, as the burn has not yet cost anything.
        EXPECT_FLOAT_EQ(n.currentNitroValue, c.taken ? 4 : 1.5f) << name;
        // A taken pickup is switched off and not destroyed, which lets it come back later.
        EXPECT_EQ(pickup.activeSelf(), !c.taken) << name;
        EXPECT_EQ(bar().enabled(), c.taken) << name;
        EXPECT_EQ(feedback->activeSelf(), c.taken) << name;
        EXPECT_EQ(feedback->getComponent<ParticleSystem>()->isPlaying(), c.taken) << name;
        // The service is new for each case, so the count starts at zero.
        EXPECT_EQ(haptics->mediumImpacts(), c.taken ? 1 : 0) << name;
        EXPECT_EQ(highlight->activeSelf(), c.highlighted) << name;
        EXPECT_EQ(UiObjectsContainer::Instance()->nosBtn->getComponent<Animator>()->enabled(), c.highlighted) << name;
        EXPECT_EQ(VehicleNitro1::NitroClicked.get(), c.fires) << name;
        EXPECT_EQ(nosSound->isPlaying(), c.fires) << name;
        if (c.taken) {
            EXPECT_TRUE(Log::contains("haptics: medium impact")) << name;
            // The nitro remembers the pickup it has just taken.
            EXPECT_EQ(n.reactivenitro.get(), &pickup) << name;
        }
    }
}

TEST_F(NitroTest, PickupWhileBurningRefillsAndEveryPickupComesBack) {
    VehicleNitro1& n = openWithNitro(Platform::Android);
    hub().IsNitrodown();
    stepSeconds(1);
    EXPECT_NEAR(n.currentNitroValue, 4 - VehicleNitro1::kBurnRate, 0.01f);
    // Made after the second of burning, at the place the vehicle has reached by then.
    GameObject& first = pickupAtVehicle("Nitor");
    step(1);
    EXPECT_FLOAT_EQ(n.currentNitroValue, 4);
    // The refill step itself ends at the full 4, so one more step is needed to see that the burn
    // continues.
    step(1);
    EXPECT_LT(n.currentNitroValue, 4) << "the burn goes on";
    EXPECT_TRUE(VehicleNitro1::NitroClicked);
    EXPECT_TRUE(burnersShown());
    stepSeconds(1);
    GameObject& second = pickupAtVehicle("Nitor");
    step(1);
    EXPECT_FALSE(first.activeSelf());
    EXPECT_FALSE(second.activeSelf());
    // The first was taken at about 1.02 s and the second at 2.06 s. Now, at 4.16 s, 3.14 s have
    // passed for the first but only 2.1 s for the second, so each pickup must keep its own wait.
    stepSeconds(2.1f);
    EXPECT_TRUE(first.activeSelf()) << "3 s after it was taken";
    EXPECT_FALSE(second.activeSelf());
    stepSeconds(1);
    EXPECT_TRUE(second.activeSelf()) << "a later pickup does not strand an earlier one";
}

TEST_F(NitroTest, LensWidensUpToEndLookAndSettlesBackAtStartLook) {
    VehicleNitro1& n = openWithNitro(Platform::Android);
    Camera& cam = lens();
    cam.fieldOfView = 60;
    hub().IsNitrodown();
    float widest = 0;
    for (int i = 0; i < 40; ++i) {
        step(1);
        // Follows the widest view over all 40 steps, because an overshoot that came back before
        // the end would not show in the final value.
        widest = std::max(widest, cam.fieldOfView);
    }
    EXPECT_FLOAT_EQ(widest, n.EndLook);
    EXPECT_FLOAT_EQ(cam.fieldOfView, n.EndLook);
    hub().IsNitroup();
    // Starts above any view the lens can have, so the first step replaces it.
    float narrowest = 1000;
    for (int i = 0; i < 40; ++i) {
        step(1);
        narrowest = std::min(narrowest, cam.fieldOfView);
    }
    EXPECT_FLOAT_EQ(narrowest, n.startLook);
    EXPECT_FLOAT_EQ(cam.fieldOfView, n.startLook);
    EXPECT_FALSE(burnersShown());
    EXPECT_FALSE(n.SpeedyEffect->isPlaying());
    // Put below the normal view by hand: a single idle step has to lift it straight back to 60.
    cam.fieldOfView = 45;
    step(1);
    EXPECT_FLOAT_EQ(cam.fieldOfView, n.startLook) << "idle never rests below the normal view";
}

TEST_F(NitroTest, KeyPathBurnsWhileTheKeyIsHeldAndNotOnAnEmptyMeter) {
    VehicleNitro1& n = openWithNitro(Platform::Desktop);
    engine().input().feedKey(KeyCode::N, true);
    step(10);
    EXPECT_TRUE(n.isNitro);
    EXPECT_FALSE(race().interactable);
    EXPECT_TRUE(burnersShown());
    // Ten steps are 0.2 s of burning at kBurnRate.
    EXPECT_NEAR(n.currentNitroValue, 4 - 10 * kNitroFrameStep * VehicleNitro1::kBurnRate, 1e-4f);
    EXPECT_GT(forwardSpeed(), 1.0f);
    engine().input().feedKey(KeyCode::N, false);
    step(2);
    EXPECT_FALSE(n.isNitro);
    EXPECT_TRUE(race().interactable);
    EXPECT_FALSE(burnersShown());

    // Held on an empty meter nothing burns: the meter does not count below zero.
    n.currentNitroValue = 0;
    // The first half left the vehicle moving; from rest, any push would show in forwardSpeed.
    body().setVelocity({0, 0, 0});
    engine().input().feedKey(KeyCode::N, true);
    // On the phone path a press with an empty meter burns for a few steps and goes below zero.
    // Here the key is refused before any step burns.
    step(10);
    EXPECT_FLOAT_EQ(n.currentNitroValue, 0);
    EXPECT_FALSE(n.isNitro);
    EXPECT_FALSE(burnersShown());
    EXPECT_NEAR(forwardSpeed(), 0, 0.05f);
}

TEST_F(NitroTest, KeyPathRefillsALowMeterWhenAllowed) {
    for (bool allowed : {false, true}) {
        VehicleNitro1& n = openWithNitro(Platform::Desktop);
        n.nitrobarimage = allowed;
        n.currentNitroValue = 0.5f;
        step(2);  // the first frame lifts it past 1, where the refill stops
        // One frame adds 0.02 * 35 = 0.7, so 0.5 becomes 1.2. That is past 1, so the second frame
        // adds nothing. With nitrobarimage off the meter keeps its 0.5.
        EXPECT_NEAR(n.currentNitroValue, allowed ? 0.5f + kNitroFrameStep * 35 : 0.5f, 1e-4f) << allowed;
    }
}

TEST_F(NitroTest, ImpulseModeGivesOneKickPerKeyPressOrOnePerFrameOnAPhone) {
    struct Case {
        Platform platform;
        float wantSpeed;  // after four frames of holding
    };
    // A kick adds 5. Holding the key for four frames gives one kick and 5 units a second, while
    // holding the phone button gives one in each frame and 4 * 5 = 20.
    for (const Case& c : {Case{Platform::Desktop, 5}, Case{Platform::Android, 20}}) {
        VehicleNitro1& n = openWithNitro(c.platform);
        n.mode = VehicleNitro1::Mode::Impulse;
        n.value = 5;
        if (c.platform == Platform::Desktop) {
            engine().input().feedKey(KeyCode::N, true);
        } else {
            hub().IsNitrodown();
        }
        step(4);
        EXPECT_NEAR(forwardSpeed(), c.wantSpeed, 0.1f);
        EXPECT_TRUE(VehicleNitro1::NitroClicked);
        EXPECT_FLOAT_EQ(n.currentNitroValue, 4) << "a kick spends no meter";
    }
}

// The hub's blur reads the nitro left: exactly 0.1 counts as none.
TEST_F(NitroTest, BlurNarrowsOnlyWithMoreThanATenthOfNitro) {
    struct Case {
        float nitro;
        float wantEye;
    };
    for (const Case& c : {Case{0.1f, 35}, Case{0.11f, 25}}) {
        VehicleNitro1& n = openWithNitro(Platform::Desktop);  // no key held: nothing burns
        platform::FocusBlurFilter& blur = *GameObjectsContainer::Instance()->cameraBlur;
        blur.setEnabled(true);
        // Halfway between the two expected results, so a single frame shows which way the blur
        // went.
        blur.eyeSize = 30;
        n.currentNitroValue = c.nitro;
        // Called in both cases, so only the amount in the meter decides the direction.
        hub().IsNitrodown();
        step(1);
        EXPECT_FLOAT_EQ(blur.eyeSize, c.wantEye) << c.nitro;
        EXPECT_TRUE(blur.enabled());
    }
}

TEST_F(NitroTest, HittingAPickupObjectSpawnsTheEffectAtPos) {
    std::string error;
    // The smallest content that can be spawned: one object with a name and no components. It is
    // parsed once and the template is shared by both cases.
    auto doc = ContentDocument::parse(R"({"types": [], "objects": [{"name": "Spark"}]})", "Spark", error);
    ASSERT_TRUE(doc) << error;
    std::shared_ptr<Template> spark = Template::fromDocument(std::move(*doc), error);
    ASSERT_TRUE(spark) << error;
    for (const char* tag : {"Pickup", "Untagged"}) {
        VehicleNitro1& n = openWithNitro(Platform::Desktop);
        n.Collide_Particle = spark;
        GameObject* nose = GameObject::create("Nose", &vehicle().transform());
        // Two units ahead of the vehicle's centre and moving with it, so an effect spawned at the
        // centre would fail the distance check.
        nose->transform().setLocalPosition({0, 0, 2});
        n.pos = &nose->transform();
        GameObject* box = GameObject::create("Box");
        box->setTag(tag);
        box->transform().setPosition(vehicle().transform().position() + vehicle().transform().forward() * 4.0f);
        // A solid box and not a trigger, so the vehicle meets it as a collision. This is a
        // different event from driving through a pickup.
        box->addComponent<BoxCollider>().size = {3, 3, 3};
        body().setVelocity(vehicle().transform().forward() * 8.0f);
        // At 8 units a second this covers 4 units, the distance to the centre of the box, so the
        // hit falls within it.
        stepSeconds(0.5f);
        // A spawned copy carries the name of its template with "(Clone)" added, and that name is
        // how the copy is found.
        GameObject* spawned = engine::ui::UiTestDriver::find("Spark(Clone)");
        EXPECT_EQ(spawned != nullptr, std::string(tag) == "Pickup") << tag;
        if (spawned) {
            // Leaves room for the nose having moved since the hit.
            EXPECT_LT(glm::length(spawned->transform().position() - nose->transform().position()), 1.0f);
        }
    }
}

TEST_F(NitroTest, NosCanisterIsUsedOnceAndFillsTheMeterFiveSecondsLater) {
    openWithNitro(Platform::Desktop);
    Nos& nos = vehicle().addComponent<Nos>();
    // A new material that nothing else uses, so finding it on the canister shows that the swap
    // took place.
    nos.activmat = std::make_shared<Material>();
    GameObject& canister = pickupAtVehicle("Nos");
    canister.addComponent<MeshRenderer>();
    bar().fillAmount = 0.3f;
    step(1);
    EXPECT_EQ(canister.getComponent<MeshRenderer>()->material, nos.activmat);
    // Without its tag the used canister no longer counts as one, although the vehicle is still
    // inside it.
    EXPECT_EQ(canister.tag(), "Untagged");
    EXPECT_TRUE(nos.once);
    GameObject& late = pickupAtVehicle("Nos");
    // The second canister is met while the first is still being used up, so it keeps its tag.
    step(1);
    EXPECT_EQ(late.tag(), "Nos") << "one canister at a time";
    // With the step before it, this makes 4.82 s since the canister was taken; the next 0.3 s goes
    // past five.
    stepSeconds(4.8f);
    EXPECT_FLOAT_EQ(bar().fillAmount, 0.3f);
    stepSeconds(0.3f);
    EXPECT_FLOAT_EQ(bar().fillAmount, 1);
    // Both flags are let go when the bar is filled.
    EXPECT_FALSE(nos.once || nos.once1);
}

// The key-only nitro pushes while the body is below its speed cap.
TEST(VehicleNitroTest, PushesOnlyBelowTheSpeedCap) {
    struct Case {
        VehicleNitro::Mode mode;
        float startSpeed;
        float wantSpeed;  // after holding the key for 0.5 s
    };
    // Acceleration gives 10 units a second squared, so half a second from rest makes 5. An impulse
    // is a single kick of 10 per press. The cap is tested before the push: 49 still gets the whole
    // kick and ends at 59, while exactly 50 gets nothing.
    const Case cases[] = {
        {VehicleNitro::Mode::Acceleration, 0, 5}, {VehicleNitro::Mode::Acceleration, 50, 50},
        {VehicleNitro::Mode::Impulse, 0, 10},     {VehicleNitro::Mode::Impulse, 49, 59},
        {VehicleNitro::Mode::Impulse, 50, 50},
    };
    registerGameTypes();
    Log::setConsole(false);
    for (const Case& c : cases) {
        // A new engine for each case also brings new input, so the key held in the last case does
        // not carry over and each case sees a fresh press.
        Engine e;
        GameObject* car = GameObject::create("Car");
        auto& rb = car->addComponent<Rigidbody>();
        rb.useGravity = false;
        auto& n = car->addComponent<VehicleNitro>();
        n.mode = c.mode;
        rb.setVelocity({0, 0, c.startSpeed});
        e.input().feedKey(KeyCode::N, true);
        // 25 frames of 0.02 s are the 0.5 s named in the table.
        for (int i = 0; i < 25; ++i) e.frame(kNitroFrameStep);
        EXPECT_NEAR(rb.velocity().z, c.wantSpeed, 0.1f) << static_cast<int>(c.mode) << " from " << c.startSpeed;
    }
}

}  // namespace
