/*
 * Checks the engine's basic services against known results: the seeded random generator, the fixed
 * and system clocks, the application object and saturating integer arithmetic. Most checks run a
 * table of cases through one call and compare exact values. Process-wide state is the main hazard:
 * environment variables are changed through a scoped guard that restores them, and the application
 * fixture switches log capture on before a test and off after it. That fixture also swaps the URL
 * opener for one that records addresses, so its tests can see what would have been handed to the
 * desktop.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/math/Saturating.h"

using namespace std::chrono_literals;
using engine::Application;
using engine::Log;
using engine::LogLevel;
using engine::Random;

namespace {

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before the variable changes, because the pointer from
    // getenv may not survive a later setenv. A null value unsets the variable. The name is kept as
    // a bare pointer, so it must outlive the guard; the callers pass literals.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    // A copy would restore the variable a second time when it is destroyed, possibly over a newer
    // value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// ---- random ----

TEST(BaseRandom, MatchesReferenceGenerator) {
    // The published first outputs of PCG32 seeded with 42 on stream 54.
    Random r(42);
    const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    // Comparing raw outputs pins the exact algorithm, so a change that is merely just as random
    // still fails here.
    for (uint32_t e : expected) EXPECT_EQ(r.next(), e);
}

// Each call uses up one raw output. The first, 0xa15c02b7, is about 0.63 of 2^32, so range(0, 10)
// gives 6, and after reseeding range(-50, 50) gives -50 + 63 = 13.
TEST(BaseRandom, MapsRawOutputsToRanges) {
    // Multiply-shift of the reference outputs above: floor(raw * span / 2^32).
    Random r(42);
    const int expected[] = {6, 4, 7, 5, 7, 7};
    for (int e : expected) EXPECT_EQ(r.range(0, 10), e);
    r.seed(42);
    EXPECT_EQ(r.range(-50, 50), 13);
    // A float comes from the top 24 bits of one output: 0x7b47f409 becomes 0x7b47f4, divided by
    // 2^24 - 1, so the largest result is exactly 1.
    EXPECT_FLOAT_EQ(r.value(), 0x7b47f4 / 16777215.0f);
    EXPECT_FLOAT_EQ(r.range(2.0f, 4.0f), 2.0f + 2.0f * (0xba1d33 / 16777215.0f));
}

TEST(BaseRandom, SameSeedSameSequence) {
    Random a(7), b(7), c(8);
    std::vector<int> seqA, seqB, seqC;
    for (int i = 0; i < 50; ++i) {
        seqA.push_back(a.range(0, 1000));
        seqB.push_back(b.range(0, 1000));
        seqC.push_back(c.range(0, 1000));
    }
    EXPECT_EQ(seqA, seqB);
    EXPECT_NE(seqA, seqC);
    // Reseeding an already used generator must restart the sequence from its first value.
    a.seed(7);
    EXPECT_EQ(a.range(0, 1000), seqA[0]);
}

TEST(BaseRandom, IntRangeStaysInBounds) {
    struct Case {
        int min, max;
    };
    // The INT_MIN to INT_MAX case has a span of 2^32 - 1, which does not fit in an int, so the
    // generator must compute it without signed overflow.
    const Case cases[] = {{0, 1}, {-3, 3}, {0, 2}, {INT_MIN, INT_MAX}, {INT_MAX - 1, INT_MAX}, {-1000000, 7}};
    Random r(1);
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = r.range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        // The subtraction is widened to 64 bits for the same reason. With a span of at most 6,
        // 2000 draws are enough to expect all the values; the upper bound is exclusive, so {-3, 3}
        // has six of them.
        if (int64_t{c.max} - c.min <= 6) {
            EXPECT_EQ(seen.size(), size_t(int64_t{c.max} - c.min)) << c.min;  // every value turns up
        }
    }
    // An empty or reversed int range yields its lower argument instead of dividing or looping on a
    // bad span.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(5, 2), 5);
}

// Unlike the int version, float ranges may return their upper bound, and reversed arguments still
// give values between the two.
TEST(BaseRandom, FloatRangeStaysInBounds) {
    Random r(3);
    for (int i = 0; i < 2000; ++i) {
        float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        float f = r.range(0.1f, 0.3f);
        ASSERT_GE(f, 0.1f);
        ASSERT_LE(f, 0.3f);
        float reversed = r.range(5.0f, -5.0f);
        ASSERT_GE(reversed, -5.0f);
        ASSERT_LE(reversed, 5.0f);
    }
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
}

// ---- clocks ----

TEST(BaseClock, FixedClockMovesOnlyWhenTold) {
    engine::FixedClock clock(engine::makeUtc(2024, 3, 1, 12), 2h);
    EXPECT_EQ(clock.utcNow(), engine::makeUtc(2024, 3, 1, 12));
    EXPECT_EQ(clock.localNow(), engine::makeUtc(2024, 3, 1, 14));
    clock.advance(36h);
    EXPECT_EQ(clock.utcNow(), engine::makeUtc(2024, 3, 3, 0));
    // 00:00 on 3 March UTC minus five hours is 19:00 on 2 March. Changing the offset leaves the
    // UTC time alone.
    clock.setUtcOffset(-5h);
    EXPECT_EQ(engine::toCalendar(clock.localNow()).day, 2);  // local wall time is still the day before
    clock.set(engine::fromUnixSeconds(0));
    EXPECT_EQ(engine::unixSeconds(clock.utcNow()), 0);
}

TEST(BaseClock, CalendarFields) {
    struct Case {
        int64_t unix;
        engine::CalendarTime expected;
    };
    // The last two numbers are the day of the week, counted from Sunday as 0, and the day of the
    // year, counted from 1. So 29 February 2024 is a Thursday (4) and day 31 + 29 = 60.
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 4, 1}},
        {1709251199, {2024, 2, 29, 23, 59, 59, 4, 60}},
        {978264000, {2000, 12, 31, 12, 0, 0, 0, 366}},
        {-1, {1969, 12, 31, 23, 59, 59, 3, 365}},
    };
    for (const Case& c : cases) {
        const engine::CalendarTime t = engine::toCalendar(engine::fromUnixSeconds(c.unix));
        const engine::CalendarTime& e = c.expected;
        EXPECT_EQ(std::vector({t.year, t.month, t.day, t.hour, t.minute, t.second, t.dayOfWeek, t.dayOfYear}),
                  std::vector({e.year, e.month, e.day, e.hour, e.minute, e.second, e.dayOfWeek, e.dayOfYear}))
            << c.unix;
        EXPECT_EQ(engine::unixSeconds(engine::makeUtc(e.year, e.month, e.day, e.hour, e.minute, e.second)), c.unix);
    }
    // Sub-second parts round down, also before 1970.
    EXPECT_EQ(engine::unixSeconds(engine::fromUnixSeconds(-1) + 500ms), -1);
    // One millisecond before the epoch belongs to 23:59:59 of the previous day; rounding toward
    // zero would report second 0.
    EXPECT_EQ(engine::toCalendar(engine::fromUnixSeconds(0) - 1ms).second, 59);
    // Out-of-range days and months carry over: 32 December becomes 1 January, and month 13 becomes
    // January of the next year.
    EXPECT_EQ(engine::makeUtc(2023, 12, 32), engine::makeUtc(2024, 1, 1));
    EXPECT_EQ(engine::makeUtc(2024, 13, 1), engine::makeUtc(2025, 1, 1));
}

TEST(BaseClock, SystemClockUsesMachineZone) {
    struct Case {
        const char* tz;  // POSIX zones without daylight saving; the sign is west-positive
        std::chrono::seconds offset;
    };
    const Case cases[] = {{"XYZ-3", 3h}, {"UTC0", 0s}, {"ABC+5:30", -(5h + 30min)}};
    for (const Case& c : cases) {
        ScopedEnv tz("TZ", c.tz);
        // The C library keeps its own copy of the zone, so tzset must run after TZ changes for the
        // new value to count.
        tzset();
        EXPECT_EQ(engine::Clock().utcOffset(), c.offset) << c.tz;
    }
    // By now the last guard has put TZ back, and this call makes the C library follow it for later
    // tests.
    tzset();
}

// ---- application facts ----

class BaseApplication : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setConsole(false);
        Log::setCapture(true);
        Log::clearCaptured();
        // Replacing the opener keeps tests from launching a real program.
        app.setOpener([this](const std::string& url) { handedOver.push_back(url); });
    }
    void TearDown() override {
        Log::setCapture(false);
        Log::clearCaptured();
        Log::setConsole(true);
    }
    Application app;
    std::vector<std::string> handedOver;
};

TEST_F(BaseApplication, Defaults) {
    EXPECT_EQ(app.platform(), engine::Platform::Desktop);
    EXPECT_EQ(app.identifier(), "com.stunts.game");
    EXPECT_EQ(app.versionName(), "1.0");
    EXPECT_EQ(app.internetReachability(), engine::Reachability::ViaLocalArea);
    EXPECT_FALSE(app.quitRequested());
    // Quitting only records a request; the caller carries on and reads the flag.
    app.quit();
    EXPECT_TRUE(app.quitRequested());
}

TEST_F(BaseApplication, OpensOnlyWebAndStoreAddresses) {
    struct Case {
        std::string url;
        bool accepted;
    };
    // Schemes match in either case but need "://" and something after it. Spaces, control
    // characters and DEL are refused anywhere. The explicit length 10 keeps the embedded NUL,
    // which a plain literal would cut off.
    const Case cases[] = {
        {"http://example.com", true},
        {"https://example.com/a?b=c&d=%20", true},
        {"market://details?id=com.stunts.game", true},
        {"MARKET://details?id=x", true},
        {"HtTpS://x", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"http://x y", false},
        {"http://x\ny", false},
        {"http://x\x7f", false},
        {std::string("http://x\0y", 10), false},
        {" http://x", false},
        {"http://", false},
        {"ftp://x", false},
        {"market:details?id=x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Cleared for every case, so a message or address from an earlier one cannot satisfy the
        // checks below.
        Log::clearCaptured();
        handedOver.clear();
        EXPECT_EQ(app.openURL(c.url), c.accepted) << c.url;
        if (c.accepted) {
            EXPECT_EQ(handedOver, std::vector{c.url});
            EXPECT_EQ(app.openedUrls().back(), c.url);
            EXPECT_TRUE(Log::contains("open url: " + c.url)) << c.url;
        } else {
            EXPECT_TRUE(handedOver.empty()) << c.url;
            EXPECT_TRUE(Log::contains("refused to open url", LogLevel::Warning)) << c.url;
        }
    }
    // The application's own list is not cleared in the loop, so it holds exactly the five accepted
    // addresses.
    EXPECT_EQ(app.openedUrls().size(), 5u);
}

TEST_F(BaseApplication, DisabledOpenerStillRecords) {
    app.setOpener(nullptr);
    EXPECT_TRUE(app.openURL("https://x"));
    EXPECT_EQ(app.openedUrls(), std::vector<std::string>{"https://x"});
}

TEST_F(BaseApplication, DesktopOpenerPassesAddressAsOneArgument) {
    // A stand-in xdg-open on PATH that writes down what it was given.
    const auto dir = std::filesystem::temp_directory_path() / ("stunts-opener-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto out = dir / "args";
    {
        // The script writes to a temporary name and then renames it, so once the output file
        // exists it is complete. The inner scope closes the script before it is run.
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".tmp' && mv '" << out.string()
               << ".tmp' '" << out.string() << "'\n";
    }
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    ScopedEnv path("PATH", (dir.string() + ":" + (oldPath ? oldPath : "/usr/bin:/bin")).c_str());
    ScopedEnv display("DISPLAY", ":99");

    // A shell that parsed this text would run the commands inside it and change the argument.
    // Arriving unchanged as one argument shows that it was passed on literally.
    const std::string url = "https://x/$(touch${IFS}pwned);echo`id`";
    Application::desktopOpener(url);
    // Waits up to 500 * 10 ms = 5 s, since the script may still be running when the opener
    // returns.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream in(out);
    std::string count, arg;
    std::getline(in, count);
    std::getline(in, arg);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(arg, url);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    std::filesystem::remove_all(dir);
}

TEST(BaseApplicationPaths, DefaultDataDirectory) {
    struct Case {
        const char* xdg;
        const char* home;
        std::filesystem::path expected;
    };
    // XDG_DATA_HOME is used only when it is an absolute path; a relative one falls back to
    // .local/share under HOME.
    const Case cases[] = {
        {"/data/xdg", "/home/u", "/data/xdg/stunts"},
        {nullptr, "/home/u", "/home/u/.local/share/stunts"},
        {"", "/home/u", "/home/u/.local/share/stunts"},
        {"relative/dir", "/home/u", "/home/u/.local/share/stunts"},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Application::defaultPersistentDataPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
        // A new application must pick up the same default, so it is created while the guards are
        // in force.
        EXPECT_EQ(Application().persistentDataPath(), c.expected);
    }
    Application app;
    app.setPersistentDataPath("/tmp/elsewhere");
    EXPECT_EQ(app.persistentDataPath(), "/tmp/elsewhere");
}

}  // namespace

TEST(BaseServicesDisplay, FrameRateAndQualityAreClamped) {
    engine::Application app;
    EXPECT_EQ(app.targetFrameRate(), 60);
    EXPECT_EQ(app.qualityLevel(), 1);
    // -5 is raised to 0 and quality 7 is lowered to 2, without an error.
    app.setTargetFrameRate(-5);
    app.setQualityLevel(7);
    EXPECT_EQ(app.targetFrameRate(), 0);
    EXPECT_EQ(app.qualityLevel(), 2);
}

TEST(SaturatingArithmetic, StopsAtTheLimitsOfTheType) {
    struct Case {
        int a, b, sum, difference;
    };
    // The INT_MIN rows matter because -INT_MIN does not fit in an int, so subtraction cannot be
    // written as adding the negation. 0 - INT_MIN would be 2^31 and stops at INT_MAX, while -1 -
    // INT_MIN is exactly INT_MAX.
    const Case cases[] = {
        {2, 3, 5, -1},
        {INT_MAX - 1, 1, INT_MAX, INT_MAX - 2},
        {INT_MAX, 1, INT_MAX, INT_MAX - 1},
        {INT_MAX, INT_MAX, INT_MAX, 0},
        {INT_MIN, -1, INT_MIN, INT_MIN + 1},
        {INT_MIN, 1, INT_MIN + 1, INT_MIN},
        {0, INT_MIN, INT_MIN, INT_MAX},
        {-1, INT_MIN, INT_MIN, INT_MAX},
        {INT_MAX, INT_MIN, -1, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(engine::saturatingSub(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
    // Signed overflow is not allowed in a constant expression, so this line compiles only if the
    // limit is detected without overflowing.
    static_assert(engine::saturatingAdd<std::int64_t>(INT64_MAX, 1) == INT64_MAX);
}
