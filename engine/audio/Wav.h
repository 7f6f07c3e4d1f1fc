#pragma once
// Reads the small RIFF/WAVE files under content/: PCM of 8, 16, 24 or 32 bits and 32-bit float, any
// channel count, to interleaved floats in -1..1. Bad or truncated files are refused with a reason.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct WavData {
    int channels = 0;
    int frequency = 0;           // sample frames per second
    std::vector<float> samples;  // interleaved
    [[nodiscard]] int frames() const noexcept { return channels ? static_cast<int>(samples.size()) / channels : 0; }
};

// Input over this is refused unread: clips are short sounds.
inline constexpr size_t kMaxWavBytes = 64u << 20;

[[nodiscard]] std::optional<WavData> decodeWav(std::span<const uint8_t> bytes, std::string* error = nullptr);

}  // namespace engine
