// The replay file: what is written is read back, every damaged or hostile file is refused with a reason,
// the pose track interpolates, the file is replaced atomically and durably, and run times read as the player sees them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "replay/BestTimes.h"
#include "replay/ReplayFile.h"

namespace {

using game::Replay;

// A valid replay with its sections filled in and values that mostly differ from one another, so
// that a field lost or swapped on the way shows up. Tests that need a broken file start from this
// one and spoil a single thing.
Replay sample() {
    Replay r;
    r.programVersion = "stunts test";
    r.contentVersion = "0123456789abcdef";
    r.level = 3;
    r.vehicle = 7;
    r.mode = 1;
    r.start.time.time = 12.5;
    r.start.time.fixedTime = 12.48;
    r.start.time.unscaledTime = 13;
    r.start.time.frameCount = 750;
    r.start.random = 0x1234567890abcdefull;
    r.start.kidsMode = true;
    r.start.platform = 1;
    r.start.input.heldKeys = {119};
    r.start.input.mousePosition = {10, 20};
    r.start.input.gamepad[1] = 0.5f;
    r.start.input.touches.push_back({2, {100, 200}, {1, 1}, engine::TouchPhase::Stationary, 1});
    r.start.input.screenSize = {1280, 720};
    r.start.input.axes.push_back({"Horizontal", {{0.25f, 1.0f}, {0, 0}}});
    r.start.settings = {{"Coins", 1500}, {"Sensitivity", 0.5f}, {"playerName", std::string("Ann")}};
    engine::InputEvent key;
    key.kind = engine::InputEvent::Kind::Key;
    key.code = 110;
    key.down = true;
    engine::InputEvent stick;
    stick.kind = engine::InputEvent::Kind::GamepadAxis;
    stick.code = 1;
    stick.value = -0.75f;
    engine::InputEvent touch;
    touch.kind = engine::InputEvent::Kind::Touch;
    touch.code = 4;
    touch.position = {640, 100};
    touch.phase = engine::TouchPhase::Ended;
    engine::InputEvent screen;
    screen.kind = engine::InputEvent::Kind::ScreenSize;
    screen.position = {1920, 1080};
    r.frames = {{1.0f / 60, {key, stick}}, {1.0f / 60, {}}, {0.1f, {touch, screen}}};
    r.poses = {{0, {0, 1, 0}, {1, 0, 0, 0}}, {0.05f, {0, 1, 1}, glm::angleAxis(0.3f, engine::Vec3(0, 1, 0))}};
    // Finish frames count from 1: the first two frames last 0.033 s together and the third ends at
    // 0.133 s, so a finish at 0.12 s falls in frame 3.
    r.result = {true, 3, 0.12, {0, 1, 2}, {0.9f, 0, 0.4358899f, 0}};
    return r;
}

std::vector<std::uint8_t> bytes(const Replay& r) { return game::encodeReplay(r); }

std::optional<Replay> decode(const std::vector<std::uint8_t>& b, std::string& error) {
    return game::decodeReplay(b.data(), b.size(), error);
}

TEST(ReplayFile, WhatIsWrittenIsReadBack) {
    const Replay r = sample();
    std::string error;
    const auto back = decode(bytes(r), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->programVersion, r.programVersion);
    EXPECT_EQ(back->contentVersion, r.contentVersion);
    EXPECT_EQ(back->level, 3);
    EXPECT_EQ(back->vehicle, 7);
    EXPECT_EQ(back->mode, 1);
    EXPECT_EQ(back->course, "");
    EXPECT_EQ(back->start.time.time, 12.5);
    // Compared exactly: 12.48 has no exact float form, so a time stored as a float would come back
    // different.
    EXPECT_EQ(back->start.time.fixedTime, 12.48);
    EXPECT_EQ(back->start.time.frameCount, 750);
    EXPECT_EQ(back->start.random, r.start.random);
    EXPECT_TRUE(back->start.kidsMode);
    EXPECT_EQ(back->start.platform, 1);
    EXPECT_EQ(back->start.input.heldKeys, std::vector<int>{119});
    EXPECT_EQ(back->start.input.gamepad[1], 0.5f);
    ASSERT_EQ(back->start.input.touches.size(), 1u);
    EXPECT_EQ(back->start.input.touches[0].fingerId, 2);
    ASSERT_EQ(back->start.input.axes.size(), 1u);
    EXPECT_EQ(back->start.input.axes[0].bindings[0].first, 0.25f);
    EXPECT_EQ(back->start.settings, r.start.settings);
    ASSERT_EQ(back->frames.size(), 3u);
    EXPECT_EQ(back->frames[2].unscaledDelta, 0.1f);
    ASSERT_EQ(back->frames[0].events.size(), 2u);
    EXPECT_EQ(back->frames[0].events[0].code, 110);
    EXPECT_TRUE(back->frames[0].events[0].down);
    EXPECT_EQ(back->frames[0].events[1].value, -0.75f);
    EXPECT_EQ(back->frames[2].events[0].phase, engine::TouchPhase::Ended);
    EXPECT_EQ(back->frames[2].events[1].position, engine::Vec2(1920, 1080));
    ASSERT_EQ(back->poses.size(), 2u);
    // The track keeps rotations to 1/32767 a component; the finish pose exactly.
    EXPECT_NEAR(back->poses[1].rotation.y, r.poses[1].rotation.y, 1e-4f);
    EXPECT_EQ(back->result.position, r.result.position);
    EXPECT_EQ(back->result.rotation, r.result.rotation);
    EXPECT_EQ(back->result.finishFrame, 3u);
    EXPECT_EQ(back->result.finishTime, 0.12);
}

// Byte offsets into the sample's file: after the mark, the format version.
constexpr size_t kFormatAt = 8;

// A course's run names its course; a file of the format before (no course in its header) is still read,
// as naming none.
TEST(ReplayFile, TheHeaderNamesTheCourseAndTheFormatBeforeIsStillRead) {
    Replay r = sample();
    r.course = "Sprint";
    std::string error;
    auto back = decode(bytes(r), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->course, "Sprint");

    // Format 2: the same header without the course's text (its two length bytes), signed again.
    r.course.clear();
    std::vector<std::uint8_t> old = bytes(r);
    // Adds up to 55 for this sample: 8 for the mark, 4 for the format, 2 + 11 and 2 + 16 for the
    // two texts with their lengths, and 12 for level, vehicle and mode. The course's length is
    // then at 55 and 56.
    const size_t afterMode = kFormatAt + 4 + 2 + r.programVersion.size() + 2 + r.contentVersion.size() + 12;
    ASSERT_EQ(old[afterMode], 0);
    ASSERT_EQ(old[afterMode + 1], 0);
    old.erase(old.begin() + afterMode, old.begin() + afterMode + 2);
    old[kFormatAt] = 2;
    // 32-bit FNV-1a over everything but the last four bytes, where the sum itself is kept, lowest
    // byte first. The edits above changed the bytes it covers, so without a new sum the file would
    // count as damaged.
    std::uint32_t sum = 2166136261u;
    for (size_t i = 0; i + 4 < old.size(); ++i) sum = (sum ^ old[i]) * 16777619u;
    for (int k = 0; k < 4; ++k) old[old.size() - 4 + k] = std::uint8_t(sum >> (8 * k));
    back = decode(old, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->course, "");
    EXPECT_EQ(back->level, 3);
    EXPECT_EQ(back->poses.size(), 2u);
}

TEST(ReplayFile, DamagedFilesAreRefusedWithAReason) {
    const std::vector<std::uint8_t> good = bytes(sample());
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* says;
    };
    // The expected words also fix the order of the checks: a changed format byte makes the sum
    // wrong as well, yet the reason has to name the format, and a shortened file has to be called
    // truncated. A size of 20 cuts inside the program version, whose text starts at 14. For the
    // flipped byte the reason is left open.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "not a replay file"},
        {"another mark", [](auto& b) { b[0] = 'X'; }, "not a replay file"},
        {"another format", [](auto& b) { b[kFormatAt] = 9; }, "replay format 9, this program reads formats 2 to 3"},
        {"the format before", [](auto& b) { b[kFormatAt] = 1; }, "replay format 1"},
        {"cut in the header", [](auto& b) { b.resize(20); }, "truncated"},
        {"cut in the frames", [&](auto& b) { b.resize(good.size() / 2); }, "truncated"},
        {"last byte gone", [](auto& b) { b.pop_back(); }, "truncated"},
        {"one byte flipped", [](auto& b) { b[b.size() - 30] ^= 0x40; }, ""},
        {"bytes after the end", [](auto& b) { b.push_back(0); }, "bytes after the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = good;
        c.damage(b);
        std::string error;
        EXPECT_FALSE(decode(b, error));
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(ReplayFile, CountsBeyondTheBoundsOrTheFileAreRefused) {
    Replay r = sample();
    r.frames.clear();
    // With no frames left, the sample's finish at frame 3 would itself be refused, so the finish
    // goes too. The file must be accepted first, or the refusals below would prove nothing.
    r.result.finished = false;
    r.result.finishFrame = 0;
    std::vector<std::uint8_t> b = bytes(r);
    std::string error;
    ASSERT_TRUE(decode(b, error)) << error;
    // The frame count sits right before the pose interval; find it by writing a file with one frame more.
    Replay one = r;
    one.frames.push_back({0.5f, {}});
    const std::vector<std::uint8_t> b1 = bytes(one);
    // The two files agree up to the count, which is 0 in one and 1 in the other. The count is four
    // bytes with the lowest first, so the first difference is where it starts.
    size_t at = 0;
    while (at < b.size() && b[at] == b1[at]) ++at;  // the first byte that differs: the count's low byte
    ASSERT_LT(at, b.size());
    for (std::uint32_t count : {Replay::kMaxFrames + 1, 100000u}) {
        auto hostile = b;
        // Lowest byte first: 100000, or 0x000186A0, goes in as A0 86 01 00. The sum at the end is
        // not renewed, so the word frames in the reason shows that the count was refused for
        // itself.
        for (int i = 0; i < 4; ++i) hostile[at + i] = static_cast<std::uint8_t>(count >> (8 * i));
        const auto back = decode(hostile, error);
        EXPECT_FALSE(back);
        EXPECT_TRUE(error.find("frames") != std::string::npos) << error;
    }
}

TEST(ReplayFile, NonsenseValuesAreRefused) {
    struct Case {
        const char* name;
        std::function<void(Replay&)> spoil;
        const char* says;
    };
    // Spoiled before encoding, so the file is whole and its sum right, and the values alone give
    // it away. With three frames a finish must lie in 1 to 3, which rules out 0 and 99. NAN
    // compares false with any bound, so a test for too low or too high would let it through.
    const Case cases[] = {
        {"finish beyond the frames", [](Replay& r) { r.result.finishFrame = 99; }, "finish"},
        {"finish at frame 0", [](Replay& r) { r.result.finishFrame = 0; }, "finish"},
        {"negative frame time", [](Replay& r) { r.frames[1].unscaledDelta = -1; }, "negative frame time"},
        {"not a number", [](Replay& r) { r.frames[0].events[1].value = NAN; }, "frame 0: a stick value"},
        {"poses out of order", [](Replay& r) { r.poses[1].time = -1; }, "pose 1"},
        {"negative level", [](Replay& r) { r.level = -2; }, "level"},
        {"a stopped clock", [](Replay& r) { r.start.time.fixedDeltaTime = 0; }, "start time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay r = sample();
        c.spoil(r);
        std::string error;
        EXPECT_FALSE(decode(bytes(r), error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(ReplayFile, ReplaysBeyondTheFormatAreNotWritten) {
    Replay r = sample();
    r.frames.resize(Replay::kMaxFrames + 1);
    EXPECT_THROW((void)bytes(r), std::length_error);
    std::string error;
    EXPECT_FALSE(game::writeReplayFile(std::filesystem::temp_directory_path() / "never.replay", r, error));
    EXPECT_NE(error.find("more frames"), std::string::npos) << error;
}

// Gives a test its own folder, named after the process so that runs at the same time do not clear
// each other's files. It is emptied before and after but not made, so tests either create it or
// check that the writer does.
class ReplayFiles : public ::testing::Test {
protected:
    ReplayFiles() : dir_(std::filesystem::temp_directory_path() / ("stunts-replayfile-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
    }
    ~ReplayFiles() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(ReplayFiles, AreWrittenWholeOverTheOldOneAndReadBack) {
    const auto file = dir_ / "replays" / "level3-vehicle7.replay";
    Replay first = sample();
    std::string error;
    ASSERT_TRUE(game::writeReplayFile(file, first, error)) << error;  // the folder is made
    Replay second = sample();
    second.result.finishTime = 0.1;
    ASSERT_TRUE(game::writeReplayFile(file, second, error)) << error;
    const auto back = game::readReplayFile(file, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->result.finishTime, 0.1);
    // Nothing is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(file.parent_path())) ++files;
    EXPECT_EQ(files, 1);
}

// A power cut at any moment leaves the old file or the whole new one under the name: the new bytes are
// synced while the name still holds the old file, and the folder is synced once the name holds the new one.
// A sync that fails is an error, and the old file stays.
TEST_F(ReplayFiles, ReachTheDiskBeforeTheirNameAndTheNameAfter) {
    const auto file = dir_ / "replays" / "level3-vehicle7.replay";
    std::string error;
    ASSERT_TRUE(game::writeReplayFile(file, sample(), error)) << error;
    const auto bytesAt = [](const std::filesystem::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::vector<std::uint8_t> old = bytesAt(file);
    Replay next = sample();
    next.result.finishTime = 0.1;
    const std::vector<std::uint8_t> fresh = bytes(next);

    std::vector<std::string> steps;
    // Takes the place of the writer's sync. It sees just a descriptor, so fstat tells folder from
    // file, and reading the file by its name tells whether the rename has happened. At the data's
    // sync the name must still hold the old bytes while the open file already has the new length.
    // The real fsync follows, so the writer carries on as usual.
    const engine::FileSync watch = [&](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return -1;
        const std::vector<std::uint8_t> named = bytesAt(file);
        if (S_ISDIR(st.st_mode))
            steps.push_back(named == fresh ? "folder after the rename" : "folder before the rename");
        else
            steps.push_back(st.st_size == off_t(fresh.size()) && named == old ? "data under the temporary name"
                                                                              : "data out of place");
        return ::fsync(fd);
    };
    ASSERT_TRUE(game::writeReplayFile(file, next, error, watch)) << error;
    EXPECT_EQ(steps, (std::vector<std::string>{"data under the temporary name", "folder after the rename"}));
    EXPECT_EQ(bytesAt(file), fresh);

    for (const int failing : {0, 1}) {
        SCOPED_TRACE(failing == 0 ? "the data's sync fails" : "the folder's sync fails");
        int call = 0;
        const engine::FileSync broken = [&](int fd) {
            // call counts the syncs from 0, so failing 0 hits the data's and 1 the folder's. The
            // reason is made from errno, so it has to be set before -1 is returned.
            if (call++ != failing) return ::fsync(fd);
            errno = EIO;
            return -1;
        };
        EXPECT_FALSE(game::writeReplayFile(file, sample(), error, broken));
        EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
        // Checked for the data alone: when the folder is synced the new file already has the name.
        // sample() finishes at 0.12 and the file in place at 0.1, so a replacement would show.
        if (failing == 0) EXPECT_EQ(bytesAt(file), fresh) << "the old file stays";
    }
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(file.parent_path())) ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left";
}

TEST_F(ReplayFiles, AnOversizedFileIsRefusedUnread) {
    std::filesystem::create_directories(dir_);
    const auto file = dir_ / "huge.replay";
    {
        std::ofstream out(file, std::ios::binary);
        // Writing one byte past a gap gives a file 11 bytes over the limit without writing the
        // rest. The inner block closes the stream, so the size is there when the file is read.
        out.seekp(static_cast<std::streamoff>(Replay::kMaxFileBytes) + 10);
        out.put('\0');
    }
    std::string error;
    EXPECT_FALSE(game::readReplayFile(file, error));
    EXPECT_NE(error.find("larger than a replay may be"), std::string::npos) << error;
    EXPECT_FALSE(game::readReplayFile(dir_ / "missing.replay", error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

TEST_F(ReplayFiles, AnUnwritableFolderIsAnErrorNotACrash) {
    std::filesystem::create_directories(dir_);
    const auto blocker = dir_ / "file";
    // A plain file where a folder is needed makes the write fail whatever rights the user has,
    // which cleared permission bits would not do for root.
    std::ofstream(blocker) << "x";
    std::string error;
    EXPECT_FALSE(game::writeReplayFile(blocker / "sub" / "a.replay", sample(), error));
    EXPECT_FALSE(error.empty());
}

TEST(PoseTrack, InterpolatesBetweenSamplesAndHoldsAtTheEnds) {
    const std::vector<game::PoseSample> track = {
        {0, {0, 0, 0}, {1, 0, 0, 0}},
        {1, {10, 0, 0}, glm::angleAxis(1.0f, engine::Vec3(0, 1, 0))},
        {2, {10, 0, 10}, glm::angleAxis(1.0f, engine::Vec3(0, 1, 0))},
    };
    struct Case {
        float t;
        engine::Vec3 at;
        float angle;
    };
    // Between samples position and angle move in proportion: 0.5 is halfway from 0 to 10 and from
    // 0 to 1 radian, and 1.25 is a quarter of the way from the second sample to the third, z 2.5.
    // Times of -1 and 5 lie outside the track and take the first and last pose.
    const Case cases[] = {{-1, {0, 0, 0}, 0}, {0, {0, 0, 0}, 0},         {0.5f, {5, 0, 0}, 0.5f},
                          {1, {10, 0, 0}, 1}, {1.25f, {10, 0, 2.5f}, 1}, {5, {10, 0, 10}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const auto p = game::poseAt(track, c.t);
        ASSERT_TRUE(p);
        EXPECT_NEAR(glm::distance(p->position, c.at), 0, 1e-5f);
        EXPECT_NEAR(glm::angle(p->rotation), c.angle, 1e-4f);
    }
    EXPECT_FALSE(game::poseAt({}, 1));
}

TEST(BestTimes, ReadAsTheClockDoes) {
    struct Case {
        int ms;
        const char* text;
    };
    // Hundredths are cut, not rounded: 59999 gives 0:59.99 and not 1:00.00. 723500 is 12 minutes
    // of 60000 plus 3500, hence 12:03.50. A negative time reads as zero.
    const Case cases[] = {{0, "0:00.00"},     {41240, "0:41.24"},   {59999, "0:59.99"},
                          {60000, "1:00.00"}, {723500, "12:03.50"}, {-5, "0:00.00"}};
    for (const Case& c : cases) EXPECT_EQ(game::best::format(c.ms), c.text);
    // Here the value is rounded: 41239.9999 ms becomes 41240, where cutting would lose a
    // millisecond.
    EXPECT_EQ(game::best::toMilliseconds(41.2399999), 41240);
    EXPECT_EQ(game::best::key(3, 12), "BestTime3Vehicle12");
    EXPECT_EQ(game::best::replayFile("/d", 3, 12), std::filesystem::path("/d/replays/level3-vehicle12.replay"));
}

}  // namespace
