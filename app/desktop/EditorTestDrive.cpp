#include "app/desktop/EditorTestDrive.h"

#include <unistd.h>
#include <cstdio>

#include "app/headless/CourseRun.h"
#include "course/Base64.h"
#include "course/EditorScene.h"
#include "course/EditorSession.h"
#include "data/PlayerPrefsHandler.h"
#include "data/RunSession.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/SettingsStore.h"
#include "play/GameManager.h"
#include "play/RunPanels.h"
#include "replay/ReplayFile.h"
#include "replay/RunRecorder.h"

namespace app {

namespace {
// The finish is seen this long before the editor comes back (before the completion panel and what it brings:
// a test drive pays nothing and shows no ads).
constexpr double kFinishSeconds = 1.0;
}  // namespace

EditorTestDrive::EditorTestDrive(engine::Engine& engine) : engine_(engine) {
    course::EditorSession::current().testDrive = [this](const course::Course& c, int fromPiece) {
        std::string error;
        run_ = CourseRun::install(engine_, c, error, fromPiece);
        if (!run_) {
            course::EditorSession::current().status = "cannot drive it: " + error;
            return;
        }
        begin(fromPiece);
    };
    finish_ = game::runSessions().events().connect<game::LevelCompleted>([this](const game::LevelCompleted&) {
        if (run_ && finishedAt_ < 0) finishedAt_ = engine_.time().unscaledTime;
    });
}

EditorTestDrive::~EditorTestDrive() { course::EditorSession::current().testDrive = nullptr; }

void EditorTestDrive::begin(int fromPiece) {
    fromStart_ = fromPiece == 0;
    finishedAt_ = -1;
    // A trial, as a locked level is played: the saved progress is closed (committed) and the drive plays on
    // a copy in memory, so its coins, progress and times are no one's; it is opened again afterwards.
    dataDir_ = engine_.settings().isOpen() ? engine_.options().dataDir : std::filesystem::path();
    engine_.settings().close();
    game::PlayerPrefsHandler::CurrentLevel(kCourseRunLevel);
    replayFile_ =
        std::filesystem::temp_directory_path() / ("stunts-test-drive-" + std::to_string(::getpid()) + ".replay");
    std::error_code ec;
    std::filesystem::remove(replayFile_, ec);
    if (fromStart_) game::RunRecorder::recordTo = replayFile_.string();
    engine_.scenes().loadScene("GamePlay");
}

void EditorTestDrive::frame() {
    // The saved progress comes back once the drive's scene is gone: what it writes as it closes (the
    // coins it held) goes to the copy in memory, and no one's.
    if (!run_ && !dataDir_.empty() && !game::GameManager::Instance() &&
        engine_.scenes().getSceneByName(course::kEditorScene)) {
        engine_.settings().open(dataDir_);
        dataDir_.clear();
    }
    if (!run_) return;
    game::GameManager* g = game::GameManager::Instance();
    const double now = engine_.time().unscaledTime;
    if (engine::Input::getKeyDown(engine::KeyCode::Escape)) return end(false);
    if (!g) return;
    if (const game::RunPanels* panels = game::RunPanels::Instance(); panels && panels->failed()) return end(false);
    if (finishedAt_ >= 0 && now - finishedAt_ >= kFinishSeconds) end(true);
}

void EditorTestDrive::end(bool finished) {
    auto& session = course::EditorSession::current();
    session.status = finished ? "finish reached" : "back from the drive: the course is as it was";
    if (finished && fromStart_ && session.editor) {
        std::string error;
        const auto replay = game::readReplayFile(replayFile_, error);
        const auto bytes = engine::readFileBytes(replayFile_);
        if (replay && bytes) {
            session.editor->setAuthorRun({replay->result.finishTime, course::encodeBase64(*bytes)});
            char text[96];
            std::snprintf(text, sizeof text, "VALIDATED: the author reached the finish in %.2f s",
                          replay->result.finishTime);
            session.status = text;
        } else {
            session.status = "finish reached, but the run was not recorded: " + error;
        }
    } else if (finished) {
        session.status = "finish reached from a piece on the way: only a drive from the start validates";
    }
    engine::Log::info("editor: " + session.status);
    game::RunRecorder::recordTo = std::string();
    std::error_code ec;
    std::filesystem::remove(replayFile_, ec);
    run_.reset();
    course::openEditor();
}

}  // namespace app
