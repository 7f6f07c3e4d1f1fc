/*
 * Turns a list of scripted presses into state changes on a virtual SDL controller. The constructor
 * attaches and opens the device, play() applies the entries due on a given frame, and the
 * destructor takes the device down again. An open joystick_ is the sign that there is something to
 * drive: with an empty script or a failed attach it stays null and play() does nothing.
 */
#include "app/desktop/VirtualPad.h"

#include <SDL.h>

#include <cmath>
#include <string>

#include "engine/base/Log.h"

namespace app::desktop {

namespace {

using C = ScriptedPad::Control;

// Gives -1 for the stick and trigger axes, so callers check isAxis() first.
int buttonOf(C c) {
    switch (c) {
        case C::A: return SDL_CONTROLLER_BUTTON_A;
        case C::B: return SDL_CONTROLLER_BUTTON_B;
        case C::X: return SDL_CONTROLLER_BUTTON_X;
        case C::Y: return SDL_CONTROLLER_BUTTON_Y;
        case C::Back: return SDL_CONTROLLER_BUTTON_BACK;
        case C::Start: return SDL_CONTROLLER_BUTTON_START;
        case C::LeftBumper: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
        case C::RightBumper: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
        case C::LeftStick: return SDL_CONTROLLER_BUTTON_LEFTSTICK;
        case C::RightStick: return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
        case C::Up: return SDL_CONTROLLER_BUTTON_DPAD_UP;
        case C::Down: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        case C::Left: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        case C::Right: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        default: return -1;
    }
}

int axisOf(C c) {
    switch (c) {
        case C::LeftX: return SDL_CONTROLLER_AXIS_LEFTX;
        case C::LeftY: return SDL_CONTROLLER_AXIS_LEFTY;
        case C::RightX: return SDL_CONTROLLER_AXIS_RIGHTX;
        case C::RightY: return SDL_CONTROLLER_AXIS_RIGHTY;
        case C::LeftTrigger: return SDL_CONTROLLER_AXIS_TRIGGERLEFT;
        case C::RightTrigger: return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        default: return -1;
    }
}

bool isTrigger(int axis) { return axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT; }

// The raw axis as the mapping reads it: sticks -32768..32767 with +y down, triggers from -32768 (released).
// Rounded, not truncated: a stick value written as raw / 32767 comes back to the game exactly.
Sint16 rawOf(int axis, float value) {
    // The full 16-bit span is used: 0 gives -32768, 0.5 gives 0 and 1 gives 32767. Values must
    // stay within 0..1 to fit Sint16.
    if (isTrigger(axis)) return static_cast<Sint16>(-32768 + std::lround(value * 65535.0f));
    // Script values have +y up, so 1 becomes -32767.
    if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) value = -value;
    return static_cast<Sint16>(std::lround(value * 32767.0f));
}

}  // namespace

VirtualPad::VirtualPad(std::vector<ScriptedPad> script) : script_(std::move(script)) {
    if (script_.empty()) return;
    // The window of a virtual display may never have the focus; the scripted pad plays regardless.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
    // If only the open fails, device_ stays valid and the destructor still detaches it.
    if (device_ < 0 || !(joystick_ = SDL_JoystickOpen(device_))) {
        engine::Log::error(std::string("pad script: no virtual gamepad: ") + SDL_GetError());
        return;
    }
    // A raw 0 is a half-pulled trigger, so both are put at -32768 before the first frame.
    for (int axis : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
        SDL_JoystickSetVirtualAxis(joystick_, axis, rawOf(axis, 0));
}

VirtualPad::~VirtualPad() {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
}

// Frames are matched by equality, so a frame number that is never passed in loses its presses and
// releases. Entries run in script order; the last one to touch a control in a frame wins.
void VirtualPad::play(int frame) {
    if (!joystick_) return;
    for (const ScriptedPad& p : script_) {
        const bool down = p.downFrame == frame;
        if (!down && p.upFrame != frame) continue;
        if (p.isAxis()) {
            const int axis = axisOf(p.control);
            // Release goes through rawOf as well: 0 centres a stick but sends a trigger to -32768.
            SDL_JoystickSetVirtualAxis(joystick_, axis, rawOf(axis, down ? p.value : 0));
        } else {
            SDL_JoystickSetVirtualButton(joystick_, buttonOf(p.control), down ? SDL_PRESSED : SDL_RELEASED);
        }
    }
}

}  // namespace app::desktop
