#pragma once
// The audio model mixed to the sound device. VoiceMixer is the arithmetic (no device, tested on its
// own): it keeps its own play cursor per voice so that the sound runs on smoothly between frames, and
// follows the model again when a voice jumps. AudioOutput queues the mix on SDL's device from the main
// thread, a little ahead of time, so the audio thread never touches the engine's clips.

#include <cstdint>
#include <future>
#include <map>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/math/Math.h"

namespace app::desktop {

struct Listener {
    engine::Vec3 position{0, 0, 0};
    engine::Vec3 right{1, 0, 0};
};

class VoiceMixer {
public:
    explicit VoiceMixer(int outputRate) : rate_(outputRate) {}

    // Adds `out.size() / 2` stereo frames of every voice to `out` (interleaved left, right; cleared
    // first), scaled by the master volume. Voices absent from the list are forgotten.
    void mix(const std::vector<engine::PlayingVoice>& voices, float masterVolume, const Listener& listener,
             std::span<float> out);

    [[nodiscard]] int rate() const noexcept { return rate_; }
    [[nodiscard]] size_t trackedVoices() const noexcept { return cursors_.size(); }

private:
    int rate_;
    std::unordered_map<uint64_t, double> cursors_;  // seconds into each voice's clip
};

// Gains of a voice at a place: distance fall-off and an equal-power pan, blended by the spatial blend.
struct StereoGain {
    float left = 1, right = 1;
};
[[nodiscard]] StereoGain spatialGain(const engine::PlayingVoice& voice, const Listener& listener);

class AudioOutput {
public:
    // Opens the default device; without one (a server, a container) the game runs silent, logged once.
    AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    [[nodiscard]] bool open() const noexcept { return device_ != 0; }
    // Tops the device's queue up to a little more than one frame of `frameSeconds`.
    void update(const engine::AudioSystem& audio, const Listener& listener, float frameSeconds);

private:
    // The voices to mix now. A generated clip of the content whose samples are not made yet has them made
    // on a thread of its own (a long one takes tens of milliseconds, too long for a frame); its voices
    // join the mix when they are, at the model's position.
    const std::vector<engine::PlayingVoice>& voicesReady(const engine::AudioSystem& audio);

    uint32_t device_ = 0;
    int channels_ = 2;
    VoiceMixer mixer_{44100};
    std::vector<float> buffer_;
    std::vector<engine::PlayingVoice> ready_;
    std::map<const engine::AudioClip*, std::future<void>> making_;
};

}  // namespace app::desktop
