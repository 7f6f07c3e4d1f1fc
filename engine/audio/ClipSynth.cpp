#include "engine/audio/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/base/Random.h"
#include "engine/math/Math.h"

namespace engine {
namespace {

constexpr double kTwoPi = 2.0 * math::kPi;

float numberOr(const nlohmann::json& doc, const char* key, float fallback) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_number() ? it->get<float>() : fallback;
}

// Scales the loudest sample to `amplitude`, so a clip's volume means the same whatever it holds.
void normalize(std::vector<float>& s, float amplitude) {
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    if (peak <= 0) return;
    for (float& v : s) v *= amplitude / peak;
}

// One-pole low pass run twice over the loop, so the filter's state at the start is the one at the end.
void lowPassLooped(std::vector<float>& s, float cutoffHz, int rate) {
    if (s.empty()) return;
    const float a = 1.0f - std::exp(-float(kTwoPi) * cutoffHz / float(rate));
    float y = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (float& v : s) {
            y += a * (v - y);
            if (pass == 1) v = y;
        }
    }
}

std::vector<float> whiteNoise(size_t frames, uint64_t seed) {
    Random random(seed);
    std::vector<float> s(frames);
    for (float& v : s) v = random.range(-1.0f, 1.0f);
    return s;
}

// A whole number of base periods, so the loop joins in phase.
int loopFrames(float seconds, float hz, int rate) {
    const double periods = std::max(1.0, std::round(double(seconds) * hz));
    return int(std::lround(periods / hz * rate));
}

// A generated mono clip of `frames` frames whose samples `make` writes when first asked for.
template <class Make>
std::shared_ptr<AudioClip> lazyClip(std::string name, int frames, int rate, Make make) {
    return std::make_shared<AudioClip>(std::move(name), frames, 1, rate, AudioClip::SampleMaker(std::move(make)));
}

std::shared_ptr<AudioClip> engineNote(std::string name, const nlohmann::json& doc, float seconds, float amplitude,
                                      int rate, std::string& error) {
    const float hz = numberOr(doc, "frequency", 55);
    if (hz <= 0 || hz > rate / 4.0f) return error = "\"frequency\" out of range", nullptr;
    std::vector<float> harmonics = {1.0f, 0.6f, 0.35f, 0.2f};
    if (auto it = doc.find("harmonics"); it != doc.end()) {
        if (!it->is_array() || it->empty()) return error = "\"harmonics\" must be a list of amplitudes", nullptr;
        harmonics.clear();
        for (const auto& h : *it) {
            if (!h.is_number()) return error = "\"harmonics\" must be a list of amplitudes", nullptr;
            harmonics.push_back(h.get<float>());
        }
    }
    const float noiseShare = numberOr(doc, "noise", 0.15f);
    const int frames = loopFrames(seconds, hz, rate);
    return lazyClip(std::move(name), frames, rate, [=] {
        std::vector<float> noise = whiteNoise(size_t(frames), 11);
        lowPassLooped(noise, hz * 6, rate);
        std::vector<float> s(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            const double phase = kTwoPi * hz * i / rate;
            double v = 0;
            for (size_t k = 0; k < harmonics.size(); ++k) v += harmonics[k] * std::sin(phase * double(k + 1));
            // The firing pulses: the noise swells once a period, as exhaust puffs do.
            const double puff = 0.5 + 0.5 * std::cos(phase);
            s[size_t(i)] = float(v + noiseShare * 4 * puff * noise[size_t(i)]);
        }
        normalize(s, amplitude);
        return s;
    });
}

std::shared_ptr<AudioClip> screech(std::string name, const nlohmann::json& doc, float seconds, float amplitude,
                                   int rate) {
    // A squeal that wavers around its pitch over rough noise: rubber slipping on asphalt.
    const float hz = numberOr(doc, "frequency", 1900);
    const int frames = loopFrames(seconds, 1.0f / std::max(seconds, 0.05f), rate);
    return lazyClip(std::move(name), frames, rate, [=] {
        std::vector<float> noise = whiteNoise(size_t(frames), 23);
        lowPassLooped(noise, 3500, rate);
        std::vector<float> s(static_cast<size_t>(frames));
        double phase = 0;
        for (int i = 0; i < frames; ++i) {
            const double t = double(i) / frames;
            const double wobble = 1.0 + 0.04 * std::sin(kTwoPi * 7 * t) + 0.02 * std::sin(kTwoPi * 13 * t);
            phase += kTwoPi * hz * wobble / rate;
            s[size_t(i)] = float(0.7 * std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.5 * noise[size_t(i)]);
        }
        normalize(s, amplitude);
        return s;
    });
}

