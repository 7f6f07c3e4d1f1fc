// Writes settings frame after frame until it is killed, so that a test can kill it in the middle of a
// commit and check what survived. Usage: settings_crash_child <data dir>
// Prints "open" once the store is open, then "committed <frame>" after every commit that succeeded.

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/storage/SettingsStore.h"

namespace {

constexpr int kKeysPerFrame = 40;
// Spills over several pages, so the WAL fills and automatic checkpoints run within a few killed runs.
const std::string kPadding(16000, '.');

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_crash_child <data dir>\n");
        return 2;
    }
    engine::SettingsStore store;
    if (!store.open(argv[1])) return 1;
    std::printf("open\n");
    std::fflush(stdout);

    // A child left behind by a test that died stops on its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int frame = store.getInt("frame", -1) + 1; std::chrono::steady_clock::now() < deadline; ++frame) {
        store.setInt("frame", frame);
        for (int i = 0; i < kKeysPerFrame; ++i) store.setInt("k" + std::to_string(i), frame);
        store.setString("text", "frame " + std::to_string(frame) + kPadding);
        // Present on odd frames only, so deletes are part of what a kill may interrupt.
        if (frame % 2 != 0) {
            store.setFloat("odd", static_cast<float>(frame));
        } else {
            store.deleteKey("odd");
        }
        if (!store.commit()) return 1;
        std::printf("committed %d\n", frame);
        std::fflush(stdout);
    }
    return 0;
}
