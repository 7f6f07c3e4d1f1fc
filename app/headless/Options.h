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
    std::filesystem::path dataDir;   // persistent data; empty: settings stay in memory
    std::filesystem::path contentDir;
    bool help = false;
    // The autopilot's run: the level and vehicle to store and drive (see Autopilot.h).
    bool autopilot = false;
    int level = -1;
    int vehicle = -1;
    engine::Platform platform = engine::Platform::Desktop;  // a phone drives with the on-screen buttons
    // Set by the program, not a switch: once the run is over and its settings are saved, end the process
    // without taking the scenes apart (see finishRun).
    bool exitWhenDone = false;
};

// nullopt with `error` set on an unknown switch, a missing value or a value out of range.
[[nodiscard]] std::optional<RunOptions> parseOptions(const std::vector<std::string>& args, std::string& error);
[[nodiscard]] std::string usage();

}  // namespace app
