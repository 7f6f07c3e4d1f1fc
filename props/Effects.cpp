/*
 * Three unrelated behaviours share the frame loop here. A fade moves its image's alpha by speed
 * times frame time and switches its own object off at the end, so enabling that object again
 * replays it from its starting alpha. The sound player runs as a routine that draws a clip, starts
 * it and sleeps for the clip's length. The readout adds up one rate per frame and writes their
 * mean whenever its interval runs out.
 */
#include "props/Effects.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

using engine::Time;

void FadeInOut::reflect(engine::TypeBuilder<FadeInOut>& b) {
    using F = FadeInOut;
    b.field("type", &F::type)
        .field("speed", &F::speed)
        .field("blackImage", &F::blackImage)
        .field("doBlack", &F::doBlack)
        .field("timeToWaitInBlack", &F::timeToWaitInBlack)
        .field("timeWhenGotBlack", &F::timeWhenGotBlack);
}

float FadeInOut::alpha() const { return blackImage ? blackImage->color.a : 0; }

void FadeInOut::setAlpha(float a) {
    if (blackImage) blackImage->color.a = a;
}

void FadeInOut::onEnable() {
    if (type == Type::FadeOut) {
        setAlpha(1);
    } else {
        setAlpha(0);
        // A finished in-and-out fade leaves this false. Without the reset, the next enable would
        // skip the rise and hide the object as soon as the pause test passed.
        doBlack = true;
    }
}

void FadeInOut::update() {
    if (!blackImage) return;
    const float step = speed * Time::deltaTime();
    switch (type) {
        case Type::FadeIn:
            setAlpha(alpha() + step);
            // The threshold sits just under 1: at a speed of 0.5 the rise from 0 takes about 1.98
            // seconds.
            if (alpha() >= kBlack) gameObject().setActive(false);
            break;
        case Type::FadeOut:
            setAlpha(alpha() - step);
            if (alpha() <= 0) gameObject().setActive(false);
            break;
        case Type::FadeInOut:
            if (doBlack) {
                setAlpha(alpha() + step);
                if (alpha() >= kBlack) {
                    // The pause counts from this stamp: black at 10 s with a wait of 1 holds the
                    // alpha until the clock has passed 11 s.
                    timeWhenGotBlack = Time::time();
                    doBlack = false;
                }
            } else if (Time::time() > timeWhenGotBlack + timeToWaitInBlack) {
                setAlpha(alpha() - step);
                if (alpha() <= 0) gameObject().setActive(false);
            }
            break;
    }
}

void GP_RandomSounds::reflect(engine::TypeBuilder<GP_RandomSounds>& b) {
    using G = GP_RandomSounds;
    b.field("audioSource", &G::audioSource).field("audioClips", &G::audioClips).field("audioValue", &G::audioValue);
}

void GP_RandomSounds::onEnable() {
    // Ends the routine of an earlier enable first, so that two never drive the one audio source
    // together.
    sounds_.stop();
    sounds_ = startRoutine(PlaySounds());
}

engine::Routine<> GP_RandomSounds::PlaySounds() {
    // Nothing to play: the loop would have no clip to wait for.
    if (audioClips.empty() || !audioSource) co_return;
    while (isActiveAndEnabled()) {
        // Every clip can come up, the last one too.
        audioValue = engine::Engine::current().random().range(0, static_cast<int>(audioClips.size()));
        const std::shared_ptr<engine::AudioClip>& clip = audioClips[audioValue];
        audioSource->clip = clip;
        audioSource->setEnabled(false);
        audioSource->setEnabled(true);
        audioSource->play();
        const float length = clip ? clip->length() : 0;
        co_await engine::WaitForSeconds(std::max(length, kShortestWait));
    }
}

void FPSCS::reflect(engine::TypeBuilder<FPSCS>& b) {
    using F = FPSCS;
    b.field("FPSText", &F::FPSText)
        .field("updateInterval", &F::updateInterval)
        .field("accum", &F::accum)
        .field("frames", &F::frames)
        .field("timeleft", &F::timeleft);
}

void FPSCS::awake() { engine::Engine::current().application().setTargetFrameRate(300); }

void FPSCS::start() {
    if (!FPSText) {
        engine::Log::info("FramesPerSecond needs a GUIText component!");
        setEnabled(false);
        return;
    }
    timeleft = updateInterval;
}

void FPSCS::update() {
    const float dt = Time::deltaTime();
    timeleft -= dt;
    // At time scale 1, a frame of 0.02 s adds 50. A frame of zero time adds nothing but is still
    // counted below, which lowers the mean.
    if (dt > 0) accum += Time::timeScale() / dt;
    ++frames;
    if (timeleft <= 0) {
        char line[64];
        // This is the mean of the per-frame rates, not frames over elapsed time: frames at 50 and
        // 100 show 75.00.
        std::snprintf(line, sizeof line, ":FPS = %.2f", frames > 0 ? accum / frames : 0.0f);
        if (FPSText) FPSText->setText(line);
        timeleft = updateInterval;
        accum = 0;
        frames = 0;
    }
}

}  // namespace game
