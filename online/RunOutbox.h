#pragma once
// Runs waiting to be sent to the records server: one replay file each in DATA/records/outbox, written
// atomically before anything is sent and removed only once the server has answered for it, so a run is
// never lost (a crash, no network, a server down) and never sent twice by this game (the server's
// duplicate check answers a resend after a lost answer). A run the server refuses for good is moved to
// DATA/records/refused, kept for a look.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace game::records {

class RunOutbox {
public:
    explicit RunOutbox(std::filesystem::path dataDir);

    [[nodiscard]] const std::filesystem::path& folder() const noexcept { return folder_; }
    // Writes the replay's bytes as a new file; false (reason in `error`) when it could not be kept.
    bool add(std::string_view bytes, std::string& error);
    // The waiting files, oldest first.
    [[nodiscard]] std::vector<std::filesystem::path> waiting() const;
    void remove(const std::filesystem::path& file);
    void refuse(const std::filesystem::path& file, std::string_view why);

private:
    std::filesystem::path folder_;
    std::filesystem::path refused_;
    unsigned sequence_ = 0;
};

}  // namespace game::records
