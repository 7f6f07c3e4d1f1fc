/*
 * Sends each line to the console, an open file and a list in memory, whichever are switched on.
 * The switches, the file and the captured lines are one process-wide state. Each function that
 * touches it holds the same mutex throughout, so lines from different threads do not mix.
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
    // Built on first use, so logging works even while other static objects are being constructed.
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

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.console) {
        FILE* out = level == LogLevel::Info ? stdout : stderr;
        // A string_view need not end in a null character, so its length is passed as the
        // precision.
        std::fprintf(out, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
        std::fflush(out);
    }
    if (s.file) {
        std::fprintf(s.file, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
        std::fflush(s.file);
    }
    // Stored without the prefix: a search for "error: " does not match on the level, which is kept
    // separately.
    if (s.capture) s.lines.push_back({level, std::string(text)});
}

void Log::setConsole(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().console = enabled;
}

bool Log::setFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // The old file is closed before the new one is opened, so a failed open leaves no file
    // logging.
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

// Counts matching lines of every level, not occurrences: a line holding the text twice counts
// once.
size_t Log::count(std::string_view text) {
    std::lock_guard lock(state().mutex);
    const auto& lines = state().lines;
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; }));
}

}  // namespace engine
