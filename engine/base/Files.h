#pragma once
// Whole-file reads and crash-safe writes for the files the game caches in its data directory.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// What a bounded read found. `error` names the file and says why whenever status is not Read.
struct FileRead {
    enum class Status {
        Read,     // `bytes` holds the whole file
        Missing,  // no such file (or a folder on the way is missing)
        Refused,  // there, but not read: not a regular file, over the cap, or an I/O failure
    };
    Status status = Status::Missing;
    std::string bytes;
    std::string error;
    [[nodiscard]] explicit operator bool() const noexcept { return status == Status::Read; }
};

// The one way to read a file the game did not write itself this run (data folder, content, files
// named on the command line). Only a regular file is read: a FIFO, a device or a folder is refused
// without blocking (opened non-blocking, then looked at). The size is checked against `cap` before
// anything is read, so /dev/zero behind a link or a huge file costs no memory. `kind` says what the
// file is for ("replay", "scene") in the message.
[[nodiscard]] FileRead readFileBounded(const std::filesystem::path& file, std::size_t cap, std::string_view kind);

// The same look without reading: Read when `file` is a regular file (bytes left empty), Missing,
// or Refused with the reason. For files another library opens itself (the settings database).
[[nodiscard]] FileRead checkRegularFile(const std::filesystem::path& file, std::string_view kind);

// readFileBounded with a generous cap, for files the game wrote itself and for tests and tools.
[[nodiscard]] std::optional<std::string> readFileBytes(const std::filesystem::path& file);

// Writes the bytes under a temporary name in the same folder, flushes them to disk and renames the
// result over `file`, so a crash leaves either the old file or the new one, never half of one. The
// folder is made when missing. False (reason in `error`) leaves `file` as it was.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr);

// Renames a file that cannot be used to FILE.corrupt-<UTC seconds> beside it (kept for a look, never
// deleted); the path it was moved to, or nullopt when it could not be moved.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file);

}  // namespace engine
