#include "app/desktop/DesktopRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "app/desktop/DesktopFrontEnd.h"
#include "app/desktop/DesktopNotifier.h"
#include "app/desktop/EditorTestDrive.h"
#include "app/desktop/ReplayEndPanel.h"
#include "app/desktop/SurfaceTextures.h"
#include "app/desktop/Window.h"
#include "app/headless/HeadlessRunner.h"
#include "app/headless/LevelStart.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "platform/notifications/NotificationService.h"
#include "replay/BestTimes.h"
#include "replay/ReplayPlayer.h"

namespace app::desktop {
namespace {

using Clock = std::chrono::steady_clock;
// The most game time one drawn frame may advance.
constexpr double kMaxFrameTime = 0.1;
// From the end of a watched recording to its end panel: the finish is seen first.
constexpr double kEndPanelDelay = 1.5;

// As the headless runner opens it. With a level, the launch scene, then the menu, which chooses the level
// and vehicle as the player would and opens "GamePlay".
engine::Scene* openFirstScene(const RunOptions& options, engine::Engine& engine) {
    engine::Scene* first = app::openFirstScene(engine.scenes(), options.scene);
    if (!first || !options.scene.empty() || options.level < 0) return first;
    if (options.platform != engine::Platform::Desktop) game::PlayerPrefsHandler::CarControl(0);
    return startLevelThroughMenu(engine, LevelStart{options.level, options.vehicle}, 1.0f / 60.0f) ? first : nullptr;
}

int run(const RunOptions& options, const DesktopOptions& desktop, Window& window, const FrameHook& beforeFrame,
        const Playback* playback, Clock::time_point windowAskedAt) {
    engine::EngineOptions engineOptions;
    engineOptions.contentDir = options.contentDir;
    // A watched replay has no data folder: the player's progress and files are neither read nor written (it
    // plays from the settings it recorded, in memory).
    if (!playback) engineOptions.dataDir = options.dataDir;
    engine::Engine engine(engineOptions);
    startEngine(engine, options);  // the stored quality choice among the rest
    // The switches are the starting values; the game may change both while it runs. --quality wins over
    // the stored choice for this run, without changing it.
    engine.application().setTargetFrameRate(desktop.frameCap);
    if (desktop.qualityGiven) engine.application().setQualityLevel(desktop.quality);
    DesktopFrontEnd frontEnd(window, engine, desktop);
    // Installed for this run only: the worker thread ends with the run, not at process exit.
    struct Presenter {
        Presenter() { platform::NotificationService::setPresenter(std::make_shared<DesktopNotifier>("Stunts")); }
        ~Presenter() { platform::NotificationService::setPresenter(nullptr); }
    } presenter;
    if (playback) {
        frontEnd.setDeviceInput(false);
        engine.input().setScreenSizeLocked(true);
    }
    if (playback ? !playback->open(engine) : !openFirstScene(options, engine)) {
        engine::Log::error(playback ? "desktop run stopped: the replay cannot be played"
                                    : "desktop run stopped: the first scene could not be loaded");
        return 2;
    }

    ReplayEndPanel endPanel(engine);
    EditorTestDrive testDrive(engine);
    std::optional<double> recordingEnded;  // unscaled time

    const int limit = desktop.framesGiven ? options.frames : -1;
    FrameTimes times;
    int frame = 0;
    auto previousStart = Clock::now();
    while (!engine.application().quitRequested() && (limit < 0 || frame < limit)) {
        if (limit >= 0 && frame == limit - 1 && !desktop.screenshot.empty())
            frontEnd.requestScreenshot(desktop.screenshot);
        const auto start = Clock::now();
        // The first frame has no previous one to measure: it gets a nominal 60th of a second.
        const double measured = frame == 0 ? 1.0 / 60.0 : std::chrono::duration<double>(start - previousStart).count();
        if (frame > 0) times.add(measured);
        previousStart = start;
        // A stall (a slow frame, the window dragged) slows the game rather than jumping it ahead.
        double dt = desktop.fixedFrameTime ? options.frameTime : std::min(measured, kMaxFrameTime);
        if (beforeFrame) beforeFrame(engine);
        if (playback) {
            if (const auto recorded = playback->frame(engine)) {
                dt = *recorded;
            } else if (!recordingEnded) {
                recordingEnded = engine.time().unscaledTime;
            } else if (!endPanel.shown() && engine.time().unscaledTime - *recordingEnded >= kEndPanelDelay) {
                // The watcher closes it: from here the window's keys and pointer reach the panel.
                endPanel.show("REPLAY OVER", playback->ending());
                frontEnd.setDeviceInput(true);
            }
        }
        engine.frame(float(dt));
        if (frame == 0 && desktop.stats) {
            // The moment the first picture is in the window (bench/first_frame.py times the line's arrival).
            std::printf("first frame drawn: %.1f ms after the window was asked for\n",
                        std::chrono::duration<double, std::milli>(Clock::now() - windowAskedAt).count());
            std::fflush(stdout);
        }
        testDrive.frame();
        endPanel.afterFrame();
        ++frame;
        if (const int fps = engine.application().targetFrameRate(); fps > 0) {
            const auto cap = std::chrono::duration<double>(1.0 / fps);
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(cap));
        }
    }
    // The last frame's own length, so N frames give N - 1 measured ones after the first.
    if (frame > 1) times.add(std::chrono::duration<double>(Clock::now() - previousStart).count());
    engine.quit();

