// Replays of the built game: every level's autopilot run is recorded and proved by `--verify-replay`; a
// replay whose input was changed, or whose header or pose track was forged, fails; a damaged, oversized or
// other-version file is refused; the best time and its replay are replaced by a faster run only, and both outlive the
// game; a run recorded after another run in the same session replays too; the ghost follows the best run's track, or is
// not there.
#include "E2eSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <fstream>
#include <set>

#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Find.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Text.h"
#include "replay/BestTimes.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayPlayer.h"
#include "replay/RunRecorder.h"
#include "replay/Versions.h"

namespace e2e {
namespace {

constexpr int kLevels = 20;

std::string record(int level, int vehicle, const std::filesystem::path& file, const std::string& data = ":memory:") {
    return "--headless --level " + std::to_string(level) + " --vehicle " + std::to_string(vehicle) +
           " --autopilot --data-dir " + data + " --record " + file.string();
}

std::string verify(const std::filesystem::path& file) { return "--headless --verify-replay " + file.string(); }

game::Replay readBack(const std::filesystem::path& file) {
    std::string error;
    auto r = game::readReplayFile(file, error);
    if (!r) throw std::runtime_error(error);
    return *r;
}

void writeBack(const std::filesystem::path& file, const game::Replay& r) {
    std::string error;
    if (!game::writeReplayFile(file, r, error)) throw std::runtime_error(error);
}

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EveryLevelReplay : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevelReplay, IsRecordedAndVerifiedByReSimulation) {
    const int level = GetParam();
    TempDir dir("replay" + std::to_string(level));
    const auto file = dir.path() / "run.replay";
    const GameRun run = runGame(record(level, 0, file));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_NE(run.output.find("replay: the run is written to"), std::string::npos) << run.output;
    const game::Replay r = readBack(file);
    EXPECT_EQ(r.level, level);
    EXPECT_EQ(r.vehicle, 0);
    EXPECT_TRUE(r.result.finished);
    EXPECT_EQ(r.result.finishFrame, r.frames.size());
    EXPECT_GT(r.poses.size(), 100u);

    const GameRun proof = runGame(verify(file));
    EXPECT_EQ(proof.exitCode, 0) << proof.output;
    char finish[64];
    std::snprintf(finish, sizeof finish, "finish at frame %u in ", r.result.finishFrame);
    EXPECT_NE(proof.output.find("replay verified: level " + std::to_string(level) + " vehicle 0, " + finish),
              std::string::npos)
        << proof.output;
}

INSTANTIATE_TEST_SUITE_P(Vehicle0, EveryLevelReplay, ::testing::Range(0, kLevels),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

class Replays : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>("replays");
        recorded_ = dir_->path() / "level4.replay";
        const GameRun run = runGame(record(4, 0, recorded_));
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::filesystem::path copy(const std::string& name) {
        const auto to = dir_->path() / name;
        std::filesystem::copy_file(recorded_, to, std::filesystem::copy_options::overwrite_existing);
        return to;
    }

    static inline std::unique_ptr<TempDir> dir_;
    static inline std::filesystem::path recorded_;
};

// A re-simulation that reaches the finish but not as recorded: each part of the recorded finish is checked.
TEST_F(Replays, AFinishOtherThanTheRecordedOneFailsVerification) {
    const struct {
        const char* name;
        void (*tamper)(game::ReplayResult&);
        const char* said;
    } cases[] = {
        {"frame", [](game::ReplayResult& r) { r.finishFrame -= 1; }, "finish at frame"},
        {"time", [](game::ReplayResult& r) { r.finishTime += 1e-9; }, "finish time"},
        {"position", [](game::ReplayResult& r) { r.position.x += 1e-4f; }, "vehicle at"},
        {"rotation", [](game::ReplayResult& r) { r.rotation.w = -r.rotation.w; }, "vehicle at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = copy(std::string("finish-") + c.name + ".replay");
        game::Replay r = readBack(file);
        c.tamper(r.result);
        writeBack(file, r);
        const GameRun proof = runGame(verify(file));
        EXPECT_EQ(proof.exitCode, 1) << proof.output;
        EXPECT_NE(proof.output.find(std::string("replay differs from its recording: ") + c.said), std::string::npos)
            << proof.output;
    }
}

// The stick held over to one side for two seconds: the run goes elsewhere, and the proof says how.
TEST_F(Replays, ChangedInputFailsVerification) {
    const auto file = copy("steered.replay");
    game::Replay r = readBack(file);
    for (size_t f = 300; f < 420 && f < r.frames.size(); ++f) {
        engine::InputEvent stick;
        stick.kind = engine::InputEvent::Kind::GamepadAxis;
        stick.code = static_cast<int>(engine::GamepadAxis::LeftStickX);
        stick.value = 1;
        r.frames[f].events.push_back(stick);
    }
    writeBack(file, r);
    const GameRun proof = runGame(verify(file));
    EXPECT_EQ(proof.exitCode, 1) << proof.output;
    EXPECT_NE(proof.output.find("replay differs from its recording:"), std::string::npos) << proof.output;

    // A run that ends sooner than its recording is just as wrong: half the frames never reach the finish.
    r = readBack(recorded_);
    r.frames.resize(r.frames.size() / 2);
    r.result.finishFrame = static_cast<std::uint32_t>(r.frames.size());
    writeBack(file, r);
    const GameRun shortened = runGame(verify(file));
    EXPECT_EQ(shortened.exitCode, 1) << shortened.output;
    EXPECT_NE(shortened.output.find("did not reach the finish"), std::string::npos) << shortened.output;
}

// Forgeries that keep the file well formed (the checksum made again, the content version of what the header
// claims): a proof is of the level, vehicle and mode the header names, and of the whole pose track.
TEST_F(Replays, AForgedHeaderOrPoseTrackIsNotProved) {
    const auto claim = [](game::Replay& r, int level, int vehicle) {
        r.level = level;
        r.vehicle = vehicle;
        std::string error;
        r.contentVersion = game::contentVersion(kContent, level, vehicle, error).value_or(error);
    };
    const struct {
        const char* name;
        std::function<void(game::Replay&)> forge;
        int exitCode;
        const char* says;
    } cases[] = {
        {"another level's header", [&](game::Replay& r) { claim(r, 5, 0); }, 2,
         "replay refused: its start opens level 4 with vehicle 0 in mode 0, its header says level 5 with vehicle 0"},
        {"another vehicle's header", [&](game::Replay& r) { claim(r, 4, 12); }, 2,
         "its header says level 4 with vehicle 12"},
        {"another mode in the header", [](game::Replay& r) { r.mode = 1; }, 2,
         "its header says level 4 with vehicle 0 in mode 1"},
        {"a pose raised 5 m", [](game::Replay& r) { r.poses[r.poses.size() / 2].position.y += 5; }, 1,
         "replay differs from its recording: pose "},
        {"the lowest bit of a pose's height",
         [](game::Replay& r) {
             float& y = r.poses[r.poses.size() / 3].position.y;
             y = std::bit_cast<float>(std::bit_cast<std::uint32_t>(y) ^ 1u);
         },
         1, "replay differs from its recording: pose "},
        {"the lowest bit of a pose's rotation",
         [](game::Replay& r) { r.poses[r.poses.size() / 3].rotation.w -= 1.0f / 32767; }, 1,
         "replay differs from its recording: pose "},
        {"a pose left out", [](game::Replay& r) { r.poses.pop_back(); }, 1, "the pose track has"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = copy("forged.replay");
        game::Replay r = readBack(file);
        c.forge(r);
        writeBack(file, r);
        const GameRun proof = runGame(verify(file));
        EXPECT_EQ(proof.exitCode, c.exitCode) << proof.output;
        EXPECT_NE(proof.output.find(c.says), std::string::npos) << proof.output;
        EXPECT_EQ(proof.output.find("replay verified"), std::string::npos) << proof.output;
    }

    // One bit flipped in the file as it lies on the disk: the checksum tells.
    const auto file = copy("flipped.replay");
    std::string bytes = bytesOf(file);
    const size_t pose =
        bytes.size() - 4 - 41 - 24 * (readBack(file).poses.size() / 2);  // before the result and the checksum
    bytes[pose + 6] = static_cast<char>(bytes[pose + 6] ^ 0x10);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    const GameRun proof = runGame(verify(file));
    EXPECT_EQ(proof.exitCode, 2) << proof.output;
    EXPECT_NE(proof.output.find("the checksum does not match"), std::string::npos) << proof.output;
}

TEST_F(Replays, FilesThatCannotBeUsedAreRefusedWithExitTwoAndAReason) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"truncated", [](const auto& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 3); },
         "truncated"},
        {"oversized", [](const auto& f) { std::filesystem::resize_file(f, game::Replay::kMaxFileBytes + 1); },
         "larger than a replay may be"},
        {"not a replay", [](const auto& f) { std::ofstream(f) << "{\"json\": true}"; }, "not a replay file"},
        {"another program",
         [](const auto& f) {
             game::Replay r = readBack(f);
             r.programVersion = "stunts 0.0.9 (GNU 10.2.1, Release)";
             writeBack(f, r);
         },
         "was recorded by stunts 0.0.9 (GNU 10.2.1, Release); this is stunts"},
        {"other content",
         [](const auto& f) {
             game::Replay r = readBack(f);
             r.contentVersion = "00000000deadbeef";
             writeBack(f, r);
         },
         "was recorded on another version of level 4 (content 00000000deadbeef, now"},
        {"a level the content lacks",
         [](const auto& f) {
             game::Replay r = readBack(f);
             r.level = 40;
             writeBack(f, r);
         },
         "level 40 with vehicle 0 cannot be played on this content"},
        {"missing", [](const auto& f) { std::filesystem::remove(f); }, "cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        std::replace(name.begin(), name.end(), ' ', '-');
        const auto file = copy(name + ".replay");
        c.make(file);
        const GameRun proof = runGame(verify(file));
        EXPECT_EQ(proof.exitCode, 2) << proof.output;
        EXPECT_NE(proof.output.find("replay refused: " + file.string()), std::string::npos) << proof.output;
        EXPECT_NE(proof.output.find(c.says), std::string::npos) << proof.output;
        const GameRun play = runGame("--headless --replay " + file.string());
        EXPECT_EQ(play.exitCode, 2) << play.output;
    }
    const GameRun both = runGame("--headless --replay a --verify-replay b");
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.output.find("one --replay or --verify-replay at a time"), std::string::npos);
    const GameRun withLevel = runGame("--headless --replay a --level 3");
    EXPECT_EQ(withLevel.exitCode, 2);
    EXPECT_NE(withLevel.output.find("a replay plays its own level and vehicle"), std::string::npos);
}

