/*
 * Sends one-shot clips and volume changes to two audio sources that are bound through reflected
 * fields. The shared instance slot is claimed first in awake, so a duplicate stops there and is
 * not made persistent.
 */
#include "core/SoundManager.h"

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void SoundManager::reflect(engine::TypeBuilder<SoundManager>& b) {
    using S = SoundManager;
    b.field("bgAudioSource", &S::bgAudioSource)
        .field("soundsAudioSource", &S::soundsAudioSource)
        .field("buttonClickClip", &S::buttonClickClip)
        .field("levelCompleteClip", &S::levelCompleteClip)
        .field("coinsCounting", &S::coinsCounting)
        .field("FinishEntrance", &S::FinishEntrance)
        .op("StopOneShotClip", &S::StopOneShotClip)
        .op("SetSoundFx", &S::SetSoundFx)
        .op("SetMusicFx", &S::SetMusicFx);
}

void SoundManager::awake() {
    if (!claimInstance(instance, *this)) return;  // the duplicate's object is already on its way out
    transform().setParent(nullptr);
    engine::dontDestroyOnLoad(gameObject());
}

// A null clip is skipped, so an unassigned clip field stays silent; the effects source itself must
// be set before the call.
void SoundManager::PlayOneShotClip(const std::shared_ptr<engine::AudioClip>& clip) {
    if (clip) soundsAudioSource->playOneShot(clip);
}

// Acts on the whole effects source, not on one chosen clip.
void SoundManager::StopOneShotClip() { soundsAudioSource->stop(); }
void SoundManager::SetSoundFx(float volume) { soundsAudioSource->volume = volume; }
void SoundManager::SetMusicFx(float volume) { bgAudioSource->volume = volume; }

}  // namespace game
