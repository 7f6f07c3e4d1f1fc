/*
 * Translates SDL events into the engine's keys, mouse, touches and gamepad input. handle takes one
 * event at a time, maps its codes through the lookup functions here, converts positions to
 * bottom-left pixels and feeds the result to the InputSystem. Between events the object remembers
 * the open controllers, the slot of each finger on the screen and whether the mouse is pressed as
 * a finger. Positions depend on the sizes last given to setScreen, so it has to be called again
 * when the window changes size.
 */
#include "app/desktop/InputDevices.h"

#include <SDL2/SDL.h>

#include "engine/base/Log.h"

namespace app::desktop {
namespace {

using engine::KeyCode;
using engine::Vec2;

// Finger slot the mouse takes on the phone platform; real touches get the slots above.
constexpr int kMouseFinger = 0;

// One row serves both directions of the lookup, and the first match wins, so neither an SDL key
// nor an engine code should appear twice.
struct KeyPair {
    SDL_Keycode sdl;
    KeyCode code;
};

// Keys outside printable ASCII (which SDL and the engine number alike).
constexpr KeyPair kSpecialKeys[] = {
    {SDLK_UP, KeyCode::UpArrow},
    {SDLK_DOWN, KeyCode::DownArrow},
    {SDLK_RIGHT, KeyCode::RightArrow},
    {SDLK_LEFT, KeyCode::LeftArrow},
    {SDLK_INSERT, KeyCode::Insert},
    {SDLK_HOME, KeyCode::Home},
    {SDLK_END, KeyCode::End},
    {SDLK_PAGEUP, KeyCode::PageUp},
    {SDLK_PAGEDOWN, KeyCode::PageDown},
    {SDLK_KP_PERIOD, KeyCode::KeypadPeriod},
    {SDLK_KP_DIVIDE, KeyCode::KeypadDivide},
    {SDLK_KP_MULTIPLY, KeyCode::KeypadMultiply},
    {SDLK_KP_MINUS, KeyCode::KeypadMinus},
    {SDLK_KP_PLUS, KeyCode::KeypadPlus},
    {SDLK_KP_ENTER, KeyCode::KeypadEnter},
    {SDLK_KP_EQUALS, KeyCode::KeypadEquals},
    {SDLK_NUMLOCKCLEAR, KeyCode::Numlock},
    {SDLK_CAPSLOCK, KeyCode::CapsLock},
    {SDLK_SCROLLLOCK, KeyCode::ScrollLock},
    {SDLK_RSHIFT, KeyCode::RightShift},
    {SDLK_LSHIFT, KeyCode::LeftShift},
    {SDLK_RCTRL, KeyCode::RightControl},
    {SDLK_LCTRL, KeyCode::LeftControl},
    {SDLK_RALT, KeyCode::RightAlt},
    {SDLK_LALT, KeyCode::LeftAlt},
    {SDLK_PAUSE, KeyCode::Pause},
    {SDLK_CLEAR, KeyCode::Clear},
};

// The index is the digit. A table is needed because SDL numbers keypad 0 after keypad 9, while the
// engine's codes are reached by counting up from Keypad0.
constexpr SDL_Keycode kKeypadDigits[10] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                           SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
// Index 0 is F1. SDL leaves a gap between F12 and F13, so its codes cannot be found by adding to
// SDLK_F1.
constexpr SDL_Keycode kFunctionKeys[15] = {SDLK_F1, SDLK_F2,  SDLK_F3,  SDLK_F4,  SDLK_F5,  SDLK_F6,  SDLK_F7, SDLK_F8,
                                           SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12, SDLK_F13, SDLK_F14, SDLK_F15};

// An axis without a case gives nullopt, and handle then drops the event.
std::optional<engine::GamepadAxis> gamepadAxisFromSdl(int axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return engine::GamepadAxis::LeftStickX;
        case SDL_CONTROLLER_AXIS_LEFTY: return engine::GamepadAxis::LeftStickY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return engine::GamepadAxis::RightStickX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return engine::GamepadAxis::RightStickY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return engine::GamepadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return engine::GamepadAxis::RightTrigger;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<KeyCode> keyCodeFromSdl(SDL_Keycode key) {
    // Printable ASCII and the control keys below it share their numbers (Return 13, Escape 27, a 97).
    if (key > 0 && key < 128) return static_cast<KeyCode>(key);
    // The remaining keys have SDL codes far above 127, so they need the tables.
    for (const KeyPair& p : kSpecialKeys) {
        if (p.sdl == key) return p.code;
    }
    for (int i = 0; i < 10; ++i) {
        // SDLK_KP_7 is found at i = 7 and becomes Keypad0 + 7, which relies on the engine's digits
        // being consecutive.
        if (kKeypadDigits[i] == key) return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + i);
    }
    for (int i = 0; i < 15; ++i) {
        if (kFunctionKeys[i] == key) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + i);
    }
    return std::nullopt;
}

// The inverse of keyCodeFromSdl, trying the same ranges and tables. Codes 1 to 127 pass straight
// through without a check that such a key exists.
std::optional<SDL_Keycode> sdlKeyFromKeyCode(KeyCode key) {
    const int code = static_cast<int>(key);
    if (code > 0 && code < 128) return SDL_Keycode(code);
    for (const KeyPair& p : kSpecialKeys) {
        if (p.code == key) return p.sdl;
    }
    if (key >= KeyCode::Keypad0 && key <= KeyCode::Keypad9) return kKeypadDigits[code - int(KeyCode::Keypad0)];
    if (key >= KeyCode::F1 && key <= KeyCode::F15) return kFunctionKeys[code - int(KeyCode::F1)];
    return std::nullopt;
}

// These numbers are the engine's own button order, so changing one moves that button for whatever
// reads it. The d-pad is reported as four buttons, 10 to 13, not as an axis.
std::optional<int> gamepadButtonFromSdl(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return 0;
        case SDL_CONTROLLER_BUTTON_B: return 1;
        case SDL_CONTROLLER_BUTTON_X: return 2;
        case SDL_CONTROLLER_BUTTON_Y: return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
        case SDL_CONTROLLER_BUTTON_BACK: return 6;
        case SDL_CONTROLLER_BUTTON_START: return 7;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return 10;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 11;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 12;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 13;
        default: return std::nullopt;
    }
}