// The content version moves with any byte of what a run opens, even an edit that keeps every size and a
// modification time put back (as copying tools do), and a replay of the old content is then refused by
// version. Each file is read once while it stays as it is.
TEST(ContentVersion, MovesWithAnyByteAndRefusesReplaysOfTheOldContent) {
    TempDir dir("content");
    const auto content = dir.path() / "content";
    std::filesystem::copy(kContent, content, std::filesystem::copy_options::recursive);
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& e : std::filesystem::recursive_directory_iterator(content))
        if (e.is_regular_file()) std::filesystem::last_write_time(e.path(), longAgo);
    std::string error;
    const auto version = [&] { return game::contentVersion(content, 0, 0, error).value_or("none: " + error); };
    const std::string original = version();
    ASSERT_EQ(original.size(), 16u) << original;
    EXPECT_EQ(version(), original) << "the same content, the same version";

    game::Replay r;
    r.programVersion = game::programVersion();
    r.contentVersion = original;
    r.result.finished = true;
    r.result.finishFrame = 1;
    r.frames.resize(1);
    const auto file = dir.path() / "old.replay";
    writeBack(file, r);
    ASSERT_TRUE(game::loadReplay(file, content, error)) << error;

    // One digit of a piece of the level's course, then one byte of a material, each keeping the length.
    const struct {
        std::filesystem::path file;
        std::string from, to;
    } edits[] = {
        {content / "templates" / "Level0.json", "\"length\": 50, \"stars\": 2", "\"length\": 51, \"stars\": 2"},
        {content / "assets" / "materials" / "Ramp.json", "\"tileSize\": 1.2", "\"tileSize\": 1.3"}};
    std::set<std::string> seen{original};
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.file.string());
        std::string text = bytesOf(edit.file);
        const size_t at = text.find(edit.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, edit.from.size(), edit.to);
        const auto stamp = std::filesystem::last_write_time(edit.file);
        std::ofstream(edit.file, std::ios::binary | std::ios::trunc) << text;
        std::filesystem::last_write_time(edit.file, stamp);
        const std::string now = version();
        EXPECT_TRUE(seen.insert(now).second) << now << " was seen before";
        EXPECT_FALSE(game::loadReplay(file, content, error));
        EXPECT_NE(error.find("was recorded on another version of level 0 (content " + original + ", now " + now + ")"),
                  std::string::npos)
            << error;
    }
}

