#pragma once
// The game's log: three levels, written to the console, optionally to a file, and captured for tests.

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// Text from outside (a server's answer, a file, a client's request) made safe for a log line: control
// characters, a backslash, C1 controls and bytes that are not UTF-8 shown as \xNN, and anything past
// maxBytes cut off with "... (N bytes)". Every such text goes through this before it is logged.
inline constexpr std::size_t kLogTextMax = 200;
[[nodiscard]] std::string escapeForLog(std::string_view text, std::size_t maxBytes = kLogTextMax);

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, std::string_view text);

    // Console output can be silenced (tests) without losing the capture.
    static void setConsole(bool enabled);
    // Appends every line to this file; an empty path closes it.
    static bool setFile(const std::string& path);

    // Capture keeps every line in memory until cleared; safe from any thread.
    static void setCapture(bool enabled);
    [[nodiscard]] static std::vector<LogEntry> captured();
    static void clearCaptured();
    // True when a captured line of that level contains the text.
    [[nodiscard]] static bool contains(std::string_view text, LogLevel level = LogLevel::Info);
    [[nodiscard]] static size_t count(std::string_view text);
};

}  // namespace engine
