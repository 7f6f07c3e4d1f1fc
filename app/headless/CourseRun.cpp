/*
 * Turns a course file into a playable level, and checks whether the author's recorded run really
 * finishes it. install() builds the course, hands its environment to the scene manager and its
 * level to a static of GameManager, and returns an object whose destructor withdraws both.
 * openCourseFile() adds reading and logging for a caller that goes on to play the course. verify()
 * settles first whether the file and its replay can be used, then plays the replay in an engine of
 * its own and compares the outcome with what the file claims.
 */
#include "app/headless/CourseRun.h"

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <exception>

#include "app/headless/HeadlessRunner.h"
#include "course/Base64.h"
#include "course/CourseBuilder.h"
#include "course/CourseReader.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/content/Template.h"
#include "engine/frame/Engine.h"
#include "engine/scene/SceneManager.h"
#include "play/GameManager.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayPlayer.h"

namespace app {

// The engine must outlive this object, so owners declare the engine first.
CourseRun::~CourseRun() {
    game::GameManager::courseLevel.reset();
    if (engine_) engine_->scenes().provideScene(environment_, {});
}

// The engine and GameManager are touched only after both level steps have succeeded, so a null
// result leaves them as they were, with the reason in `error`.
std::unique_ptr<CourseRun> CourseRun::install(engine::Engine& engine, const course::Course& course, std::string& error,
                                              int fromPiece) {
    course::BuiltCourse built = course::buildCourse(course);
    // Starting from piece 3 means starting at the end of piece 2, pieceEnd[2 - 0] in a zero-based
    // list being piece 3's own end; zero, a negative number or one past the last piece keeps the
    // normal start.
    if (fromPiece > 0 && fromPiece < static_cast<int>(built.pieceEnd.size())) {
        const course::Point& at = built.pieceEnd[fromPiece - 1];
        for (auto& child : built.level["objects"][0]["children"]) {
            if (child["name"] != "Start") continue;
            // Placed 1.2 above the joint and turned by yaw alone, so the vehicle starts level even
            // where the track is sloped.
            child["position"] = {at[0], at[1] + 1.2, at[2]};
            child["rotation"] = {0, built.pieceYaw[fromPiece - 1], 0};
        }
    }
    auto document = engine::ContentDocument::parse(built.level.dump(), "course " + course.name, error);
    if (!document) return nullptr;
    auto level = engine::Template::fromDocument(std::move(*document), error);
    if (!level) return nullptr;
    std::unique_ptr<CourseRun> run(new CourseRun());
    run->engine_ = &engine;
    run->environment_ = built.environmentName;
    run->routeLength_ = built.routeLength();
    engine.scenes().provideScene(built.environmentName, built.environment.dump());
    // There is one such static, and destroying a run resets it whichever run set it, so keep one
    // run alive at a time.
    game::GameManager::courseLevel = std::move(level);
    return run;
}

std::unique_ptr<CourseRun> openCourseFile(engine::Engine& engine, const std::filesystem::path& file) {
    std::string error;
    // Reading and installing share `error`, so the single message below fits whichever of them
    // refused.
    auto course = course::readCourseFile(file, error);
    std::unique_ptr<CourseRun> run;
    if (course) run = CourseRun::install(engine, *course, error);
    if (!run) {
        engine::Log::error("course refused: " + error);
        return nullptr;
    }
    engine::Log::info("course " + course->name + ": " + std::to_string(course->pieces.size()) + " pieces, route " +
                      std::to_string(static_cast<int>(std::lround(run->routeLength()))) + " m");
    return run;
}

namespace {

// The author's replay, checked against this program and content as any replay file is. `otherCourse` is
// set when it is a run of another course: it proves nothing here.
std::optional<game::Replay> authorReplay(const course::Course& course, const std::filesystem::path& contentDir,
                                         std::string& error, bool& otherCourse) {
    const auto bytes = course::decodeBase64(course.author->replay);
    if (!bytes) return error = "field \"author.replay\" is not base64", std::nullopt;
    std::string unread;  // a file that cannot be read is refused below, with the reason
    const auto header = game::decodeReplay(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), unread);
    // A header that names no course is not treated as another course's run; it goes on to
    // loadReplay(), which is given the expected name.
    if (header && !header->course.empty() && header->course != course.name) {
        otherCourse = true;
        return error = "it is a run of course " + header->course, std::nullopt;
    }
    // loadReplay() takes a path, so the bytes go through a temporary file. The process id in its
    // name keeps verifications running at the same time apart.
    const auto file = std::filesystem::temp_directory_path() /
                      ("stunts-author-" + std::to_string(::getpid()) + "-" + course.name + ".replay");
    std::string why;
    if (!engine::writeFileAtomically(file, *bytes, &why)) return error = why, std::nullopt;
    auto replay = game::loadReplay(file, contentDir, error, course.name);
    // The error_code form does not throw, so a failed removal cannot cost the replay already
    // loaded.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return replay;
}

// Returns 0 when the replay proves the course, 1 when the course is readable but not proved, and 2
// when the check could not be carried out.
int verify(const RunOptions& options) {
    std::string error;
    const auto course = course::readCourseFile(options.course, error);
    if (!course) {
        engine::Log::error("course refused: " + error);
        return 2;
    }
    if (!course->author) {
        engine::Log::error("course " + course->name + " is not validated: its author has not driven it to the finish");
        return 1;
    }
    bool otherCourse = false;
    auto replay = authorReplay(*course, options.contentDir, error, otherCourse);
    if (!replay && otherCourse) {
        engine::Log::error("course " + course->name + ": the author's replay does not prove it: " + error);
        return 1;
    }
    if (!replay) {
        engine::Log::error(options.course.string() + ": the author's replay cannot be used: " + error);
        return 2;
    }
    engine::EngineOptions engineOptions;
    engineOptions.contentDir = options.contentDir;
    engine::Engine engine(engineOptions);  // no data folder: nothing of the player's is read or written
    // Declared after the engine, so it withdraws the course while the engine still exists.
    auto run = CourseRun::install(engine, *course, error);
    if (!run) {
        engine::Log::error("course refused: " + error);
        return 2;
    }
    game::ReplayPlayer player(std::move(*replay));
    // The replay sets the length of each frame, and the loop ends when next() has no more to give.
    if (!player.open(engine)) return 2;
    while (const auto dt = player.next(engine)) engine.frame(*dt);
    std::string wrong = player.mismatch();
    const double recorded = player.replay().result.finishTime;
    // Compared only if the playback itself matched, so an earlier reason is not overwritten. A
    // file time of 61.240 against a replay of 61.234 differs by 0.006 and is refused; 61.2345
    // would pass.
    if (wrong.empty() && std::abs(recorded - course->author->time) > 0.001) {
        char text[128];
        std::snprintf(text, sizeof text, "the file says the author took %.3f s, the replay %.3f s",
                      course->author->time, recorded);
        wrong = text;
    }
    if (!wrong.empty()) {
        engine::Log::error("course " + course->name + ": the author's replay does not prove it: " + wrong);
        return finishRun(options, engine, 1);
    }
    char summary[160];
    std::snprintf(summary, sizeof summary, "course %s verified: the author reached the finish in %.3f s",
                  course->name.c_str(), recorded);
    engine::Log::info(summary);
    return finishRun(options, engine, 0);
}

}  // namespace

// An exception counts as a check that could not be carried out, not as a course that failed it.
int verifyCourse(const RunOptions& options) {
    try {
        return verify(options);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("course verification stopped: ") + e.what());
        return 2;
    }
}

}  // namespace app
