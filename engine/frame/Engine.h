#pragma once
// The engine: owns the scenes, the frame and every service; one exists at a time and is reached through
// Engine::current(). A new engine resets the game-wide statics.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/frame/MainThreadQueue.h"
#include "engine/frame/Time.h"

namespace engine {

class Lifecycle;
class RoutineScheduler;
class SceneManager;
class SettingsStore;
class HttpClient;
class PictureDecoder;
class Application;
class Clock;
class Random;
class GameObject;
class Component;
class InputSystem;
class AudioSystem;
class AnimationSystem;
class PhysicsWorld;
namespace ui {
class EventSystem;
}

struct EngineOptions {
    std::filesystem::path contentDir;  // scenes, templates and assets
    std::filesystem::path dataDir;     // persistent data; empty: stored settings stay in memory
    uint64_t randomSeed = 12345;
};

// Engine services that are not behaviours (input, UI pointers, animators, particles, audio, stored
// settings) hook into the frame at these points, in the order they were added.
enum class FramePhase { Input, Animation, EndOfFrame, Count };

// Attached by the desktop front-end; the engine runs the same without one.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual void beginFrame() {}  // feeds the frame's device input
    virtual void draw() {}
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    [[nodiscard]] static Engine& current();
    [[nodiscard]] static Engine* tryCurrent() noexcept;

    // One frame of `unscaledDelta` seconds of real time. The order of a frame is written in Engine.cpp.
    void frame(float unscaledDelta);
    void runFrames(int frames, float unscaledDelta = 1.0f / 60.0f);
    // Runs frames until the condition holds or the frame budget is spent; true when it held.
    bool runUntil(const std::function<bool()>& condition, int maxFrames, float unscaledDelta = 1.0f / 60.0f);

    void setFrontEnd(FrontEnd* frontEnd) noexcept { frontEnd_ = frontEnd; }
    // Called once per physics step after the physics callbacks: the physics world hooks in here.
    void setPhysicsStep(std::function<void(float)> step) { physicsStep_ = std::move(step); }
    void addFrameHook(FramePhase phase, std::function<void()> hook);

    [[nodiscard]] const EngineOptions& options() const noexcept { return options_; }
    [[nodiscard]] TimeState& time() noexcept { return time_; }
    [[nodiscard]] Lifecycle& lifecycle() noexcept { return *lifecycle_; }
    [[nodiscard]] RoutineScheduler& routines() noexcept { return *routines_; }
    [[nodiscard]] SceneManager& scenes() noexcept { return *scenes_; }
    [[nodiscard]] SettingsStore& settings() noexcept { return *settings_; }
    [[nodiscard]] Application& application() noexcept { return *application_; }
    [[nodiscard]] Random& random() noexcept { return *random_; }
    // UTC and local clocks; tests inject a FixedClock (the engine does not own an injected clock).
    [[nodiscard]] const Clock& clock() const noexcept { return *clock_; }
    void setClock(const Clock* clock) noexcept;
    // Started on first use: most tests never download anything.
    [[nodiscard]] HttpClient& http();
    // Decodes downloaded pictures off the frame thread; started on first use.
    [[nodiscard]] PictureDecoder& pictures();
    [[nodiscard]] InputSystem& input() noexcept { return *input_; }
    [[nodiscard]] ui::EventSystem& eventSystem() noexcept { return *eventSystem_; }
    [[nodiscard]] AudioSystem& audio() noexcept { return *audio_; }
    [[nodiscard]] AnimationSystem& animation() noexcept { return *animation_; }
    // Bullet, stepped once per physics step (see engine/physics/PhysicsWorld.h).
    [[nodiscard]] PhysicsWorld& physics() noexcept { return *physics_; }

    // Calls that other threads hand to the main thread; drained once a frame (see the frame order).
    [[nodiscard]] MainThreadQueue& mainThread() noexcept { return mainThread_; }

    // A service of the layers above that lives as long as this engine (the simulated ad SDKs): made on
    // first use with the engine, dropped in reverse order after the scenes have closed.
    template <class T>
    [[nodiscard]] T& service();
    template <class T>
    [[nodiscard]] T* findService() const noexcept;

    // Ends the run: commits the stored settings; the front-end or runner stops calling frame().
    void quit();

private:
    void fixedSteps();

    EngineOptions options_;
    TimeState time_;
    FrontEnd* frontEnd_ = nullptr;
    std::function<void(float)> physicsStep_;
    std::array<std::vector<std::function<void()>>, static_cast<size_t>(FramePhase::Count)> hooks_;
    std::unique_ptr<Lifecycle> lifecycle_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<PictureDecoder> pictures_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Clock> systemClock_;
    const Clock* clock_ = nullptr;
    // Made before the scenes; the destructor closes the scenes (whose components unregister from these)
    // in its body, before any member goes.
    std::unique_ptr<InputSystem> input_;
    std::unique_ptr<ui::EventSystem> eventSystem_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<AnimationSystem> animation_;
    std::unique_ptr<PhysicsWorld> physics_;
    MainThreadQueue mainThread_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> services_;
};

template <class T>
T& Engine::service() {
    if (T* found = findService<T>()) return *found;
    auto made = std::make_shared<T>(*this);
    T& ref = *made;
    services_.emplace_back(std::type_index(typeid(T)), std::move(made));
    return ref;
}

template <class T>
T* Engine::findService() const noexcept {
    for (const auto& [type, ptr] : services_) {
        if (type == std::type_index(typeid(T))) return static_cast<T*>(ptr.get());
    }
    return nullptr;
}

// Game-facing helpers in the usual engine spelling.
void destroy(GameObject* object, float delay = 0);
void destroy(Component* component, float delay = 0);
void dontDestroyOnLoad(GameObject& object);

}  // namespace engine
