// SDL's device events fed to the engine: key codes, the mouse and touches as pointers (the mouse as a
// finger on the phone platform), game controllers, and a click reaching an on-screen button.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "app/desktop/InputDevices.h"
#include "engine/base/Application.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace app::desktop;
using engine::InputSystem;
using engine::KeyCode;
using engine::TouchPhase;
using engine::Vec2;

namespace {

// SDL events are filled in by hand and passed to InputDevices::handle, which turns them into keys,
// pointers and axes on an InputSystem; no window is opened. What was handled is read after the
// next beginFrame, or after engine.frame where a whole engine runs, so the tests go event, frame,
// check. The key table is tried in both directions on its own, the feed tests share one fixture of
// devices and input, and the last test follows a press through the UI to a button's listener.
SDL_Event key(SDL_Keycode sym, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    // SDL reports a key that is kept down as further SDL_KEYDOWN events with this field set.
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// Coordinates are in window units from the top left. The which argument names the source mouse,
// and SDL_TOUCH_MOUSEID there means SDL made the event up from a touch.
SDL_Event mouseButton(int x, int y, bool down, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Unlike the mouse, a finger's position is a fraction of the window, from 0 to 1 on both axes.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Each pair is looked up both ways, so a row must be one to one.
struct KeyCase {
    SDL_Keycode sdl;
    KeyCode code;
};
// ctest names a case by what this prints.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << engine::keyCodeName(c.code); }

class KeyMapTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMapTest, SdlKeysGiveTheGamesKeyCodesAndBack) {
    EXPECT_EQ(keyCodeFromSdl(GetParam().sdl), GetParam().code);
    EXPECT_EQ(sdlKeyFromKeyCode(GetParam().code), GetParam().sdl);
}

// The keys the game is played with, and a few from each numbered block.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMapTest,
    ::testing::Values(KeyCase{SDLK_w, KeyCode::W}, KeyCase{SDLK_a, KeyCode::A}, KeyCase{SDLK_s, KeyCode::S},
                      KeyCase{SDLK_d, KeyCode::D}, KeyCase{SDLK_UP, KeyCode::UpArrow},
                      KeyCase{SDLK_DOWN, KeyCode::DownArrow}, KeyCase{SDLK_LEFT, KeyCode::LeftArrow},
                      KeyCase{SDLK_RIGHT, KeyCode::RightArrow}, KeyCase{SDLK_SPACE, KeyCode::Space},
                      KeyCase{SDLK_n, KeyCode::N}, KeyCase{SDLK_c, KeyCode::C}, KeyCase{SDLK_RETURN, KeyCode::Return},
                      KeyCase{SDLK_ESCAPE, KeyCode::Escape}, KeyCase{SDLK_F11, KeyCode::F11},
                      KeyCase{SDLK_KP_7, KeyCode::Keypad7}, KeyCase{SDLK_KP_ENTER, KeyCode::KeypadEnter},
                      KeyCase{SDLK_LSHIFT, KeyCode::LeftShift}, KeyCase{SDLK_1, KeyCode::Alpha1}),
    [](const auto& info) { return std::string(engine::keyCodeName(info.param.code)); });

TEST(InputDevicesTest, KeysWithoutAGameCodeAreDropped) {
    // Either lookup yields a result that tests false when it has no partner. A media key has no
    // game code, and Mouse0 is a button, not a key.
    EXPECT_FALSE(keyCodeFromSdl(SDLK_AUDIONEXT));
    EXPECT_FALSE(sdlKeyFromKeyCode(KeyCode::Mouse0));
}

class InputDevicesFeedTest : public ::testing::Test {
protected:
    // The window is 640 by 360 units but 1280 by 720 pixels, as on a high-density display, so
    // mouse positions must be doubled.
    void SetUp() override { devices.setScreen({640, 360}, {1280, 720}); }
    void frame() { input.beginFrame(1.0f / 60.0f); }

