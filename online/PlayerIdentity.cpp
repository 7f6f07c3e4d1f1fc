/*
 * Makes, stores and reads back the player's id, secret and name, and signs run bytes with that
 * secret. Loading tries the stored file first; one that fails the checks is moved aside before
 * fresh random values are drawn and written. The reader's nullopt has two meanings, told apart by
 * the error text: empty for no file, filled for a bad one. The loader relies on that difference.
 */
#include "online/PlayerIdentity.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <array>
#include <nlohmann/json.hpp>

#include "engine/base/Files.h"
#include "engine/base/Log.h"

namespace game::records {
namespace {

constexpr std::size_t kIdentityCap = 4096;

// Two digits per byte, high half first: the byte 0x3f becomes "3f", so the result is twice `size`
// long.
std::string hex(const unsigned char* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Accepts lower case only, the form hex() writes; an id retyped in capitals is refused.
bool isHex(const std::string& text, std::size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// `bytes` counts raw bytes, not digits. More than the 64 the buffer holds gives nullopt, as does a
// failing random source.
std::optional<std::string> randomHex(std::size_t bytes) {
    std::array<unsigned char, 64> buffer{};
    if (bytes > buffer.size() || RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) return std::nullopt;
    return hex(buffer.data(), bytes);
}

// The default name: "Driver " and the id's first four digits, so two new players differ on a board.
std::string defaultName(const std::string& id) {
    std::string tag = id.substr(0, 4);
    // The cast matters because toupper is undefined for negative char values. An id starting 3fa9
    // gives "Driver 3FA9".
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "Driver " + tag;
}

}  // namespace

std::filesystem::path recordsFolder(const std::filesystem::path& dataDir) { return dataDir / "records"; }
std::filesystem::path identityFile(const std::filesystem::path& dataDir) {
    return recordsFolder(dataDir) / "player.json";
}

std::optional<PlayerIdentity> readIdentity(const std::filesystem::path& dataDir, std::string& error) {
    const std::filesystem::path file = identityFile(dataDir);
    engine::FileRead read = engine::readFileBounded(file, kIdentityCap, "records player file");
    // `error` stays untouched here, so a caller that tells the two cases apart must pass in an
    // empty string.
    if (read.status == engine::FileRead::Status::Missing) return std::nullopt;
    if (!read) {
        error = read.error;
        return std::nullopt;
    }
    // The last argument turns parse exceptions off: broken JSON gives a value that is no object,
    // `identity` stays empty and the checks below refuse it.
    const nlohmann::json doc = nlohmann::json::parse(read.bytes, nullptr, false);
    PlayerIdentity identity;
    if (doc.is_object() && doc.value("id", nlohmann::json()).is_string() &&
        doc.value("secret", nlohmann::json()).is_string() && doc.value("name", nlohmann::json()).is_string()) {
        identity = {doc["id"].get<std::string>(), doc["secret"].get<std::string>(), doc["name"].get<std::string>()};
    }
    if (!isHex(identity.id, 32) || !isHex(identity.secret, 64) || identity.name.empty()) {
        error = file.string() +
                " is not a records player file (an object with a 32-digit id, a 64-digit secret "
                "and a name)";
        return std::nullopt;
    }
    return identity;
}

std::optional<PlayerIdentity> loadOrCreateIdentity(const std::filesystem::path& dataDir, std::string& error) {
    const std::filesystem::path file = identityFile(dataDir);
    std::string readError;
    if (auto identity = readIdentity(dataDir, readError)) return identity;
    if (!readError.empty()) {
        engine::Log::warning("records: " + readError);
        if (const auto moved = engine::moveAside(file)) {
            engine::Log::warning("records: the unreadable player file is kept as " + moved->string() +
                                 "; a new player is made");
        } else {
            error = readError + ", and it cannot be moved aside";
            return std::nullopt;
        }
    }
    // 16 bytes give the 32 digits and 32 bytes the 64 digits that readIdentity demands, so the
    // sizes must change together.
    const auto id = randomHex(16);
    const auto secret = randomHex(32);
    if (!id || !secret) {
        error = "no random bytes for a new player";
        return std::nullopt;
    }
    PlayerIdentity identity{*id, *secret, defaultName(*id)};
    // The folder is the owner's alone before the file is written into it, so the secret is never readable
    // by others, not even under the writer's temporary name.
    const std::filesystem::path folder = recordsFolder(dataDir);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // This also catches a folder that could not be created: `ec` is not looked at, but chmod fails
    // on a missing path.
    if (::chmod(folder.c_str(), 0700) != 0) {
        error = "cannot make " + folder.string() + " private";
        return std::nullopt;
    }
    const nlohmann::json doc = {{"id", identity.id}, {"secret", identity.secret}, {"name", identity.name}};
    if (!engine::writeFileAtomically(file, doc.dump(2) + "\n", &error)) return std::nullopt;
    if (::chmod(file.c_str(), 0600) != 0) {
        error = "cannot make " + file.string() + " private";
        return std::nullopt;
    }
    engine::Log::info("records: a new player " + identity.id + " (\"" + identity.name + "\") is kept in " +
                      file.string());
    return identity;
}

std::string signRun(const std::string& secret, const std::string& bytes) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mac, &length);
    // HMAC sets `length`, 32 bytes for SHA-256, so a signature has 64 digits.
    return hex(mac, length);
}

}  // namespace game::records
