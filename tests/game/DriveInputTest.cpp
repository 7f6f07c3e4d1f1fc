// The input hub: the pedal rules on both platforms, what reaches the vehicle physics, the reset key, the
// fire buttons and the nitro button's presentation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game/GameTypes.h"
#include "core/GameEvent.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "platform/filters/ScreenFilters.h"
#include "platform/vehicle/VehicleController.h"
#include "play/GameObjectsContainer.h"
#include "play/UiObjectsContainer.h"
#include "vehicle/InputManager.h"

using namespace engine;
using namespace game;

namespace {

// Feeds buttons, sticks and keys to the input hub and checks what it writes to a vehicle after a
// physics step. A test sets the platform and the inputs, gives the car a forward speed, runs a
// frame and reads the vehicle's throttle, brake, steer and handbrake. The order inside a frame
// matters: physics comes before the update that sees keys, so a key press takes effect one frame
// later. Later tests cover a wheeled car on the ground, the fire buttons' channels and the nitro
// button's effect on other controls.
constexpr float kStep = 0.02f;  // one physics step per frame

class DriveInputTest : public ::testing::Test {
protected:
    DriveInputTest() {
        registerGameTypes();
        Log::setConsole(false);
        engine_ = std::make_unique<Engine>();
        // Axes that read a stick exactly, so pedal values at the thresholds can be fed.
        defineStick("TestSteer", GamepadAxis::LeftStickX);
        defineStick("TestPedal", GamepadAxis::LeftStickY);
        defineStick("TestThrottle", GamepadAxis::RightTrigger);
        defineStick("TestBrake", GamepadAxis::LeftTrigger);
        defineStick("TestHandbrake", GamepadAxis::RightStickY);

        GameObject* car = GameObject::create("Car");
        // Without gravity the car doesn't fall during a step, so the speed a test sets is what the
        // hub finds.
        car->addComponent<Rigidbody>().useGravity = false;
        vehicle = &car->addComponent<platform::VehicleController>();
        hub = &car->addComponent<InputManager>();  // takes the vehicle on its own object
        hub->steerAxis = "TestSteer";
        hub->throttleAndBrakeAxis = "TestPedal";
        hub->throttleAxis = "TestThrottle";
        hub->brakeAxis = "TestBrake";
        hub->handbrakeAxis = "TestHandbrake";
    }

    // Binds a named axis to one gamepad stick or trigger with no dead zone and a sensitivity of 1,
    // so a fed 0.1 arrives as 0.1. With any dead zone the cases at exactly 0.1 would test the
    // filter instead of the pedal rule.
    void defineStick(const std::string& name, GamepadAxis axis) {
        AxisBinding b;
        b.source = AxisBinding::Source::Gamepad;
        b.gamepadAxis = axis;
        b.sensitivity = 1;
        b.dead = 0;
        engine_->input().axes().define(name, b);
    }
    void setPlatform(Platform p) { engine_->application().setPlatform(p); }
    void stick(GamepadAxis axis, float v) { engine_->input().feedGamepadAxis(axis, v); }
    // Moves the vehicle along its forward axis and runs one physics step.
    void stepAt(float forwardSpeed) {
        // Set anew before each step, because the throttle or brake of the step before may have
        // changed the speed. A negative value means the car is reversing.
        vehicle->rigidbody()->setVelocity(vehicle->transform().forward() * forwardSpeed);
        engine_->frame(kStep);
    }

