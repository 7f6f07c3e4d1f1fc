// The run clock in the window, with a gamepad (SDL's virtual controller, its right trigger held from the
// first frame) driving a course to its finish: the course is laid in the editor with the mouse and keys
// and test-driven on the pad. The frames run at a fixed frame time, so the time from the frame that gave the
// player control to the finish's frame is the driving time; the author's run kept in the course must say
// the same within one frame.
#include <cmath>
#include <string>

#include "course/Base64.h"
#include "course/CourseReader.h"
#include "desktop/support/WindowTest.h"
#include "replay/ReplayFile.h"

using namespace desktop_test;

namespace {

constexpr double kFrame = 1.0 / 60;

class DesktopRunClock : public WindowTest {
protected:
    DesktopRunClock() : WindowTest("stunts-clock") {}
};

// The frame of the recording at which the last run's clock started, from the game's log.
int clockFrame(const std::string& log) {
    const std::string mark = " at recorded frame ";
    const size_t at = log.rfind(mark);
    return at == std::string::npos ? -1 : std::stoi(log.substr(at + mark.size()));
}

TEST_F(DesktopRunClock, ThePadDrivesACourseToTheFinishAndTheRecordedTimeIsTheDrivingTime) {
    BackgroundGame game(gameArgs({"--fps", "0", "--dt", "0.0166667", "--pad", "rt:1-2000000"}), env_,
                        dir_.path() + "/game.txt");
    ASSERT_TRUE(game.waitFor("scene loaded: menu", 60)) << game.output();
    EXPECT_NE(game.output().find("game controller: Virtual Controller"), std::string::npos) << game.output();
    pause(1.5);
    click(220, 390);  // EDITOR
    ASSERT_TRUE(game.waitFor("scene loaded: Editor", 30)) << game.output();
    pause(1);
    click(219, 637);  // LONG ROAD from the bar
    ASSERT_TRUE(game.waitFor("editor: placed LONG ROAD", 10)) << game.output();
    key("t");  // drive from the start: the trigger is held, so the pad drives from the moment of control
    ASSERT_TRUE(game.waitFor("scene loaded: MyCourseEnv (additive)", 30)) << game.output();
    ASSERT_TRUE(game.waitFor("editor: VALIDATED: the author reached the finish", 120)) << game.output();
    ASSERT_TRUE(game.waitFor("run clock: started on level", 1)) << game.output();
    const int control = clockFrame(game.output());
    ASSERT_GE(control, 0) << game.output();
    ASSERT_TRUE(game.waitFor("scene loaded: Editor", 30)) << game.output();
    pause(1);
    key("F5");  // save, with the author's run
    ASSERT_TRUE(game.waitFor("editor: saved", 10)) << game.output();

    std::string error;
    const auto course = course::readCourseFile(dataDir() + "/courses/MyCourse.course", error);
    ASSERT_TRUE(course && course->author) << error;
    const auto bytes = course::decodeBase64(course->author->replay);
    ASSERT_TRUE(bytes);
    const auto replay = game::decodeReplay(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), error);
    ASSERT_TRUE(replay) << error;
    ASSERT_TRUE(replay->result.finished);
    // The clock started in frame control - 1 and the finish came in frame finishFrame - 1.
    const double driving = (static_cast<int>(replay->result.finishFrame) - control) * kFrame;
    EXPECT_GT(driving, 1.0) << "the finish came before any driving";
    EXPECT_NEAR(replay->result.finishTime, driving, kFrame + 1e-6)
        << "control at recorded frame " << control << ", the finish at " << replay->result.finishFrame;
    EXPECT_NEAR(course->author->time, replay->result.finishTime, 0.001);
}

}  // namespace
