/*
 * Reads whole files with a size limit and replaces files in one step. Both reading functions and
 * the check without reading open through openRegular, which sorts each path into read, missing or
 * refused. Writing goes through a temporary file whose name carries the process id; temporaryOwner
 * takes that name apart again so that removeStaleTemporaries can tell a dead writer's leftovers
 * from a live one's. The name format is therefore shared by writer and parser, and both must
 * change together.
 */
#include "engine/base/Files.h"

#include <fcntl.h>
#include <signal.h>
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

// Reads errno, so it must run before any cleanup call such as close or remove, which may overwrite
// it.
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
    // O_NOCTTY keeps a terminal from becoming the controlling terminal of this process, and
    // O_CLOEXEC keeps the descriptor out of programs it starts.
    fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // ENOTDIR means a part of the path is a file where a folder was expected, so the file
        // cannot exist either.
        if (err == ENOENT || err == ENOTDIR)
            return {FileRead::Status::Missing, {}, file.string() + ": cannot be opened (no such file)"};
        return refuse(file, "the " + std::string(kind) + " cannot be opened (" + std::strerror(err) + ")");
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file examined is the one read later
    // even if the path is replaced in between.
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        fd = -1;
        return refuse(file, "the " + std::string(kind) + " cannot be looked at (" + std::strerror(err) + ")");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // Tells the caller that nothing is left to close; checkRegularFile closes whatever is not
        // negative.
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
    // Checked before the buffer is sized, so the memory taken never depends on a length over the
    // cap.
    if (static_cast<std::uint64_t>(size) > cap) {
        ::close(fd);
        return tooBig(static_cast<std::uint64_t>(size));
    }
    // Read up to one byte past the cap: a file that grows while it is read is still refused.
    std::string& bytes = result.bytes;
    // The spare byte lets an unchanged file finish without growing the buffer: 10 bytes go into a
    // buffer of 11, and the next read returns 0.
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // A full buffer larger than the cap already proves the file too big. Otherwise it
            // grows, but to cap + 1 at most: with a cap of 100, a full buffer of 11 grows to 101,
            // and filling that ends the loop with 101 bytes, which is refused below.
            if (bytes.size() > cap) break;
            bytes.resize(std::min(cap + 1, bytes.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A signal interrupted the read before any byte arrived; nothing is lost by trying again.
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
    // Cuts off the unused tail, which also covers a file that became shorter after its size was
    // taken.
    bytes.resize(got);
    return result;
}

FileRead checkRegularFile(const std::filesystem::path& file, std::string_view kind) {
    int fd = -1;
    off_t size = 0;
    FileRead result = openRegular(file, kind, fd, size);
    // The descriptor is open only when the file passed the check, since openRegular closes it on
    // every refusal.
    if (fd >= 0) ::close(fd);
    return result;
}

std::optional<std::string> readFileBytes(const std::filesystem::path& file) {
    constexpr std::size_t kOwnFileCap = std::size_t{1} << 30;
    // Missing and refused files look the same to the caller here, because the reason is dropped.
    FileRead read = readFileBounded(file, kOwnFileCap, "file");
    if (!read) return std::nullopt;
    return std::move(read.bytes);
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
    // For ".save.json.tmp-4321-7" the mark is at 10, the digits start at 15, the second dash is at
    // 19, and the result is 4321.
    if (name.size() < 2 || name.front() != '.') return std::nullopt;
    // Searches from the end, because the name of the target file may itself contain the mark.
    const size_t mark = name.rfind(kTempMark);
    if (mark == std::string::npos || mark < 2) return std::nullopt;
    const size_t digits = mark + kTempMark.size(), dash = name.find('-', digits);
    if (dash == std::string::npos || dash == digits || dash + 1 == name.size()) return std::nullopt;
    long pid = 0;
    for (size_t i = digits; i < dash; ++i) {
        // Testing the size before each multiplication keeps the number at 1000000009 or below, so
        // it fits a 32-bit process id.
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
    // A bare file name has an empty parent path, which stands for the current folder.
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
    // Only a name already taken is worth another try, with the next serial number; other errors,
    // such as a folder without write permission, end the loop at once.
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
        // The message is built first, while errno still belongs to the failed write or sync.
        fail(error, systemError("cannot write", tmp));
        ::close(fd);
        fs::remove(tmp, ec);
        return false;
    }
    // Close can report a write error that was held back until now, so the rename must wait for its
    // result. The descriptor is not closed again after a failure.
    if (::close(fd) != 0) {
        fail(error, systemError("cannot write", tmp));
        fs::remove(tmp, ec);
        return false;
    }
    // Both names are in the same folder, so the rename stays within one file system and replaces
    // an existing file in a single step.
    fs::rename(tmp, file, ec);
    if (ec) {
        fail(error, "cannot rename " + tmp.string() + " to " + file.string() + ": " + ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && syncFd(dir) == 0;
    // From here on the new file is already in place, so there is no temporary left to remove.
    if (!synced) fail(error, systemError("cannot sync the folder of", file));
    if (dir >= 0) ::close(dir);
    return synced;
}

int removeStaleTemporaries(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    // A folder that is missing or cannot be opened sets the error code and ends the loop before it
    // starts, giving 0.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = temporaryOwner(it->path().filename().string());
        // Kept apart from the code that drives the loop, so trouble with one entry does not stop
        // the scan.
        std::error_code entry;
        if (!pid || !it->is_regular_file(entry)) continue;
        // Signal 0 asks only whether the process is there (EPERM: there, but another user's).
        if (*pid > 0 && (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM)) continue;
        // Process id 0 also gets here without being asked about, since kill takes 0 to mean the
        // caller's own process group.
        if (fs::remove(it->path(), entry)) ++removed;
    }
    return removed;
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::filesystem::path target = file;
    // Appends to the file name itself rather than adding a path component: "save.json" becomes
    // "save.json.corrupt-1800000000".
    target += ".corrupt-" + std::to_string(seconds);
    std::error_code ec;
    // A second file set aside within the same second gets "-1" after the number, the next "-2", so
    // the earlier ones are kept.
    for (int n = 1; std::filesystem::exists(target, ec) && n < 100; ++n) {
        target = file;
        target += ".corrupt-" + std::to_string(seconds) + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, target, ec);
    if (ec) return std::nullopt;
    return target;
}

}  // namespace engine
