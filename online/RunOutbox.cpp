/*
 * Keeps finished runs as files in an outbox folder until the server has answered for them. add
 * writes a file whose name sorts by time, waiting lists the files in that order, and the caller
 * then ends each one with remove or refuse. The folder itself is the queue, so runs left by an
 * earlier process are found again without any other record.
 */
#include "online/RunOutbox.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "online/PlayerIdentity.h"

namespace game::records {

RunOutbox::RunOutbox(std::filesystem::path dataDir)
    : folder_(recordsFolder(dataDir) / "outbox"), refused_(recordsFolder(dataDir) / "refused") {
    // Clears what an atomic write cut short by an earlier process may have left in the folder.
    engine::removeStaleTemporaries(folder_);
}

bool RunOutbox::add(std::string_view bytes, std::string& error) {
    // Named by the time it was made, so the names sort oldest first; the process and a counter keep two
    // runs of the same millisecond apart.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    char name[80];
    // The zero padding to 13 digits makes text order equal time order: 999 becomes 0000000000999
    // and sorts before 0000000001000.
    std::snprintf(name, sizeof name, "run-%013lld-%d-%u.replay", static_cast<long long>(ms),
                  static_cast<int>(::getpid()), sequence_++);
    return engine::writeFileAtomically(folder_ / name, bytes, &error);
}

std::vector<std::filesystem::path> RunOutbox::waiting() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error code form does not throw: a folder that does not exist yet gives an empty list,
    // and an error midway ends the walk with the files found so far.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code regular;
        if (name.rfind("run-", 0) == 0 && it->path().extension() == ".replay" && it->is_regular_file(regular))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void RunOutbox::remove(const std::filesystem::path& file) {
    std::error_code ec;
    // remove returns false without an error when the file is already gone, which is not worth a
    // log line.
    if (!std::filesystem::remove(file, ec) && ec)
        engine::Log::error("records: the sent run " + file.string() + " cannot be removed: " + ec.message());
}

void RunOutbox::refuse(const std::filesystem::path& file, std::string_view why) {
    std::error_code ec;
    std::filesystem::create_directories(refused_, ec);
    const std::filesystem::path to = refused_ / file.filename();
    std::filesystem::rename(file, to, ec);
    // After a failed move the file is still in the outbox, so waiting() lists it again.
    if (ec) {
        engine::Log::error("records: the refused run " + file.string() + " cannot be moved aside: " + ec.message());
        return;
    }
    // The reason is text from the server, so it is escaped before it enters the log.
    engine::Log::warning("records: the server refused the run " + file.filename().string() + " (" +
                         engine::escapeForLog(why) + "); it is kept in " + to.string());
}

}  // namespace game::records
