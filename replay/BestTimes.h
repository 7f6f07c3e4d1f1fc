#pragma once
// Best times per level and vehicle: whole milliseconds of run time in the stored settings under
// "BestTime" + level + "Vehicle" + vehicle (absent: no finished run yet), and the best run's replay as
// DATA/replays/level<N>-vehicle<V>.replay beside the settings.

#include <filesystem>
#include <optional>
#include <string>

namespace game::best {

[[nodiscard]] std::string key(int level, int vehicle);
[[nodiscard]] std::optional<int> milliseconds(int level, int vehicle);
void store(int level, int vehicle, int milliseconds);
[[nodiscard]] int toMilliseconds(double seconds);

[[nodiscard]] std::filesystem::path replayFile(const std::filesystem::path& dataDir, int level, int vehicle);
// The record holder's run of the level and vehicle, downloaded from the records server and kept only once
// this game's verifier has proven it: DATA/records/ghosts/level<N>-vehicle<V>.replay.
[[nodiscard]] std::filesystem::path recordReplayFile(const std::filesystem::path& dataDir, int level, int vehicle);
// The running engine's data folder when this run's progress is saved there, else empty.
[[nodiscard]] std::filesystem::path keptDataDir();
// Removes what killed writes left in DATA/replays: temporary files of a writer that is gone, and those of
// older builds ("level0-vehicle0.replay.Ab12Cd"). Called by the game that holds the data folder, so no
// other game writes there meanwhile. How many were removed.
int removeStaleTemporaries(const std::filesystem::path& dataDir);

// "0:41.24", "12:03.50".
[[nodiscard]] std::string format(int milliseconds);

}  // namespace game::best
