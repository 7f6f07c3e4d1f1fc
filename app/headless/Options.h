#pragma once
// The command line of `stunts`. Parsing is kept apart from main so that the desktop front-end and the
// autopilot can add their switches here.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Application.h"

namespace app {

struct RunOptions {
    bool headless = false;           // no window; for now every run is headless
    std::string scene;               // a scene name or a .json file; empty: build index 0
    int frames = 600;                // frames to step headless
    float frameTime = 1.0f / 60.0f;  // fixed frame time of a headless run, seconds
    // The player's saved progress: the default data directory unless --data-dir names another, or
    // ":memory:" (kMemoryDataDir), which keeps the stored settings in memory for the run. Empty: in memory.
    std::filesystem::path dataDir;
    std::filesystem::path contentDir;
    bool help = false;
    // The autopilot's run: the level and vehicle to store and drive (see Autopilot.h).
    bool autopilot = false;
    int level = -1;
    int vehicle = -1;
    engine::Platform platform = engine::Platform::Desktop;  // a phone drives with the on-screen buttons
    // The maker's server: stored as the setting "MakerServerUrl" when given (empty: the stored one).
    std::string serverUrl;
    // The records server: stored as the setting "RecordsServerUrl" when given (empty: the stored one).
    std::string recordsUrl;
    // The player's display name on the boards: stored as "RecordsPlayerName" when given.
    std::string recordsName;
    // The play-through: from the launch scene through the menus into every level in turn (PlayThrough.h).
    bool playThrough = false;
    // Replays (ReplayRunner.h): play one, prove one, or write every finished run of this session to a file.
    std::filesystem::path replay;
    bool verifyReplay = false;
    std::filesystem::path record;
    // A course file (courses/NAME.course): driven by the autopilot, or its author run proven.
    std::filesystem::path course;
    bool verifyCourse = false;
    // Set by the program, not a switch: once the run is over and its settings are saved, end the process
    // without taking the scenes apart (see finishRun).
    bool exitWhenDone = false;
};

inline constexpr const char* kMemoryDataDir = ":memory:";

// nullopt with `error` set on an unknown switch, a missing value or a value out of range.
[[nodiscard]] std::optional<RunOptions> parseOptions(const std::vector<std::string>& args, std::string& error);
[[nodiscard]] std::string usage();

// How the run goes ahead, for saying which switches it leaves unused.
enum class RunMode { Headless, Window, NoWindow };
// Warns about --level and --vehicle when this run does not use them.
void reportUnusedLevelSwitches(const RunOptions& options, RunMode mode);

}  // namespace app
