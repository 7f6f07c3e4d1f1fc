#include "engine/base/Files.h"

#include <fcntl.h>
#include <signal.h>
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

std::string systemError(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> readFileBytes(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

namespace {

constexpr std::string_view kTempMark = ".tmp-";

// Writes everything, retrying short writes and interruptions.
bool writeAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// The writer's process id in a temporary file's name (".NAME.tmp-PID-N"); nullopt for any other name.
std::optional<long> temporaryOwner(const std::string& name) {
    if (name.size() < 2 || name.front() != '.') return std::nullopt;
    const size_t mark = name.rfind(kTempMark);
    if (mark == std::string::npos || mark < 2) return std::nullopt;
    const size_t digits = mark + kTempMark.size(), dash = name.find('-', digits);
    if (dash == std::string::npos || dash == digits || dash + 1 == name.size()) return std::nullopt;
    long pid = 0;
    for (size_t i = digits; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 100000000) return std::nullopt;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string* error,
                         const FileSync& sync) {
    namespace fs = std::filesystem;
    const auto syncFd = [&sync](int fd) { return sync ? sync(fd) : ::fsync(fd); };
    std::error_code ec;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    fs::create_directories(folder, ec);
    if (ec) {
        fail(error, "cannot make the folder " + folder.string() + ": " + ec.message());
        return false;
    }
    // Unique per process and call, and made exclusively: a name a dead writer left behind is passed over.
    static std::atomic<unsigned> serial{0};
    const std::string stem = "." + file.filename().string() + std::string(kTempMark) + std::to_string(::getpid()) + "-";
    fs::path tmp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        tmp = folder / (stem + std::to_string(serial.fetch_add(1)));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        fail(error, systemError("cannot create", tmp));
        return false;
    }
    // The bytes reach the disk before the name does: a power cut never leaves the name on a part.
    if (!writeAll(fd, bytes) || syncFd(fd) != 0) {
        fail(error, systemError("cannot write", tmp));
        ::close(fd);
        fs::remove(tmp, ec);
        return false;
    }
    if (::close(fd) != 0) {
        fail(error, systemError("cannot write", tmp));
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
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && syncFd(dir) == 0;
    if (!synced) fail(error, systemError("cannot sync the folder of", file));
    if (dir >= 0) ::close(dir);
    return synced;
}

int removeStaleTemporaries(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = temporaryOwner(it->path().filename().string());
        std::error_code entry;
        if (!pid || !it->is_regular_file(entry)) continue;
        // Signal 0 asks only whether the process is there (EPERM: there, but another user's).
        if (*pid > 0 && (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM)) continue;
        if (fs::remove(it->path(), entry)) ++removed;
    }
    return removed;
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::filesystem::path target = file;
    target += ".corrupt-" + std::to_string(seconds);
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(target, ec) && n < 100; ++n) {
        target = file;
        target += ".corrupt-" + std::to_string(seconds) + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, target, ec);
    if (ec) return std::nullopt;
    return target;
}

}  // namespace engine
