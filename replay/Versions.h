#pragma once
// What a replay is only valid against: the program that recorded it (its version and build, since another
// compiler or optimisation may round the simulation differently) and the content of the level it ran on.

#include <filesystem>
#include <optional>
#include <string>

namespace game {

// "stunts 0.1.0 (GNU 12.2.0, Debug, sanitizers)".
[[nodiscard]] const std::string& programVersion();

// A hash of every byte of the files a run of the level with the vehicle opens: the build list and the
// launch scene, the gameplay scene, the level's template and environment scene, the vehicle's template,
// the templates that are no other level's or vehicle's, and every asset. Each file is read and hashed once
// per process (again only when its identity changes: inode, size, times). nullopt with `error` set when
// the content has no such level or vehicle or a file cannot be read.
[[nodiscard]] std::optional<std::string> contentVersion(const std::filesystem::path& contentDir, int level, int vehicle,
                                                        std::string& error);

}  // namespace game
