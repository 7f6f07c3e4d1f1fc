/*
 * Starts Xvfb, the game and helper tools as child processes and turns what they leave behind into
 * values a test can check: a display name, an exit status, captured text. Arguments and
 * environment are built as strings, passed to posix_spawn as pointer arrays, and the child is
 * later collected by the free waitFor, which bounds the wait. A VirtualDisplay has to outlive the
 * processes that draw on it, since its destructor stops the X server. Output travels through a
 * file that the child writes and the test reads back.
 */
#include "desktop/support/GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace desktop_test {
namespace {

// The pointers refer into `args`, so that vector must stay alive and unchanged until the spawn
// call returns. The closing null marks the end of the array for posix_spawn.
std::vector<char*> argv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// Waits up to `seconds`; kills the child after that. The exit status, or -1 when it had to be killed.
int waitFor(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs, so the deadline is checked about
    // every 20 ms.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends and reaps the child instead of
            // leaving a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child that died from a signal, such as a crash, also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    // Only the read end closes on exec; the write end must stay open in Xvfb, which gets its
    // number as an argument.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Xvfb writes the display number it took to -displayfd, so parallel tests never collide.
    std::vector<std::string> args{
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto a = argv(args);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, a.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, an Xvfb that exits early ends the pipe and the read loop
    // stops at once instead of sitting out the poll timeout.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        error_ = "cannot start Xvfb (install xvfb)";
        return;
    }
    pid_ = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The 15 seconds apply to each byte, not to the whole number. Reading "99" and a newline gives
    // the name ":99".
    while (poll(&p, 1, 15000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty())
        error_ = "Xvfb did not report a display";
    else
        name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    // Without a started child pid_ is -1, and kill(-1) would signal every process this user may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (waitFor(pid_, 10) == -1) kill(pid_, SIGKILL);
}

RunResult runGame(const std::vector<std::string>& arguments,
                  const std::map<std::string, std::optional<std::string>>& env, int timeoutSeconds) {
    RunResult result;
    // The folder goes when this function returns, so the log has to be copied into the result
    // before that.
    const TempDir dir("stunts-run");
    const std::string log = dir.path() + "/output.txt";
    std::vector<std::string> args{STUNTS_BIN};
    // Progress in memory unless the test names a folder, so nothing is written into the tester's home.
    if (std::find(arguments.begin(), arguments.end(), "--data-dir") == arguments.end()) {
        args.push_back("--data-dir");
        args.push_back(":memory:");
    }
    args.insert(args.end(), arguments.begin(), arguments.end());

    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const std::string key = v.substr(0, v.find('='));
        // Variables named in `env` are dropped here and added below only if they have a value.
        // With DISPLAY=:0 inherited and ":99" given, the child sees just DISPLAY=:99; with nullopt
        // it sees none.
        if (!env.count(key)) vars.push_back(v);
    }
    for (const auto& [key, value] : env) {
        if (value) vars.push_back(key + "=" + *value);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Duplicating after the open makes both streams share one file offset, so they append to each
    // other rather than overwrite.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    auto a = argv(args);
    auto e = argv(vars);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.output = "cannot start " + args[0];
        return result;
    }
    result.exitCode = waitFor(pid, timeoutSeconds);
    std::ifstream in(log);
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

namespace {

std::vector<std::string> environmentWith(const std::map<std::string, std::optional<std::string>>& env) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (!env.count(v.substr(0, v.find('=')))) vars.push_back(v);
    }
    for (const auto& [key, value] : env) {
        if (value) vars.push_back(key + "=" + *value);
    }
    return vars;
}

// Returns without waiting, -1 if the start failed; the caller has to reap the child. A bare
// program name is looked up in PATH.
pid_t spawn(std::vector<std::string> args, const std::map<std::string, std::optional<std::string>>& env,
            const std::string& log) {
    auto vars = environmentWith(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    auto a = argv(args);
    auto e = argv(vars);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

// Unlike runGame, this adds no --data-dir, so the caller's arguments decide where progress is
// kept.
BackgroundGame::BackgroundGame(const std::vector<std::string>& arguments,
                               const std::map<std::string, std::optional<std::string>>& env, const std::string& logFile)
    : log_(logFile) {
    std::vector<std::string> args{STUNTS_BIN};
    args.insert(args.end(), arguments.begin(), arguments.end());
    pid_ = spawn(args, env, log_);
}

BackgroundGame::~BackgroundGame() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // The qualification is needed because the member waitFor hides the free function of that name.
    if (desktop_test::waitFor(pid_, 10) == -1) kill(pid_, SIGKILL);
}

std::string BackgroundGame::output() const {
    std::ifstream in(log_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Searches everything written since the start, so text printed before the call matches
// immediately. A limit of 0 returns false without looking.
bool BackgroundGame::waitFor(const std::string& text, int seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (output().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int runTool(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env) {
    const pid_t pid = spawn(args, env, "/dev/null");
    return pid > 0 ? waitFor(pid, 60) : -1;
}

std::map<std::string, std::optional<std::string>> windowEnvironment(const VirtualDisplay& display) {
    // An entry with nullopt removes the variable: a Wayland session or a preset SDL video driver
    // could otherwise draw the window away from this display.
    return {{"DISPLAY", display.name()},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"LIBGL_ALWAYS_SOFTWARE", "1"},
            {"SDL_AUDIODRIVER", "dummy"}};
}

std::optional<engine::Image> readPng(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return engine::decodePng(bytes);
}

TempDir::TempDir(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place with a unique suffix and creates the folder; on failure
    // path_ stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace desktop_test
