// One game's start on a data folder, for tests that start several at the same instant. Usage:
// settings_start_child <data dir>. Waits until its standard input closes (so a test can release all
// of them at once), opens the store and prints "<saving|read-only|retrying|in-memory> <warned|quiet>",
// where warned means it said that progress will not be saved. Then it plays on until descriptor 3
// closes (so the games overlap as games played together do), writes its process id under "Coins",
// prints "committed" or "not-committed" and quits.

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
    std::printf("%s %s\n", mode, warned ? "warned" : "quiet");
    std::fflush(stdout);
    while (::read(3, &byte, 1) > 0) {
    }
    store.setInt("Coins", static_cast<int>(::getpid()));
    const bool committed = store.commit();
    store.close();
    std::printf("%s\n", committed ? "committed" : "not-committed");
    return 0;
}
