#include "platform/analytics/EventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/base/Clock.h"
#include "engine/base/Files.h"

namespace platform {
namespace {

std::string systemError(const std::filesystem::path& file, const char* what) {
    return file.string() + ": " + what + " (" + std::strerror(errno) + ")";
}

// Never blocks on a FIFO and never writes into anything but a regular file.
int openRegular(const std::filesystem::path& file, int flags, std::string& error) {
    const int fd = ::open(file.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    const int err = errno;
    if (fd >= 0) ::close(fd);
    // The one reader's look says what stands there instead (a folder, a FIFO, a device).
    const engine::FileRead look = engine::checkRegularFile(file, "event log");
    error = look.status == engine::FileRead::Status::Refused
                ? look.error
                : file.string() + ": cannot be opened (" + std::strerror(err) + ")";
    return -1;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::size_t wholeLinesEnd(std::string_view tail, std::size_t tailStart) {
    const std::size_t lastBreak = tail.rfind('\n');
    if (lastBreak != std::string_view::npos) return tailStart + lastBreak + 1;
    return tailStart == 0 ? 0 : std::string_view::npos;
}

bool EventLog::setAsideTornLine(std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return true;
    const int fd = openRegular(file_, O_RDWR, error);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = systemError(file_, "cannot be looked at");
        ::close(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t tailStart = size > kTornLineMax ? size - kTornLineMax : 0;
    std::string tail(size - tailStart, '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, static_cast<off_t>(tailStart + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    tail.resize(got);
    const std::size_t end = wholeLinesEnd(tail, tailStart);
    bool ok = true;
    if (end == std::string_view::npos) {
        // A line too long to keep aside: ended where it stands, so the next event starts a line of its own.
        ok = ::pwrite(fd, "\n", 1, static_cast<off_t>(size)) == 1;
        if (!ok) error = systemError(file_, "cannot end its torn last line");
    } else if (end < tailStart + tail.size()) {
        const std::filesystem::path aside = file_.string() + ".torn-" + engine::utcFileStamp();
        std::string why;
        ok = engine::writeFileAtomically(aside, std::string_view(tail).substr(end - tailStart), &why) &&
             ::ftruncate(fd, static_cast<off_t>(end)) == 0;
        if (!ok) error = why.empty() ? systemError(file_, "cannot be cut back to its whole lines") : why;
    }
    ::close(fd);
    return ok;
}

bool EventLog::append(std::string_view line, std::string& error) {
    if (!checked_) {
        checked_ = true;
        std::string why;
        if (!setAsideTornLine(why)) {
            error = why;
            checked_ = false;  // tried again with the next event; a torn line is never written onto
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    const int fd = openRegular(file_, O_WRONLY | O_APPEND | O_CREAT, error);
    if (fd < 0) return false;
    struct stat st {};
    const bool sized = ::fstat(fd, &st) == 0;
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line).push_back('\n');
    bool ok = writeAll(fd, whole);
    if (!ok) {
        error = systemError(file_, "cannot be written");
        // What did reach the file is cut off again; if even that fails, the next run sets it aside.
        if (!sized || ::ftruncate(fd, st.st_size) != 0) checked_ = false;
    }
    ::close(fd);
    return ok;
}

}  // namespace platform
