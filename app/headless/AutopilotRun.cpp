/*
 * Drives one level from the launch scene to its ending panel inside a single engine, and turns the
 * outcome into an exit code. drive() opens the first scene of the build list, passes through the
 * menu and then loops: the pilot feeds its controls, the engine advances one step, and DriveNotes
 * reads what that step did. The loop ends when panelShown() finds the panel that matches the
 * ending the report holds, or when the game-time limit runs out.
 */
#include "app/headless/AutopilotRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/headless/AdsSummary.h"
#include "app/headless/Autopilot.h"
#include "app/headless/CourseRun.h"
#include "app/headless/HeadlessRunner.h"
#include "app/headless/LevelStart.h"
#include "app/headless/RunReport.h"
#include "core/SceneInstance.h"
#include "data/CoinLedger.h"
#include "data/DatabaseManager.h"
#include "data/PlayerPrefsHandler.h"
#include "data/RunSession.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/scene/Find.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "play/GameObjectsContainer.h"
#include "play/RunPanels.h"
#include "play/RunRewards.h"
#include "play/pickups/AirScoreCounter.h"
#include "play/pickups/PickUp_Class.h"
#include "vehicle/InputManager.h"
#include "vehicle/nitro/VehicleNitro1.h"

namespace app {

namespace {

// What only the driver sees of its drive: the stars on the course, the course's stunts, the shots, the
// nitro burnt and the air score.
class DriveNotes {
public:
    DriveNotes(const Autopilot& pilot, RunReport& report) : pilot_(pilot), report_(report) {}

    // Runs after each frame. The first call that finds the pilot driving fixes the start time and
    // the star list, then falls through, so that same frame is counted too.
    void observe(double gameTime) {
        if (!placed_ && pilot_.driving()) {
            placed_ = true;
            startTime_ = gameTime;
            report_.placed(gameTime);
            collectStars();
            RunReport::log("level %d started with vehicle %d: %d checkpoints, %zu stars, route %.0f m", report_.level(),
                           report_.vehicle(), report_.checkpoints(), stars_.size(), pilot_.routeLength());
        }
        // Frames before the vehicle is placed add nothing to the totals.
        if (!placed_) return;
        // Log times count from placement: placed at 3.0 s, a flight seen at 10.5 s is logged as
        // 7.5 s.
        watchStunts(gameTime - startTime_);
        // A star goes when it is collected.
        starsCollected_ =
            static_cast<int>(std::count_if(stars_.begin(), stars_.end(), [](const auto& s) { return !s; }));
        // Adds the length of the frame just run, so the sum is in seconds: 30 frames of 0.02 s
        // with nitro on give 0.6 s.
        if (game::VehicleNitro1::NitroClicked) nitroSeconds_ += engine::Engine::current().time().deltaTime;
        if (game::GameObjectsContainer* objects = game::GameObjectsContainer::Instance();
            objects && objects->airScoreCounterInstance) {
            // Keeps the highest score seen, as the counter may stand lower again by the end of the
            // run.
            longestAir_ = std::max(longestAir_, objects->airScoreCounterInstance->score);
        }
    }

    [[nodiscard]] int starsCollected() const { return starsCollected_; }
    [[nodiscard]] int starsOnCourse() const { return static_cast<int>(stars_.size()); }
    [[nodiscard]] double nitroSeconds() const { return nitroSeconds_; }
    [[nodiscard]] float longestAir() const { return longestAir_; }

private:
    // The stars on the course: the pickups that pay through the star channel.
    void collectStars() {
        // Pickups of the same class that raise another event are left out, so the total holds
        // stars alone.
        const auto channel = engine::AssetDatabase::current().get<game::GameEvent>("StarPicked");
        for (game::PickUp_Class* star : engine::findObjectsOfType<game::PickUp_Class>()) {
            if (star->eventToCall == channel) stars_.emplace_back(star);
        }
    }

    // Acts only on a change of stunt, so one that lasts many frames is logged once.
    void watchStunts(double t) {
        const Stunt now = pilot_.stunt();
        if (now == stunt_) return;
        if (now == Stunt::Flight) RunReport::log("forced flight at %.1f s", t);
        if (now == Stunt::Shooting) {
            RunReport::log("shooting stop at %.1f s", t);
            // The launchers' counts run on through the whole level, so this stop's shots are a
            // difference: 12 on entry and 17 on leaving logs 5.
            shotsBefore_ = shotsFired();
        }
        // Tests the stunt being left, so it has to come before stunt_ is overwritten below.
        if (stunt_ == Stunt::Shooting)
            RunReport::log("drives on at %.1f s after %d shots", t, shotsFired() - shotsBefore_);
        stunt_ = now;
    }

    // Bullets the vehicle's launchers have fired so far.
    static int shotsFired() {
        // Without an input manager the total is 0, and an empty launcher slot adds 0.
        game::InputManager* input = game::InputManager::Instance();
        int shots = 0;
        if (input) {
            for (const auto& launcher : input->playerWeaponsLuanchersBullets)
                shots += launcher ? launcher->shotsFired() : 0;
        }
        return shots;
    }

