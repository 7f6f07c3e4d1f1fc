#pragma once
// The scripted gamepad of `--pad`: a virtual controller attached to SDL, whose buttons and axes are set
// by frame number before the frame's events are polled, so what it does reaches the game through SDL's
// game-controller mapping and the same events a real pad sends.

#include <vector>

#include "app/desktop/DesktopOptions.h"

struct _SDL_Joystick;

namespace app::desktop {

class VirtualPad {
public:
    explicit VirtualPad(std::vector<ScriptedPad> script);
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    ~VirtualPad();

    // Before the frame's events are polled.
    void play(int frame);

private:
    std::vector<ScriptedPad> script_;
    _SDL_Joystick* joystick_ = nullptr;
    int device_ = -1;
};

}  // namespace app::desktop
