/*
 * Turns a component's play, pause and seek calls into requests to the running engine's
 * AudioSystem, which holds the voices. No playback state lives in the component, so position and
 * pause are looked up by source on each call. Enabling may start the clip and disabling drops the
 * source's voices, one-shots included. The listener's static calls go to the same system, so they
 * need a current engine but no listener object.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine {
namespace {
AudioSystem& audio() { return Engine::current().audio(); }
}  // namespace

void AudioSource::reflect(TypeBuilder<AudioSource>& b) {
    b.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .field("spatialBlend", &AudioSource::spatialBlend)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop)
        .op("Pause", &AudioSource::pause)
        .op("UnPause", &AudioSource::unPause);
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        Log::warning("cannot play a disabled audio source on '" + gameObject().name() + "'");
        return;
    }
    // A second play() restarts from zero, since startVoice replaces the main voice, paused or not.
    // With no clip set nothing happens, and a voice already sounding goes on.
    if (clip) audio().startVoice(*this, clip, 1, false);
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) {
        Log::warning("playOneShot without a clip on '" + gameObject().name() + "'");
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::warning("cannot play a disabled audio source on '" + gameObject().name() + "'");
        return;
    }
    // Negative scales become 0, but there is no upper limit: a scale of 2 on a source at volume
    // 0.5 gives 1.
    audio().startVoice(*this, std::move(oneShot), std::max(0.0f, volumeScale), true);
}

void AudioSource::stop() { audio().stopVoices(*this); }
// Only the main voice is held; one-shots from this source keep sounding.
void AudioSource::pause() { audio().setMainPaused(*this, true); }
void AudioSource::unPause() { audio().setMainPaused(*this, false); }
bool AudioSource::isPlaying() const { return audio().isPlaying(*this); }
float AudioSource::time() const { return static_cast<float>(audio().mainPosition(*this)); }
void AudioSource::setTime(float seconds) { audio().setMainPosition(*this, seconds); }

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

// The position goes with the erased voice, so enabling again starts the clip from its beginning.
void AudioSource::onDisable() { stop(); }

float AudioListener::volume() { return audio().masterVolume(); }
void AudioListener::setVolume(float volume) { audio().setMasterVolume(volume); }
bool AudioListener::pause() { return audio().paused(); }
void AudioListener::setPause(bool paused) { audio().setPaused(paused); }

}  // namespace engine
