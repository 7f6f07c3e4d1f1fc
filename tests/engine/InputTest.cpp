// Input state: key edges in the right frames, axis smoothing and snap, gamepad and mouse axes, touches.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with a fresh engine
// and no held keys.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Captured messages are kept outside the fixture, so they are cleared here. Otherwise a
        // count could include messages from an earlier test.
        Log::setCapture(true);
        Log::clearCaptured();
    }
    // Fed events take effect here, so a test feeds first, then calls this, then reads.
    void frame(float dt = 0.1f) { engine.frame(dt); }
    InputSystem& input() { return engine.input(); }

    Engine engine;
};

struct KeyState {
    bool held, down, up;
    friend bool operator==(const KeyState&, const KeyState&) = default;
};

// Reads through the static Input calls, which take no engine, so the tests also cover the way from
// those calls to the fixture's engine.
KeyState state(KeyCode k) { return {Input::getKey(k), Input::getKeyDown(k), Input::getKeyUp(k)}; }

}  // namespace

TEST_F(InputTest, KeyEdgesLastExactlyOneFrame) {
    input().feedKey(KeyCode::Space, true);
    EXPECT_EQ(state(KeyCode::Space), (KeyState{false, false, false})) << "fed events wait for the input phase";
    frame();
    EXPECT_EQ(state(KeyCode::Space), (KeyState{true, true, false}));
    // A second frame with nothing fed: the key is still held, but the edge is gone.
    frame();
    EXPECT_EQ(state(KeyCode::Space), (KeyState{true, false, false}));
    input().feedKey(KeyCode::Space, true);  // a repeat changes nothing
    frame();
    EXPECT_EQ(state(KeyCode::Space), (KeyState{true, false, false}));
    // The release mirrors the press: one frame with the up edge, then nothing.
    input().feedKey(KeyCode::Space, false);
    frame();
    EXPECT_EQ(state(KeyCode::Space), (KeyState{false, false, true}));
    frame();
    EXPECT_EQ(state(KeyCode::Space), (KeyState{false, false, false}));
}

// Applying both events in one frame would leave the key up and the press easy to miss. The release
// is therefore put off to the next frame, and whatever was fed after it waits too, so that the
// order of events is kept.
TEST_F(InputTest, PressAndReleaseFedTogetherAreSeenInTwoFrames) {
    input().feedKey(KeyCode::Return, true);
    input().feedKey(KeyCode::Return, false);
    input().feedKey(KeyCode::Escape, true);  // after the deferred release: must wait with it
    frame();
    EXPECT_EQ(state(KeyCode::Return), (KeyState{true, true, false}));
    EXPECT_FALSE(Input::getKey(KeyCode::Escape));
    frame();
    EXPECT_EQ(state(KeyCode::Return), (KeyState{false, false, true}));
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Escape));
}

