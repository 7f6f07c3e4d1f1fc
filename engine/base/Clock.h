#pragma once
// Wall clocks behind an interface, so daily rewards, notifications and ad pacing can be tested at any
// date without waiting.

#include <chrono>
#include <cstdint>
#include <string>

namespace engine {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual TimePoint utcNow() const;
    // UTC shifted by the UTC offset: its calendar fields, read as if UTC, are the local wall time.
    [[nodiscard]] virtual TimePoint localNow() const { return utcNow() + utcOffset(); }
    // The machine's current offset from UTC (daylight saving included).
    [[nodiscard]] virtual std::chrono::seconds utcOffset() const;
};

// A clock that only moves when told to.
class FixedClock : public Clock {
public:
    explicit FixedClock(TimePoint utc = {}, std::chrono::seconds utcOffset = {}) : utc_(utc), offset_(utcOffset) {}

    [[nodiscard]] TimePoint utcNow() const override { return utc_; }
    [[nodiscard]] std::chrono::seconds utcOffset() const override { return offset_; }

    void set(TimePoint utc) { utc_ = utc; }
    void advance(std::chrono::system_clock::duration by) { utc_ += by; }
    void setUtcOffset(std::chrono::seconds offset) { offset_ = offset; }

private:
    TimePoint utc_;
    std::chrono::seconds offset_;
};

struct CalendarTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0, minute = 0, second = 0;
    int dayOfWeek = 4;  // 0 Sunday .. 6 Saturday
    int dayOfYear = 1;  // 1..366
};

// Calendar fields of the time point as UTC (pass localNow() for local wall time).
[[nodiscard]] CalendarTime toCalendar(TimePoint time);
// Whole seconds since 1970-01-01 UTC, rounded down.
[[nodiscard]] int64_t unixSeconds(TimePoint time);
[[nodiscard]] TimePoint fromUnixSeconds(int64_t seconds);
// A UTC time from calendar fields; a month or day past its range rolls over into the next.
[[nodiscard]] TimePoint makeUtc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// The machine's UTC time now as "20270104T132501Z": the stamp on files set aside (corrupt or torn).
[[nodiscard]] std::string utcFileStamp();

}  // namespace engine
