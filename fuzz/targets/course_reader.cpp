// The course file reader: a refusal says where and why; whatever it reads survives a write and a second
// read unchanged, and builds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "course/CourseBuilder.h"
#include "course/CourseReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = course::readCourse(text);
    if (const auto* error = std::get_if<course::CourseError>(&result)) {
        if (error->message.empty()) std::abort();
        return 0;
    }
    const auto& first = std::get<course::Course>(result);
    const std::string written = course::writeCourse(first);
    course::CourseLimits roomy;
    roomy.maxBytes = written.size();
    const auto again = course::readCourse(written, roomy);
    if (!std::holds_alternative<course::Course>(again)) std::abort();
    if (course::writeCourse(std::get<course::Course>(again)) != written) std::abort();
    const auto built = course::buildCourse(first);
    if (built.route.empty() || built.pieceEnd.size() != first.pieces.size()) std::abort();
    return 0;
}