TEST_F(InputTest, KeyCodesUseTheUsualNumbersAndNames) {
    // The numbers are pinned because "13" is accepted as a name for Return below, so renumbering a
    // key would change what such text means.
    EXPECT_EQ(static_cast<int>(KeyCode::Return), 13);
    EXPECT_EQ(static_cast<int>(KeyCode::C), 99);
    EXPECT_EQ(static_cast<int>(KeyCode::N), 110);
    EXPECT_EQ(static_cast<int>(KeyCode::UpArrow), 273);
    EXPECT_EQ(static_cast<int>(KeyCode::F1), 282);
    EXPECT_EQ(static_cast<int>(KeyCode::LeftShift), 304);
    EXPECT_EQ(static_cast<int>(KeyCode::Mouse0), 323);
    EXPECT_EQ(static_cast<int>(KeyCode::GamepadA), 330);

    // Letter case does not matter. "1" means the digit key and not the key numbered 1, while "13"
    // is read as a key number. Unknown names, empty text and numbers without a key give no value.
    const struct {
        const char* name;
        std::optional<KeyCode> key;
    } cases[] = {
        {"space", KeyCode::Space},
        {"Return", KeyCode::Return},
        {"c", KeyCode::C},
        {"U", KeyCode::U},
        {"1", KeyCode::Alpha1},
        {"13", KeyCode::Return},
        {"uparrow", KeyCode::UpArrow},
        {"F12", KeyCode::F12},
        {"Mouse1", KeyCode::Mouse1},
        {"JoystickButton3", KeyCode::GamepadY},
        {"LeftControl", KeyCode::LeftControl},
        {"bogus", std::nullopt},
        {"", std::nullopt},
        {"9999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(keyCodeFromName(c.name), c.key) << c.name;
    EXPECT_EQ(keyCodeName(KeyCode::I), "I");
    EXPECT_EQ(keyCodeName(KeyCode::Keypad7), "Keypad7");
    // The name of a key must lead back to the same key.
    EXPECT_EQ(keyCodeFromName(keyCodeName(KeyCode::RightAlt)), KeyCode::RightAlt);
}

TEST_F(InputTest, KeyAxisSmoothsTowardTargetFallsBackAndSnapsOnReverse) {
    input().feedKey(KeyCode::D, true);
    frame(0.1f);
    // 3 per second for 0.1 s gives 0.3.
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.3f, 1e-5f);  // sensitivity 3 per second
    // The raw value skips the smoothing and jumps straight to the target.
    EXPECT_EQ(Input::getAxisRaw("Horizontal"), 1.0f);
    frame(0.2f);
    // Another 0.2 s adds 0.6 to the 0.3.
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.9f, 1e-5f);
    frame(0.2f);
    // 0.9 plus 0.6 would be 1.5, so the step is cut off at the target. The comparison is exact
    // because the value must land on 1.
    EXPECT_EQ(Input::getAxis("Horizontal"), 1.0f) << "never past the target";

    input().feedKey(KeyCode::D, false);
    frame(0.1f);
    // Without a key the value falls back by 3 times 0.1, from 1 to 0.7, while the raw value is 0
    // at once.
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.7f, 1e-5f);  // gravity 3 per second
    EXPECT_EQ(Input::getAxisRaw("Horizontal"), 0.0f);

    // Reversing snaps to 0 first, then moves toward -1.
    input().feedKey(KeyCode::LeftArrow, true);
    frame(0.1f);
    // Starting from 0.7, a plain step would give 0.4. The snap drops the 0.7 first, so the result
    // is 0 minus 0.3.
    EXPECT_NEAR(Input::getAxis("Horizontal"), -0.3f, 1e-5f);

    // Both directions held cancel out.
    input().feedKey(KeyCode::RightArrow, true);
    frame(0.1f);
    EXPECT_EQ(Input::getAxisRaw("Horizontal"), 0.0f);
    // The target is now 0, so the value falls back from -0.3 by 0.3 and ends at rest.
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.0f, 1e-5f);
}

TEST_F(InputTest, AxisSmoothingUsesRealTimeWhenTheGameIsPaused) {
    // With a time scale of 0 game time stands still, yet the axis must still move by 3 times 0.1,
    // so that menus in a paused game respond.
    engine.time().timeScale = 0;
    input().feedKey(KeyCode::W, true);
    frame(0.1f);
    EXPECT_NEAR(Input::getAxis("Vertical"), 0.3f, 1e-5f);
}

TEST_F(InputTest, GamepadStickDrivesTheAxisBeyondItsDeadZone) {
    input().feedGamepadAxis(GamepadAxis::LeftStickX, 0.5f);
    input().feedGamepadAxis(GamepadAxis::LeftStickY, -0.1f);
    frame();
    // Past the dead zone the stick's value is passed on as it is, not rescaled to start from 0 at
    // the edge.
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.5f) << "sticks are not smoothed";
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Horizontal"), 0.5f);
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f) << "inside the dead zone";

    // The keyboard and the stick share the axis: the stronger one wins.
    input().feedKey(KeyCode::A, true);
    frame(0.1f);
    // The key has only reached -0.3 and the stick is at 0.5, so the stick wins by absolute size.
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.5f);
    frame(0.2f);
    // After another 0.2 s the key stands at -0.9, which is now stronger than 0.5.
    EXPECT_NEAR(Input::getAxis("Horizontal"), -0.9f, 1e-5f);

    input().feedGamepadAxis(GamepadAxis::LeftStickY, 2.0f);
    frame();
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1.0f) << "clamped to the stick's range";
}

