// A gamepad as a player holds one, through SDL's game-controller mapping (a virtual controller, the
// machine has no pad): from a fresh install it walks the menus into the tutorial with the d-pad and A
// (the focus never lands behind a modal), closes the tutorial's dialog with A, which starts the run clock,
// and drives off on the right trigger; the key hints then name the pad's buttons. And a real level with
// bends driven to its finish by the pad alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "desktop/support/GameProcess.h"
#include "desktop/support/WindowTest.h"
#include "replay/BestTimes.h"
#include "replay/ReplayFile.h"

using namespace desktop_test;

namespace {

bool orangeAt(const engine::Image& im, int x, int y) {
    const size_t i = (size_t(y) * im.width + x) * 4;
    const int r = im.rgba[i], g = im.rgba[i + 1], b = im.rgba[i + 2];
    return r > 180 && g > 90 && g < 200 && b < 90;
}

float orangeShare(const engine::Image& im, int x0, int y0, int x1, int y1) {
    int hits = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++total) hits += orangeAt(im, x, y) ? 1 : 0;
    return total ? float(hits) / float(total) : 0;
}

// Privacy: past READ THE POLICY to ACCEPT; the daily prize claimed and closed; PLAY; NORMAL; SELECT; on
// the level grid up to the TUTORIAL, down to BACK, right to PLAY. Then the dialog's CONTINUE.
constexpr const char* kWalk =
    "right:300,right:310,a:320,a:350,a:380,a:410,a:440,a:470,a:500,up:530,up:540,up:550,up:560,a:570,"
    "down:600,down:610,down:620,down:630,right:640,a:650,a:1250";

TEST(DesktopPadTest, WalksTheMenusIntoTheTutorialAndDrivesOff) {
    VirtualDisplay display;
    ASSERT_TRUE(display.running()) << display.error();
    TempDir dir("stunts-pad");
    auto run = [&](const std::string& pad, const std::string& shot) {
        return runGame({"--data-dir", ":memory:", "--frames", "1560", "--fps", "0", "--dt", "0.0166667", "--pad", pad,
                        "--screenshot", shot},
                       windowEnvironment(display));
    };
    const std::string driven = dir.path() + "/driven.png", waited = dir.path() + "/waited.png";
    const RunResult drive = run(std::string(kWalk) + ",rt:1280-1560", driven);
    ASSERT_EQ(drive.exitCode, 0) << drive.output;
    EXPECT_NE(drive.output.find("game controller: Virtual Controller"), std::string::npos) << drive.output;
    EXPECT_NE(drive.output.find("daily rewards: day 1 prize claimed"), std::string::npos) << drive.output;
    EXPECT_NE(drive.output.find("scene loaded: Env0"), std::string::npos) << "never reached the tutorial";
    EXPECT_NE(drive.output.find("run clock: started on level 0"), std::string::npos) << "the dialog stayed";

    const RunResult wait = run(kWalk, waited);
    ASSERT_EQ(wait.exitCode, 0) << wait.output;
    const auto a = readPng(driven), b = readPng(waited);
    ASSERT_TRUE(a && b);
    // Four seconds on the trigger take the car onto the first ramp's orange; standing, it sees asphalt.
    EXPECT_GT(orangeShare(*a, 300, 380, 980, 700), 0.3f) << "the trigger did not drive";
    EXPECT_LT(orangeShare(*b, 300, 380, 980, 700), 0.05f);
}

// A stick value as the pad script writes it: the autopilot's stick reads as a pad's does, a 16-bit reading
// over 32767, and the virtual pad rounds the value written back to that reading. Empty for a value no pad
// reading gives (the pad would then play something else).
std::string padValue(float v) {
    const long raw = std::lround(double(v) * 32767);
    if (float(raw) / 32767.0f != v) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(raw) / 32767);
    return text;
}

