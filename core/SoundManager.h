#pragma once
// The process-wide sound behaviour: a music source, an effects source and the named clips that the game
// plays. Stands in the launch scene and survives scene loads.

#include <memory>

#include "core/SceneInstance.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class SoundManager : public engine::Behaviour {
public:
    static inline InstanceSlot<SoundManager> instance{};
    [[nodiscard]] static SoundManager* Instance() { return instanceOf(instance); }

    engine::Ref<engine::AudioSource> bgAudioSource;      // music
    engine::Ref<engine::AudioSource> soundsAudioSource;  // effects
    std::shared_ptr<engine::AudioClip> buttonClickClip, levelCompleteClip, coinsCounting, FinishEntrance;

    static void reflect(engine::TypeBuilder<SoundManager>& b);

    // Plays once on the effects source, over whatever plays there.
    void PlayOneShotClip(const std::shared_ptr<engine::AudioClip>& clip);
    void StopOneShotClip();
    void SetSoundFx(float volume);
    void SetMusicFx(float volume);

protected:
    void awake() override;
};

}  // namespace game