    char summary[160];
    std::snprintf(summary, sizeof summary, "desktop run finished: %d frames, %.2f s of game time", frame,
                  engine.time().time);
    engine::Log::info(summary);
    if (desktop.stats) {
        std::printf("%s\n", times.summary().c_str());
        std::fflush(stdout);
    }
    if (!desktop.screenshot.empty() && !frontEnd.screenshotWritten()) return 2;
    return 0;
}

}  // namespace

void FrameTimes::add(double seconds) {
    if (seen_++ == 0) return;
    ++count_;
    total_ += seconds;
    worst_ = std::max(worst_, seconds);
}

std::string FrameTimes::summary() const {
    char line[160];
    const double avg = average();
    std::snprintf(line, sizeof line, "frames: %d, average %.2f ms (%.1f fps), worst %.2f ms", count_, avg * 1000,
                  avg > 0 ? 1.0 / avg : 0.0, worst_ * 1000);
    return line;
}

std::optional<Playback> replayPlayback(const RunOptions& options) {
    std::string error;
    auto replay = game::loadReplay(options.replay, options.contentDir, error);
    if (!replay) {
        engine::Log::error("replay refused: " + error);
        return std::nullopt;
    }
    struct Watched {
        explicit Watched(game::Replay r) : player(std::move(r)) {}
        game::ReplayPlayer player;
        bool told = false;  // the end of the recording is told once
        std::string ending;
    };
    auto watched = std::make_shared<Watched>(std::move(*replay));
    Playback p;
    p.state = watched;
    p.open = [watched](engine::Engine& engine) { return watched->player.open(engine); };
    p.frame = [watched](engine::Engine& engine) {
        auto dt = watched->player.next(engine);
        if (!dt && !std::exchange(watched->told, true)) {
            const std::string wrong = watched->player.mismatch();
            engine::Log::info(wrong.empty() ? "replay: the run reached the finish as recorded"
                                            : "replay differs from its recording: " + wrong);
            const game::Replay& r = watched->player.replay();
            watched->ending = "Level " + std::to_string(r.level) + " with vehicle " + std::to_string(r.vehicle) +
                              (wrong.empty() ? ": the finish in " +
                                                   game::best::format(game::best::toMilliseconds(r.result.finishTime)) +
                                                   ", as recorded"
                                             : ": the run differs from its recording");
        }
        return dt;
    };
    p.ending = [watched] { return watched->ending; };
    return p;
}

std::optional<int> runDesktop(const RunOptions& options, const DesktopOptions& desktop, const FrameHook& beforeFrame,
                              const Playback* playback) {
    const auto askedAt = Clock::now();
    startBakingSurfaces();  // needed at the first frame; baked meanwhile
    std::unique_ptr<Window> window;
    try {
        WindowSettings settings;
        settings.width = desktop.width;
        settings.height = desktop.height;
        settings.fullscreen = desktop.fullscreen;
        settings.vsync = desktop.vsync;
        window = std::make_unique<Window>(settings);
    } catch (const std::exception& e) {
        engine::Log::warning(e.what());
        return std::nullopt;
    }
    try {
        return run(options, desktop, *window, beforeFrame, playback, askedAt);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("desktop run stopped: ") + e.what());
        return 2;
    }
}

}  // namespace app::desktop
