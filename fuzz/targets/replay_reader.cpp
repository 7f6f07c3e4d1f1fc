// Replay files come from anywhere a player copies them from: any bytes must decode within the bounds or
// fail with a reason, and what decodes must survive being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "replay/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto replay = game::decodeReplay(data, size, error);
    if (!replay) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (replay->frames.size() > game::Replay::kMaxFrames || replay->poses.size() > game::Replay::kMaxPoses)
        std::abort();
    const auto bytes = game::encodeReplay(*replay);
    const auto again = game::decodeReplay(bytes.data(), bytes.size(), error);
    // Rotations on the track are rounded again on the way, so the frames and the finish are compared.
    if (!again || again->frames.size() != replay->frames.size() || again->poses.size() != replay->poses.size() ||
        again->result.finishFrame != replay->result.finishFrame || again->level != replay->level ||
        again->start.settings != replay->start.settings) {
        std::abort();
    }
    for (size_t i = 0; i < replay->frames.size(); ++i) {
        if (again->frames[i].events.size() != replay->frames[i].events.size() ||
            again->frames[i].unscaledDelta != replay->frames[i].unscaledDelta) {
            std::abort();
        }
    }
    return 0;
}
