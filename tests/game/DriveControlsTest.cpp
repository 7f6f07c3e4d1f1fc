// The on-screen steering wheel and the player's choice between it and the left/right buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/game/GameTypes.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTestDriver.h"
#include "vehicle/ControlSwitch.h"
#include "vehicle/InputManager.h"
#include "vehicle/Steeringwheel.h"

using namespace engine;
using namespace game;

namespace {

// The wheel's centre on the 1280 x 720 screen.
constexpr Vec2 kCentre{640, 360};

class DriveWheelTest : public ::testing::Test {
protected:
    DriveWheelTest() {
        registerGameTypes();
        Log::setConsole(false);
        GameObject* canvas = GameObject::create("Canvas");
        canvas->addComponent<ui::RectTransform>();
        canvas->addComponent<ui::Canvas>();
        GameObject* image = GameObject::create("Wheel", &canvas->transform());
        image->addComponent<ui::RectTransform>().sizeDelta = {300, 300};
        auto& graphic = image->addComponent<ui::Image>();
        hub = &GameObject::create("Input")->addComponent<InputManager>();
        wheel = &GameObject::create("WheelControl")->addComponent<Steeringwheel>();
        wheel->UI_Element = &graphic;
        wheel->inp = hub;
        engine.frame(1.0f / 60);  // first frame: the wheel takes its transform and hooks its handlers
    }

    // The image's turn, clockwise, in -180 .. 180.
    [[nodiscard]] float shownAngle() const {
        const float z = -wheel->rectT->localEulerAngles().z;
        return std::remainder(z, 360.0f);
    }

    Engine engine;
    ui::UiTestDriver ui{engine};
    InputManager* hub = nullptr;
    Steeringwheel* wheel = nullptr;
};

TEST_F(DriveWheelTest, DraggingRoundTheCentreTurnsTheWheelAndSteers) {
    ui.pressAt(kCentre + Vec2(0, 100));  // at the top: angle 0
    EXPECT_TRUE(wheel->wheelBeingHeld);
    EXPECT_EQ(wheel->centerPoint, kCentre);
    ui.moveBy({100, -100});  // a quarter turn clockwise, on the right of the centre
    EXPECT_NEAR(wheel->GetAngle(), 90, 1e-3f);
    ui.hold(10);
    EXPECT_NEAR(wheel->GetAngle(), 90, 1e-3f) << "a held wheel stays where it is";
    EXPECT_NEAR(hub->steer, 0.45f, 1e-5f);
    EXPECT_NEAR(wheel->GetClampedValue(), 0.45f, 1e-5f);
    EXPECT_NEAR(shownAngle(), 90, 1e-2f);

    ui.release();
    engine.runFrames(60, 1.0f / 60);

    // On the left of the centre the same motion turns it the other way.
    const float start = std::atan2(10.0f, 100.0f) * 180 / 3.14159265f;
    ui.pressAt(kCentre + Vec2(-10, 100));
    ui.moveBy({-90, -100});
    EXPECT_NEAR(wheel->GetAngle(), -(90 - start), 1e-3f);
    EXPECT_NEAR(hub->steer, -(90 - start) / 200, 1e-5f);
}

TEST_F(DriveWheelTest, WheelStopsAtFullLock) {
    ui.pressAt(kCentre + Vec2(0, 100));
    ui.moveBy({100, -100}, 1);  // right: 90
    ui.moveBy({-90, -100}, 1);  // nearly the bottom, still right of the centre: about 174
    ui.moveBy({-110, 100}, 1);  // round to the left: about 264, held at 200
    EXPECT_FLOAT_EQ(wheel->GetAngle(), 200);
    ui.moveBy({100, 100}, 1);  // on past the top
    EXPECT_LE(wheel->GetAngle(), 200);
    EXPECT_FLOAT_EQ(hub->steer, wheel->GetAngle() / 200);
}

TEST_F(DriveWheelTest, DragsNearTheCentreAreIgnored) {
    ui.pressAt(kCentre + Vec2(5, 5));
    ui.moveBy({10, -12}, 1);  // still within 20 pixels of the centre
    EXPECT_FLOAT_EQ(wheel->GetAngle(), 0);
    EXPECT_GT(wheel->wheelPrevAngle, 90) << "the pointer's angle is still taken";
}

TEST_F(DriveWheelTest, ReleasedWheelReturnsToCentreAtItsSpeed) {
    ui.pressAt(kCentre + Vec2(0, 100));
    ui.moveBy({100, -100});
    ui.release();
    EXPECT_FALSE(wheel->wheelBeingHeld);
    EXPECT_LT(wheel->GetAngle(), 90) << "it starts back in the frame of the release";

    // 150 degrees at 200 a second: 0.75 seconds.
    wheel->wheelAngle = 150;
    for (int i = 0; i < 14; ++i) engine.frame(0.05f);
    EXPECT_NEAR(wheel->GetAngle(), 10, 1e-3f);
    engine.frame(0.05f);
    EXPECT_EQ(wheel->GetAngle(), 0);
    EXPECT_EQ(hub->steer, 0);
    engine.frame(0.05f);
    EXPECT_EQ(wheel->GetAngle(), 0) << "no overshoot";

    wheel->wheelAngle = -30;
    for (int i = 0; i < 3; ++i) engine.frame(0.05f);
    EXPECT_EQ(wheel->GetAngle(), 0) << "from the left too";
}

class DriveControlSwitchTest : public ::testing::Test {
protected:
    DriveControlSwitchTest() {
        registerGameTypes();
        Log::setConsole(false);
    }

    // Makes the option objects and the switch; it reads the store on the next frame.
    controlswitch& make() {
        objects.clear();
        for (const char* name : {"Left", "Right", "Wheel", "TickButtons", "TickWheel"}) {
            objects.push_back(GameObject::create(name));
        }
        auto& s = GameObject::create("Switch")->addComponent<controlswitch>();
        s.controlbtn = {objects[0], objects[1], objects[2]};
        s.tick = {objects[3], objects[4]};
        return s;
    }
    // Which of Left, Right, Wheel, TickButtons, TickWheel show.
    [[nodiscard]] std::vector<bool> shown() const {
        std::vector<bool> out;
        for (GameObject* o : objects) out.push_back(o->activeSelf());
        return out;
    }

    Engine engine;
    std::vector<GameObject*> objects;
};

const std::vector<bool> kButtons{true, true, false, true, false};
const std::vector<bool> kWheel{false, false, true, false, true};

TEST_F(DriveControlSwitchTest, FirstFrameShowsTheStoredChoice) {
    const struct {
        std::optional<int> stored;
        std::vector<bool> want;
    } cases[] = {{std::nullopt, kButtons}, {0, kButtons}, {1, kWheel}, {7, kWheel}, {-1, kWheel}};
    for (const auto& c : cases) {
        PlayerPrefs::deleteAll();
        if (c.stored) PlayerPrefs::setInt("carcontrol", *c.stored);
        make();
        engine.frame(1.0f / 60);
        EXPECT_EQ(shown(), c.want) << "stored " << c.stored.value_or(-99);
    }
}

TEST_F(DriveControlSwitchTest, OptionButtonsStoreAndShowTheChoice) {
    controlswitch& s = make();
    engine.frame(1.0f / 60);
    s.Streeing();
    EXPECT_EQ(PlayerPrefs::getInt("carcontrol", -1), 1);
    EXPECT_EQ(shown(), kWheel);
    s.LeftRight();
    EXPECT_EQ(PlayerPrefs::getInt("carcontrol", -1), 0);
    EXPECT_EQ(shown(), kButtons);
}

}  // namespace