InputDevices::InputDevices() {
    // Touches are fed as touches; SDL's imitation mouse would click every button twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The other direction is off as well: handle itself turns the mouse into a finger when
    // mouseIsFinger_ is set, and SDL's version would add a second touch.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        // Not fatal: keyboard, mouse and touch work without the controller subsystem.
        engine::Log::warning(std::string("game controllers unavailable: ") + SDL_GetError());
    }
}

InputDevices::~InputDevices() {
    // The pads are closed while the subsystem they belong to is still running.
    for (auto& [id, pad] : controllers_) SDL_GameControllerClose(pad);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void InputDevices::setScreen(Vec2 windowPoints, Vec2 drawablePixels) {
    // At least 1 in each direction, so toPixels does not divide by zero when a size is reported as
    // 0.
    window_ = glm::max(windowPoints, Vec2(1));
    drawable_ = glm::max(drawablePixels, Vec2(1));
}

Vec2 InputDevices::toPixels(float x, float y) const {
    // SDL's origin is the top-left corner; the engine's is the bottom-left.
    const Vec2 scale = drawable_ / window_;
    // With a 1280x720 window on a 2560x1440 drawable the scale is 2, so the point (100, 20)
    // becomes (200, 1440 - 40) = (200, 1400).
    return {x * scale.x, drawable_.y - y * scale.y};
}

// SDL's finger ids can be large numbers, so each finger on the screen gets a small slot that it
// keeps until it lifts. Returns -1 for an unknown finger when `allocate` is false.
int InputDevices::fingerSlot(SDL_FingerID finger, bool allocate) {
    if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    auto taken = [&](int slot) {
        for (const auto& [id, s] : fingers_) {
            if (s == slot) return true;
        }
        return false;
    };
    // Takes the lowest free slot. With slots 1 and 2 held, lifting the finger in 1 gives the next
    // one slot 1 again, while the other stays in 2.
    int slot = kMouseFinger + 1;
    while (taken(slot)) ++slot;
    fingers_[finger] = slot;
    return slot;
}

// Returns true for each event type that has a case here, even when the event itself is ignored,
// and false for the rest.
bool InputDevices::handle(const SDL_Event& e, engine::InputSystem& input) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return true;  // a held key is held, not pressed again
            if (auto code = keyCodeFromSdl(e.key.keysym.sym)) input.feedKey(*code, e.type == SDL_KEYDOWN);
            return true;
        }
        case SDL_MOUSEMOTION: {
            // Mouse events that SDL made from a touch are dropped, as the touch arrives through
            // the finger events.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            const Vec2 p = toPixels(float(e.motion.x), float(e.motion.y));
            // A finger cannot hover, so in finger mode motion counts only while the button is
            // down.
            if (!mouseIsFinger_)
                input.feedMouseMove(p);
            else if (mouseFingerDown_)
                input.feedTouch(kMouseFinger, p, engine::TouchPhase::Moved);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const Vec2 p = toPixels(float(e.button.x), float(e.button.y));
            if (mouseIsFinger_) {
                // Only the left button acts as the finger. A press while already down, or a
                // release without a press, is dropped, so Began and Ended alternate.
                if (e.button.button != SDL_BUTTON_LEFT || down == mouseFingerDown_) return true;
                mouseFingerDown_ = down;
                input.feedTouch(kMouseFinger, p, down ? engine::TouchPhase::Began : engine::TouchPhase::Ended);
                return true;
            }
            // SDL counts left 1, middle 2, right 3, while the engine wants left 0, right 1, middle
            // 2. Further buttons just shift down by one, so SDL's 4 becomes 3.
            const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                               : e.button.button == SDL_BUTTON_RIGHT  ? 1
                               : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : int(e.button.button) - 1;
            // The position goes first, so the click lands where the button event happened and not
            // at the last motion.
            input.feedMouseMove(p);
            input.feedMouseButton(button, down);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            float y = e.wheel.preciseY;
            // A flipped wheel reports the opposite sign; undoing it gives one meaning on every
            // system setting.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            input.feedMouseWheel(y);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch positions are 0..1 of the window.
            const Vec2 p(e.tfinger.x * drawable_.x, (1.0f - e.tfinger.y) * drawable_.y);
            // Only a finger going down may claim a slot. Motion or lifting of a finger that is not
            // known gets -1 and is ignored.
            const int slot = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (slot < 0) return true;
            if (e.type == SDL_FINGERDOWN)
                input.feedTouch(slot, p, engine::TouchPhase::Began);
            else if (e.type == SDL_FINGERMOTION)
                input.feedTouch(slot, p, engine::TouchPhase::Moved);
            else {
                input.feedTouch(slot, p, engine::TouchPhase::Ended);
                // Forgetting the finger after its Ended is fed is what frees the slot for reuse.
                fingers_.erase(e.tfinger.fingerId);
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                // The added event carries a device index, but the removed event carries an
                // instance id, so the map is keyed by the id to find the pad again.
                controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                engine::Log::info(std::string("game controller: ") +
                                  (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "unnamed"));
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
                input.releaseAll();  // a pad pulled out mid-turn must not keep steering
            }
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const auto axis = gamepadAxisFromSdl(e.caxis.axis);
            if (!axis) return true;
            // Full deflection of 32767 becomes 1; triggers run from 0 to 1 and sticks go down to
            // about -1. The pad's id is not passed on, so all open pads drive the same axes.
            float v = float(e.caxis.value) / 32767.0f;
            // The engine's sticks read +y up; SDL's read +y down.
            if (*axis == engine::GamepadAxis::LeftStickY || *axis == engine::GamepadAxis::RightStickY) v = -v;
            input.feedGamepadAxis(*axis, v);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (auto b = gamepadButtonFromSdl(e.cbutton.button))
                input.feedGamepadButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        default: return false;
    }
}

}  // namespace app::desktop
