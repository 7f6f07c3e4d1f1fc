/*
 * Names, stores and formats the best time of a level and vehicle, and names the replay files that
 * go with it. The level and vehicle numbers are the whole key, so a settings key and a file name
 * made from the same pair belong together. toMilliseconds turns run seconds into the unit that
 * store keeps and format shows.
 */
#include "replay/BestTimes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/base/Files.h"
#include "engine/frame/Engine.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SettingsStore.h"

namespace game::best {

std::string key(int level, int vehicle) {
    return "BestTime" + std::to_string(level) + "Vehicle" + std::to_string(vehicle);
}

std::optional<int> milliseconds(int level, int vehicle) {
    const std::string k = key(level, vehicle);
    if (!engine::PlayerPrefs::hasKey(k)) return std::nullopt;
    const int ms = engine::PlayerPrefs::getInt(k, -1);
    if (ms < 0) return std::nullopt;  // another type, or nonsense: no best
    return ms;
}

void store(int level, int vehicle, int ms) { engine::PlayerPrefs::setInt(key(level, vehicle), ms); }

int toMilliseconds(double seconds) {
    // Negated so that a NaN, for which the comparison is false, gives 0 just as a negative time
    // does.
    if (!(seconds >= 0)) return 0;
    // Capped before the conversion: 2,000,000 s is 2,000,000,000 ms, which still fits a 32-bit
    // int. Below the cap it rounds to the nearest, so 41.2396 s gives 41240.
    return seconds > 2.0e6 ? 2000000000 : static_cast<int>(std::llround(seconds * 1000.0));
}

std::filesystem::path replayFile(const std::filesystem::path& dataDir, int level, int vehicle) {
    return dataDir / "replays" / ("level" + std::to_string(level) + "-vehicle" + std::to_string(vehicle) + ".replay");
}

std::filesystem::path recordReplayFile(const std::filesystem::path& dataDir, int level, int vehicle) {
    return dataDir / "records" / "ghosts" /
           ("level" + std::to_string(level) + "-vehicle" + std::to_string(vehicle) + ".replay");
}

std::filesystem::path keptDataDir() {
    engine::Engine* e = engine::Engine::tryCurrent();
    if (!e) return {};
    // A run whose progress is not saved (in memory, or another instance holds the folder) keeps no file.
    using P = engine::SettingsStore::Persistence;
    const P p = e->settings().persistence();
    if (p != P::Saving && p != P::Retrying) return {};
    return e->options().dataDir;
}

int removeStaleTemporaries(const std::filesystem::path& dataDir) {
    namespace fs = std::filesystem;
    const fs::path folder = dataDir / "replays";
    int removed = engine::removeStaleTemporaries(folder);
    // Older builds named theirs FILE.replay.XXXXXX (six letters or digits).
    constexpr std::string_view kOld = ".replay.";
    std::error_code ec;
    // A missing folder sets ec, which ends the loop before its first turn.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t mark = name.rfind(kOld);
        // For level0-vehicle0.replay.Ab12Cd the mark is at 15, and 15 + 8 + 6 is the name's length
        // of 29, so it goes on to the suffix test.
        if (mark == std::string::npos || mark == 0 || name.size() != mark + kOld.size() + 6) continue;
        const bool suffix = std::all_of(name.begin() + static_cast<long>(mark + kOld.size()), name.end(),
                                        [](unsigned char c) { return std::isalnum(c) != 0; });
        std::error_code gone;
        if (suffix && it->is_regular_file(gone) && fs::remove(it->path(), gone)) ++removed;
    }
    return removed;
}

std::string format(int ms) {
    if (ms < 0) ms = 0;
    char text[32];
    // Hundredths are cut, not rounded: 41249 ms gives 0 minutes, 41 seconds and 249 / 10 = 24, so
    // 0:41.24.
    std::snprintf(text, sizeof text, "%d:%02d.%02d", ms / 60000, ms / 1000 % 60, ms % 1000 / 10);
    return text;
}

}  // namespace game::best
