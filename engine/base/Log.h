#pragma once
// The game's log: three levels, written to the console, optionally to a file, and captured for tests.

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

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
