/*
 * Turns the pending notes and badge into a versioned JSON document and back, and moves that
 * document to and from disk. Loading reads a bounded number of bytes and decodes them strictly:
 * one bad entry refuses the whole text, and the file is then renamed aside. Saving writes a
 * temporary file, flushes it and renames it over the old one, in that order. The helpers pass
 * failures up as a bool and an error text, to which the callers add the entry or the path.
 */
#include "platform/notifications/NotificationStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "engine/base/Clock.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/formats/Json.h"

namespace platform {
namespace {

constexpr int kVersion = 1;
// 4 * 1,048,576 = 4,194,304 bytes, applied both when reading the file and when parsing its text.
constexpr size_t kMaxFileBytes = 4 << 20;

// Drops any part below a millisecond, so a time after the epoch can come back up to a millisecond
// earlier than it was set.
int64_t toMillis(engine::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
// A stored time beyond what the clock can hold (about the year 2262) saturates: such a note is simply
// never due, and one from before that range is long overdue.
engine::TimePoint fromMillis(int64_t ms) {
    using Duration = engine::TimePoint::duration;
    // Both limits are cut to whole milliseconds towards zero, so any value between them can be
    // turned back into clock ticks without overflow.
    constexpr int64_t kMaxMs = std::chrono::duration_cast<std::chrono::milliseconds>(Duration::max()).count();
    constexpr int64_t kMinMs = std::chrono::duration_cast<std::chrono::milliseconds>(Duration::min()).count();
    if (ms > kMaxMs) return engine::TimePoint::max();
    if (ms < kMinMs) return engine::TimePoint::min();
    return engine::TimePoint(std::chrono::duration_cast<Duration>(std::chrono::milliseconds(ms)));
}

// The parser holds large positive numbers as unsigned. Read directly as int64_t,
// 9223372036854775808 would turn negative and make a far-future note long overdue; it is capped
// here, and fromMillis then caps it to the clock's range. The caller must have checked that the
// value is an integer.
int64_t storedMillis(const nlohmann::json& v) {
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return INT64_MAX;
    return v.get<int64_t>();
}

// An absent key leaves out at its default, but a null or a number under the key is an error.
bool readString(const nlohmann::json& o, const char* key, std::string& out, std::string& error) {
    auto it = o.find(key);
    if (it == o.end()) return true;  // absent: empty
    if (!it->is_string()) return error = std::string("'") + key + "' is not a string", false;
    out = it->get<std::string>();
    return true;
}

bool readInt(const nlohmann::json& v, const char* key, int& out, std::string& error) {
    if (!v.is_number_integer()) return error = std::string("'") + key + "' is not a whole number", false;
    // Read at 64 bits first, so that 3000000000 is refused instead of being cut down to some other
    // int.
    const auto n = v.get<int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return error = std::string("'") + key + "' is out of range", false;
    out = static_cast<int>(n);
    return true;
}

// write may take only part of the text: if 4096 of 10000 bytes go out, the next call starts at
// 4096 with 5904 left. On failure errno is still that of write, and saveNotifications reports it.
bool writeWhole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string encodeNotifications(const StoredNotifications& stored) {
    nlohmann::json doc;
    doc["version"] = kVersion;
    // Null keeps "no badge" apart from a badge of 0.
    doc["badge"] = stored.badge ? nlohmann::json(*stored.badge) : nlohmann::json(nullptr);
    nlohmann::json list = nlohmann::json::array();
    for (const PendingNotification& p : stored.pending) {
        const Notification& n = p.notification;
        nlohmann::json e;
        // decodeNotifications refuses an entry whose id is null, and the whole file with it, so a
        // pending note needs an id before it is saved. ScheduleNotification sees to that.
        e["id"] = n.id ? nlohmann::json(*n.id) : nlohmann::json(nullptr);
        e["title"] = n.title;
        e["body"] = n.body;
        e["channel"] = n.group;
        e["deliverAtMs"] = toMillis(n.deliveryTime);
        e["smallIcon"] = n.smallIcon;
        e["largeIcon"] = n.largeIcon;
        e["badge"] = n.badgeNumber ? nlohmann::json(*n.badgeNumber) : nlohmann::json(nullptr);
        e["reschedule"] = p.reschedule;
        list.push_back(std::move(e));
    }
    doc["pending"] = std::move(list);
    return doc.dump(1) + "\n";
}

std::optional<StoredNotifications> decodeNotifications(const std::string& text, std::string& error) {
    auto doc = engine::parseJsonTree(text, &error, {kMaxFileBytes, 8});
    if (!doc) return std::nullopt;
    if (!doc->is_object()) return error = "not a JSON object", std::nullopt;
    auto version = doc->find("version");
    // The version must match exactly. A file with any other number is refused, and
    // loadNotifications moves it aside like a corrupt one.
    if (version == doc->end() || !version->is_number_integer() || version->get<int64_t>() != kVersion)
        return error = "no version " + std::to_string(kVersion), std::nullopt;
    StoredNotifications out;
    if (auto b = doc->find("badge"); b != doc->end() && !b->is_null()) {
        int badge = 0;
        if (!readInt(*b, "badge", badge, error)) return std::nullopt;
        out.badge = badge;
    }
    auto list = doc->find("pending");
    if (list == doc->end() || !list->is_array()) return error = "no 'pending' list", std::nullopt;
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& e = (*list)[i];
        const std::string where = "pending[" + std::to_string(i) + "]: ";
        if (!e.is_object()) return error = where + "not an object", std::nullopt;
        PendingNotification p;
        Notification& n = p.notification;
        auto id = e.find("id");
        if (id == e.end() || id->is_null()) return error = where + "no id", std::nullopt;
        int value = 0;
        // The old error text is read before the new one is assigned, giving for the third entry:
        // pending[2]: 'id' is not a whole number.
        if (!readInt(*id, "id", value, error)) return error = where + error, std::nullopt;
        n.id = value;
        if (!readString(e, "title", n.title, error) || !readString(e, "body", n.body, error) ||
            !readString(e, "channel", n.group, error) || !readString(e, "smallIcon", n.smallIcon, error) ||
            !readString(e, "largeIcon", n.largeIcon, error))
            return error = where + error, std::nullopt;
        auto at = e.find("deliverAtMs");
        if (at == e.end() || !at->is_number_integer()) return error = where + "no 'deliverAtMs' time", std::nullopt;
        n.deliveryTime = fromMillis(storedMillis(*at));
        if (auto badge = e.find("badge"); badge != e.end() && !badge->is_null()) {
            if (!readInt(*badge, "badge", value, error)) return error = where + error, std::nullopt;
            n.badgeNumber = value;
        }
        // An absent flag means false, so the note is dropped if its time passes while the game is
        // closed. Null is not accepted here, unlike for the badge.
        if (auto r = e.find("reschedule"); r != e.end()) {
            if (!r->is_boolean()) return error = where + "'reschedule' is not true or false", std::nullopt;
            p.reschedule = r->get<bool>();
        }
        out.pending.push_back(std::move(p));
    }
    return out;
}

// Failure is not passed to the caller: a missing, unreadable or corrupt file gives an empty store,
// and the log tells the last two apart.
StoredNotifications loadNotifications(const std::filesystem::path& file) {
    const engine::FileRead read = engine::readFileBounded(file, kMaxFileBytes, "notifications file");
    if (read.status == engine::FileRead::Status::Missing) return {};
    if (!read) {
        // Unreadable is not corrupt: leave it, start empty, and let the next save try again.
        engine::Log::warning("notifications: cannot read " + read.error + "; starting with no pending notes");
        return {};
    }
    std::string error;
    if (auto stored = decodeNotifications(read.bytes, error)) return std::move(*stored);
    std::error_code ec;
    std::filesystem::path aside = file.string() + ".corrupt-" + engine::utcFileStamp();
    // A rename would replace an earlier file of the same name, so a second corrupt file within one
    // time stamp gets "-2", the next "-3". If exists itself fails it returns false, which ends the
    // loop.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n)
        aside = file.string() + ".corrupt-" + engine::utcFileStamp() + "-" + std::to_string(n);
    std::filesystem::rename(file, aside, ec);
    engine::Log::error("notifications: " + file.string() + " is corrupt (" + error + "); " +
                       (ec ? "could not move it aside: " + ec.message() : "moved to " + aside.string()) +
                       "; starting with no pending notes");
    return {};
}

bool saveNotifications(const std::filesystem::path& file, const StoredNotifications& stored, std::string& error) {
    std::error_code ec;
    // The result is not checked here: if the folder is still missing, open fails below and gives
    // the reason.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Placed beside the target because rename can only replace a file within one file system.
    const std::string temp = file.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return error = temp + ": " + std::strerror(errno), false;
    // The flush must come before the rename. Otherwise a power cut could leave the new name on a
    // file whose contents never reached the disk.
    const bool written = writeWhole(fd, encodeNotifications(stored)) && ::fsync(fd) == 0;
    // Kept now, because close and unlink may overwrite errno before the message is built.
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return error = temp + ": " + std::strerror(writeErrno), false;
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = file.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dir =
        ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here does not fail the save, since the new file is already in place under its
    // name.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace platform
