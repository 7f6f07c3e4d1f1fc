#include "engine/frame/Engine.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "engine/frame/Lifecycle.h"
#include "engine/frame/RoutineScheduler.h"
#include "engine/frame/Statics.h"
#include "engine/input/InputSystem.h"
#include "engine/net/HttpClient.h"
#include "engine/net/PictureDecoder.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/EventSystem.h"

namespace engine {
namespace {
Engine* currentEngine = nullptr;
// A frame never runs more physics steps than this, whatever the step length; the rest of the time is
// dropped, as a slow machine would.
constexpr int kMaxFixedStepsPerFrame = 4000;
}  // namespace

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    if (currentEngine) throw std::logic_error("only one engine may exist at a time");
    currentEngine = this;
    registerEngineTypes();
    detail::resetAllStatics();
    input_ = std::make_unique<InputSystem>();
    eventSystem_ = std::make_unique<ui::EventSystem>();
    audio_ = std::make_unique<AudioSystem>();
    animation_ = std::make_unique<AnimationSystem>();
    physics_ = std::make_unique<PhysicsWorld>();
    lifecycle_ = std::make_unique<Lifecycle>();
    routines_ = std::make_unique<RoutineScheduler>();
    scenes_ = std::make_unique<SceneManager>();
    application_ = std::make_unique<Application>();
    if (!options_.dataDir.empty()) application_->setPersistentDataPath(options_.dataDir);
    random_ = std::make_unique<Random>(options_.randomSeed);
    systemClock_ = std::make_unique<Clock>();
    clock_ = systemClock_.get();
    settings_ = std::make_unique<SettingsStore>();
    if (!options_.dataDir.empty()) settings_->open(options_.dataDir);
    scenes_->createScene("Untitled");
    // A single load starts the physics world over once the old scenes are gone, before anyone else hears
    // of the new scene.
    scenes_->addSceneOpeningListener([this](const std::string&, LoadSceneMode mode) {
        if (mode == LoadSceneMode::Single) physics_->startOverIfEmpty();
    });
    setPhysicsStep([this](float dt) { physics_->step(dt); });

    // Voices advance first, by the real time that passed since the last frame; pointers then see this
    // frame's keys and touches.
    addFrameHook(FramePhase::Input, [this] {
        audio_->advance(time_.unscaledDeltaTime);
        input_->beginFrame(time_.unscaledDeltaTime);
        eventSystem_->process(*input_);
    });
    addFrameHook(FramePhase::Animation, [this] { animation_->update(time_.deltaTime, time_.unscaledDeltaTime); });
}

Engine::~Engine() {
    scenes_->closeAll();
    lifecycle_->flushDestroys();
    routines_->clear();
    while (!services_.empty()) services_.pop_back();  // their threads end here
    mainThread_.clear();
    http_.reset();
    pictures_.reset();
    settings_->close();
    scenes_.reset();
    routines_.reset();
    lifecycle_.reset();
    currentEngine = nullptr;
}

Engine& Engine::current() {
    if (!currentEngine) throw std::logic_error("no engine exists");
    return *currentEngine;
}

Engine* Engine::tryCurrent() noexcept { return currentEngine; }

