/*
 * Puts a byte vector on disk through POSIX calls, in a fixed order: folder, temporary file, write
 * and fsync, close, chmod, rename, fsync of the folder. A failure up to and including the rename
 * fills `error` and returns false. After mkstemp it also unlinks the temporary file, so the old
 * file stays as it was.
 */
#include "replay/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace game {

namespace {

std::string reason() { return std::strerror(errno); }

// Writes everything, retrying short writes and interruptions.
bool writeAll(int fd, const std::uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                         std::string& error) {
    std::error_code ec;
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // It sits beside the target because rename cannot cross file systems. mkstemp overwrites the
    // six X in place, so the string must be writable.
    std::string temp = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write beside " + file.string() + ": " + reason();
        return false;
    }
    const bool written = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // errno is copied here, before close can overwrite it.
    const std::string writeError = written ? "" : reason();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + file.string() + ": " + (written ? reason() : writeError);
        ::unlink(temp.c_str());
        return false;
    }
    ::chmod(temp.c_str(), 0644);  // mkstemp makes it private
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = "cannot replace " + file.string() + ": " + reason();
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace game