    InputDevices devices;
    InputSystem input;
};

TEST_F(InputDevicesFeedTest, KeysAreHeldUntilReleasedAndRepeatsAreNotPresses) {
    devices.handle(key(SDLK_w, true), input);
    frame();
    EXPECT_TRUE(input.wentDown(KeyCode::W));
    EXPECT_EQ(input.axes().raw("Vertical"), 1.0f);
    // Counting this repeat as a press would make wentDown true a second time while the key is
    // simply held.
    devices.handle(key(SDLK_w, true, true), input);
    frame();
    EXPECT_TRUE(input.held(KeyCode::W));
    EXPECT_FALSE(input.wentDown(KeyCode::W));
    devices.handle(key(SDLK_w, false), input);
    frame();
    EXPECT_TRUE(input.wentUp(KeyCode::W));
    EXPECT_FALSE(input.held(KeyCode::W));
}

TEST_F(InputDevicesFeedTest, MouseIsInPixelsFromTheBottomLeft) {
    devices.handle(mouseMotion(100, 50), input);
    devices.handle(mouseButton(100, 50, true), input);
    frame();
    // (100, 50) doubles to (200, 100), and measuring y from the bottom gives 720 - 100 = 620.
    EXPECT_EQ(input.mousePosition(), Vec2(200, 620));
    EXPECT_TRUE(input.held(KeyCode::Mouse0));
    // By default the mouse stays a mouse and adds no touch.
    EXPECT_TRUE(input.touches().empty());
}

TEST_F(InputDevicesFeedTest, OnThePhoneTheMouseIsAFinger) {
    devices.setMouseIsFinger(true);
    devices.handle(mouseButton(320, 180, true), input);
    frame();
    ASSERT_EQ(input.touches().size(), 1u);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(input.touches()[0].position, Vec2(640, 360));
    // The press is delivered as a touch instead of a button, not as both.
    EXPECT_FALSE(input.held(KeyCode::Mouse0));
    devices.handle(mouseMotion(330, 180), input);
    frame();
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(input.touches()[0].position, Vec2(660, 360));
    devices.handle(mouseButton(330, 180, false), input);
    frame();
    // A lifted finger is still listed for the frame in which it ends, so element 0 can be read
    // here.
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
}

TEST_F(InputDevicesFeedTest, TouchesGetSmallIdsAndTheImitationMouseIsIgnored) {
    devices.handle(finger(SDL_FINGERDOWN, 900001, 0.25f, 0.5f), input);
    devices.handle(finger(SDL_FINGERDOWN, 900002, 0.75f, 0.5f), input);
    // SDL's imitation of the touch as a mouse press. If it were let through, the same finger would
    // count twice, or Mouse0 would read as held.
    devices.handle(mouseButton(160, 180, true, SDL_TOUCH_MOUSEID), input);
    frame();
    ASSERT_EQ(input.touches().size(), 2u);
    // 0.25 of 1280 pixels is 320, and half of 720 is 360 from either edge.
    EXPECT_EQ(input.touches()[0].position, Vec2(320, 360));
    EXPECT_EQ(input.touches()[1].position, Vec2(960, 360));
    EXPECT_NE(input.touches()[0].fingerId, input.touches()[1].fingerId);
    // SDL's ids can be large, such as 900002, so they are replaced by small ones.
    EXPECT_LT(input.touches()[1].fingerId, 8);
    EXPECT_FALSE(input.held(KeyCode::Mouse0));
    // A lifted finger's id is free for the next one.
    const int first = input.touches()[0].fingerId;
    devices.handle(finger(SDL_FINGERUP, 900001, 0.25f, 0.5f), input);
    // This frame reports the lifted finger as ended. By the next one it has dropped out, which
    // leaves two touches rather than three.
    frame();
    devices.handle(finger(SDL_FINGERDOWN, 900003, 0.5f, 0.5f), input);
    frame();
    ASSERT_EQ(input.touches().size(), 2u);
    // The finger that stayed down has moved up to element 0, and the newcomer follows it with the
    // freed id.
    EXPECT_EQ(input.touches()[1].fingerId, first);
}

TEST_F(InputDevicesFeedTest, ControllerSticksReadUpAsPositiveAndButtonsAsJoystickButtons) {
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL's stick y grows downwards, so forward is negative and the sign has to be turned: -32767
    // becomes 1. The trigger below keeps its sign.
    axis.caxis.value = -32767;  // pushed forward
    devices.handle(axis, input);
    axis.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    axis.caxis.value = 32767;
    devices.handle(axis, input);
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    devices.handle(button, input);
    frame();
    EXPECT_NEAR(input.gamepadAxis(engine::GamepadAxis::LeftStickY), 1.0f, 1e-4f);
    // The stick drives the same named axis as the W key.
    EXPECT_NEAR(input.axes().value("Vertical"), 1.0f, 1e-4f);
    EXPECT_NEAR(input.gamepadAxis(engine::GamepadAxis::RightTrigger), 1.0f, 1e-4f);
    EXPECT_TRUE(input.held(KeyCode::GamepadA));
}

// A press and release over an on-screen button clicks it, with the mouse on the desktop and with the
// mouse standing in for a finger on the phone.
struct PlatformCase {
    const char* name;
    engine::Platform platform;
};
void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }

