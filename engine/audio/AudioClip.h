#pragma once
// A sound: its length, channels and rate, and optionally its samples. Clips are generated in code
// (tones, noise, sweeps) or loaded by name from content/assets/audio/: NAME.wav, or NAME.json naming a
// generator ({"generator": "tone", "frequency": 440, "length": 0.3}). A generated clip knows its length
// at once and makes its samples when they are first asked for (the mixer, on first play): the headless
// model never needs them, and a menu's music loop is millions of sines.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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
    // Makes a generated clip's interleaved samples; called once, on the first `samples()`.
    using SampleMaker = std::function<std::vector<float>()>;

    // A clip of that many sample frames; samples, if given, are interleaved and fill every frame.
    AudioClip(std::string name, int frames, int channels, int frequency, std::vector<float> samples = {});
    // A generated clip whose samples `make` writes when they are first asked for.
    AudioClip(std::string name, int frames, int channels, int frequency, SampleMaker make);

    [[nodiscard]] float length() const noexcept;  // seconds
    [[nodiscard]] int frames() const noexcept { return frames_; }
    [[nodiscard]] int channels() const noexcept { return channels_; }
    [[nodiscard]] int frequency() const noexcept { return frequency_; }
    // Interleaved -1..1; empty for a clip that only has a length (the headless model needs no more).
    // The first call makes a generated clip's samples (safe from any thread).
    [[nodiscard]] const std::vector<float>& samples() const;
    // False while a generated clip's samples are still to be made.
    [[nodiscard]] bool samplesMade() const noexcept { return made_.load(std::memory_order_acquire); }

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
    mutable std::vector<float> samples_;
    mutable SampleMaker make_;
    mutable std::once_flag once_;
    mutable std::atomic<bool> made_{true};
};

}  // namespace engine
