/*
 * Builds sound clips from three sources: tone, sweep, noise and silence generators written here,
 * further synthesizers reached through synthesizeClip, and WAV data. Loading by name looks for a
 * WAV first, then for a JSON document that picks a generator and its settings. Generators fix the
 * frame count at once but hand the clip a function that writes the samples later, on the first
 * call to samples(), while WAV samples are decoded up front. Failures travel back as nullptr plus
 * an error string, which load() logs with the file's path.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/audio/ClipSynth.h"
#include "engine/audio/Wav.h"
#include "engine/base/Files.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/content/AssetDatabase.h"
#include "engine/formats/Json.h"
#include "engine/math/Math.h"

namespace engine {
namespace {

// Rounds to the nearest frame and treats negative time as zero: 0.3 s at 22050 gives 6615 frames.
int framesFor(float seconds, int rate) {
    return static_cast<int>(std::lround(std::max(0.0f, seconds) * static_cast<float>(rate)));
}

// Generated clips keep their phase continuous, so a sweep has no clicks.
template <class Hz>
std::vector<float> oscillate(int frames, int rate, float amplitude, Hz hzAt) {
    std::vector<float> out(static_cast<size_t>(frames));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        out[i] = amplitude * static_cast<float>(std::sin(phase));
        // Summing phase steps, instead of computing sin(2πft) afresh, keeps the wave unbroken
        // while the pitch changes. hzAt gets progress from 0 at the first frame to 1 at the last;
        // a single frame gets 0, which avoids dividing by zero.
        phase +=
            2.0 * math::kPi * hzAt(frames > 1 ? static_cast<float>(i) / static_cast<float>(frames - 1) : 0.0f) / rate;
    }
    return out;
}

// A generator's settings are a small JSON document; a WAV file has its own cap.
constexpr size_t kMaxGeneratorBytes = 64u << 10;

// Returns nullptr with `error` set on any bad setting. Length and rate are checked before the kind
// is looked at, so even "chords", whose duration comes from its bars, needs a positive "length".
std::shared_ptr<AudioClip> generated(std::string name, const nlohmann::json& doc, std::string& error) {
    if (!doc.is_object()) return error = "expected an object", nullptr;
    // A value of the wrong type counts as absent: "length": "2" yields the fallback 0 and is
    // rejected below.
    auto number = [&](const char* key, float fallback) {
        auto it = doc.find(key);
        return it != doc.end() && it->is_number() ? it->get<float>() : fallback;
    };
    const auto generator = doc.find("generator");
    const std::string kind = generator != doc.end() && generator->is_string() ? generator->get<std::string>() : "";
    const float length = number("length", 0);
    const float amplitude = number("volume", 0.5f);
    const int rate = static_cast<int>(number("rate", AudioClip::kDefaultRate));
    if (length <= 0) return error = "\"length\" must be a positive number of seconds", nullptr;
    if (rate < 1000 || rate > 192000) return error = "\"rate\" out of range", nullptr;
    if (kind == "tone") return AudioClip::tone(std::move(name), number("frequency", 440), length, amplitude, rate);
    if (kind == "noise") {
        return AudioClip::noise(std::move(name), length, static_cast<uint64_t>(number("seed", 1)), amplitude, rate);
    }
    if (kind == "sweep") {
        return AudioClip::sweep(std::move(name), number("frequency", 220), number("to", 880), length, amplitude, rate);
    }
    if (kind == "silence") return AudioClip::silent(std::move(name), length, rate);
    if (auto clip = synthesizeClip(kind, name, doc, length, amplitude, rate, error)) return clip;
    // synthesizeClip clears `error` first and leaves it empty only for a kind it doesn't know, so
    // a message here means a known kind with bad settings and must not be overwritten.
    if (!error.empty()) return nullptr;
    return error = "unknown generator '" + kind +
                   "' (tone, noise, sweep, silence, engine, screech, wind, impact or chords)",
           nullptr;
}

}  // namespace

// The clamps keep length() from dividing by zero. Samples that are given get cut or zero-padded to
// frames times channels, so 100 stereo frames always hold 200 floats; an empty vector stays empty.
AudioClip::AudioClip(std::string name, int frames, int channels, int frequency, std::vector<float> samples)
    : frames_(std::max(0, frames)),
      channels_(std::max(1, channels)),
      frequency_(std::max(1, frequency)),
      samples_(std::move(samples)) {
    setAssetName(std::move(name));
    if (!samples_.empty()) samples_.resize(static_cast<size_t>(frames_) * static_cast<size_t>(channels_), 0.0f);
}

AudioClip::AudioClip(std::string name, int frames, int channels, int frequency, SampleMaker make)
    : AudioClip(std::move(name), frames, channels, frequency) {
    make_ = std::move(make);
    // An empty maker leaves the clip marked as made, so samples() never calls an empty function.
    made_ = !make_;
}

// The acquire load pairs with the release store, so a thread that sees made_ true also sees the
// finished samples, without entering call_once. If the maker throws, made_ stays false and the
// next call tries again.
const std::vector<float>& AudioClip::samples() const {
    if (!made_.load(std::memory_order_acquire)) {
        std::call_once(once_, [this] {
            samples_ = make_();
            // Frees whatever the maker captured, since it won't run again.
            make_ = nullptr;
            // A maker that wrote nothing leaves a clip with only a length, as a silent one is.
            if (!samples_.empty()) samples_.resize(size_t(frames_) * size_t(channels_), 0.0f);
            made_.store(true, std::memory_order_release);
        });
    }
    return samples_;
}

float AudioClip::length() const noexcept { return static_cast<float>(frames_) / static_cast<float>(frequency_); }

std::shared_ptr<AudioClip> AudioClip::tone(std::string name, float hz, float seconds, float amplitude, int rate) {
    const int frames = framesFor(seconds, rate);
    // The maker captures by value because it runs after this function has returned.
    return std::make_shared<AudioClip>(std::move(name), frames, 1, rate, SampleMaker([=] {
                                           return oscillate(frames, rate, amplitude, [hz](float) { return hz; });
                                       }));
}

// The pitch moves linearly in hertz: from 220 to 880 it passes 550 halfway.
std::shared_ptr<AudioClip> AudioClip::sweep(std::string name, float fromHz, float toHz, float seconds, float amplitude,
                                            int rate) {
    const int frames = framesFor(seconds, rate);
    return std::make_shared<AudioClip>(std::move(name), frames, 1, rate, SampleMaker([=] {
                                           return oscillate(frames, rate, amplitude,
                                                            [=](float t) { return fromHz + (toHz - fromHz) * t; });
                                       }));
}

std::shared_ptr<AudioClip> AudioClip::noise(std::string name, float seconds, uint64_t seed, float amplitude, int rate) {
    const int frames = framesFor(seconds, rate);
    return std::make_shared<AudioClip>(std::move(name), frames, 1, rate, SampleMaker([=] {
                                           // Seeding inside the maker makes the samples depend on
                                           // the seed alone, not on when they are first requested.
                                           Random random(seed);
                                           std::vector<float> samples(static_cast<size_t>(frames));
                                           for (float& s : samples) s = amplitude * random.range(-1.0f, 1.0f);
                                           return samples;
                                       }));
}

std::shared_ptr<AudioClip> AudioClip::silent(std::string name, float seconds, int rate) {
    return std::make_shared<AudioClip>(std::move(name), framesFor(seconds, rate), 1, rate);
}

std::shared_ptr<AudioClip> AudioClip::fromWav(std::string name, std::span<const uint8_t> bytes, std::string* error) {
    auto wav = decodeWav(bytes, error);
    if (!wav) return nullptr;
    // Read before the call because the samples are moved out among its arguments, whose evaluation
    // order is unspecified.
    const int frames = wav->frames();
    return std::make_shared<AudioClip>(std::move(name), frames, wav->channels, wav->frequency, std::move(wav->samples));
}

// A WAV takes precedence, and one that fails to read or decode ends the load without trying the
// JSON. With neither file present, the result is nullptr and nothing is logged here.
std::shared_ptr<AudioClip> AudioClip::load(std::string_view name, const std::filesystem::path& folder) {
    const std::string n(name);
    std::string error;
    const auto wav = folder / (n + ".wav");
    if (std::filesystem::exists(wav)) {
        const FileRead read = readFileBounded(wav, kMaxWavBytes, "sound");
        if (!read) {
            Log::error(read.error);
            return nullptr;
        }
        const auto* data = reinterpret_cast<const uint8_t*>(read.bytes.data());
        if (auto clip = fromWav(n, std::span<const uint8_t>(data, read.bytes.size()), &error)) return clip;
        Log::error(wav.string() + ": " + error);
        return nullptr;
    }
    const auto json = folder / (n + ".json");
    if (!std::filesystem::exists(json)) return nullptr;
    const FileRead read = readFileBounded(json, kMaxGeneratorBytes, "sound generator");
    if (!read) {
        Log::error(read.error);
        return nullptr;
    }
    auto doc = parseJsonTree(read.bytes, &error);
    if (doc) {
        if (auto clip = generated(n, *doc, error)) return clip;
    }
    // Reached both when parsing fails and when the generator refuses its settings; either way
    // `error` holds the reason.
    Log::error(json.string() + ": " + error);
    return nullptr;
}

void AudioClip::registerAssetKind() {
    AssetDatabase::registerKind(assetKind, [](std::string_view name) -> std::shared_ptr<Asset> {
        // The folder is looked up at each load, so it follows whichever database is current then.
        return load(name, AssetDatabase::current().contentPath("assets/audio"));
    });
}

}  // namespace engine
