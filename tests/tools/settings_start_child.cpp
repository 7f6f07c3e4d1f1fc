// One game's start on a data folder, for tests that start several at the same instant. Usage:
// settings_start_child <data dir>. Waits until its standard input closes (so a test can release all
// of them at once), opens the store, writes its process id under "Coins" and quits. Prints one line:
// "<saving|read-only|retrying|in-memory> <warned|quiet> <committed|not-committed>", where warned means
// it said that progress will not be saved.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/base/Log.h"
#include "engine/storage/SettingsStore.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_start_child <data dir>\n");
        return 2;
    }
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    engine::Log::setCapture(true);
    engine::SettingsStore store;
    store.open(argv[1]);
    using P = engine::SettingsStore::Persistence;
    const P p = store.persistence();
    const char* mode = p == P::Saving     ? "saving"
                       : p == P::ReadOnly ? "read-only"
                       : p == P::Retrying ? "retrying"
                                          : "in-memory";
    const bool warned = engine::Log::contains("progress will not be saved", engine::LogLevel::Warning);
    store.setInt("Coins", static_cast<int>(::getpid()));
    const bool committed = store.commit();
    store.close();
    std::printf("%s %s %s\n", mode, warned ? "warned" : "quiet", committed ? "committed" : "not-committed");
    return 0;
}
