#pragma once
// The analytics client's event file: one JSON object a line, appended. A line reaches the file whole or
// not at all, so a full disk or a kill never leaves half an event for the next one to be glued onto.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Where a file's torn last line begins: the length of its whole lines. `tail` is the end of the file,
// `tailStart` its offset in the file. npos when the tail holds no line break and does not reach the
// start of the file (a line longer than the tail).
[[nodiscard]] std::size_t wholeLinesEnd(std::string_view tail, std::size_t tailStart);

class EventLog {
public:
    // The longest torn line that is set aside into a file of its own; a longer one is ended instead.
    static constexpr std::size_t kTornLineMax = 1 << 20;

    explicit EventLog(std::filesystem::path file) : file_(std::move(file)) {}

    // Appends `line` and a line break in one write; a short write is cut back off. On the first append
    // of a run a torn last line left by an earlier run is moved to "<file>.torn-<UTC time>" (kept for a
    // look) so the file holds only whole lines. False (reason in `error`) when the line was not written.
    bool append(std::string_view line, std::string& error);

    // The set-aside step alone (append runs it once). False when the file could not be mended.
    bool setAsideTornLine(std::string& error);

private:
    std::filesystem::path file_;
    bool checked_ = false;
};

}  // namespace platform
