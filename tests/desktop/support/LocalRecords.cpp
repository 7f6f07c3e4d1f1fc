/*
 * Spawns the records server as a child process and queries it over loopback HTTP. The constructor
 * launches it and polls a port file until that yields a number. waitForBoard then uses that port,
 * and the destructor stops and reaps the child.
 */
#include "desktop/support/LocalRecords.h"

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

extern char** environ;

namespace desktop_test {

using namespace std::chrono_literals;

LocalRecords::LocalRecords(const std::string& dir) {
    const std::string portFile = dir + "/records-port", log = dir + "/records.log";
    std::vector<std::string> args{STUNTS_RECORDS_BIN,
                                  "--data-dir",
                                  dir + "/records",
                                  "--port-file",
                                  portFile,
                                  "--content",
                                  std::string(STUNTS_SOURCE_DIR) + "/content"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in order: stdout is already the log file here, so stderr joins it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // At most 600 tries of 50 ms, about 30 s; a failed spawn skips the loop and leaves port_ at 0.
    for (int i = 0; i < 600 && pid_ > 0 && port_ == 0; ++i) {
        std::ifstream in(portFile);
        if (!(in >> port_)) port_ = 0;
        if (port_ == 0) std::this_thread::sleep_for(50ms);
    }
}

LocalRecords::~LocalRecords() {
    // The guard matters: kill() with -1 would signal every process this user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

bool LocalRecords::waitForBoard(int level, std::size_t entries) const {
    httplib::Client client("127.0.0.1", port_);
    for (int i = 0; i < 600; ++i) {
        if (auto res = client.Get("/v1/boards/" + std::to_string(level) + "?vehicle=0")) {
            // With exceptions off, a malformed body gives a discarded value, which is no object,
            // so the loop tries again.
            const auto board = nlohmann::json::parse(res->body, nullptr, false);
            if (board.is_object() && board["entries"].size() >= entries) return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

}  // namespace desktop_test
