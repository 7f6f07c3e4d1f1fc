#pragma once
// Running the built game from a test: in a virtual X display (Xvfb, started here, on a display number
// it picks itself) with Mesa's software renderer, its output captured.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/Png.h"

namespace desktop_test {

class VirtualDisplay {
public:
    VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay();

    [[nodiscard]] bool running() const noexcept { return pid_ > 0 && !name_.empty(); }
    [[nodiscard]] const std::string& name() const noexcept { return name_; }  // ":N"
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

private:
    int pid_ = -1;
    std::string name_;
    std::string error_;
};

struct RunResult {
    int exitCode = -1;   // -1: killed after the time limit
    std::string output;  // stdout and stderr together
};

// Runs the game with these arguments. `env` sets (or, with nullopt, removes) variables of this process's
// environment for the child.
[[nodiscard]] RunResult runGame(const std::vector<std::string>& args,
                                const std::map<std::string, std::optional<std::string>>& env, int timeoutSeconds = 300);

// The game running in the background, for tests that play it with the mouse (xdotool) meanwhile. Its
// output goes to a file; the process is killed when this goes.
class BackgroundGame {
public:
    BackgroundGame(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
                   const std::string& logFile);
    BackgroundGame(const BackgroundGame&) = delete;
    BackgroundGame& operator=(const BackgroundGame&) = delete;
    ~BackgroundGame();

    [[nodiscard]] bool running() const noexcept { return pid_ > 0; }
    [[nodiscard]] std::string output() const;
    // Waits until the output holds `text`; false after `seconds`.
    bool waitFor(const std::string& text, int seconds) const;

private:
    int pid_ = -1;
    std::string log_;
};

// A helper program (xdotool, import) in `env`; its exit status, -1 when it could not run in 60 s.
int runTool(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env);

// The environment for a run in `display`: software GL and no sound device.
[[nodiscard]] std::map<std::string, std::optional<std::string>> windowEnvironment(const VirtualDisplay& display);

[[nodiscard]] std::optional<engine::Image> readPng(const std::string& file);

// A fresh empty folder under the system's temporary one, removed with everything in it when it goes.
class TempDir {
public:
    explicit TempDir(const std::string& stem);
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    [[nodiscard]] const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

}  // namespace desktop_test
