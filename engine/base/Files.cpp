#include "engine/base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

const char* kindOfNode(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

FileRead refuse(const std::filesystem::path& file, std::string why) {
    return {FileRead::Status::Refused, {}, file.string() + ": " + std::move(why)};
}

// Opens without blocking (a FIFO without a writer opens at once) and refuses anything but a regular
// file. The descriptor is returned open only for a regular file; `size` is its length.
FileRead openRegular(const std::filesystem::path& file, std::string_view kind, int& fd, off_t& size) {
    fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return {FileRead::Status::Missing, {}, file.string() + ": cannot be opened (no such file)"};
        return refuse(file, "the " + std::string(kind) + " cannot be opened (" + std::strerror(err) + ")");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        fd = -1;
        return refuse(file, "the " + std::string(kind) + " cannot be looked at (" + std::strerror(err) + ")");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return refuse(file, "the " + std::string(kind) + " is " + kindOfNode(st.st_mode) + ", not a regular file");
    }
    size = st.st_size;
    return {FileRead::Status::Read, {}, {}};
}

}  // namespace

FileRead readFileBounded(const std::filesystem::path& file, std::size_t cap, std::string_view kind) {
    int fd = -1;
    off_t size = 0;
    FileRead result = openRegular(file, kind, fd, size);
    if (!result) return result;
    const auto tooBig = [&](std::uint64_t bytes) {
        return refuse(file, "the " + std::string(kind) + " is " + std::to_string(bytes) + " bytes, larger than a " +
                                std::string(kind) + " may be (" + std::to_string(cap) + ")");
    };
    if (static_cast<std::uint64_t>(size) > cap) {
        ::close(fd);
        return tooBig(static_cast<std::uint64_t>(size));
    }
    // Read up to one byte past the cap: a file that grows while it is read is still refused.
    std::string& bytes = result.bytes;
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > cap) break;
            bytes.resize(std::min(cap + 1, bytes.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return refuse(file, "the " + std::string(kind) + " cannot be read (" + std::strerror(err) + ")");
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > cap) return tooBig(got);
    bytes.resize(got);
    return result;
}

FileRead checkRegularFile(const std::filesystem::path& file, std::string_view kind) {
    int fd = -1;
    off_t size = 0;
    FileRead result = openRegular(file, kind, fd, size);
    if (fd >= 0) ::close(fd);
    return result;
}

std::optional<std::string> readFileBytes(const std::filesystem::path& file) {
    constexpr std::size_t kOwnFileCap = std::size_t{1} << 30;
    FileRead read = readFileBounded(file, kOwnFileCap, "file");
    if (!read) return std::nullopt;
    return std::move(read.bytes);
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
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
    for (int n = 1; std::filesystem::exists(target, ec) && n < 100; ++n) {
        target = file;
        target += ".corrupt-" + std::to_string(seconds) + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, target, ec);
    if (ec) return std::nullopt;
    return target;
}

}  // namespace engine
