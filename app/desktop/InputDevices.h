#pragma once
// Turns SDL's device events into the engine's input feed: keys by their key codes (the game reads
// W A S D, the arrows, Space, N, C, Return, Escape), the mouse and touches as pointers, and game
// controllers as the gamepad axes and buttons. On the phone platform the mouse stands in for a finger,
// so the on-screen pedals and the steering wheel are played exactly as on a phone.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include "engine/input/InputSystem.h"
#include "engine/input/KeyCode.h"

namespace app::desktop {

// The engine key for an SDL key, nothing for keys the game has no code for.
[[nodiscard]] std::optional<engine::KeyCode> keyCodeFromSdl(SDL_Keycode key);
// The SDL key that gives an engine key (scripted input goes through SDL's queue like a real key).
[[nodiscard]] std::optional<SDL_Keycode> sdlKeyFromKeyCode(engine::KeyCode key);
// Engine gamepad button numbers for SDL's controller buttons (a standard pad's order).
[[nodiscard]] std::optional<int> gamepadButtonFromSdl(int button);

class InputDevices {
public:
    InputDevices();
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;
    ~InputDevices();

    // Window points to drawable pixels: SDL reports pointers in points, the engine wants pixels.
    void setScreen(engine::Vec2 windowPoints, engine::Vec2 drawablePixels);
    // Mouse as a finger (phone platform) or as the mouse.
    void setMouseIsFinger(bool on) noexcept { mouseIsFinger_ = on; }

    // Feeds one event; false when it is not an input event.
    bool handle(const SDL_Event& event, engine::InputSystem& input);

private:
    [[nodiscard]] engine::Vec2 toPixels(float x, float y) const;
    int fingerSlot(SDL_FingerID finger, bool allocate);

    engine::Vec2 window_{1280, 720};
    engine::Vec2 drawable_{1280, 720};
    bool mouseIsFinger_ = false;
    bool mouseFingerDown_ = false;
    std::map<SDL_FingerID, int> fingers_;  // SDL's ids are large; the game sees small ones, reused
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

}  // namespace app::desktop
