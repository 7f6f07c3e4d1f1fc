#pragma once
// A sound: its length, channels and rate, and optionally its samples. Clips are generated in code
// (tones, noise, sweeps) or loaded by name from content/assets/audio/: NAME.wav, or NAME.json naming a
// generator ({"generator": "tone", "frequency": 440, "length": 0.3}).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object/Object.h"

namespace engine {

class AudioClip : public Asset {
public:
    static constexpr const char* assetKind = "AudioClip";
    static constexpr int kDefaultRate = 22050;

    // A clip of that many sample frames; samples, if given, are interleaved and fill every frame.
    AudioClip(std::string name, int frames, int channels, int frequency, std::vector<float> samples = {});

    [[nodiscard]] float length() const noexcept;  // seconds
    [[nodiscard]] int frames() const noexcept { return frames_; }
    [[nodiscard]] int channels() const noexcept { return channels_; }
    [[nodiscard]] int frequency() const noexcept { return frequency_; }
    // Interleaved -1..1; empty for a clip that only has a length (the headless model needs no more).
    [[nodiscard]] const std::vector<float>& samples() const noexcept { return samples_; }

    // Generated mono clips.
    [[nodiscard]] static std::shared_ptr<AudioClip> tone(std::string name, float hz, float seconds,
                                                         float amplitude = 0.5f, int rate = kDefaultRate);
    [[nodiscard]] static std::shared_ptr<AudioClip> noise(std::string name, float seconds, uint64_t seed = 1,
                                                          float amplitude = 0.5f, int rate = kDefaultRate);
    // A tone gliding from one pitch to another (engine revs, whooshes).
    [[nodiscard]] static std::shared_ptr<AudioClip> sweep(std::string name, float fromHz, float toHz, float seconds,
                                                          float amplitude = 0.5f, int rate = kDefaultRate);
    // Silent: a length and nothing else.
    [[nodiscard]] static std::shared_ptr<AudioClip> silent(std::string name, float seconds, int rate = kDefaultRate);

    [[nodiscard]] static std::shared_ptr<AudioClip> fromWav(std::string name, std::span<const uint8_t> bytes,
                                                            std::string* error = nullptr);
    // NAME.wav or NAME.json in the folder; nullptr (logged) when neither is there or it is bad.
    [[nodiscard]] static std::shared_ptr<AudioClip> load(std::string_view name, const std::filesystem::path& folder);
    // The asset kind "AudioClip" in the asset database.
    static void registerAssetKind();

private:
    int frames_;
    int channels_;
    int frequency_;
    std::vector<float> samples_;
};

}  // namespace engine
