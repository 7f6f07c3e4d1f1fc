// Course files driven by the built game, headless: a course laid through the editor's model and completed by
// the autopilot, and `--verify-course` on a proven course, a changed one, an unproven one and a broken one.
#include "E2eSupport.h"

#include <fstream>
#include <string>

#include "app/headless/CourseRun.h"
#include "course/Base64.h"
#include "course/CourseEditor.h"
#include "course/CourseReader.h"
#include "replay/ReplayFile.h"

namespace e2e {
namespace {

// Lays one course through the editor, writes it to a temporary file and hands that file to the
// built game as a separate process, judging the outcome by exit code and printed text. entry() and
// editedCourse() make the course and write() stores it; both tests start from these. The first
// test drives the course on autopilot. The second records such a drive, reads the replay back, and
// then puts it as the author's run into altered copies of the same course, so the recording has to
// succeed before the copies can be made.
const course::Piece& entry(const std::string& label) {
    for (const auto& e : course::palette()) {
        if (e.label == label) return e.piece;
    }
    // The function returns a reference, so an unknown label cannot yield nothing: the test is
    // marked as failed and goes on with the first palette entry.
    ADD_FAILURE() << "no palette entry " << label;
    return course::palette().front().piece;
}

// Thirty-odd edits of every kind, as a player lays a course: some pieces tried and taken back.
course::Course editedCourse() {
    course::CourseEditor editor("Edited");
    int edits = 0;
    // These wrappers add up what the editor's calls return, so an edit that comes back as zero is
    // missing from the count checked at the end.
    auto place = [&](const char* label) { edits += editor.place(entry(label)); };
    auto rotate = [&] { edits += editor.rotate(); };
    auto remove = [&] { edits += editor.remove(); };
    auto undo = [&] { edits += editor.undo(); };
    auto redo = [&] { edits += editor.redo(); };
    place("LONG ROAD");
    place("BEND R");
    rotate();  // left after all
    place("ROAD");
    place("CHECKPOINT");
    place("FLIGHT");
    remove();  // no flight
    place("JUMP");
    place("TIGHT R");
    // The first undo takes back the tight bend and the second the jump, so the single redo
    // restores the jump and leaves the bend out.
    undo();
    undo();
    redo();  // the jump back
    place("ROAD");
    place("NITRO");
    place("BEND R");
    place("TIGHT L");
    remove();
    place("ROAD");
    place("CHECKPOINT");
    place("KICKER");
    rotate();  // a gap to jump
    rotate();  // a kicker again
    place("LONG ROAD");
    place("CLIMB");
    place("LONG ROAD");
    place("DESCENT");
    undo();
    redo();
    place("ROAD");
    place("BOOST");
    place("BEND L");
    undo();
    place("BEND R");
    place("CHECKPOINT");
    place("STAR");
    place("ROAD");
    // The script above makes 36 calls, so the limit of 30 leaves a little room for edits that
    // count nothing.
    EXPECT_GE(edits, 30);
    // check() holds a value when something is wrong with the course; the message is built on
    // failure alone, when there is a value to read.
    EXPECT_FALSE(editor.check().has_value()) << editor.check()->text();
    return editor.course();
}

void write(const std::filesystem::path& file, const course::Course& c) {
    std::string error;
    // ASSERT_TRUE needs a void function and returns from this one alone: the calling test carries
    // on after a failed write, with the failure recorded.
    ASSERT_TRUE(course::writeCourseFile(file, c, error)) << error;
}

TEST(CourseRun, AutopilotCompletesACourseLaidInTheEditor) {
    TempDir dir("course-edited");
    const auto file = dir.path() / "courses" / "Edited.course";
    // TempDir makes just its own folder, so writing here also relies on the "courses" subfolder
    // being created on the way.
    write(file, editedCourse());
    const GameRun run = runGame("--headless --course " + file.string() + " --autopilot --vehicle 0");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("autopilot summary: completed"), std::string::npos) << run.output;
    // editedCourse() places three checkpoints and takes none of them back, hence 3 of 3.
    EXPECT_NE(run.output.find("checkpoint 3 of 3"), std::string::npos) << run.output;
}

TEST(CourseRun, VerifyCourseProvesTheAuthorRun) {
    TempDir dir("course-verify");
    course::Course c = editedCourse();
    const auto file = dir.path() / "Proven.course";
    const auto replayFile = dir.path() / "author.replay";
    write(file, c);
    const GameRun drive =
        runGame("--headless --course " + file.string() + " --autopilot --record " + replayFile.string());
    ASSERT_EQ(drive.exitCode, 0) << drive.output;
    std::string error;
    const auto replay = game::readReplayFile(replayFile, error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->course, "Edited") << "the replay's header names its course";
    // Without its course a course's run is no level's: refused, saying where it is checked.
    const GameRun alone = runGame("--headless --verify-replay " + replayFile.string());
    EXPECT_EQ(alone.exitCode, 2) << alone.output;
    EXPECT_NE(alone.output.find("is a run of course Edited: --verify-course checks it"), std::string::npos)
        << alone.output;
    std::ifstream in(replayFile, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration; the binary mode above keeps the replay's bytes unaltered.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    struct Case {
        const char* what;
        int exitCode;
        const char* says;
    };
    // Exit code 1 stands for a course that was read but is not proven, 2 for one refused because
    // of a faulty piece.
    const Case cases[] = {
        {"proven", 0, "course Edited verified"},
        {"unproven", 1, "is not validated"},
        {"changed after", 1, "the author's replay does not prove it"},
        {"time claimed", 1, "the file says the author took"},
        {"renamed", 1, "the author's replay does not prove it: it is a run of course Edited"},
        {"broken", 2, "piece 1 (jump), field \"gap\": 30 m is too wide to jump"},
    };
    for (const auto& k : cases) {
        const std::string what = k.what;
        // Every case starts from a fresh copy, so no change carries over to the next.
        course::Course variant = c;
        if (what != "unproven")
            variant.author = course::AuthorRun{replay->result.finishTime, course::encodeBase64(bytes)};
        if (what == "changed after") variant.pieces[1].length += 30;
        // The replay stays as recorded and the claimed time drops by one, so the two disagree. The
        // author run is set here, since just the unproven case goes without it.
        if (what == "time claimed") variant.author->time -= 1;
        if (what == "renamed") variant.name = "Renamed";
        // The second piece becomes a jump whose 30 m gap the message must name. Writing the file
        // has to succeed all the same, as the refusal is expected from the game's run.
        if (what == "broken") {
            variant.pieces[1].type = course::PieceType::Jump;
            variant.pieces[1].length = 8;
            variant.pieces[1].rise = 1.6;
            variant.pieces[1].gap = 30;
        }
        write(file, variant);
        const GameRun run = runGame("--headless --verify-course " + file.string());
        EXPECT_EQ(run.exitCode, k.exitCode) << what << "\n" << run.output;
        EXPECT_NE(run.output.find(k.says), std::string::npos) << what << "\n" << run.output;
    }
}

}  // namespace
}  // namespace e2e
