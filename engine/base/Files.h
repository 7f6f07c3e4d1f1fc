#pragma once
// Whole-file reads and crash-safe writes for the files the game caches in its data directory.

#include <cstddef>
#include <filesystem>
#include <functional>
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

// readFileBounded with a generous cap (1 GiB) and no reason given, where no smaller cap fits a kind of
// file (the content version reads every content file; tests and tools).
[[nodiscard]] std::optional<std::string> readFileBytes(const std::filesystem::path& file);

// How written bytes reach the disk: fsync of an open file or folder, 0 on success (errno set otherwise).
// A test puts in its own to watch each step being taken, and in order.
using FileSync = std::function<int(int fd)>;

// Writes the bytes under a temporary name in the same folder (".NAME.tmp-PID-N", made exclusively), syncs
// them to the disk, renames the result over `file` and then syncs the folder, so a crash or a power cut
// leaves either the old file or the whole new one under the name, never an empty or partial one. The
// folder is made when missing. False (reason in `error`) when a step fails: `file` is then as it was,
// except when only the last sync failed (the new file is in place but its name may not survive a power
// cut). `sync` stands in for fsync.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr,
                         const FileSync& sync = {});

// Removes the temporary files of writeFileAtomically in `folder` that a writer which is gone left there
// (killed between writing and renaming); a live process's are left alone. How many were removed.
int removeStaleTemporaries(const std::filesystem::path& folder);

// Renames a file that cannot be used to FILE.corrupt-<UTC seconds> beside it (kept for a look, never
// deleted); the path it was moved to, or nullopt when it could not be moved.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file);

}  // namespace engine