// A recorded run's inputs as a pad script, the recording's frame 0 as the pad's frame `first`: the left
// stick as recorded, the nitro key held as B. Any other input is named in `unplayable`.
std::string padScript(const game::Replay& replay, size_t first, std::string& unplayable) {
    struct Held {
        std::string value;  // as written, empty while centred or released
        size_t from = 0;
    };
    std::map<std::string, Held> held;  // by control
    std::string script;
    auto set = [&](const std::string& control, const std::string& value, size_t frame) {
        Held& h = held[control];
        if (h.value == value) return;
        if (!h.value.empty())
            script += control + (h.value == "1" && control == "b" ? "" : "=" + h.value) + ":" +
                      std::to_string(h.from + first) + "-" + std::to_string(frame + first) + ",";
        h = {value, frame};
    };
    using Kind = engine::InputEvent::Kind;
    for (size_t f = 0; f < replay.frames.size(); ++f) {
        for (const engine::InputEvent& e : replay.frames[f].events) {
            const bool stick = e.kind == Kind::GamepadAxis && (e.code == int(engine::GamepadAxis::LeftStickX) ||
                                                               e.code == int(engine::GamepadAxis::LeftStickY));
            if (stick) {
                const std::string v = padValue(e.value);
                if (v.empty())
                    unplayable += "frame " + std::to_string(f) + ": stick value " + std::to_string(e.value) +
                                  " is no pad reading; ";
                set(e.code == int(engine::GamepadAxis::LeftStickX) ? "lx" : "ly", v == "0" ? "" : v, f);
            } else if (e.kind == Kind::Key && e.code == int(engine::KeyCode::N)) {
                set("b", e.down ? "1" : "", f);
            } else if (e.kind != Kind::ScreenSize) {
                unplayable += "frame " + std::to_string(f) + ": event kind " + std::to_string(int(e.kind)) + " code " +
                              std::to_string(e.code) + "; ";
            }
        }
    }
    for (auto& [control, h] : held) set(control, "", replay.frames.size());
    return script;
}

class DesktopPadLevel : public WindowTest {
protected:
    DesktopPadLevel() : WindowTest("stunts-padlevel") {}
};

// The autopilot drives level 1 headless and its run is recorded; its stick and nitro, frame by frame, become
// a pad script, and the window plays the level on that pad alone at the same fixed frame time. Being the
// same inputs through SDL's game-controller mapping, the window's run is the recorded run: the same finish
// frame, run time and place. The pad script is made afresh from the recording on every run.
TEST_F(DesktopPadLevel, ThePadAloneDrivesLevelOneToItsFinishAsTheAutopilotDid) {
    // The autopilot's player is the window's player: the same stored settings, in a folder of its own.
    const std::string pilotData = dir_.path() + "/pilot-data", pilotRun = dir_.path() + "/pilot.replay";
    std::filesystem::copy(dataDir(), pilotData, std::filesystem::copy_options::recursive);
    const RunResult pilot = runGame(
        {"--headless", "--level", "1", "--vehicle", "0", "--autopilot", "--data-dir", pilotData, "--record", pilotRun},
        env_, 600);
    ASSERT_EQ(pilot.exitCode, 0) << pilot.output;
    std::string error;
    const auto recorded = game::readReplayFile(pilotRun, error);
    ASSERT_TRUE(recorded && recorded->result.finished) << error << pilot.output;
    ASSERT_FALSE(recorded->frames.empty());

    // Both open the level through the menu, in as many frames: the pad counts frames from the first of the
    // program, the recording from the first of the level.
    std::string unplayable;
    const std::string script = padScript(*recorded, size_t(recorded->start.time.frameCount), unplayable);
    ASSERT_TRUE(unplayable.empty()) << "the autopilot used more than a pad's stick and nitro: " << unplayable;
    char dt[32];
    std::snprintf(dt, sizeof dt, "%.9g", double(recorded->frames.front().unscaledDelta));
    const std::string padRun = dir_.path() + "/pad.replay", shot = dir_.path() + "/finish.png";
    const int frames = int(recorded->result.finishFrame) + 720;  // and the completion panel
    const RunResult played =
        runGame(gameArgs({"--fps", "0", "--dt", dt, "--level", "1", "--vehicle", "0", "--pad", script, "--record",
                          padRun, "--frames", std::to_string(frames), "--screenshot", shot}),
                env_, 900);
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("game controller: Virtual Controller"), std::string::npos) << played.output;
    const auto driven = game::readReplayFile(padRun, error);
    ASSERT_TRUE(driven && driven->result.finished) << "the pad did not reach the finish: " << error;
    EXPECT_EQ(driven->result.finishFrame, recorded->result.finishFrame);
    EXPECT_EQ(driven->result.finishTime, recorded->result.finishTime);
    EXPECT_EQ(driven->result.position, recorded->result.position);
    // The player's first finish of the level is their best, with the recorded time.
    const std::string best = "replay: new best " +
                             game::best::format(game::best::toMilliseconds(recorded->result.finishTime)) +
                             " for level 1 with vehicle 0";
    EXPECT_NE(played.output.find(best), std::string::npos) << best << "\n" << played.output;
    // And the completion panel says so: its green NEW BEST beside the time.
    const auto panel = readPng(shot);
    ASSERT_TRUE(panel);
    EXPECT_GT(share(*panel, 820, 138, 1000, 172, [](Rgb c) { return c.g > 0.5f && c.r < 0.35f && c.b < 0.45f; }), 0.5f)
        << "no completion panel with NEW BEST in " << shot;
}

}  // namespace
