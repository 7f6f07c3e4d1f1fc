#pragma once
// A recorded level run: what it began with (the level, the vehicle, the versions it was recorded on, the
// engine's time, random and input state and the stored settings at the moment "GamePlay" opened), the input
// applied in every frame with the frame's time, a compact pose track of the vehicle, and how it ended.
// Re-simulating the frames from that start gives the same run. The byte format is in docs/replays.md.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Files.h"
#include "engine/frame/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/storage/SettingsStore.h"

namespace game {

struct ReplayFrame {
    float unscaledDelta = 0;
    std::vector<engine::InputEvent> events;
};

// The vehicle's root pose at `time` seconds of run time. The track stores the rotation's components to
// 1/32767 (storedRotation); one read from a file is as stored, not renormalised.
struct PoseSample {
    float time = 0;
    engine::Vec3 position{0};
    engine::Quat rotation{1, 0, 0, 0};
};

struct ReplayStart {
    engine::TimeState time;
    std::uint64_t random = 0;
    engine::InputState input;
    std::vector<std::pair<std::string, engine::SettingsStore::StoredValue>> settings;
    bool kidsMode = false;
    int platform = 0;  // engine::Platform
};

struct ReplayResult {
    bool finished = false;
    std::uint32_t finishFrame = 0;  // frames from the start, the finish's own frame counted
    double finishTime = 0;          // run time: game seconds from the player's control to the finish trigger
    engine::Vec3 position{0};       // the vehicle at the finish, exactly
    engine::Quat rotation{1, 0, 0, 0};
};

struct Replay {
    // 2: the run time and the pose track count from the player's control, not from the level's start.
    // 3: the header names the course a course's run was driven on (format 2 files are read as naming none).
    static constexpr std::uint32_t kFormatVersion = 3;
    static constexpr std::uint32_t kOldestReadFormat = 2;
    // Bounds a reader holds any file to (and a recorder stops at).
    static constexpr std::uint64_t kMaxFileBytes = 16u << 20;
    static constexpr std::uint32_t kMaxFrames = 216000;  // an hour at 60 frames a second
    static constexpr std::uint32_t kMaxEventsPerFrame = 512;
    static constexpr std::uint32_t kMaxPoses = 72000;
    static constexpr std::uint32_t kMaxSettings = 4096;
    static constexpr std::uint32_t kMaxText = 4096;

    std::string programVersion;
    std::string contentVersion;
    int level = 0;
    int vehicle = 0;
    int mode = 0;
    std::string course;  // the course's name for a run of a course (opened as a level), empty for a level's
    ReplayStart start;
    std::vector<ReplayFrame> frames;
    float poseInterval = 0.05f;
    std::vector<PoseSample> poses;  // rotation kept to 1/32767 a component
    ReplayResult result;
};

// The file's bytes. Throws std::length_error for a replay beyond the bounds.
[[nodiscard]] std::vector<std::uint8_t> encodeReplay(const Replay& replay);
// nullopt with `error` set ("truncated at byte 120", "frame 17: event kind 9 unknown", ...) for anything
// that is not a well-formed replay within the bounds. Versions are not judged here.
[[nodiscard]] std::optional<Replay> decodeReplay(const std::uint8_t* data, size_t size, std::string& error);

// Reads and decodes a file: nullopt with `error` naming the file and the problem.
[[nodiscard]] std::optional<Replay> readReplayFile(const std::filesystem::path& file, std::string& error);
// Written durably (engine::writeFileAtomically: a temporary file beside it, synced, renamed over, the folder
// synced): a reader, or the disk after a power cut, has the old file or the new one, never a part. False
// with `error` set when it cannot be written. `sync` stands in for fsync (tests).
[[nodiscard]] bool writeReplayFile(const std::filesystem::path& file, const Replay& replay, std::string& error,
                                   const engine::FileSync& sync = {});

// A rotation's components as the pose track stores them (w, x, y, z to 1/32767): two tracks are the same
// when their times, positions and these agree.
[[nodiscard]] std::array<std::int16_t, 4> storedRotation(engine::Quat q);

// The pose at run time `t`, between the two samples around it; the first before the track, the last after.
// Its rotation is a unit one.
[[nodiscard]] std::optional<PoseSample> poseAt(const std::vector<PoseSample>& poses, float t);

}  // namespace game
