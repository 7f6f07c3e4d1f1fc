// Files the game did not write itself this run, in the data folder and the content: whatever stands in
// place of one (a FIFO with no writer, a device, a folder, a huge file), every reader refuses it at once
// with a message naming the file, and none of them reads more than its cap.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/GameTypes.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Engine.h"
#include "engine/storage/SettingsStore.h"
#include "platform/ads/AdNetworkSettings.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/notifications/NotificationStore.h"
#include "promo/CrossPromoCache.h"
#include "replay/ReplayFile.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

// One reader of the game: the file it reads in `dir`, and a call that reads it and returns what it
// said (its error, or the log lines it wrote).
struct Reader {
    const char* what;
    const char* file;
    std::function<std::string(const fs::path& dir)> read;
    bool capped = true;  // reads the whole file (the settings database is read by SQLite, events only at the end)
};

std::string logged() {
    std::string text;
    for (const auto& e : Log::captured()) text += e.text + "\n";
    return text;
}

const std::vector<Reader>& readers() {
    static const std::vector<Reader> all = {
        {"notifications", "notifications.json",
         [](const fs::path& dir) {
             const auto stored = platform::loadNotifications(dir / "notifications.json");
             return stored.pending.empty() ? logged() : std::string("read a note");
         }},
        {"ad network settings", "ad_networks.json",
         [](const fs::path& dir) {
             (void)platform::AdNetworkSettings::load(dir);
             return logged();
         }},
        {"tracking answer", "analytics/tracking.json",
         [](const fs::path& dir) {
             engine::EngineOptions options;
             options.dataDir = dir;
             engine::Engine engine(options);
             return platform::AnalyticsClient::trackingStatus() ? std::string("read an answer") : logged();
         }},
        {"analytics events", "analytics/events.jsonl",
         [](const fs::path& dir) {
             engine::EngineOptions options;
             options.dataDir = dir;
             engine::Engine engine(options);
             platform::AnalyticsClient::initialize();
             platform::AnalyticsClient::newDesignEvent("outside:file", 1);
             return logged();
         },
         false},
        {"settings database", "settings.db",
         [](const fs::path& dir) {
             engine::SettingsStore store;
             return store.open(dir) ? std::string("opened") : logged();
         },
         false},
        {"scene", "scenes/menu.json",
         [](const fs::path& dir) {
             std::string error;
             const auto doc = engine::ContentDocument::read(dir / "scenes/menu.json", "scenes/menu.json", error);
             return doc ? std::string("read a scene") : error;
         }},
        {"template", "templates/Level0.json",
         [](const fs::path& dir) {
             std::string error;
             const auto doc = engine::ContentCache::read(dir / "templates/Level0.json", "templates/Level0.json", error);
             return doc ? std::string("read a template") : error;
         }},
        {"replay", "replays/level0-vehicle3.replay",
         [](const fs::path& dir) {
             std::string error;
             const auto replay = game::readReplayFile(dir / "replays/level0-vehicle3.replay", error);
             return replay ? std::string("read a replay") : error;
         }},
        {"cached promotion", "SelfCrossPromo.json",
         [](const fs::path& dir) {
             const auto text = game::CrossPromoCache(dir).read("SelfCrossPromo.json");
             return text ? std::string("read the cache") : logged();
         }},
    };
    return all;
}

class OutsideFilesTest : public ::testing::Test {
protected:
    OutsideFilesTest() : dir_(fs::temp_directory_path() / ("stunts-outside-" + std::to_string(::getpid()))) {
        game::registerGameTypes();
        fs::remove_all(dir_);
        Log::setConsole(false);
        Log::setCapture(true);
    }
    ~OutsideFilesTest() override {
        Log::setCapture(false);
        Log::setConsole(true);
        fs::remove_all(dir_);
    }
    // A fresh folder with `node` made at the reader's file.
    fs::path place(const Reader& r, const std::function<void(const fs::path&)>& node) {
        fs::remove_all(dir_);
        const fs::path file = dir_ / r.file;
        fs::create_directories(file.parent_path());
        node(file);
        Log::clearCaptured();
        return file;
    }
    fs::path dir_;
};

long maxResidentKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(OutsideFilesTest, AnythingButARegularFileIsRefusedAtOnceWithItsName) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* says;
    } nodes[] = {
        // No writer ever opens it: a reader that waited for one would wait for ever.
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, "is a FIFO, not a regular file"},
        {"/dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         "is a character device, not a regular file"},
        {"/dev/null", [](const fs::path& f) { fs::create_symlink("/dev/null", f); },
         "is a character device, not a regular file"},
        {"folder", [](const fs::path& f) { fs::create_directories(f); }, "is a folder, not a regular file"},
    };
    for (const Reader& r : readers()) {
        for (const auto& node : nodes) {
            SCOPED_TRACE(std::string(r.what) + " as a " + node.what);
            const fs::path file = place(r, node.make);
            const std::string said = r.read(dir_);
            EXPECT_NE(said.find(file.filename().string()), std::string::npos) << said;
            EXPECT_NE(said.find(node.says), std::string::npos) << said;
        }
    }
}

// Measured as the process's peak memory: reading a huge file whole would raise it by the file's size.
TEST_F(OutsideFilesTest, NoReaderReadsPastItsCap) {
    const long before = maxResidentKb();
    for (const Reader& r : readers()) {
        if (!r.capped) continue;
        SCOPED_TRACE(r.what);
        // 1 GiB that takes no disk: a reader that trusted it would read it all.
        const fs::path file = place(r, [](const fs::path& f) {
            const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
            ::close(fd);
        });
        const std::string said = r.read(dir_);
        EXPECT_NE(said.find(file.filename().string()), std::string::npos) << said;
        EXPECT_NE(said.find("1073741824 bytes, larger than"), std::string::npos) << said;
    }
    EXPECT_LT(maxResidentKb() - before, 64 * 1024) << "kB more at the peak";
}

// The one reader's own edges: exactly at the cap is read, one byte over is not, and no file is missing.
TEST(BoundedRead, ReadsUpToItsCapAndSaysWhyItDidNot) {
    const fs::path file = fs::temp_directory_path() / ("stunts-bounded-" + std::to_string(::getpid()));
    { std::ofstream(file, std::ios::binary) << "0123456789"; }
    engine::FileRead read = engine::readFileBounded(file, 10, "test file");
    EXPECT_EQ(read.status, engine::FileRead::Status::Read);
    EXPECT_EQ(read.bytes, "0123456789");
    read = engine::readFileBounded(file, 9, "test file");
    EXPECT_EQ(read.status, engine::FileRead::Status::Refused);
    EXPECT_EQ(read.error, file.string() + ": the test file is 10 bytes, larger than a test file may be (9)");
    fs::remove(file);
    read = engine::readFileBounded(file, 10, "test file");
    EXPECT_EQ(read.status, engine::FileRead::Status::Missing);
    EXPECT_EQ(read.error, file.string() + ": cannot be opened (no such file)");
}

}  // namespace
