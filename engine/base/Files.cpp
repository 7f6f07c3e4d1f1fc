/*
 * Reads whole files, replaces files in one step and moves unusable ones out of the way. Filesystem
 * failures come back as an empty optional or false. A write fills a temporary file, flushes it,
 * renames it over the target and then flushes the folder; that order keeps the target whole.
 */
#include "engine/base/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {
namespace {

void fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Reads errno, so it must run before any cleanup call that could overwrite it.
std::string systemError(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> readFileBytes(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty string, not nullopt.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A bare name such as "save.json" has no parent path, so the current folder stands in.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    // The result is not checked here: if the folder is still missing, the open below fails and
    // reports it.
    fs::create_directories(folder, ec);
    // Unique per process and call, so two writers never share a temporary file.
    static std::atomic<unsigned> serial{0};
    const fs::path tmp = folder / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(serial.fetch_add(1)));
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail(error, systemError("cannot create", tmp));
        return false;
    }
    size_t written = 0;
    // write() may take fewer bytes than asked: if 6 of 10 go out, the next pass sends 4 from
    // offset 6. Empty input skips the loop and leaves an empty file.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(error, systemError("cannot write", tmp));
            ::close(fd);
            fs::remove(tmp, ec);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        fail(error, systemError("cannot flush", tmp));
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        fail(error, "cannot rename " + tmp.string() + " to " + file.string() + ": " + ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::filesystem::path target = file;
    target += ".corrupt-" + std::to_string(seconds);
    std::error_code ec;
    // Two moves within one second would collide, so the second gets "-1" after the seconds, the
    // third "-2".
    for (int n = 1; std::filesystem::exists(target, ec) && n < 100; ++n) {
        target = file;
        target += ".corrupt-" + std::to_string(seconds) + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, target, ec);
    if (ec) return std::nullopt;
    return target;
}

}  // namespace engine
