#pragma once
// The course file: strict and bounded. Every field is checked against its range and every piece against
// the ones before it, and a refusal names the piece (by index and type) and the field.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "course/Course.h"

namespace course {

struct CourseLimits {
    size_t maxBytes = 4u << 20;  // the author's replay makes up most of a file
    int maxPieces = 2000;
    int maxDepth = 4;  // course, its pieces, one piece, the author run
};

struct CourseError {
    int piece = -1;     // index into "pieces", or -1 for the course itself
    std::string field;  // the field at fault, or empty
    std::string message;
    std::string pieceType;  // the piece's type when it is a known one
    // "piece 3 (jump), field "gap": ..." or "course, field "version": ...".
    [[nodiscard]] std::string text() const;
};

using CourseResult = std::variant<Course, CourseError>;

[[nodiscard]] CourseResult readCourse(std::string_view text, const CourseLimits& limits = {});
// The file text of a course; reading it back gives the same course.
[[nodiscard]] std::string writeCourse(const Course& course);

// A course file (courses/NAME.course, a --course file): read through the engine's bounded reader (a
// regular file of at most `limits.maxBytes`) and checked; nullopt with `error` naming the file and why.
[[nodiscard]] std::optional<Course> readCourseFile(const std::filesystem::path& file, std::string& error,
                                                   const CourseLimits& limits = {});
// Written atomically, so a course is never left half saved; false with `error` naming the file.
[[nodiscard]] bool writeCourseFile(const std::filesystem::path& file, const Course& course, std::string& error);

// The largest gap a ramp can clear on its own; wider needs a flight.
constexpr double kMaxJumpGap = 12.0;

}  // namespace course
