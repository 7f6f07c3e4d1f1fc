/*
 * Reads the system clock and converts between time points and calendar fields. The conversions all
 * count in UTC; local time enters only as an offset taken from the C library, which a caller adds
 * before asking for calendar fields.
 */
#include "engine/base/Clock.h"

#include <ctime>

namespace engine {

using namespace std::chrono;

TimePoint Clock::utcNow() const { return system_clock::now(); }

seconds Clock::utcOffset() const {
    // libstdc++ 12 has no time zone database; the C library knows the zone and its daylight saving.
    std::time_t now = system_clock::to_time_t(system_clock::now());
    std::tm local{};
    if (!localtime_r(&now, &local)) return seconds{0};
    return seconds{local.tm_gmtoff};
}

CalendarTime toCalendar(TimePoint time) {
    // Rounds down, not toward zero, so times before 1970 stay right: one second before the epoch
    // gives day -1 and 23:59:59.
    const auto secs = floor<seconds>(time);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    const auto jan1 = sys_days{ymd.year() / January / 1};
    CalendarTime c;
    c.year = static_cast<int>(ymd.year());
    c.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    c.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    c.hour = static_cast<int>(hms.hours().count());
    c.minute = static_cast<int>(hms.minutes().count());
    c.second = static_cast<int>(hms.seconds().count());
    c.dayOfWeek = static_cast<int>(weekday{day}.c_encoding());
    // The difference counts from zero, hence the one added: 1 February is 31 days after 1 January
    // and gives 32.
    c.dayOfYear = static_cast<int>((day - jan1).count()) + 1;
    return c;
}

int64_t unixSeconds(TimePoint time) { return floor<seconds>(time).time_since_epoch().count(); }

TimePoint fromUnixSeconds(int64_t secs) { return TimePoint{seconds{secs}}; }

TimePoint makeUtc(int year, int month, int day, int hour, int minute, int second) {
    // Month and day may run past their ranges and roll over, as in date arithmetic.
    const year_month ym = std::chrono::year{year} / January + months{month - 1};
    // Starts from the first of the month and adds days: month 14 of 2027 becomes February 2028,
    // and day 0 is the last day of the month before.
    return sys_days{ym / 1} + days{day - 1} + hours{hour} + minutes{minute} + seconds{second};
}

std::string utcFileStamp() {
    const std::time_t now = system_clock::to_time_t(system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

}  // namespace engine
