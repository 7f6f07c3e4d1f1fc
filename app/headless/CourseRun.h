#pragma once
// A course as a run: the built course goes into the engine (its environment a scene made in code, its
// level the template "GamePlay" spawns) for as long as this object lives. "GamePlay" is opened as for a
// stored level; the level it spawns is the course's. The one place a course becomes a run.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/headless/Options.h"
#include "course/Course.h"

namespace engine {
class Engine;
class Template;
}  // namespace engine

namespace app {

// The stored level a course run is opened as: its menus, mode and fire buttons, none of its course.
inline constexpr int kCourseRunLevel = 1;

class CourseRun {
public:
    CourseRun(const CourseRun&) = delete;
    CourseRun& operator=(const CourseRun&) = delete;
    ~CourseRun();

    // nullptr with `error` set (naming the piece and field) when the course cannot be built or loaded.
    // From a piece other than the start, the vehicle stands where that piece begins.
    [[nodiscard]] static std::unique_ptr<CourseRun> install(engine::Engine& engine, const course::Course& course,
                                                            std::string& error, int fromPiece = 0);

    [[nodiscard]] double routeLength() const noexcept { return routeLength_; }

private:
    CourseRun() = default;
    engine::Engine* engine_ = nullptr;
    std::string environment_;
    double routeLength_ = 0;
};

// Reads, builds and installs a course file; nullptr (logged, naming the piece and field) when it cannot.
[[nodiscard]] std::unique_ptr<CourseRun> openCourseFile(engine::Engine& engine, const std::filesystem::path& file);

// `--verify-course FILE`: 0 when the file is sound and its author's replay, played again on the course,
// reaches the finish at the recorded frame, time and pose; 1 when it does not or there is none; 2 for a
// file that cannot be used.
[[nodiscard]] int verifyCourse(const RunOptions& options);

}  // namespace app