// One frame, in this order:
//   1. input of the frame: the front-end feeds device events; keys and pointers get this frame's edges;
//      the ad SDKs' threads deliver what is due by now
//   1b. calls handed to the main thread by other threads (the SDKs' callbacks), in arrival order
//   2. physics steps, as many as the scaled elapsed time calls for (none at time scale 0); each step:
//      first-frame callbacks of behaviours that have not started, physics-step callbacks, the physics
//      world step, then trigger and collision callbacks
//   3. frame updates, first-frame callbacks first
//   4. timed routines and scheduled calls that are due, and delayed destroys
//   5. late updates
//   6. animators and particles
//   7. drawing (front-end only)
//   8. end of frame: deferred destroys, scene switches, stored settings committed
void Engine::frame(float unscaledDelta) {
    TimeState& t = time_;
    unscaledDelta = std::max(0.0f, unscaledDelta);
    const float scaled = std::min(unscaledDelta, t.maximumDeltaTime) * std::max(0.0f, t.timeScale);
    t.unscaledDeltaTime = unscaledDelta;
    t.unscaledTime += unscaledDelta;
    t.deltaTime = scaled;
    t.time += scaled;
    ++t.frameCount;

    // 1. input
    if (frontEnd_) frontEnd_->beginFrame();
    for (auto& hook : hooks_[static_cast<size_t>(FramePhase::Input)]) hook();

    // 1b. calls from other threads
    mainThread_.drain();

    // 2. physics steps
    fixedSteps();

    // 3. frame updates
    lifecycle_->runStarts();
    lifecycle_->runUpdates();

    // 4. routines and scheduled calls
    routines_->tick();
    lifecycle_->runDelayedDestroys(t.time);

    // 5. late updates
    lifecycle_->runLateUpdates();

    // 6. animators and particles
    for (auto& hook : hooks_[static_cast<size_t>(FramePhase::Animation)]) hook();

    // 7. drawing
    if (frontEnd_) frontEnd_->draw();

    // 8. end of frame
    lifecycle_->flushDestroys();
    lifecycle_->compact();
    for (auto& hook : hooks_[static_cast<size_t>(FramePhase::EndOfFrame)]) hook();
    settings_->commit();
}

HttpClient& Engine::http() {
    if (!http_) http_ = std::make_unique<HttpClient>();
    return *http_;
}

PictureDecoder& Engine::pictures() {
    if (!pictures_) pictures_ = std::make_unique<PictureDecoder>();
    return *pictures_;
}

void Engine::quit() {
    settings_->commit();
    application_->quit();
}

void Engine::setClock(const Clock* clock) noexcept { clock_ = clock ? clock : systemClock_.get(); }

void Engine::fixedSteps() {
    TimeState& t = time_;
    t.fixedDeltaTime = std::max(t.fixedDeltaTime, Time::kMinFixedDeltaTime);
    int steps = 0;
    while (t.fixedTime + t.fixedDeltaTime <= t.time + 1e-9) {
        if (++steps > kMaxFixedStepsPerFrame) {
            t.fixedTime = t.time;
            break;
        }
        const float dt = t.fixedDeltaTime;
        t.fixedTime += dt;
        t.inFixedStep = true;
        lifecycle_->runStarts();
        lifecycle_->runFixedUpdates();
        if (physicsStep_) physicsStep_(dt);
        t.inFixedStep = false;
        t.fixedDeltaTime = std::max(t.fixedDeltaTime, Time::kMinFixedDeltaTime);
    }
}

void Engine::runFrames(int frames, float unscaledDelta) {
    for (int i = 0; i < frames; ++i) frame(unscaledDelta);
}

bool Engine::runUntil(const std::function<bool()>& condition, int maxFrames, float unscaledDelta) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        frame(unscaledDelta);
    }
    return condition();
}

void Engine::addFrameHook(FramePhase phase, std::function<void()> hook) {
    hooks_[static_cast<size_t>(phase)].push_back(std::move(hook));
}

void destroy(GameObject* object, float delay) {
    if (!object) return;
    Lifecycle& life = Engine::current().lifecycle();
    if (delay > 0)
        life.queueDestroyAt(*object, Engine::current().time().time + delay);
    else
        life.queueDestroy(*object);
}

void destroy(Component* component, float delay) {
    if (!component) return;
    Lifecycle& life = Engine::current().lifecycle();
    if (delay > 0)
        life.queueDestroyAt(*component, Engine::current().time().time + delay);
    else
        life.queueDestroy(*component);
}

void dontDestroyOnLoad(GameObject& object) { Engine::current().scenes().dontDestroyOnLoad(object); }

}  // namespace engine