// Each button has more than one key, and each key alone must produce the whole cycle of down, held
// and up.
TEST_F(InputTest, NamedButtonsFollowTheirKeysMouseAndGamepad) {
    const struct {
        const char* button;
        KeyCode key;
    } cases[] = {
        {"Jump", KeyCode::Space},      {"Jump", KeyCode::GamepadA}, {"Fire1", KeyCode::LeftControl},
        {"Fire1", KeyCode::Mouse0},    {"Fire2", KeyCode::LeftAlt}, {"Fire2", KeyCode::Mouse1},
        {"Fire3", KeyCode::LeftShift}, {"Fire3", KeyCode::Mouse2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " by " + std::string(keyCodeName(c.key)));
        input().feedKey(c.key, true);
        frame();
        EXPECT_TRUE(Input::getButtonDown(c.button));
        EXPECT_TRUE(Input::getButton(c.button));
        // Released before the next row, because the following key may drive the same button and
        // would not give a new down edge while this one is held.
        input().feedKey(c.key, false);
        frame();
        EXPECT_TRUE(Input::getButtonUp(c.button));
        EXPECT_FALSE(Input::getButton(c.button));
    }
    // Mouse and gamepad buttons also count as keys: mouse button 1 is read as Mouse1 and gamepad
    // button 1 as GamepadB.
    input().feedMouseButton(1, true);
    frame();
    EXPECT_TRUE(Input::getMouseButtonDown(1));
    EXPECT_TRUE(Input::getKey(KeyCode::Mouse1));
    input().feedGamepadButton(1, true);
    frame();
    EXPECT_TRUE(Input::getKeyDown(KeyCode::GamepadB));
}

TEST_F(InputTest, UnknownAxisReadsZeroAndIsReportedOnce) {
    EXPECT_EQ(Input::getAxis("Throttle"), 0.0f);
    EXPECT_FALSE(Input::getButton("Throttle"));
    // Two lookups of the same name, one as an axis and one as a button, leave a single message, so
    // a lookup made every frame does not flood the log.
    EXPECT_EQ(Log::count("Input axis 'Throttle' is not set up"), 1u);
}

TEST_F(InputTest, MouseAxesReadTheMovementOfTheFrame) {
    // Sets a known starting point, so that the second move is measured from here.
    input().feedMouseMove({100, 100});
    frame();
    input().feedMouseMove({130, 90});
    input().feedMouseWheel(2);
    frame();
    EXPECT_EQ(Input::mousePosition(), Vec2(130, 90));
    // The pointer moved by (30, -10) and the axes scale that by 0.1, giving 3 and -1. The wheel's
    // 2 becomes 0.2 in the same way.
    EXPECT_NEAR(Input::getAxis("Mouse X"), 3.0f, 1e-5f);
    EXPECT_NEAR(Input::getAxis("Mouse Y"), -1.0f, 1e-5f);
    EXPECT_NEAR(Input::getAxis("Mouse ScrollWheel"), 0.2f, 1e-5f);
    // Movement and wheel belong to one frame, so they return to 0 when nothing new is fed, while a
    // held key would stay.
    frame();
    EXPECT_EQ(Input::getAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::mouseScrollDelta().y, 0.0f);
}

TEST_F(InputTest, TouchesGoThroughTheirPhasesAndATapFedAtOnceTakesTwoFrames) {
    EXPECT_EQ(Input::screenSize(), Vec2(1280, 720));
    input().feedTouch(3, {10, 20}, TouchPhase::Began);
    input().feedTouch(3, {15, 20}, TouchPhase::Moved);  // waits: the press is seen where it happened
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 3);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::getTouch(0).position, Vec2(10, 20));
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    // The difference from the position seen in the last frame: 15 minus 10 across, nothing down.
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(5, 0));
    frame();
    // A touch that gets no event turns stationary by itself, and its delta goes back to 0.
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(0, 0));

    input().feedTouch(3, {15, 20}, TouchPhase::Ended);
    // A new finger joins in the frame where the other one lifts. Its own end waits a frame, while
    // the end of finger 3 does not, since that touch began earlier.
    input().feedTouch(4, {50, 50}, TouchPhase::Began);
    input().feedTouch(4, {50, 50}, TouchPhase::Ended);
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Began);
    frame();
    ASSERT_EQ(Input::touchCount(), 1) << "an ended touch stays one frame";
    // Finger 4 has moved from index 1 to index 0. An index is valid for one frame, so a touch has
    // to be followed by its finger id.
    EXPECT_EQ(Input::getTouch(0).fingerId, 4);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
    // An index past the end throws, so callers have to check the count first.
    EXPECT_THROW((void)Input::getTouch(0), std::out_of_range);
}

TEST_F(InputTest, ReleaseAllLetsGoOfEverythingHeld) {
    input().feedKey(KeyCode::W, true);
    input().feedTouch(0, {1, 1}, TouchPhase::Began);
    frame();
    // Called between frames. The key and the touch are let go of in the frame that follows, so
    // game code sees the up edge.
    input().releaseAll();
    frame();
    EXPECT_TRUE(Input::getKeyUp(KeyCode::W));
    ASSERT_EQ(Input::touchCount(), 1);
    // Canceled and not Ended, so game code can tell a forced release from a finger that was
    // lifted. The touch stays listed for this frame.
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Canceled);
}
