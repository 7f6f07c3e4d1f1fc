#pragma once
// The audio model: the voices that are playing, advanced by unscaled time (a paused game still plays its
// menu sounds) and ended when their clip ends. Headless this is all there is; the desktop mixer reads
// playingVoices() and mixes them with the master volume.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Ref.h"

namespace engine {

class AudioClip;
class AudioSource;

struct PlayingVoice {
    uint64_t id = 0;
    const AudioClip* clip = nullptr;
    double position = 0;  // seconds into the clip
    float volume = 1;     // the source's volume times the one-shot scale; 0 when muted (not the master)
    float pitch = 1;
    bool loop = false;
    float spatialBlend = 0;
    Vec3 worldPosition{0, 0, 0};
};

class AudioSystem {
public:
    AudioSystem() = default;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    [[nodiscard]] float masterVolume() const noexcept { return masterVolume_; }
    void setMasterVolume(float volume);
    // Pausing holds every voice where it is.
    [[nodiscard]] bool paused() const noexcept { return paused_; }
    void setPaused(bool paused) noexcept { paused_ = paused; }

    // The source's own voice (play) replaces the one it had; one-shots overlap everything.
    uint64_t startVoice(AudioSource& source, std::shared_ptr<AudioClip> clip, float volumeScale, bool oneShot);
    void stopVoices(const AudioSource& source);
    void setMainPaused(const AudioSource& source, bool paused);
    [[nodiscard]] bool isPlaying(const AudioSource& source) const;
    [[nodiscard]] double mainPosition(const AudioSource& source) const;
    void setMainPosition(const AudioSource& source, double seconds);

    void advance(float unscaledDelta);

    [[nodiscard]] std::vector<PlayingVoice> playingVoices() const;
    [[nodiscard]] size_t voiceCount() const noexcept { return voices_.size(); }

private:
    struct Voice {
        uint64_t id;
        Ref<AudioSource> source;
        std::shared_ptr<AudioClip> clip;
        double position = 0;
        float volumeScale = 1;
        bool oneShot = false;
        bool paused = false;
    };
    Voice* mainVoice(const AudioSource& source);
    [[nodiscard]] const Voice* mainVoice(const AudioSource& source) const;

    std::vector<Voice> voices_;
    uint64_t nextId_ = 1;
    float masterVolume_ = 1;
    bool paused_ = false;
};

}  // namespace engine
