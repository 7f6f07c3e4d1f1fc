#pragma once
// What a replay is only valid against: the program that recorded it (its version and build, since another
// compiler or optimisation may round the simulation differently) and the content of the level it ran on.

#include <filesystem>
#include <optional>
#include <string>

namespace game {

// "stunts 0.1.0 (GNU 12.2.0, Debug, sanitizers)".
[[nodiscard]] const std::string& programVersion();

// A hash of the files that make the level's run: the gameplay scene, the level's template and
// environment scene, the vehicle's template, and the materials, animations and animators. nullopt with
// `error` set when the content has no such level or vehicle or a file cannot be read.
[[nodiscard]] std::optional<std::string> contentVersion(const std::filesystem::path& contentDir, int level, int vehicle,
                                                        std::string& error);

}  // namespace game