TEST_F(Replays, PlayingOneHeadlessTellsHowItWent) {
    const GameRun play = runGame("--headless --replay " + recorded_.string());
    EXPECT_EQ(play.exitCode, 0) << play.output;
    EXPECT_NE(play.output.find("replay: level 4 with vehicle 0"), std::string::npos) << play.output;
    EXPECT_NE(play.output.find("replay verified: level 4 vehicle 0"), std::string::npos) << play.output;
    EXPECT_EQ(play.output.find("new best"), std::string::npos) << "a replay keeps nothing";
}

// ---- best times -------------------------------------------------------------------------------------

struct Best {
    std::optional<int> ms;
    std::string replay;  // the kept replay's bytes, empty when there is none
};

Best bestIn(const std::filesystem::path& data, int level, int vehicle) {
    engine::SettingsStore store;
    EXPECT_TRUE(store.open(data));
    Best b;
    const auto key = game::best::key(level, vehicle);
    if (store.hasKey(key)) b.ms = store.getInt(key, -1);
    const auto file = game::best::replayFile(data, level, vehicle);
    if (std::filesystem::exists(file)) b.replay = bytesOf(file);
    return b;
}

void setBest(const std::filesystem::path& data, int level, int vehicle, int ms, const std::string& replay) {
    {
        engine::SettingsStore store;
        ASSERT_TRUE(store.open(data));
        store.setInt(game::best::key(level, vehicle), ms);
        ASSERT_TRUE(store.commit());
    }
    const auto file = game::best::replayFile(data, level, vehicle);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << replay;
}

