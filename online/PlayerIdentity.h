#pragma once
// Who this game is to the records server: a random player id and secret made at the first start and kept
// in DATA/records/player.json (the folder 0700, the file 0600), and the display name shown on the boards.
// The secret signs every run sent and is never logged.

#include <filesystem>
#include <optional>
#include <string>

namespace game::records {

struct PlayerIdentity {
    std::string id;      // 32 hex digits
    std::string secret;  // 64 hex digits
    std::string name;    // 2 to 20 characters the server accepts
};

[[nodiscard]] std::filesystem::path recordsFolder(const std::filesystem::path& dataDir);
[[nodiscard]] std::filesystem::path identityFile(const std::filesystem::path& dataDir);

// The identity kept in the data folder; a new one is made and written when there is none. A file that
// cannot be read as one is moved aside (kept) and replaced. nullopt with `error` when none can be kept.
[[nodiscard]] std::optional<PlayerIdentity> loadOrCreateIdentity(const std::filesystem::path& dataDir,
                                                                 std::string& error);
// Only reads (a second instance, which must not write the folder); nullopt when there is none.
[[nodiscard]] std::optional<PlayerIdentity> readIdentity(const std::filesystem::path& dataDir, std::string& error);

// HMAC-SHA256 of `bytes` keyed with the secret's characters, in lower-case hex: a run's X-Signature.
[[nodiscard]] std::string signRun(const std::string& secret, const std::string& bytes);

}  // namespace game::records