// Runs the same click once per platform, since the press reaches the UI by a different route on
// each.
class PointerClickTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PointerClickTest, AClickOverAButtonRunsIt) {
    engine::Engine engine;
    engine.application().setPlatform(GetParam().platform);
    engine.input().setScreenSize({1280, 720});
    engine::GameObject* canvas = engine::GameObject::create("Canvas");
    canvas->addComponent<engine::ui::RectTransform>();
    canvas->addComponent<engine::ui::Canvas>();
    engine::GameObject* go = engine::GameObject::create("Gas", &canvas->transform());
    auto& rect = go->addComponent<engine::ui::RectTransform>();
    // Anchors and pivot all sit in the bottom-right corner. With the offset and size below, the
    // button covers x from 1280 - 40 - 200 = 1040 to 1240 and y from 40 to 240.
    rect.anchorMin = rect.anchorMax = rect.pivot = {1, 0};
    rect.anchoredPosition = {-40, 40};
    rect.sizeDelta = {200, 200};
    go->addComponent<engine::ui::Image>();
    int clicks = 0;
    // The listener holds clicks by reference, so the counter has to outlive the frames run below.
    go->addComponent<engine::ui::Button>().onClick.addListener([&] { ++clicks; });

    InputDevices devices;
    // Window and pixels have the same size here, so only the flip of y is left to convert.
    devices.setScreen({1280, 720}, {1280, 720});
    devices.setMouseIsFinger(GetParam().platform != engine::Platform::Desktop);
    // The button's centre is at (1140, 140) from the bottom-left: (1140, 580) from SDL's top-left.
    devices.handle(mouseMotion(1140, 580), engine.input());
    devices.handle(mouseButton(1140, 580, true), engine.input());
    // Press and release each get a frame of their own, so the button sees the pointer go down and
    // then come up.
    engine.frame(1.0f / 60.0f);
    devices.handle(mouseButton(1140, 580, false), engine.input());
    engine.frame(1.0f / 60.0f);
    EXPECT_EQ(clicks, 1);

    // Away from it nothing is clicked.
    devices.handle(mouseButton(200, 200, true), engine.input());
    // (200, 200) from the top left is (200, 520) from the bottom left, far from the button's span
    // of 1040 to 1240, so the count must stay at 1.
    engine.frame(1.0f / 60.0f);
    devices.handle(mouseButton(200, 200, false), engine.input());
    engine.frame(1.0f / 60.0f);
    EXPECT_EQ(clicks, 1);
}

// gtest accepts only letters, digits and underscores in these names, so the case names have no
// spaces.
INSTANTIATE_TEST_SUITE_P(Platforms, PointerClickTest,
                         ::testing::Values(PlatformCase{"Desktop", engine::Platform::Desktop},
                                           PlatformCase{"Phone", engine::Platform::Android}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
