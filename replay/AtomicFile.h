#pragma once
// Writing a whole file so that a crash or a full disk never leaves a part of it: the bytes go to a
// temporary file in the same folder, are flushed to the disk, and the temporary file is renamed over the
// old one. The folder is made when missing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace game {

[[nodiscard]] bool writeFileAtomically(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                                       std::string& error);

}  // namespace game
