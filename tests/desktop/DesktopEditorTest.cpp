// The course editor in the window, played with the mouse and the keys (xdotool) in a virtual display: from
// the menu's EDITOR button, a piece from the bar, one chosen by key and placed by a click in the view, a test
// drive by keys from the start to the finish (a straight course, so holding the throttle is the whole
// drive), which validates it; saved, then edited and opened again from OPEN's list of files. Then shared
// through a real stunts-records, found in BROWSE's list and downloaded from it into the data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "desktop/support/LocalRecords.h"
#include "desktop/support/WindowTest.h"
#include "engine/storage/SettingsStore.h"

using namespace desktop_test;

namespace {

class DesktopEditor : public WindowTest {
protected:
    DesktopEditor() : WindowTest("stunts-editor") {}
    std::string file(const std::string& relative) const {
        std::ifstream in(dir_.path() + "/" + relative);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // After a test drive has begun: the throttle held by key until the author reaches the finish, which
    // validates the course, and the editor is back.
    void driveToTheFinish(BackgroundGame& game) {
        ASSERT_TRUE(game.waitFor("scene loaded: MyCourseEnv (additive)", 30)) << game.output();
        pause(2);
        ASSERT_EQ(xdotool({"keydown", "Up"}), 0);
        const bool validated = game.waitFor("editor: VALIDATED: the author reached the finish", 60);
        xdotool({"keyup", "Up"});
        ASSERT_TRUE(validated) << game.output();
        ASSERT_TRUE(game.waitFor("scene loaded: Editor", 30)) << game.output();
        pause(1);
    }
};

TEST_F(DesktopEditor, LayDriveToTheFinishSaveAndOpen) {
    BackgroundGame game(gameArgs(), env_, dir_.path() + "/game.txt");
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(game.waitFor("scene loaded: menu", 60)) << game.output();
    pause(1.5);
    click(220, 390);  // EDITOR
    ASSERT_TRUE(game.waitFor("scene loaded: Editor", 30)) << game.output();
    pause(1);
    click(219, 637);  // LONG ROAD from the bar
    ASSERT_TRUE(game.waitFor("editor: placed LONG ROAD", 10)) << game.output();
    key("1");  // the bar's first piece, ROAD
    ASSERT_TRUE(game.waitFor("editor: chosen: ROAD", 10)) << game.output();
    // The top-down view stands over the selected piece's end: a click there places ROAD after it.
    click(640, 360);
    ASSERT_TRUE(game.waitFor("editor: placed ROAD", 10)) << game.output();
    click(480, 30);  // VIEW: the orbit view
    ASSERT_TRUE(game.waitFor("editor: orbit view", 10)) << game.output();

    key("t");  // drive from the start
    ASSERT_NO_FATAL_FAILURE(driveToTheFinish(game));

    key("F5");  // save
    ASSERT_TRUE(game.waitFor("editor: saved", 10)) << game.output();
    const std::string saved = file("data/courses/MyCourse.course");
    EXPECT_NE(saved.find("\"author\""), std::string::npos) << saved;
    // LONG ROAD from the bar and ROAD from the click, between the start and the finish.
    size_t straights = 0;
    for (size_t at = saved.find("\"straight\""); at != std::string::npos; at = saved.find("\"straight\"", at + 1))
        ++straights;
    EXPECT_EQ(straights, 2u) << saved;

    key("Delete");  // the road goes, and the course is no longer the one driven
    ASSERT_TRUE(game.waitFor("editor: deleted", 10)) << game.output();
    click(904, 30);  // OPEN: the list of course files
    ASSERT_TRUE(game.waitFor("editor: open: pick a course (1 in", 10)) << game.output();
    click(640, 175);  // its first (and newest) file: the saved one back
    ASSERT_TRUE(game.waitFor("editor: opened", 10)) << game.output();
    click(798, 30);  // SAVE again: the same course, still validated
    ASSERT_TRUE(game.waitFor("(validated)", 10)) << game.output();
    EXPECT_EQ(file("data/courses/MyCourse.course"), saved);
    EXPECT_EQ(game.output().find("error"), std::string::npos) << game.output();

    // The drive was a trial: the player's coins are as they were.
    key("Escape");  // back to the menu
    ASSERT_TRUE(game.waitFor("scene loaded: menu", 30)) << game.output();
    engine::SettingsStore store;
    store.open(dir_.path() + "/data");
    EXPECT_EQ(store.getInt("Coins", -1), 2000);
}

TEST_F(DesktopEditor, ShareACourseAndDownloadItFromTheSharedList) {
    const LocalRecords records(dir_.path());
    ASSERT_GT(records.port(), 0) << "stunts-records did not start";
    BackgroundGame game(gameArgs({"--records", records.url()}), env_, dir_.path() + "/game.txt");
    ASSERT_TRUE(game.running());
    ASSERT_TRUE(game.waitFor("scene loaded: menu", 60)) << game.output();
    pause(1.5);
    click(220, 390);  // EDITOR
    ASSERT_TRUE(game.waitFor("scene loaded: Editor", 30)) << game.output();
    pause(1);
    click(1010, 30);  // SHARE before it is driven
    ASSERT_TRUE(game.waitFor("editor: cannot share it yet: drive it from the start to the finish first", 10))
        << game.output();
    click(219, 637);  // LONG ROAD from the bar
    ASSERT_TRUE(game.waitFor("editor: placed LONG ROAD", 10)) << game.output();
    key("t");
    ASSERT_NO_FATAL_FAILURE(driveToTheFinish(game));

    click(1010, 30);  // SHARE: uploaded, then proven by the server's verifier and listed
    ASSERT_TRUE(game.waitFor("editor: SHARED MyCourse: proven and listed for others", 120))
        << game.output() << file("records.log");
    click(1116, 30);  // BROWSE: the newest shared courses
    ASSERT_TRUE(game.waitFor("editor: SHARED COURSES: 1", 30)) << game.output();
    pause(1);
    click(640, 198);  // the list's first course: downloaded into courses/ and opened
    ASSERT_TRUE(game.waitFor("editor: opened", 30)) << game.output();
    const std::string downloaded = file("data/courses/MyCourse.course");
    EXPECT_NE(downloaded.find("\"author\""), std::string::npos) << downloaded;
    EXPECT_NE(game.output().find("records: course MyCourse downloaded into"), std::string::npos) << game.output();
}

}  // namespace
