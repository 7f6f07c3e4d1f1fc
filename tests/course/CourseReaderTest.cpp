// The course file reader: what it refuses and how it says so, and that what it writes reads back.

#include <string>

#include <gtest/gtest.h>

#include "course/CourseReader.h"

namespace {

// Wraps piece objects in a version 1 course file. Both arguments are pasted in as they stand: the
// caller puts the commas between pieces, and extra lands right after the name, so it must begin
// with its own comma, as in , "width": 11.
std::string course(const std::string& pieces, const std::string& extra = "") {
    return R"({"version": 1, "name": "Test")" + extra + R"(, "pieces": [)" + pieces + "]}";
}

// These hold no commas of their own, so a case can join them in any order, including the wrong
// ones.
const std::string kStart = R"({"type": "start"})";
const std::string kFinish = R"({"type": "finish"})";
const std::string kRoad = R"({"type": "straight", "length": 40})";

// One file that must be refused. The label in what appears only in failure messages.
struct Refusal {
    const char* what;
    std::string text;
    const char* expected;  // the whole message, or its start
};

// Pieces are counted from 0 with the start as piece 0, so a piece placed right after kStart is
// reported as piece 1. A missing finish is reported on the last piece present, here the road at 1.
TEST(CourseReader, RefusesWithPieceAndField) {
    // The oversized case pads the text with 5u << 20 = 5,242,880 characters under a key of its
    // own, and expects the complaint about size rather than about that key. Its expected text
    // stops before the figure.
    const Refusal cases[] = {
        {"unknown piece", course(kStart + R"(, {"type": "loop"}, )" + kFinish),
         "piece 1, field \"type\": \"loop\" is not a piece"},
        {"gap too wide", course(kStart + R"(, {"type": "jump", "length": 8, "rise": 1.6, "gap": 20}, )" + kFinish),
         "piece 1 (jump), field \"gap\": 20 m is too wide to jump"},
        {"no finish", course(kStart + ", " + kRoad), "piece 1, field \"type\": the finish is not connected"},
        {"after the finish", course(kStart + ", " + kFinish + ", " + kRoad),
         "piece 2, field \"type\": nothing may follow the finish"},
        {"checkpoints out of order",
         course(kStart + R"(, {"type": "checkpoint", "order": 0}, {"type": "checkpoint", "order": 2}, )" + kFinish),
         "piece 2 (checkpoint), field \"order\": checkpoint 2 is out of order (this is checkpoint 1)"},
        {"no start", course(kRoad + ", " + kFinish), "piece 0, field \"type\": a course begins with its start"},
        {"unknown field", course(kStart + R"(, {"type": "straight", "length": 4, "colour": 1}, )" + kFinish),
         "piece 1 (straight), field \"colour\": is not a field of this piece"},
        {"out of range", course(kStart + R"(, {"type": "bend", "angle": 30, "radius": 2}, )" + kFinish),
         "piece 1 (bend), field \"radius\": 2 is out of range (10 to 300)"},
        {"below the ground", course(kStart + R"(, {"type": "descend", "length": 20, "rise": 3}, )" + kFinish),
         "piece 1 (descend), field \"rise\": goes 3 m below the ground"},
        {"wrong type", course(kStart + R"(, {"type": "straight", "length": "long"}, )" + kFinish),
         "piece 1 (straight), field \"length\": must be a number"},
        {"nesting", course(kStart + R"(, {"type": "straight", "length": [[[1]]]}, )" + kFinish),
         "course: not a course file"},
        {"oversized", course(kStart + ", " + kFinish, R"(, "pad": ")" + std::string(5u << 20, 'x') + "\""),
         "course: the file is"},
        {"not JSON", "{\"version\": 1, ", "course: not a course file"},
        {"a list", "[]", "course: a course must be a JSON object"},
        {"version", R"({"version": 2, "name": "T", "pieces": []})", "course, field \"version\": 2 is not a version"},
        {"bad name", R"({"version": 1, "name": "../x", "pieces": []})",
         "course, field \"name\": \"../x\" is not a name"},
    };
    for (const auto& c : cases) {
        auto result = course::readCourse(c.text);
        // This has to stop the test when a course is accepted, because std::get on the next line
        // would throw if the variant held a Course.
        ASSERT_TRUE(std::holds_alternative<course::CourseError>(result)) << c.what;
        const std::string text = std::get<course::CourseError>(result).text();
        // Compares only as many characters as expected has. A shorter message is taken whole by
        // substr and then simply differs.
        EXPECT_EQ(text.substr(0, std::string(c.expected).size()), c.expected) << c.what << ": " << text;
    }
}

// Reads, writes, reads and writes again, comparing the two written texts. The input itself is not
// compared, since its spacing and field order need not match the writer's.
TEST(CourseReader, WrittenCourseReadsBack) {
    const std::string text = course(kStart +
                                        R"(, {"type": "straight", "length": 40, "stars": 2, "item": "boost"},
        {"type": "bend", "angle": -45, "radius": 30, "bank": 10, "item": "star"},
        {"type": "checkpoint"}, {"type": "climb", "length": 20, "rise": 3},
        {"type": "drop", "gap": 6, "rise": 3}, {"type": "jump", "length": 8, "rise": 1.6, "gap": 6},
        {"type": "flight", "length": 9, "rise": 2, "gap": 20, "turn": true},
        {"type": "pickup", "item": "nitro", "ahead": -3}, )" +
                                        kFinish,
                                    R"(, "width": 11, "water": true, "author": {"time": 42.5, "replay": "AAEC"})");
    auto first = course::readCourse(text);
    // The streamed std::get runs only when the assertion fails, which is exactly when the variant
    // holds an error.
    ASSERT_TRUE(std::holds_alternative<course::Course>(first)) << std::get<course::CourseError>(first).text();
    const std::string written = course::writeCourse(std::get<course::Course>(first));
    auto second = course::readCourse(written);
    ASSERT_TRUE(std::holds_alternative<course::Course>(second)) << std::get<course::CourseError>(second).text();
    EXPECT_EQ(course::writeCourse(std::get<course::Course>(second)), written);
    // A field dropped on the first pass would be missing from both written texts, so some values
    // are also checked directly.
    const auto& c = std::get<course::Course>(second);
    // The start, eight pieces between, and the finish.
    EXPECT_EQ(c.pieces.size(), 10u);
    EXPECT_TRUE(c.water);
    ASSERT_TRUE(c.author.has_value());
    EXPECT_EQ(c.author->replay, "AAEC");
    // Index 2 is the bend, after the start at 0 and the straight at 1.
    EXPECT_DOUBLE_EQ(c.pieces[2].bank, 10);
}

}  // namespace
