#pragma once
// What a replay is only valid against: the program that recorded it (its version and build, since another
// compiler or optimisation may round the simulation differently) and the content of the level it ran on.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace game {

// "stunts 0.1.0 (GNU 12.2.0, Debug, sanitizers)".
[[nodiscard]] const std::string& programVersion();

// The content a run of one level with one vehicle opens, by name: the level's and the vehicle's templates
// and the level's environment scene, and every level's and vehicle's template (the others are left out of
// the level's version).
struct RunContent {
    std::string levelTemplate, environment, vehicleTemplate;
    std::vector<std::string> levelTemplates, vehicleTemplates;
};

// Read from the content: the gameplay scene's GameManager and the level template's LevelInfo (each file
// parsed once a process). nullopt with `error` set when the content has no such level or vehicle.
[[nodiscard]] std::optional<RunContent> runContentOf(const std::filesystem::path& contentDir, int level, int vehicle,
                                                     std::string& error);

// A hash of every byte of the files the run opens: the build list and the launch scene, the gameplay
// scene, the level's template and environment scene, the vehicle's template, the templates that are no
// level's or vehicle's, and every asset. Each file is read and hashed once per process (again only when
// its identity changes: inode, size, times). nullopt with `error` set when a file cannot be read.
[[nodiscard]] std::optional<std::string> contentVersion(const std::filesystem::path& contentDir, const RunContent& run,
                                                        std::string& error);
// The same for a level and vehicle of the content (runContentOf).
[[nodiscard]] std::optional<std::string> contentVersion(const std::filesystem::path& contentDir, int level, int vehicle,
                                                        std::string& error);
// The version of the level being played in the running engine: the names from its GameManager, which has
// read those files already (from the content when it has none of this level and vehicle).
[[nodiscard]] std::optional<std::string> playedContentVersion(int level, int vehicle, std::string& error);

}  // namespace game