    std::unique_ptr<Engine> engine_;
    platform::VehicleController* vehicle = nullptr;
    InputManager* hub = nullptr;
};

// One input with the throttle and brake the vehicle should receive. Phone pedals are stored in the
// hub as integers, so phone rows need whole numbers; a fraction there would be cut to 0.
struct PedalCase {
    const char* name;
    Platform platform;
    ThrottleAndBrakeInput mode;
    float throttle;  // race on a phone, the throttle (or single) axis elsewhere
    float brake;     // brake on a phone, the brake axis with separate axes
    float speed;
    float wantThrottle;
    float wantBrake;
};

TEST_F(DriveInputTest, ContinuousPedalsDependOnSpeedOnBothPlatforms) {
    const auto single = ThrottleAndBrakeInput::SingleAxis;
    const auto separate = ThrottleAndBrakeInput::SeparateAxes;
    // Speeds from -0.1 to 0.1, ends included, count as stopped. When stopped, pulling back is
    // reverse throttle: -0.5 gives throttle -0.5 and brake 0. When rolling forward the same pull
    // is a brake: -0.7 at speed 3 gives throttle 0 and brake 0.7. Pushing forward while reversing
    // mirrors this, so 0.5 at speed -1 gives brake 0.5. A single-axis pedal at exactly 0.1 either
    // way counts as released.
    const PedalCase cases[] = {
        {"phone brake at standstill reverses", Platform::Android, single, 0, 1, 0, -1, 0},
        {"phone race while reversing brakes", Platform::IPhone, single, 1, 0, -0.5f, 0, 1},
        {"phone race at standstill drives", Platform::Android, single, 1, 0, 0, 1, 0},
        {"phone brake while rolling forward brakes", Platform::Android, single, 0, 1, 5, 0, 1},
        {"phone both pedals while rolling pass", Platform::Android, single, 1, 1, 0.2f, 1, 1},
        {"phone at exactly 0.1 counts as stopped", Platform::Android, single, 0, 1, 0.1f, -1, 0},
        {"phone race while creeping back drives", Platform::Android, single, 1, 0, -0.1f, 1, 0},
        {"desk pedal back at standstill reverses", Platform::Desktop, single, -0.5f, 0, 0, -0.5f, 0},
        {"desk pedal forward while reversing brakes", Platform::Desktop, single, 0.5f, 0, -1, 0, 0.5f},
        {"desk pedal of exactly 0.1 is released", Platform::Desktop, single, 0.1f, 0, 0, 0, 0},
        {"desk pedal back of exactly 0.1 is released", Platform::Desktop, single, -0.1f, 0, 0, 0, 0},
        {"desk pedal back while rolling brakes", Platform::Desktop, single, -0.7f, 0, 3, 0, 0.7f},
        {"desk separate axes while rolling pass", Platform::Desktop, separate, 0.8f, 0.3f, 5, 0.8f, 0.3f},
        {"desk separate brake at standstill reverses", Platform::Desktop, separate, 0, 0.6f, 0, -0.6f, 0},
        {"desk separate brake wins at standstill", Platform::Desktop, separate, 0.9f, 0.6f, 0, -0.6f, 0},
    };
    for (const PedalCase& c : cases) {
        setPlatform(c.platform);
        hub->throttleAndBrakeInput = c.mode;
        // The casts turn the desktop rows' fractions into 0, so there the phone fields hold
        // nothing and the result must come from the sticks.
        hub->race = static_cast<int>(c.throttle);
        hub->brake = static_cast<int>(c.brake);
        const bool phone = c.platform != Platform::Desktop;
        // A fed stick keeps its value until it is fed again, so the axes a case doesn't use are
        // set to 0. Otherwise a desktop row's pedal would carry over into the next row.
        stick(GamepadAxis::LeftStickY, phone || c.mode == separate ? 0 : c.throttle);
        stick(GamepadAxis::RightTrigger, !phone && c.mode == separate ? c.throttle : 0);
        stick(GamepadAxis::LeftTrigger, !phone && c.mode == separate ? c.brake : 0);
        stepAt(c.speed);
        EXPECT_FLOAT_EQ(vehicle->throttleInput, c.wantThrottle) << c.name;
        EXPECT_FLOAT_EQ(vehicle->brakeInput, c.wantBrake) << c.name;
    }
}

// Both sets of controls are fed at once with different values, so the result shows which set was
// read. The phone values are out of range on purpose: race 3 becomes 1, steer -2.5 becomes -1 and
// handbrake 4 becomes 1.
TEST_F(DriveInputTest, EachPlatformReadsItsOwnControlsClamped) {
    hub->race = 3;
    hub->steer = -2.5f;
    hub->handbrake = 4;
    stick(GamepadAxis::LeftStickX, 0.4f);
    stick(GamepadAxis::RightStickY, 0.7f);
    stick(GamepadAxis::LeftStickY, 0.3f);

    setPlatform(Platform::Android);
    stepAt(0);
    EXPECT_FLOAT_EQ(vehicle->steerInput, -1);
    EXPECT_FLOAT_EQ(vehicle->throttleInput, 1);
    EXPECT_FLOAT_EQ(vehicle->handbrakeInput, 1);

    setPlatform(Platform::Desktop);
    stepAt(0);
    EXPECT_FLOAT_EQ(vehicle->steerInput, 0.4f);
    EXPECT_FLOAT_EQ(vehicle->throttleInput, 0.3f);
    EXPECT_FLOAT_EQ(vehicle->handbrakeInput, 0.7f);
}

// With the one-pedal rule on, a brake of 0.6 at standstill would become throttle -0.6. With it off
// the same input stays a brake until Ctrl is held, and then the whole amount moves over to reverse
// throttle.
TEST_F(DriveInputTest, WithoutContinuousPedalsCtrlTurnsTheBrakeIntoReverse) {
    hub->continuousForwardAndReverse = false;
    hub->throttleAndBrakeInput = ThrottleAndBrakeInput::SeparateAxes;
    stick(GamepadAxis::LeftTrigger, 0.6f);
    stepAt(0);
    EXPECT_FLOAT_EQ(vehicle->throttleInput, 0) << "no one-pedal rule: the brake just brakes";
    EXPECT_FLOAT_EQ(vehicle->brakeInput, 0.6f);
    engine_->input().feedKey(KeyCode::RightControl, true);
    stepAt(0);
    EXPECT_FLOAT_EQ(vehicle->throttleInput, -0.6f);
    EXPECT_FLOAT_EQ(vehicle->brakeInput, 0);
}

TEST_F(DriveInputTest, NothingIsWrittenWithoutATarget) {
    hub->target.reset();
    setPlatform(Platform::Android);
    hub->RaceInput(1);
    engine_->input().feedKey(KeyCode::Return, true);
    stepAt(0);
    // Two frames let the key be seen in the first and a request be served in the second, so a
    // clear flag afterwards means no reset is left waiting for a target.
    stepAt(0);
    EXPECT_EQ(hub->race, 1) << "the buttons still store their values";
    EXPECT_FLOAT_EQ(vehicle->throttleInput, 0);
    EXPECT_FALSE(hub->m_doReset);
}

TEST_F(DriveInputTest, ASecondHubRemovesItselfAndLeavesTheVehicleAlone) {
    GameObject* other = GameObject::create("OtherCar");
    other->addComponent<Rigidbody>().useGravity = false;
    auto& second = other->addComponent<InputManager>();
    setPlatform(Platform::Android);
    // The second hub is aimed at the first hub's vehicle with its race button pressed, so if it
    // wrote anything the throttle would be 1. Its fields are set before the frame because its
    // whole object is gone afterwards.
    second.target = vehicle;
    second.RaceInput(1);
    stepAt(0);
    EXPECT_EQ(InputManager::Instance(), hub);
    EXPECT_FLOAT_EQ(vehicle->throttleInput, 0) << "only the scene's hub drives";
    EXPECT_EQ(engine_->scenes().activeScene().find("OtherCar"), nullptr);
}

TEST_F(DriveInputTest, ResetKeyIsServedInTheNextPhysicsStep) {
    Transform& t = vehicle->transform();
    t.setPosition({3, 2, 1});
    // The reset drops the 40 degrees of roll and keeps the 90 degrees of heading, so the car ends
    // upright and facing along +x, as the last check expects.
    t.setEulerAngles({0, 90, 40});  // on its side
    engine_->input().feedKey(KeyCode::Return, true);
    engine_->frame(kStep);  // the step runs before the key is seen in this frame's update
    EXPECT_TRUE(hub->m_doReset);
    EXPECT_NEAR(t.position().y, 2, 1e-4f);
    engine_->frame(kStep);
    EXPECT_FALSE(hub->m_doReset);
    // The tolerance leaves room for the car to move a little within the step that lifts it.
    EXPECT_NEAR(t.position().y, 2 + platform::VehicleController::kResetLift, 0.05f);
    EXPECT_NEAR(glm::dot(t.up(), math::kUp), 1, 1e-3f) << "stood upright";
    EXPECT_NEAR(t.forward().x, 1, 1e-3f) << "on its heading";
}

// The real vehicle on the ground: holding the phone's brake from a standstill drives it backwards.
TEST_F(DriveInputTest, PhoneBrakeAtStandstillDrivesTheVehicleBackwards) {
    GameObject* ground = GameObject::create("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    // The box is one unit thick and centred at -0.5, so its top lies at height 0.
    ground->addComponent<BoxCollider>().size = {200, 1, 200};
    GameObject* car = GameObject::create("Wheeled");
    car->transform().setPosition({0, 0.7f, 0});
    auto& body = car->addComponent<Rigidbody>();
    body.mass = 1200;
    body.centerOfMass = {0, -0.3f, 0};
    GameObject* shell = GameObject::create("Body", &car->transform());
    shell->addComponent<BoxCollider>().size = {1.8f, 0.7f, 4.2f};
    for (Vec3 p :
         {Vec3(-0.8f, -0.1f, 1.35f), Vec3(0.8f, -0.1f, 1.35f), Vec3(-0.8f, -0.1f, -1.35f), Vec3(0.8f, -0.1f, -1.35f)}) {
        GameObject* w = GameObject::create("Wheel", &car->transform());
        // The mounts sit at 0.7 - 0.1 = 0.6 above the ground, within the 0.36 radius plus 0.3 of
        // suspension, 0.66 in all, so the wheels start in reach of it. The shell's underside is at
        // 0.7 - 0.35 = 0.35, clear of the ground.
        w->transform().setLocalPosition(p);
        auto& wheel = w->addComponent<WheelCollider>();
        wheel.radius = 0.36f;
        wheel.suspensionDistance = 0.3f;
    }
    auto& driven = car->addComponent<platform::VehicleController>();
    // The hub stays on the fixture's car and is pointed at this one, so its own object need not be
    // the one it drives.
    hub->target = &driven;
    setPlatform(Platform::Android);
    // One second of steps lets the suspension come to rest, so the brake press below starts from a
    // standstill and counts as reverse.
    engine_->runFrames(50, kStep);  // settle on the suspension
    hub->BrakeInput(1);
    engine_->runFrames(100, kStep);
    EXPECT_LT(driven.speed(), -1.0f);
    EXPECT_LT(car->transform().position().z, -0.5f);
    hub->BrakeInput(0);
    hub->RaceInput(1);
    // A single frame is run, so the car is still going backwards faster than 0.1 and the race
    // button has to act as a brake.
    engine_->frame(kStep);
    EXPECT_FLOAT_EQ(driven.throttleInput, 0) << "race while reversing brakes first";
    EXPECT_FLOAT_EQ(driven.brakeInput, 1);
}

TEST_F(DriveInputTest, FireButtonsHoldTheirFlagsAndTheBulletButtonRaisesItsChannels) {
    std::vector<std::string> heard;
    // Makes an event with a listener that notes its label and whether the bullet flag was set at
    // that moment, which is how the test sees the order of flag and event. The listener is off
    // while its event and response are filled in, so it is enabled with both in place.
    auto channel = [&](const char* label) {
        auto event = std::make_shared<GameEvent>();
        GameObject* o = GameObject::create(label);
        auto& listener = o->addComponent<GameEventListener>();
        listener.setEnabled(false);
        listener.gameEvent = event;
        listener.response.addListener([&heard, label, this] {
            heard.push_back(std::string(label) + (hub->bulletShootFlag ? " (held)" : " (free)"));
        });
        listener.setEnabled(true);
        return event;
    };
    hub->fireButtonDownEvent = channel("down");
    hub->fireButtonUpEvent = channel("up");

    hub->ButtonPointerDown("BulletShoot");
    hub->ButtonPointerDown("MiniRocketShoot");
    hub->ButtonPointerDown("MissileShoot");
    // A name that is none of the three: the flags don't change and nothing is raised. The rocket
    // and missile buttons raise nothing either, so only the bullet button appears in the record.
    hub->ButtonPointerDown("Cannon");
    EXPECT_TRUE(hub->bulletShootFlag && hub->miniRocketShootFlag && hub->missileShootFlag);
    hub->ButtonPointerUp("MissileShoot");
    EXPECT_FALSE(hub->missileShootFlag);
    hub->ButtonPointerUp("BulletShoot");
    EXPECT_FALSE(hub->bulletShootFlag);
    EXPECT_TRUE(hub->miniRocketShootFlag);
    // The down channel hears the flag still clear, the up channel hears it still set.
    EXPECT_EQ(heard, (std::vector<std::string>{"down (free)", "up (held)"}));
}

// The gameplay panel's controls that the nitro button touches.
class DriveNitroTest : public DriveInputTest {
protected:
    DriveNitroTest() {
        GameObject* ui = GameObject::create("Ui");
        registry = &ui->addComponent<UiObjectsContainer>();
        registry->raceBtn = &button("Race", race);
        registry->nosBtn = &button("Nos", nos);
        nos->addComponent<Animator>();
        highlight = GameObject::create("Highlight", &nos->transform());
        registry->pauseBtn = &button("Pause", pause);
        pause->setActive(false);
        blocker = GameObject::create("Blocker");
        registry->blockerImage = blocker;
        sound = &GameObject::create("NosSound")->addComponent<AudioSource>();
        // Kept silent at the start, so that a playing source later shows the button started it.
        sound->playOnAwake = false;
        sound->clip = AudioClip::silent("Nos", 1);

        GameObject* cam = GameObject::create("Camera");
        blur = &cam->addComponent<platform::FocusBlurFilter>();
        GameObject::create("Objects")->addComponent<GameObjectsContainer>().cameraBlur = blur;
    }
    // Returns the Button for the registry and hands back its object through out, which the tests
    // need to reach the Image and Animator.
    ui::Button& button(const char* name, GameObject*& out) {
        out = GameObject::create(name);
        out->addComponent<ui::Image>();
        return out->addComponent<ui::Button>();
    }

    UiObjectsContainer* registry = nullptr;
    GameObject *race = nullptr, *nos = nullptr, *pause = nullptr, *blocker = nullptr, *highlight = nullptr;
    AudioSource* sound = nullptr;
    platform::FocusBlurFilter* blur = nullptr;
};

TEST_F(DriveNitroTest, NitroButtonLocksTheRaceButtonWhileHeld) {
    for (int level : {0, 4}) {
        PlayerPrefs::setInt("currentLevel", level);
        // Each pass puts back what the press and release change, so the second level doesn't
        // inherit the first one's result. The blocker starts shown and pause hidden, so on level 0
        // both must flip and on level 4 both must stay.
        blocker->setActive(true);
        pause->setActive(false);
        highlight->setActive(true);
        nos->getComponent<Animator>()->setEnabled(true);

        hub->IsNitrodown();
        EXPECT_TRUE(hub->nitor);
        EXPECT_FALSE(race->getComponent<ui::Button>()->interactable);
        EXPECT_FLOAT_EQ(race->getComponent<ui::Image>()->color.a, 0.5f);
        EXPECT_FALSE(nos->getComponent<Animator>()->enabled()) << "the button stops pulsing";
        EXPECT_EQ(blocker->activeSelf(), level != 0) << "the tutorial's boost step ends on level 0 only";
        EXPECT_EQ(pause->activeSelf(), level == 0);
        EXPECT_TRUE(sound->isPlaying());
        // Stopped so that the next pass can't find the sound still playing from this one.
        sound->stop();

        hub->IsNitroup();
        EXPECT_FALSE(hub->nitor);
        EXPECT_TRUE(race->getComponent<ui::Button>()->interactable);
        EXPECT_FLOAT_EQ(race->getComponent<ui::Image>()->color.a, 1);
        EXPECT_FALSE(highlight->activeSelf()) << "the pickup's highlight goes";
    }
}

// Holding the button isn't enough to keep the blur when no nitro is spent. The eye opens by 5 a
// frame, from 50 to 55 and 60; the third frame ends at 64, not 65, and the filter is off. The
// values are whole numbers, so comparing floats exactly is sound.
TEST_F(DriveNitroTest, BlurWithoutNitroOpensBySteps) {
    blur->setEnabled(true);
    blur->eyeSize = 50;
    hub->IsNitrodown();  // held, but there is no nitro to spend
    std::vector<float> eyes;
    for (int i = 0; i < 3; ++i) {
        engine_->frame(kStep);
        eyes.push_back(blur->eyeSize);
    }
    EXPECT_EQ(eyes, (std::vector<float>{55, 60, 64}));
    EXPECT_FALSE(blur->enabled());
}

}  // namespace