TEST(BestTimes, AFasterRunReplacesTheBestAndItsReplayASlowerOneKeepsBoth) {
    TempDir dir("best");
    const auto data = dir.path() / "data";
    const std::string run = "--headless --level 0 --vehicle 0 --autopilot --data-dir " + data.string();

    // The first finish is the best, and its replay is kept beside the progress.
    GameRun first = runGame(run);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const Best kept = bestIn(data, 0, 0);
    ASSERT_TRUE(kept.ms) << first.output;
    ASSERT_FALSE(kept.replay.empty());
    EXPECT_NE(first.output.find("replay: new best " + game::best::format(*kept.ms) + " for level 0 with vehicle 0"),
              std::string::npos)
        << first.output;
    // What survives the game's end is a replay that proves the best time.
    const auto file = game::best::replayFile(data, 0, 0);
    EXPECT_EQ(game::best::toMilliseconds(readBack(file).result.finishTime), *kept.ms);
    EXPECT_EQ(runGame(verify(file)).exitCode, 0);

    // A slower best than the autopilot's (a worse time with a stand-in replay): the run replaces both.
    setBest(data, 0, 0, *kept.ms + 5000, "an older, slower run");
    const GameRun faster = runGame(run);
    ASSERT_EQ(faster.exitCode, 0) << faster.output;
    Best now = bestIn(data, 0, 0);
    EXPECT_EQ(now.ms, kept.ms);
    EXPECT_TRUE(now.replay != "an older, slower run") << "the faster run's replay replaced the old one";
    EXPECT_EQ(game::best::toMilliseconds(readBack(file).result.finishTime), *kept.ms);
    EXPECT_EQ(runGame(verify(file)).exitCode, 0);

    // A run raced against the ghost of that best is the same run: the ghost touches nothing.
    const auto raced = dir.path() / "raced.replay";
    const GameRun ghosted = runGame(run + " --record " + raced.string());
    ASSERT_EQ(ghosted.exitCode, 0) << ghosted.output;
    EXPECT_NE(
        ghosted.output.find("ghost: racing the best run of level 0 with vehicle 0 (" + game::best::format(*kept.ms)),
        std::string::npos)
        << ghosted.output;
    EXPECT_EQ(game::best::toMilliseconds(readBack(raced).result.finishTime), *kept.ms);
    EXPECT_EQ(runGame(verify(raced)).exitCode, 0);

    // A faster best than the autopilot's: the run keeps both as they were.
    setBest(data, 0, 0, *kept.ms - 1000, "a faster run");
    const GameRun slower = runGame(run);
    ASSERT_EQ(slower.exitCode, 0) << slower.output;
    now = bestIn(data, 0, 0);
    EXPECT_EQ(now.ms, *kept.ms - 1000);
    EXPECT_TRUE(now.replay == "a faster run") << "the kept replay was replaced";
    EXPECT_EQ(slower.output.find("new best"), std::string::npos) << slower.output;

    // Another vehicle has a best of its own.
    EXPECT_FALSE(bestIn(data, 0, 1).ms);
}

