// The editor's model: edits in order, undo and redo back and forth, the start and finish kept.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "course/CourseEditor.h"

namespace {

using course::CourseEditor;
using course::PieceType;

const course::Piece& entry(const std::string& label) {
    for (const auto& e : course::palette()) {
        if (e.label == label) return e.piece;
    }
    ADD_FAILURE() << "no palette entry " << label;
    return course::palette().front().piece;
}

std::string types(const CourseEditor& editor) {
    std::string out;
    for (const auto& p : editor.course().pieces) out += std::string(course::pieceTypeName(p.type)) + " ";
    return out;
}

TEST(CourseEditor, EditsUndoAndRedo) {
    CourseEditor editor("Edits");
    struct Step {
        const char* edit;
        bool changes;
        const char* pieces;
    };
    const Step steps[] = {
        {"place ROAD", true, "start straight finish "},
        {"place BEND R", true, "start straight bend finish "},
        {"rotate", true, "start straight bend finish "},
        {"place CHECKPOINT", true, "start straight bend checkpoint finish "},
        {"rotate", false, "start straight bend checkpoint finish "},  // a gate has no way to turn
        {"delete", true, "start straight bend finish "},
        {"delete", true, "start straight finish "},
        {"undo", true, "start straight bend finish "},
        {"undo", true, "start straight bend checkpoint finish "},
        {"redo", true, "start straight bend finish "},
        {"select 0", false, "start straight bend finish "},
        {"delete", false, "start straight bend finish "},  // the start stays
        {"place JUMP", true, "start jump straight bend finish "},
        {"select 4", false, "start jump straight bend finish "},
        {"delete", false, "start jump straight bend finish "},              // so does the finish
        {"place ROAD", true, "start jump straight bend straight finish "},  // before the finish
    };
    for (const auto& s : steps) {
        const std::string edit = s.edit;
        bool changed = false;
        if (edit.rfind("place ", 0) == 0) changed = editor.place(entry(edit.substr(6)));
        if (edit == "rotate") changed = editor.rotate();
        if (edit == "delete") changed = editor.remove();
        if (edit == "undo") changed = editor.undo();
        if (edit == "redo") changed = editor.redo();
        if (edit.rfind("select ", 0) == 0) editor.select(std::stoi(edit.substr(7)));
        EXPECT_EQ(changed, s.changes) << edit;
        EXPECT_EQ(types(editor), s.pieces) << edit;
    }
    EXPECT_DOUBLE_EQ(editor.course().pieces[3].angle, -45);  // the bend was turned left, and stayed so
}

TEST(CourseEditor, AnEditUnvalidatesAndACheckNamesTheFault) {
    CourseEditor editor("Check");
    editor.place(entry("ROAD"));
    editor.setAuthorRun({12.5, "AAAA"});
    EXPECT_TRUE(editor.validated());
    EXPECT_FALSE(editor.check().has_value());
    editor.place(entry("DESCENT"));  // from the ground: down into it
    EXPECT_FALSE(editor.validated());
    const auto fault = editor.check();
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->text(), "piece 2 (descend), field \"rise\": goes 3 m below the ground");
    editor.undo();
    EXPECT_FALSE(editor.check().has_value());
}

}  // namespace

// A click in the view picks the piece whose end lies nearest under it: from above, from the side at a
// slant, a click between two ends, one too far from any, and an end behind the eye.
TEST(CourseEditor, AClickInTheViewPicksThePieceEndNearestItsRay) {
    const std::vector<course::Point> ends = {{0, 0, 0}, {0, 0, 40}, {20, 3, 70}, {20, 3, 120}};
    const struct {
        course::Point origin, direction;
        int picked;
    } cases[] = {
        {{0, 100, 40}, {0, -1, 0}, 1},      // straight down onto the second end
        {{21.5, 100, 118}, {0, -1, 0}, 3},  // a little beside the last one
        {{-60, 63, 70}, {80, -60, 0}, 2},   // slanting in from the side, through (20, 3, 70)
        {{0, 100, 20}, {0, -1, 0}, -1},     // halfway between two ends: nearer none than the reach
        {{20, 3, 200}, {0, 0, 1}, -1},      // looking away: every end is behind the eye
        {{0, 50, -50}, {0, -50, 50}, 0},    // along a line through the first and on: the nearer
    };
    for (const auto& c : cases) {
        EXPECT_EQ(course::pieceNearRay(ends, c.origin, c.direction, 8), c.picked)
            << "from (" << c.origin[0] << ", " << c.origin[1] << ", " << c.origin[2] << ")";
    }
}
