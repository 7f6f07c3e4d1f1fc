/*
 * Keeps one flat list of voices, each tied to a source and sharing ownership of its clip.
 * Starting, stopping and seeking find voices by comparing source addresses, advance() moves them
 * on and removes the finished ones, and playingVoices() copies out what a mixer needs. A source
 * has at most one voice that is not a one-shot, and startVoice keeps it so.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/object/GameObject.h"

namespace engine {

void AudioSystem::setMasterVolume(float volume) { masterVolume_ = std::clamp(volume, 0.0f, 1.0f); }

// The returned pointer goes into voices_, so it is good only until a voice is next added or
// erased.
AudioSystem::Voice* AudioSystem::mainVoice(const AudioSource& source) {
    for (Voice& v : voices_) {
        if (!v.oneShot && v.source.get() == &source) return &v;
    }
    return nullptr;
}

const AudioSystem::Voice* AudioSystem::mainVoice(const AudioSource& source) const {
    return const_cast<AudioSystem*>(this)->mainVoice(source);
}

uint64_t AudioSystem::startVoice(AudioSource& source, std::shared_ptr<AudioClip> clip, float volumeScale,
                                 bool oneShot) {
    // Ids count up from 1, which leaves 0 to mean that nothing was started.
    if (!clip) return 0;
    if (!oneShot) {
        std::erase_if(voices_, [&](const Voice& v) { return !v.oneShot && v.source.get() == &source; });
    }
    const uint64_t id = nextId_++;
    voices_.push_back({id, Ref<AudioSource>(&source), std::move(clip), 0, volumeScale, oneShot, false});
    return id;
}

void AudioSystem::stopVoices(const AudioSource& source) {
    std::erase_if(voices_, [&](const Voice& v) { return v.source.get() == &source; });
}

void AudioSystem::setMainPaused(const AudioSource& source, bool paused) {
    if (Voice* v = mainVoice(source)) v->paused = paused;
}

bool AudioSystem::isPlaying(const AudioSource& source) const {
    // One-shots count too, so a source whose main voice is paused still reports true while a
    // one-shot sounds. The system-wide pause makes no difference here.
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.source.get() == &source && !v.paused; });
}

double AudioSystem::mainPosition(const AudioSource& source) const {
    const Voice* v = mainVoice(source);
    return v ? v->position : 0;
}

void AudioSystem::setMainPosition(const AudioSource& source, double seconds) {
    if (Voice* v = mainVoice(source)) v->position = std::clamp(seconds, 0.0, static_cast<double>(v->clip->length()));
}

void AudioSystem::advance(float unscaledDelta) {
    if (paused_) return;
    std::erase_if(voices_, [&](Voice& v) {
        const AudioSource* source = v.source.get();
        if (!source) return true;  // destroyed with its object
        if (v.paused) return false;
        const double length = v.clip->length();
        if (length <= 0) return true;
        // The absolute value lets a negative pitch still move the voice towards its end; a pitch
        // of 0 holds it in place.
        v.position += static_cast<double>(unscaledDelta) * std::abs(source->pitch);
        if (v.position < length) return false;
        if (!v.oneShot && source->loop) {
            // The overshoot is kept so loops stay in time: in a 2 s clip, 1.9 s plus 0.1 s at
            // pitch 3 is 2.2 s and wraps to 0.2 s.
            v.position = std::fmod(v.position, length);
            return false;
        }
        return true;
    });
}

std::vector<PlayingVoice> AudioSystem::playingVoices() const {
    std::vector<PlayingVoice> out;
    for (const Voice& v : voices_) {
        const AudioSource* s = v.source.get();
        // A source may have been destroyed since the last advance(), so its voice can still be in
        // the list here.
        if (!s || v.paused) continue;
        PlayingVoice p;
        p.id = v.id;
        p.clip = v.clip.get();
        p.position = v.position;
        // Volume is read from the source on each call, so changes reach voices already playing.
        // The clamp comes before the scale, so a one-shot can exceed 1.
        p.volume = s->mute ? 0.0f : std::clamp(s->volume, 0.0f, 1.0f) * v.volumeScale;
        p.pitch = s->pitch;
        p.loop = !v.oneShot && s->loop;
        p.spatialBlend = s->spatialBlend;
        p.worldPosition = s->transform().position();
        out.push_back(p);
    }
    return out;
}

}  // namespace engine
