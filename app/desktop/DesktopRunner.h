#pragma once
// Runs the game in a window at real frame times until it is closed (or for --frames frames), with the
// screenshot and the frame-time figures the options ask for.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/desktop/DesktopOptions.h"
#include "app/headless/Options.h"

namespace engine {
class Engine;
}

namespace app::desktop {

// Called before each frame (the autopilot works the controls there).
using FrameHook = std::function<void(engine::Engine&)>;

// A run that is watched, not played (a replay): how it opens, and each frame's time and input. The
// window's own keys, pointer and size do not reach the game meanwhile; closing the window still ends it.
struct Playback {
    std::function<bool(engine::Engine&)> open;
    // Feeds the frame's input and gives its time; nullopt once the recording is over (the game then runs on
    // at real time and, a moment later, the end panel comes up and takes the window's input; closing it
    // ends the run).
    std::function<std::optional<float>(engine::Engine&)> frame;
    // Once the recording is over: what the panel it ends on says (a line on the run and how it went).
    std::function<std::string()> ending;
    std::shared_ptr<void> state;  // what the three above share
};

// `--replay FILE` in the window: nullopt (logged) for a file that cannot be played here.
[[nodiscard]] std::optional<Playback> replayPlayback(const RunOptions& options);

// `options.level` plays that level (and `options.vehicle`) as the menus would store it. 0 after a normal
// end; 2 when the first scene cannot be loaded or the screenshot cannot be written; nothing when no
// window could be opened (logged), and the caller runs headless instead.
[[nodiscard]] std::optional<int> runDesktop(const RunOptions& options, const DesktopOptions& desktop,
                                            const FrameHook& beforeFrame = {}, const Playback* playback = nullptr);

// Frame times of a run. The first frame is left out: it pays for shader compilation and first uploads.
class FrameTimes {
public:
    void add(double seconds);
    [[nodiscard]] int count() const noexcept { return count_; }
    [[nodiscard]] double average() const noexcept { return count_ ? total_ / count_ : 0; }
    [[nodiscard]] double worst() const noexcept { return worst_; }
    // "frames: 599, average 12.34 ms (81.0 fps), worst 20.10 ms"
    [[nodiscard]] std::string summary() const;

private:
    int seen_ = 0;
    int count_ = 0;
    double total_ = 0;
    double worst_ = 0;
};

}  // namespace app::desktop
