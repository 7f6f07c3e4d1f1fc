#pragma once
// Fades, random ambient sounds and the frame-rate readout.

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

// An image fading in, out, or in and (after a pause in black) out again; its object hides at the end.
class FadeInOut : public engine::Behaviour {
public:
    enum class Type { FadeIn = 0, FadeOut = 1, FadeInOut = 2 };
    Type type = Type::FadeIn;
    float speed = 0.5f;  // alpha a second
    engine::Ref<engine::ui::Image> blackImage;
    bool doBlack = true;
    float timeToWaitInBlack = 1;
    float timeWhenGotBlack = 0;
    static constexpr float kBlack = 0.99f;
    static void reflect(engine::TypeBuilder<FadeInOut>& b);

protected:
    void onEnable() override;
    void update() override;

private:
    void setAlpha(float a);
    [[nodiscard]] float alpha() const;
};

// Plays clips of `audioClips` one after another, chosen at random, for as long as it is enabled.
class GP_RandomSounds : public engine::Behaviour {
public:
    engine::Ref<engine::AudioSource> audioSource;
    std::vector<std::shared_ptr<engine::AudioClip>> audioClips;
    int audioValue = 0;  // the clip playing
    // A clip without length still waits this long, so that the loop never spins within one frame.
    static constexpr float kShortestWait = 0.1f;
    static void reflect(engine::TypeBuilder<GP_RandomSounds>& b);

protected:
    void onEnable() override;

private:
    engine::Routine<> PlaySounds();
    engine::RoutineHandle sounds_;
};

// The frame rate, shown every `updateInterval` seconds as ":FPS = 59.94". It asks for 300 frames a second,
// so it belongs in development scenes only.
class FPSCS : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> FPSText;
    float updateInterval = 0.5f;
    float accum = 0;
    int frames = 0;
    float timeleft = 0;
    static void reflect(engine::TypeBuilder<FPSCS>& b);

protected:
    void awake() override;
    void start() override;
    void update() override;
};

}  // namespace game
