#pragma once
// The switches of the window. They are taken out of the command line before the shared options are
// read, so the headless runner's parser never needs to know them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/KeyCode.h"

namespace app::desktop {

// Keys pressed by frame number, for tests and demos: "w:0-120,space:60-90,c:100" holds W from frame 0
// to 120, Space from 60 to 90 and taps C at frame 100. Names as engine::keyCodeFromName reads them.
struct ScriptedKey {
    engine::KeyCode key;
    int downFrame;
    int upFrame;  // after downFrame
};
[[nodiscard]] std::optional<std::vector<ScriptedKey>> parseKeyScript(const std::string& text, std::string& error);

// A gamepad played by frame number, through a virtual controller SDL maps like a real one (tests and demos
// on a machine without one): "rt:0-300,lx=-0.5:100-140,a:20" holds the right trigger from frame 0 to 300,
// the left stick half left from 100 to 140 and taps A at 20. Buttons a b x y back start lb rb ls rs up down
// left right; axes lx ly rx ry (-1..1, +y up) and lt rt (0..1), at full push unless "=VALUE" says.
struct ScriptedPad {
    enum class Control {
        A,
        B,
        X,
        Y,
        Back,
        Start,
        LeftBumper,
        RightBumper,
        LeftStick,
        RightStick,
        Up,
        Down,
        Left,
        Right,
        LeftX,
        LeftY,
        RightX,
        RightY,
        LeftTrigger,
        RightTrigger
    };
    Control control;
    float value;  // axes only
    int downFrame;
    int upFrame;
    [[nodiscard]] bool isAxis() const noexcept { return control >= Control::LeftX; }
};
[[nodiscard]] std::optional<std::vector<ScriptedPad>> parsePadScript(const std::string& text, std::string& error);

struct DesktopOptions {
    std::filesystem::path screenshot;  // written after the last frame
    bool stats = false;                // print the average and worst frame time at the end
    bool framesGiven = false;          // --frames was given: the window closes after them
    bool fixedFrameTime = false;       // --dt was given: frames advance the game by it, not by the clock
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int frameCap = 60;          // frames a second at most; 0 leaves it to vsync or nothing
    int quality = 1;            // 0 low (no multisampling), 1 medium (2x), 2 high (4x)
    bool qualityGiven = false;  // --quality wins over the stored choice, for this run only
    bool instancing = true;
    std::vector<ScriptedKey> keys;
    std::vector<ScriptedPad> pad;
    std::vector<std::string> given;  // the window's switches on the command line, for reporting them when unused
};

// Removes the window's switches from `args`; nullopt with `error` set for a bad value.
[[nodiscard]] std::optional<DesktopOptions> takeDesktopOptions(std::vector<std::string>& args, std::string& error);
[[nodiscard]] std::string desktopUsage();
// A run without the window says which of its switches it ignores, one warning.
void reportWindowSwitchesIgnored(const DesktopOptions& desktop);

// True when SDL can open a real window: an X11 or Wayland display is there. SDL's off-screen driver
// does not count unless SDL_VIDEODRIVER asks for it by name. Needs no SDL: the game asks it before it
// hands over to the window program.
[[nodiscard]] bool displayAvailable();

}  // namespace app::desktop
