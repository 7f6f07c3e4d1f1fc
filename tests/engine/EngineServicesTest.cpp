// The engine's services as game code reaches them: stored settings committed by the frame, downloads
// awaited by routines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/frame/Engine.h"
#include "engine/net/Download.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SettingsStore.h"
#include "engine/support/LoopbackServer.h"

using namespace engine;

namespace {

// Names a directory under the system's temp path with the process id in it, so test processes
// running at once do not share one. Leftovers are removed, but the directory is not created here.
std::filesystem::path freshDir(const char* name) {
    auto dir =
        std::filesystem::temp_directory_path() / (std::string("stunts-") + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

class Fetcher : public Behaviour {
public:
    std::string url;
    int frames = 0;
    bool done = false;
    HttpStatus status{};
    std::string body;

    // Resumes once the wait yields a result and sets done last, so a true done means status and
    // body are filled in. A routine stopped during the wait leaves all three as they were.
    Routine<> fetch() {
        HttpResult r = co_await WaitForDownload(Engine::current().http().get(url));
        status = r.status;
        body = r.body;
        done = true;
    }

protected:
    void update() override { ++frames; }
};

// Frames with a little real time between them, as a window would run them.
bool runRealFramesUntil(Engine& engine, const std::function<bool()>& condition, int maxFrames) {
    // The condition is tested before each frame, so one that already holds runs no frame. With
    // maxFrames at 2000 the sleeps alone allow at least 10 seconds before giving up.
    for (int i = 0; i < maxFrames && !condition(); ++i) {
        engine.frame(0.005f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

}  // namespace

TEST(EngineSettings, WritesOfAFrameAreCommittedAtItsEnd) {
    const auto dir = freshDir("prefs");
    {
        // The inner scope destroys this engine before the second one opens the same directory, so
        // the later reads come from what was saved.
        Engine engine({.dataDir = dir});
        PlayerPrefs::setInt("TotalCoins", 250);
        PlayerPrefs::setString("Name", "driver");
        engine.frame(0.016f);
        // A second store sees the committed values while the game still runs, and writes nothing.
        SettingsStore reader;
        // A false result goes with ReadOnly here, not with an unusable store: the two reads below
        // still work.
        EXPECT_FALSE(reader.open(dir));
        EXPECT_EQ(reader.persistence(), SettingsStore::Persistence::ReadOnly);
        EXPECT_EQ(reader.getInt("TotalCoins", 0), 250);
        EXPECT_EQ(reader.getString("Name", ""), "driver");
        PlayerPrefs::setFloat("Volume", 0.5f);  // no frame ends: committed on quit
        engine.quit();
    }
    Engine engine({.dataDir = dir});
    // The fallbacks differ from the stored values (0 against 250, 1.0 against 0.5), so a lost
    // setting cannot pass for a saved one.
    EXPECT_EQ(PlayerPrefs::getInt("TotalCoins", 0), 250);
    EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("Volume", 1.0f), 0.5f);
    EXPECT_EQ(PlayerPrefs::getInt("Missing", 7), 7);
    std::filesystem::remove_all(dir);
}

TEST(EngineDownloads, RoutineWaitsWhileFramesGoOnAndStopCancels) {
    test::LoopbackServer server;
    server.routes().Get("/doc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"ok\":1}", "application/json");
    });
    server.routes().Get("/stall", [&server](const httplib::Request&, httplib::Response&) { server.stall(); });
    server.start();
    {
        // The engine's scope ends before server.stop(), so the server outlives the engine and its
        // requests.
        Engine engine;
        auto& fetcher = GameObject::create("F")->addComponent<Fetcher>();
        fetcher.url = server.url("/doc");
        fetcher.startRoutine(fetcher.fetch());
        EXPECT_TRUE(runRealFramesUntil(
            engine, [&] { return fetcher.done; }, 2000));
        EXPECT_EQ(fetcher.status, HttpStatus::Success);
        EXPECT_EQ(fetcher.body, "{\"ok\":1}");

        auto& stalled = GameObject::create("S")->addComponent<Fetcher>();
        stalled.url = server.url("/stall");
        stalled.startRoutine(stalled.fetch());
        engine.runFrames(20);
        EXPECT_FALSE(stalled.done);
        EXPECT_GE(stalled.frames, 20) << "the frame keeps running while the download stalls";
        stalled.gameObject().setActive(false);  // stops the routine, which cancels its request
        EXPECT_FALSE(stalled.done);
    }
    server.stop();
}
