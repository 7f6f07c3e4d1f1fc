#pragma once
// Whole-file reads and crash-safe writes for the files the game caches in its data directory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The file's bytes, or nullopt when it cannot be read (missing, a folder, no permission).
[[nodiscard]] std::optional<std::string> readFileBytes(const std::filesystem::path& file);

// Writes the bytes under a temporary name in the same folder, flushes them to disk and renames the
// result over `file`, so a crash leaves either the old file or the new one, never half of one. The
// folder is made when missing. False (reason in `error`) leaves `file` as it was.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr);

// Renames a file that cannot be used to FILE.corrupt-<UTC seconds> beside it (kept for a look, never
// deleted); the path it was moved to, or nullopt when it could not be moved.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file);

}  // namespace engine