// A game killed while it wrote a best run leaves a temporary file; the next game that holds the folder
// removes those whose writer is gone (of this build and of older ones) and nothing else.
TEST(BestTimes, TemporaryFilesOfKilledWritesAreRemovedAtStart) {
    TempDir dir("stale");
    const auto data = dir.path() / "data";
    const auto replays = data / "replays";
    std::filesystem::create_directories(replays);
    const pid_t gone = [] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }();
    const std::string self = std::to_string(::getpid());
    const struct {
        std::string name;
        bool stays;
    } files[] = {
        {".level0-vehicle0.replay.tmp-" + std::to_string(gone) + "-0", false},
        {"level2-vehicle1.replay.Ab12Cd", false},              // an older build's
        {".level3-vehicle0.replay.tmp-" + self + "-4", true},  // a live writer's
        {"level0-vehicle0.replay", true},                      // a kept best run
        {"notes.replay.txt", true},
    };
    for (const auto& f : files) std::ofstream(replays / f.name) << "x";
    const GameRun run = runGame("--headless --frames 3 --data-dir " + data.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("replay: removed 2 temporary files left by an interrupted write in " + replays.string()),
              std::string::npos)
        << run.output;
    for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(replays / f.name), f.stays) << f.name;
}

TEST(BestTimes, ATrialRunKeepsNoReplay) {
    TempDir dir("trial");
    const auto data = dir.path() / "data";
    // Level 5 is locked on a fresh install: played for this run only.
    const GameRun run = runGame("--headless --level 5 --vehicle 0 --autopilot --data-dir " + data.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(bestIn(data, 5, 0).ms);
    EXPECT_FALSE(std::filesystem::exists(data / "replays"));
}

// A second instance of the game on the same folder saves nothing: no best time, no replay beside the other's.
TEST(BestTimes, ASecondInstanceKeepsNoReplay) {
    TempDir dir("second");
    const auto data = dir.path() / "data";
    engine::SettingsStore first;  // the instance that holds the folder
    ASSERT_TRUE(first.open(data));
    const GameRun run = runGame("--headless --level 0 --vehicle 0 --autopilot --data-dir " + data.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(data / "replays")) << run.output;
    first.close();
    EXPECT_FALSE(bestIn(data, 0, 0).ms);
}

// ---- in this process: a session of two runs, and the ghost ------------------------------------------

class ReplaySession : public GameplayScene {
protected:
    // A player's stick and nitro over the frames, with uneven frame times as the desktop has them.
    static void drive(engine::Engine& e, int frame) {
        engine::InputSystem& in = e.input();
        in.feedGamepadAxis(engine::GamepadAxis::LeftStickY, frame % 90 < 70 ? 1.0f : 0.3f);
        in.feedGamepadAxis(engine::GamepadAxis::LeftStickX, frame % 200 < 40 ? -0.4f : (frame % 200 < 60 ? 0.5f : 0));
        if (frame % 150 == 20) in.feedKey(engine::KeyCode::N, true);
        if (frame % 150 == 60) in.feedKey(engine::KeyCode::N, false);
    }
    static float dtOf(int frame) { return frame % 7 == 0 ? 0.025f : (frame % 5 == 0 ? 0.011f : 1.0f / 60); }

    void playFrames(int from, int count) {
        for (int f = from; f < from + count; ++f) {
            drive(engine(), f);
            engine().frame(dtOf(f));
        }
    }
};

// The second run of a session starts from whatever the first left (time, random, input, a used physics
// world); its replay on a fresh engine still follows it exactly.
TEST_F(ReplaySession, ARunAfterAnotherInTheSameSessionReplaysExactly) {
    play(1, 0);  // the tutorial would wait for its dialog
    playFrames(0, 400);
    game::GameManager::Instance()->Restart();
    ASSERT_TRUE(until(
        [] {
            auto* g = game::GameManager::Instance();
            return g && g->assetsAreaLoading && !g->assetsAreaLoading->activeInHierarchy();
        },
        10));
    playFrames(400, 600);
    game::RunRecorder* recorder = game::RunRecorder::Instance();
    ASSERT_TRUE(recorder);
    ASSERT_EQ(recorder->state(), game::RunRecorder::State::Recording);
    game::Replay recorded = recorder->replay();
    ASSERT_GT(recorded.poses.size(), 100u);
    recorded.result.finished = false;

    engine::EngineOptions options;
    options.contentDir = kContent;
    resetEngine(options);
    game::ReplayPlayer player(recorded);
    ASSERT_TRUE(player.open(engine()));
    while (const auto dt = player.next(engine())) engine().frame(*dt);
    const game::Replay& again = game::RunRecorder::Instance()->replay();
    ASSERT_EQ(again.poses.size(), recorded.poses.size());
    for (size_t i = 0; i < recorded.poses.size(); ++i) {
        ASSERT_EQ(again.poses[i].time, recorded.poses[i].time) << "pose " << i;
        ASSERT_EQ(again.poses[i].position, recorded.poses[i].position) << "pose " << i;
        ASSERT_EQ(again.poses[i].rotation, recorded.poses[i].rotation) << "pose " << i;
    }
    float travelled = 0;  // the furthest from the start (a crash may put it back there)
    for (const auto& p : recorded.poses)
        travelled = std::max(travelled, glm::distance(recorded.poses.front().position, p.position));
    EXPECT_GT(travelled, 50) << "the vehicle went somewhere";
}

TEST_F(ReplaySession, TheGhostFollowsTheBestRunAndTheSettingTurnsItOff) {
    TempDir dir("ghost");
    engine::EngineOptions options;
    options.contentDir = kContent;
    options.dataDir = dir.path();
    // The best run: recorded by the game itself as it is driven.
    resetEngine(options);
    openLevel(1, 0);
    playFrames(0, 500);
    game::Replay best = game::RunRecorder::Instance()->replay();
    best.result = {true, static_cast<std::uint32_t>(best.frames.size()), 9.0, best.poses.back().position,
                   best.poses.back().rotation};
    std::string error;
    ASSERT_TRUE(game::writeReplayFile(game::best::replayFile(dir.path(), 1, 0), best, error)) << error;

    // The next run: the ghost is where the track says at every sampled moment, and touches nothing.
    resetEngine(options);
    openLevel(1, 0);
    auto* ghost = engine::findObjectOfType<game::GhostVehicle>();
    ASSERT_TRUE(ghost);
    ASSERT_TRUE(ghost->model()) << firstError();
    EXPECT_EQ(ghost->model()->getComponentsInChildren<engine::Collider>().size(), 0u);
    EXPECT_GT(ghost->model()->getComponentsInChildren<engine::MeshRenderer>().size(), 3u);
    for (auto* mesh : ghost->model()->getComponentsInChildren<engine::MeshRenderer>())
        EXPECT_LT(mesh->effectiveColor().a, 1.0f) << "see-through";
    size_t sample = 0;
    int checked = 0;
    for (int f = 0; f < 500; ++f) {
        engine().frame(dtOf(f));  // the player waits: the ghost drives off
        const float t = ghost->runTime();
        while (sample < best.poses.size() && best.poses[sample].time < t) ++sample;
        if (sample < best.poses.size() && best.poses[sample].time == t) {
            const engine::Transform& at = ghost->model()->transform();
            EXPECT_LT(glm::distance(at.position(), best.poses[sample].position), 1e-4f) << "sample " << sample;
            EXPECT_GT(std::abs(glm::dot(at.rotation(), best.poses[sample].rotation)), 0.9999f) << "sample " << sample;
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
    const auto* car = game::GameManager::Instance()->vehicleObj.get();
    EXPECT_GT(glm::distance(ghost->model()->transform().position(), car->transform().position()), 20)
        << "the ghost went on while the vehicle waited";

    // Turned off in the settings: no ghost.
    resetEngine(options);
    engine::PlayerPrefs::setInt(game::GhostVehicle::kSettingKey, 0);
    openLevel(1, 0);
    ghost = engine::findObjectOfType<game::GhostVehicle>();
    ASSERT_TRUE(ghost);
    EXPECT_FALSE(ghost->model());
    for (engine::Scene* s : engine().scenes().allScenes()) EXPECT_EQ(s->find("Ghost"), nullptr);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The completion panel shows the run's time and the best, and marks a new best.
TEST_F(ReplaySession, TheCompletionPanelShowsTheTimeAndTheBest) {
    play(0, 0);
    game::GameManager& g = *game::GameManager::Instance();
    struct Case {
        const char* name;
        std::optional<game::FinishedRun> run;
        const char* time;
        const char* best;
        bool mark;
    };
    const Case cases[] = {
        {"a first finish", game::FinishedRun{0, 0, 41240, std::nullopt, true}, "0:41.24", "0:41.24", true},
        {"a new best", game::FinishedRun{0, 0, 40000, 41240, true}, "0:40.00", "0:40.00", true},
        {"slower than the best", game::FinishedRun{0, 0, 45500, 41240, false}, "0:45.50", "0:41.24", false},
        {"no finish heard", std::nullopt, "-", "-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::RunRecorder::lastFinished = c.run;
        game::role<game::RunPanels>(g).missionCompletePanel->setActive(false);
        game::role<game::RunPanels>(g).missionCompletePanel->setActive(true);
        engine::GameObject* panel = game::role<game::RunPanels>(g).missionCompletePanel.get();
        auto text = [&](const char* path) {
            return panel->transform().find(path)->gameObject().getComponent<engine::ui::Text>()->text;
        };
        EXPECT_EQ(text("Time"), c.time);
        EXPECT_EQ(text("Best"), c.best);
        EXPECT_EQ(panel->transform().find("NewBest")->gameObject().activeSelf(), c.mark);
    }
}

}  // namespace
}  // namespace e2e
