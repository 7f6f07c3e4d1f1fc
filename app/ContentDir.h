#pragma once
// Where the game's content is when no --content is given: beside an installed game
// (PREFIX/bin/stunts -> PREFIX/share/stunts/content), else the source tree the build was made from.

#include <filesystem>

namespace app {

// `executable` is the running program's path (empty: /proc/self/exe).
[[nodiscard]] std::filesystem::path defaultContentDir(const std::filesystem::path& executable = {});

}  // namespace app
