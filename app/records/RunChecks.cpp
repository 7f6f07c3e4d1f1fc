/*
 * Decides whether a submission is worth queueing and, where it is not, words the reason for the
 * player. Names are decoded one code point at a time and refused at the first problem met; replays
 * are decoded, then held against this program's version, the server's content and the finish they
 * claim. The inputs are hashed apart from that, from the decoded replay, so that duplicates can be
 * found. Calls share only the inspector's cache of content versions, guarded by its mutex.
 */
#include "app/records/RunChecks.h"

#include <cstring>

#include "app/records/Crypto.h"
#include "replay/Versions.h"

namespace records {
namespace {

// Counted in code points, not bytes: "ÅÄ" takes four bytes but is two characters, which is enough.
constexpr size_t kMinName = 2, kMaxName = 20;

bool isHex(const std::string& s, size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// One UTF-8 sequence at `i`: the code point, or -1 for a malformed or overlong one.
long decodeUtf8(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    // The high bits of the lead byte tell how many bytes follow: 0xC3 >> 5 is 6, so one more. A
    // stray continuation byte such as 0x80 fits no pattern and gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) return -1;
    // Keeps the payload bits of the lead byte. For 0xC3 0xA9 that is 3, and (3 << 6) | 0x29 makes
    // 0xE9, the letter é.
    long cp = extra == 0 ? b : b & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + static_cast<size_t>(k)) & 0xc0) != 0x80) return -1;
        cp = (cp << 6) | (byte(i + static_cast<size_t>(k)) & 0x3f);
    }
    // The smallest code point each length may carry: 0xC0 0x80 decodes to 0, below 0x80, and is
    // refused as overlong.
    static constexpr long kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// Letters and digits of the Latin scripts, spaces and a few marks: what every board can draw.
bool nameCharacter(long cp) {
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) return true;
    if (cp == ' ' || cp == '-' || cp == '_' || cp == '.') return true;
    // The multiplication and division signs (U+00D7, U+00F7) sit amid the accented letters and are
    // cut out. A combining accent such as U+0301 lies past the range.
    return cp >= 0xc0 && cp <= 0x24f && cp != 0xd7 && cp != 0xf7;
}

template <typename T>
void put(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

}  // namespace

std::string displayNameProblem(const std::string& name) {
    size_t count = 0;
    for (size_t i = 0; i < name.size();) {
        const long cp = decodeUtf8(name, i);
        if (cp < 0) return "the name is not well-formed UTF-8";
        if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return "the name holds a control character";
        if (!nameCharacter(cp)) {
            return "the name holds a character other than letters, digits, spaces and - _ . (U+" + [&] {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%04lX", cp);
                return std::string(hex);
            }() + ")";
        }
        ++count;
    }
    if (count < kMinName || count > kMaxName) {
        return "the name is " + std::to_string(count) + " characters long; it takes " + std::to_string(kMinName) +
               " to " + std::to_string(kMaxName);
    }
    // Must follow the length check: front() and back() need a name that is not empty.
    if (name.front() == ' ' || name.back() == ' ') return "the name begins or ends with a space";
    if (name.find("  ") != std::string::npos) return "the name holds two spaces in a row";
    return {};
}

bool isPlayerId(const std::string& id) { return isHex(id, 32); }
bool isPlayerSecret(const std::string& secret) { return isHex(secret, 64); }

// Each frame's event count goes in before its events, so that moving an event to the next frame
// changes the hash. The program version and the claimed result stay out. Field order, widths and
// the host's byte order all shape the hash: change one and earlier runs no longer match as
// duplicates.
std::string inputsHash(const game::Replay& r) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(64 + r.frames.size() * 8);
    put(bytes, static_cast<std::int32_t>(r.level));
    put(bytes, static_cast<std::int32_t>(r.vehicle));
    put(bytes, static_cast<std::int32_t>(r.mode));
    bytes.insert(bytes.end(), r.contentVersion.begin(), r.contentVersion.end());
    for (const game::ReplayFrame& f : r.frames) {
        put(bytes, f.unscaledDelta);
        put(bytes, static_cast<std::uint32_t>(f.events.size()));
        for (const engine::InputEvent& e : f.events) {
            put(bytes, static_cast<std::uint8_t>(e.kind));
            put(bytes, static_cast<std::int32_t>(e.code));
            put(bytes, static_cast<std::uint8_t>(e.down));
            put(bytes, e.value);
            put(bytes, e.position.x);
            put(bytes, e.position.y);
            put(bytes, static_cast<std::uint8_t>(e.phase));
        }
    }
    return sha256Hex(bytes);
}

// The lock is held while a version is computed, so threads asking for the same pair wait and then
// find it cached. Failures are not cached and are tried again; a cached version stays for the
// inspector's lifetime, even if the content directory changes.
std::optional<std::string> ReplayInspector::contentVersion(int level, int vehicle, std::string& error) {
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(level, vehicle);
    if (const auto it = versions_.find(key); it != versions_.end()) return it->second;
    auto version = game::contentVersion(contentDir_, level, vehicle, error);
    if (version) versions_.emplace(key, *version);
    return version;
}

std::optional<game::Replay> ReplayInspector::inspect(const std::vector<std::uint8_t>& bytes, Refusal& refusal) {
    std::string error;
    auto replay = game::decodeReplay(bytes.data(), bytes.size(), error);
    if (!replay) {
        refusal = {400, "not a replay this server can read: " + error};
        return std::nullopt;
    }
    const std::string& program = game::programVersion();
    if (replay->programVersion != program) {
        refusal = {422, "runs are proven here on " + program + "; this one was recorded by " + replay->programVersion +
                            ": update the game to " + program};
        return std::nullopt;
    }
    const auto content = contentVersion(replay->level, replay->vehicle, error);
    if (!content) {
        refusal = {422, "level " + std::to_string(replay->level) + " with vehicle " + std::to_string(replay->vehicle) +
                            " is not played on this server's content: " + error};
        return std::nullopt;
    }
    if (*content != replay->contentVersion) {
        refusal = {422, "the run was recorded on another version of level " + std::to_string(replay->level) +
                            " (content " + replay->contentVersion + "; this server has " + *content +
                            "): update the game's content"};
        return std::nullopt;
    }
    // This is the file's own claim, read without driving the run.
    if (!replay->result.finished) {
        refusal = {422, "the replay holds no run that reached the finish"};
        return std::nullopt;
    }
    return replay;
}

}  // namespace records