    const Autopilot& pilot_;
    RunReport& report_;
    // The list never shrinks: its size stays the number on the course, while refs that have gone
    // empty are the collected ones.
    std::vector<engine::Ref<game::PickUp_Class>> stars_;
    int starsCollected_ = 0;
    double nitroSeconds_ = 0;
    float longestAir_ = 0;
    Stunt stunt_ = Stunt::None;
    int shotsBefore_ = 0;
    bool placed_ = false;
    double startTime_ = 0;
};

// The run has ended as the player sees it: the report heard how, and its panel is up.
RunReport::Ending panelShown(const RunReport& report) {
    const game::RunPanels* panels = game::RunPanels::Instance();
    if (!panels) return RunReport::Ending::None;
    // A reported ending whose panel is not up yet gives None, so the caller keeps running frames
    // until the player would see it.
    switch (report.ending()) {
        case RunReport::Ending::Completed:
            return panels->completed() ? RunReport::Ending::Completed : RunReport::Ending::None;
        case RunReport::Ending::Failed: return panels->failed() ? RunReport::Ending::Failed : RunReport::Ending::None;
        case RunReport::Ending::None: break;
    }
    return RunReport::Ending::None;
}

bool processWideBehavioursReady() { return game::instanceOf(game::DatabaseManager::instance) != nullptr; }

int drive(const RunOptions& options) {
    engine::EngineOptions engineOptions;
    engineOptions.contentDir = options.contentDir;
    engineOptions.dataDir = options.dataDir;
    engine::Engine engine(engineOptions);
    startEngine(engine, options);
    const float dt = options.frameTime;
    RunReport report(engine.service<game::RunSessions>().events());
    // Declared after the engine and so destroyed before it: the course's destructor still calls
    // into the engine's scenes.
    std::unique_ptr<CourseRun> course;
    // With no course file named, the pointer stays null and the level from the options is played;
    // a refused file ends the run here.
    if (!options.course.empty() && !(course = openCourseFile(engine, options.course))) return 2;

    engine::SceneManager& scenes = engine.scenes();
    const auto& build = scenes.buildList();
    // The size is tested first, so front() is never called on an empty list.
    if (build.size() < 3 || !scenes.openScene(build.front())) {
        engine::Log::error("autopilot: the launch scene could not be opened");
        return 2;
    }
    if (!processWideBehavioursReady()) {
        engine::Log::error("autopilot: the launch scene holds no DatabaseManager");
        return 2;
    }
    // The phone driver works the on-screen steering buttons.
    if (options.platform != engine::Platform::Desktop) game::PlayerPrefsHandler::CarControl(0);
    const int coinsBefore = game::coinLedger().balance();
    // The menus choose the vehicle and the level and open "GamePlay".
    if (!startLevelThroughMenu(engine, LevelStart{course ? kCourseRunLevel : options.level, options.vehicle}, dt))
        return 2;

    Autopilot pilot(engine);
    DriveNotes notes(pilot, report);
    // Both clocks start after the menu, so its frames count neither toward the time limit nor in
    // the summary.
    const double startGame = engine.time().time;
    const auto startWall = std::chrono::steady_clock::now();
    using Ending = RunReport::Ending;
    Ending ending = Ending::None;
    // The panel is looked at before the clock, so an ending that shows up on the very frame that
    // reaches the limit still counts.
    while ((ending = panelShown(report)) == Ending::None && engine.time().time - startGame < kTimeLimit) {
        pilot.drive();
        engine.frame(dt);
        notes.observe(engine.time().time);
    }
    if (ending == Ending::Completed) {
        RunReport::log("completion panel shown");
        // The panel counts the reward and the balance up; the balance is stored as the count ends.
        const double panelAt = engine.time().time;
        // The instance is looked up again on each call. While there is none the answer is false,
        // and the wait then lasts until kCountUpLimit.
        auto settled = [] {
            const game::RunRewards* rewards = game::RunRewards::Instance();
            return rewards && rewards->settled();
        };
        while (!settled() && engine.time().time - panelAt < kCountUpLimit) engine.frame(dt);
    } else if (ending == Ending::Failed) {
        RunReport::log("failure panel shown");
    }
    // Taken after the count-up frames, as is the game time below, so the ratio compares equal
    // spans: 90 s of game in 1.5 s of wall time prints 60x.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
    const double game = engine.time().time - startGame;
    engine.quit();
    // Read after quit(), so a change made to the ledger during shutdown is in the figure.
    const int coinsAfter = game::coinLedger().balance();

    const char* result = ending == Ending::Completed ? "completed" : ending == Ending::Failed ? "failed" : "no ending";
    char summary[400];
    std::snprintf(summary, sizeof summary,
                  "autopilot summary: %s level %d vehicle %d, game time %.2f s, wall time %.3f s, %.0fx real time, "
                  "coins %d -> %d, lives used %d, stars %d of %d, nitro %.1f s, longest air %.0fm",
                  result, options.level, options.vehicle, game, wall, wall > 0 ? game / wall : 0.0, coinsBefore,
                  coinsAfter, report.livesUsed(), notes.starsCollected(), notes.starsOnCourse(), notes.nitroSeconds(),
                  notes.longestAir());
    // Joined as strings, so the ads part is not cut by the size of the summary buffer.
    engine::Log::info(summary + std::string(", ") + adsSummary());
    if (ending == Ending::None) {
        engine::Log::error("autopilot: no completion or failure within " + std::to_string(int(kTimeLimit)) +
                           " s of game time");
        // A run without an ending gives 2, which keeps it apart from a level that was played and
        // lost, 1.
        return finishRun(options, engine, 2);
    }
    return finishRun(options, engine, ending == Ending::Completed ? 0 : 1);
}

}  // namespace

int runAutopilot(const RunOptions& options) {
    try {
        return drive(options);
    } catch (const std::exception& e) {
        // The engine and everything else local to drive() has been destroyed by the time this is
        // logged.
        engine::Log::error(std::string("autopilot stopped: ") + e.what());
        return 2;
    }
}

}  // namespace app
