#pragma once
// The editor's test drive in the window: the course goes into "GamePlay" as a course run, and the drive ends
// with Esc (back to the editor, the course as it was) or at the finish; a drive from the start to the finish
// is the author's run, and its time and replay go with the course (validated).

#include <filesystem>
#include <memory>

#include "app/desktop/EditorSharing.h"
#include "core/RunEvents.h"

namespace engine {
class Engine;
}

namespace app {

class CourseRun;

class EditorTestDrive {
public:
    explicit EditorTestDrive(engine::Engine& engine);
    ~EditorTestDrive();
    EditorTestDrive(const EditorTestDrive&) = delete;
    EditorTestDrive& operator=(const EditorTestDrive&) = delete;

    // Once a frame, after the engine's frame.
    void frame();

private:
    void begin(int fromPiece);
    void end(bool finished);

    engine::Engine& engine_;
    std::unique_ptr<CourseRun> run_;
    bool fromStart_ = false;
    std::filesystem::path dataDir_;  // the saved progress, closed during the drive
    double finishedAt_ = -1;         // unscaled time the finish was reached
    game::RunConnection finish_;
    std::filesystem::path replayFile_;
    EditorSharing sharing_;  // SHARE and BROWSE, for as long as the editor can drive
};

}  // namespace app
