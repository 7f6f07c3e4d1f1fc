/*
 * Sends each log line to the console, a file and a list in memory, as switched on, and searches
 * that list on request. All of it shares one state behind one mutex that is not recursive, so a
 * function holding the lock must not call another Log function. escapeForLog works apart from this
 * state: write prints text as given, and escaping it first is up to the caller.
 */
#include "engine/base/Log.h"

#include <algorithm>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    bool console = true;
    bool capture = false;
    FILE* file = nullptr;
    std::vector<LogEntry> lines;
};

LogState& state() {
    // Made on first use, so logging already works while other static objects are being
    // constructed.
    static LogState s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
        default: return "";
    }
}

// Length of the UTF-8 sequence at `at`, 0 when it is not one (or is a C1 control, U+0080 to U+009F).
std::size_t printableSequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned int code = 0;
    // Leads 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0u) != 0x80u) return 0;
        // Each following byte adds six bits: c3 a9 starts as 3 and becomes 0xe9.
        code = (code << 6) | (byte(at + i) & 0x3fu);
    }
    // Rejects a character spelled with more bytes than it needs: e0 80 af decodes to 0x2f, which
    // fits in one byte.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    // Surrogates are not characters in UTF-8. The last test catches C1 controls such as c2 85,
    // which gives 0x85.
    const bool invalid = code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || code <= 0x9f;
    return overlong || invalid ? 0 : length;
}

}  // namespace

std::string escapeForLog(std::string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 16);
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // The backslash is escaped too, so the output stays unambiguous: a real line feed becomes
        // \x0A, while those four characters typed as text become \x5Cx0A.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            if (at + 1 > maxBytes) break;
            out += static_cast<char>(c);
            ++at;
            continue;
        }
        const std::size_t length = c >= 0x80 ? printableSequence(text, at) : 0;
        // The limit counts input bytes, not output, and a sequence is never cut in half: with a
        // limit of 4, "abc" and a two-byte character give "abc... (5 bytes)".
        if (at + std::max<std::size_t>(length, 1) > maxBytes) break;
        if (length > 0) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
        // Moves on by one byte only, so what follows a bad lead byte is judged afresh.
        ++at;
    }
    if (at < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    // Held during the output as well, so lines from different threads do not mix and setFile
    // cannot close the file in the middle of a write.
    std::lock_guard lock(s.mutex);
    if (s.console) {
        FILE* out = level == LogLevel::Info ? stdout : stderr;
        std::fprintf(out, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
        std::fflush(out);
    }
    if (s.file) {
        std::fprintf(s.file, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
        std::fflush(s.file);
    }
    if (s.capture) s.lines.push_back({level, std::string(text)});
}

void Log::setConsole(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().console = enabled;
}

bool Log::setFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // The old file is closed before the new one is opened; if opening fails, file output stays
    // off. An empty path just turns it off and counts as success.
    if (s.file) std::fclose(s.file);
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    return path.empty() || s.file != nullptr;
}

void Log::setCapture(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().capture = enabled;
}

std::vector<LogEntry> Log::captured() {
    std::lock_guard lock(state().mutex);
    // Returns a copy made under the lock, which other threads cannot change afterwards.
    return state().lines;
}

void Log::clearCaptured() {
    std::lock_guard lock(state().mutex);
    state().lines.clear();
}

bool Log::contains(std::string_view text, LogLevel level) {
    std::lock_guard lock(state().mutex);
    const auto& lines = state().lines;
    return std::any_of(lines.begin(), lines.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text.find(text) != std::string::npos; });
}

size_t Log::count(std::string_view text) {
    std::lock_guard lock(state().mutex);
    const auto& lines = state().lines;
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; }));
}

}  // namespace engine
