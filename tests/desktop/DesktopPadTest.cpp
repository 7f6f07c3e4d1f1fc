// A gamepad as a player holds one, through SDL's game-controller mapping (a virtual controller, the
// machine has no pad): from a fresh install it walks the menus into the tutorial with the d-pad and A
// (the focus never lands behind a modal), closes the tutorial's dialog with A, which starts the run clock,
// and drives off on the right trigger; the key hints then name the pad's buttons.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/support/GameProcess.h"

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

}  // namespace
