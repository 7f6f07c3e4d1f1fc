#pragma once
// Emits and moves particles in the animation phase on game time: a steady rate and bursts per cycle of
// `duration`, from a cone or a sphere, with the start lifetime, speed, size and colour. Each system has
// its own seeded random source, so the same seed and frames give the same particles.

#include <cstdint>
#include <vector>

#include "engine/base/Random.h"
#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace engine {

template <class T>
class TypeBuilder;

struct ParticleBurst {
    float time = 0;  // seconds into each cycle
    int count = 10;
    static void reflect(TypeBuilder<ParticleBurst>& b);
};

enum class ParticleShape { Sphere = 0, Cone = 4 };

struct ParticleShapeModule {
    ParticleShape shape = ParticleShape::Cone;
    float radius = 1;
    float angle = 25;  // cone half-angle, degrees; the cone opens along +z
    static void reflect(TypeBuilder<ParticleShapeModule>& b);
};

enum class ParticleSimulationSpace { Local = 0, World = 1 };

// What a system does when its play ends by itself (a single cycle emitted and its particles gone).
enum class ParticleStopAction { None = 0, Destroy = 1 };

struct Particle {
    Vec3 position{0, 0, 0};  // in the simulation space
    Vec3 velocity{0, 0, 0};
    Color color;
    float size = 1;
    float remainingLifetime = 0;
    float startLifetime = 0;
};

class ParticleSystem : public Component {
public:
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor{1, 1, 1, 1};
    float gravityModifier = 0;
    float rateOverTime = 10;  // particles a second
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;
    ParticleShapeModule shape;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    uint32_t randomSeed = 0;                                   // 0: drawn from the engine's random source
    ParticleStopAction stopAction = ParticleStopAction::None;  // Destroy: spawned one-shot effects clean up
    // How the front-end draws the particles: 0 round sprites; above 0 streaks along their motion, as long
    // as the way they travel in this many seconds (speed lines, sparks).
    float velocityScale = 0;

    static void reflect(TypeBuilder<ParticleSystem>& b);

    // Children's systems follow unless told otherwise, as designers expect of an effect made of several.
    void play() { play(true); }
    void play(bool withChildren);
    // Stops emitting; live particles finish their lives unless cleared too.
    void stop() { stop(true); }
    void stop(bool withChildren, bool clearParticles = false);
    void clear() { clear(true); }
    void clear(bool withChildren);
    void emit(int count);

    // From play until stopped, or until a non-looping system has emitted its cycle and its particles died.
    [[nodiscard]] bool isPlaying() const noexcept { return playing_; }
    [[nodiscard]] bool isEmitting() const noexcept { return emitting_; }
    [[nodiscard]] bool isAlive() const noexcept { return playing_ || !particles_.empty(); }
    [[nodiscard]] int particleCount() const noexcept { return static_cast<int>(particles_.size()); }
    [[nodiscard]] const std::vector<Particle>& particles() const noexcept { return particles_; }
    [[nodiscard]] Vec3 worldPosition(const Particle& p) const;
    [[nodiscard]] float time() const noexcept { return time_; }  // seconds since play, delay included

    void simulate(float deltaTime);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    template <class F>
    void forEachSystem(bool withChildren, F&& call);
    void spawn(int count);
    void emitBetween(double from, double to, bool includeFrom);

    Random random_{1};
    std::vector<Particle> particles_;
    float time_ = 0;
    double emitCarry_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    bool fresh_ = false;     // bursts at the very start still fire
    bool needsSeed_ = true;  // seeded at the first particle of a play, once the fields are set
};

}  // namespace engine
