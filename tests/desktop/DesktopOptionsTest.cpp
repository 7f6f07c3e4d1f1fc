// The window's switches: taken out of the command line (the rest is left for the shared parser),
// checked, and the scripted keys read.
#include <gtest/gtest.h>

#include "app/desktop/DesktopOptions.h"

using namespace app::desktop;
using engine::KeyCode;

namespace {

TEST(DesktopOptionsTest, TakesItsSwitchesAndLeavesTheRest) {
    // The window's switches are interleaved with the shared parser's, and with values between
    // them, so the test also shows that taking a switch out removes its value and keeps the order
    // of what stays.
    std::vector<std::string> args{"--scene", "menu",       "--screenshot", "out.png",   "--frames", "90",
                                  "--stats", "--window",   "800x600",      "--quality", "2",        "--fps",
                                  "0",       "--no-vsync", "--dt",         "0.02"};
    std::string error;
    const auto o = takeDesktopOptions(args, error);
    ASSERT_TRUE(o) << error;
    // --dt is the shared parser's; the window only learns that frames advance the game by it.
    EXPECT_EQ(args, (std::vector<std::string>{"--scene", "menu", "--frames", "90", "--dt", "0.02"}));
    EXPECT_TRUE(o->fixedFrameTime);
    EXPECT_EQ(o->screenshot, "out.png");
    EXPECT_TRUE(o->stats);
    // Unlike --screenshot, --frames stays in args with its 90: only its presence is noted here.
    EXPECT_TRUE(o->framesGiven);
    EXPECT_EQ(o->width, 800);
    EXPECT_EQ(o->height, 600);
    EXPECT_EQ(o->quality, 2);
    EXPECT_EQ(o->frameCap, 0);
    EXPECT_FALSE(o->vsync);
    // Names only, without values, in command-line order. --frames and --dt are absent although
    // they set framesGiven and fixedFrameTime, because they were left in args.
    EXPECT_EQ(o->given,
              (std::vector<std::string>{"--screenshot", "--stats", "--window", "--quality", "--fps", "--no-vsync"}))
        << "kept so that a run without the window can say what it ignores";

    // A switch the window doesn't know is no error: it passes through untouched, and the fields
    // keep their defaults, such as a frame cap of 60 against the explicit 0 above.
    std::vector<std::string> none{"--headless"};
    const auto defaults = takeDesktopOptions(none, error);
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->framesGiven);
    EXPECT_FALSE(defaults->fixedFrameTime);
    EXPECT_EQ(defaults->frameCap, 60);
    EXPECT_EQ(none, std::vector<std::string>{"--headless"});
    EXPECT_TRUE(defaults->given.empty());
}

TEST(DesktopOptionsTest, RefusesBadValuesWithAReason) {
    // Each case pairs a command line with a fragment its message must contain. The first is well
    // formed and fails only because --frames is missing; "w:5-5" fails because the range would
    // hold the key for no frame.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--screenshot", "a.png"}, "needs --frames"},
        {{"--screenshot"}, "needs a value"},
        {{"--window", "800"}, "WIDTHxHEIGHT"},
        {{"--window", "10x10"}, "WIDTHxHEIGHT"},
        {{"--quality", "3"}, "0, 1 or 2"},
        {{"--fps", "-1"}, "--fps"},
        {{"--keys", "w"}, "KEY:FRAME"},
        {{"--keys", "warp:1-2"}, "unknown key"},
        {{"--keys", "w:5-5"}, "FROM < TO"},
    };
    for (const auto& c : cases) {
        // The call edits its vector in place and the cases are const, so each works on a copy.
        std::vector<std::string> args = c.args;
        // Fresh for each case, so a message left by an earlier one can't satisfy the check.
        std::string error;
        EXPECT_FALSE(takeDesktopOptions(args, error)) << c.args[0];
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(DesktopOptionsTest, KeyScriptsHoldAndTapKeysByFrame) {
    std::string error;
    const auto keys = parseKeyScript("w:0-120,Space:60-90,c:100,UpArrow:5-6", error);
    ASSERT_TRUE(keys) << error;
    // Stops the test here if the count is wrong, since the indexing below is unchecked.
    ASSERT_EQ(keys->size(), 4u);
    EXPECT_EQ((*keys)[0].key, KeyCode::W);
    EXPECT_EQ((*keys)[0].downFrame, 0);
    EXPECT_EQ((*keys)[0].upFrame, 120);
    EXPECT_EQ((*keys)[1].key, KeyCode::Space);
    EXPECT_EQ((*keys)[2].key, KeyCode::C);
    EXPECT_EQ((*keys)[2].upFrame, 101);  // a tap lasts one frame
    EXPECT_EQ((*keys)[3].key, KeyCode::UpArrow);
    // An empty script is valid and gives an empty list, not a refusal.
    EXPECT_TRUE(parseKeyScript("", error)->empty());
}

}  // namespace

namespace {

TEST(DesktopOptionsTest, ReadsThePadScript) {
    using C = ScriptedPad::Control;
    std::string error;
    const auto pad = parsePadScript("rt:0-300,lx=-0.5:100-140,a:20,up:7", error);
    ASSERT_TRUE(pad) << error;
    ASSERT_EQ(pad->size(), 4u);
    EXPECT_EQ((*pad)[0].control, C::RightTrigger);
    // "rt:0-300" gives no value, so it defaults to 1, fully pressed.
    EXPECT_EQ((*pad)[0].value, 1.0f);
    EXPECT_EQ((*pad)[1].control, C::LeftX);
    // Exact comparison works because -0.5 has an exact float representation.
    EXPECT_EQ((*pad)[1].value, -0.5f);
    EXPECT_EQ((*pad)[1].upFrame, 140);
    EXPECT_EQ((*pad)[2].control, C::A);
    EXPECT_EQ((*pad)[2].upFrame, 21) << "a tap lasts one frame";
    EXPECT_FALSE((*pad)[2].isAxis());
    EXPECT_EQ((*pad)[3].control, C::Up);
    // Each script breaks one rule: "lx=2:1-3" has a valid frame range, so only its value is
    // refused, while "a" lacks the frame altogether.
    const struct {
        const char* script;
        const char* says;
    } bad[] = {{"z:1", "unknown control 'z'"},
               {"lx=2:1-3", "a value from -1 to 1"},
               {"a:5-5", "FROM < TO"},
               {"a", "is not CONTROL:FRAME"}};
    for (const auto& b : bad) {
        EXPECT_FALSE(parsePadScript(b.script, error)) << b.script;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.script << ": " << error;
    }
}

}  // namespace
