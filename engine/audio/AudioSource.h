#pragma once
// Plays clips from a scene object: its own clip with play() (one at a time, optionally looping) and any
// number of overlapping one-shots. Disabling or destroying the source stops its sounds.

#include <memory>

#include "engine/object/Component.h"

namespace engine {

template <class T>
class TypeBuilder;
class AudioClip;

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed
    bool loop = false;
    bool playOnAwake = true;  // plays its clip each time it is enabled
    bool mute = false;
    float spatialBlend = 0;  // 0 flat, 1 fully 3D
    float minDistance = 1;
    float maxDistance = 500;

    static void reflect(TypeBuilder<AudioSource>& b);

    void play();
    void playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
    void stop();  // its own voice and its one-shots
    void pause();
    void unPause();
    // Its own voice or a one-shot is sounding (not while paused).
    [[nodiscard]] bool isPlaying() const;
    // Seconds into its own voice.
    [[nodiscard]] float time() const;
    void setTime(float seconds);

protected:
    void onEnable() override;
    void onDisable() override;
};

// The ear of the scene and the master volume. The volume and pause belong to the running engine.
class AudioListener : public Component {
public:
    [[nodiscard]] static float volume();
    static void setVolume(float volume);  // clamped to 0..1
    [[nodiscard]] static bool pause();
    static void setPause(bool paused);
};

}  // namespace engine