std::shared_ptr<AudioClip> wind(std::string name, const nlohmann::json& doc, float seconds, float amplitude, int rate) {
    const int frames = std::max(1, int(std::lround(seconds * rate)));
    const float cutoff = numberOr(doc, "cutoff", 500);
    return lazyClip(std::move(name), frames, rate, [=] {
        std::vector<float> s = whiteNoise(size_t(frames), 31);
        lowPassLooped(s, cutoff, rate);
        // Gusts: a slow swell that repeats a whole number of times in the loop.
        for (int i = 0; i < frames; ++i) {
            const double t = double(i) / frames;
            s[size_t(i)] *= float(0.7 + 0.3 * std::sin(kTwoPi * 3 * t));
        }
        normalize(s, amplitude);
        return s;
    });
}

std::shared_ptr<AudioClip> impact(std::string name, const nlohmann::json& doc, float seconds, float amplitude,
                                  int rate) {
    // A low thump that drops in pitch, with a crunch of noise, both dying away fast.
    const float hz = numberOr(doc, "frequency", 70);
    const int frames = std::max(1, int(std::lround(seconds * rate)));
    return lazyClip(std::move(name), frames, rate, [=] {
        std::vector<float> noise = whiteNoise(size_t(frames), 47);
        lowPassLooped(noise, 1800, rate);
        std::vector<float> s(static_cast<size_t>(frames));
        double phase = 0;
        for (int i = 0; i < frames; ++i) {
            const double t = double(i) / rate;
            phase += kTwoPi * hz * (1.0 + 1.5 * std::exp(-t * 30)) / rate;
            const double body = std::exp(-t * 9) * std::sin(phase);
            const double crunch = std::exp(-t * 28) * noise[size_t(i)];
            s[size_t(i)] = float(body + 0.8 * crunch);
        }
        normalize(s, amplitude);
        return s;
    });
}

std::shared_ptr<AudioClip> chords(std::string name, const nlohmann::json& doc, float amplitude, int rate,
                                  std::string& error) {
    // Each chord is a list of note frequencies held for one bar: plucked pads, a bass an octave under the
    // first note, and a soft beat, so the loop sounds like a tune and not a test tone.
    auto list = doc.find("chords");
    if (list == doc.end() || !list->is_array() || list->empty()) {
        return error = "\"chords\" must be a list of chords (lists of frequencies)", nullptr;
    }
    const float bar = numberOr(doc, "bar", 2.0f);
    if (bar <= 0.1f || bar > 10) return error = "\"bar\" must be between 0.1 and 10 seconds", nullptr;
    const int beats = std::max(1, int(numberOr(doc, "beats", 4)));
    std::vector<std::vector<double>> progression;
    for (const auto& chord : *list) {
        if (!chord.is_array() || chord.empty()) return error = "each chord must be a list of frequencies", nullptr;
        std::vector<double>& notes = progression.emplace_back();
        for (const auto& n : chord) {
            if (!n.is_number() || n.get<double>() <= 0)
                return error = "chord notes must be positive frequencies", nullptr;
            notes.push_back(n.get<double>());
        }
    }
    const int barFrames = int(std::lround(bar * rate));
    const int frames = barFrames * int(progression.size());
    return lazyClip(std::move(name), frames, rate, [=] {
        std::vector<float> s(static_cast<size_t>(frames), 0.0f);
        std::vector<float> kick = whiteNoise(size_t(barFrames), 5);
        for (size_t c = 0; c < progression.size(); ++c) {
            const std::vector<double>& notes = progression[c];
            for (int i = 0; i < barFrames; ++i) {
                const double t = double(i) / rate;
                const double beatT = std::fmod(t, bar / beats);
                // The pad swells in and out within its bar, so bars join without a click.
                const double pad = std::sin(math::kPi * double(i) / barFrames);
                double v = 0;
                for (double hz : notes)
                    v += 0.3 * pad * (std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2 * hz * t));
                const double bassHz = notes.front() / 2;
                v += 0.45 * std::exp(-beatT * 6) * std::sin(kTwoPi * bassHz * t) * pad;
                v += 0.25 * std::exp(-beatT * 40) * kick[size_t(i)];
                s[size_t(c) * size_t(barFrames) + size_t(i)] = float(v);
            }
        }
        normalize(s, amplitude);
        return s;
    });
}

}  // namespace

std::shared_ptr<AudioClip> synthesizeClip(const std::string& kind, std::string name, const nlohmann::json& doc,
                                          float seconds, float amplitude, int rate, std::string& error) {
    error.clear();
    if (kind == "engine") return engineNote(std::move(name), doc, seconds, amplitude, rate, error);
    if (kind == "screech") return screech(std::move(name), doc, seconds, amplitude, rate);
    if (kind == "wind") return wind(std::move(name), doc, seconds, amplitude, rate);
    if (kind == "impact") return impact(std::move(name), doc, seconds, amplitude, rate);
    if (kind == "chords") return chords(std::move(name), doc, amplitude, rate, error);
    return nullptr;
}

}  // namespace engine
