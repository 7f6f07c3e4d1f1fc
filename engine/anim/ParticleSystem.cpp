/*
 * Runs a particle effect step by step. simulate ages and moves the live particles, then works out
 * which stretch of time has passed and lets emitBetween turn it into steady emission and bursts.
 * Those and emit all end in spawn, so the maxParticles cap and the late seeding hold for each of
 * them. play raises the playing and emitting flags; simulate lowers emitting when a single cycle
 * is over and playing once the last particle is gone. The component is registered with the
 * animation system while it is enabled.
 */
#include "engine/anim/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine {
namespace {
// Multiplied by gravityModifier, so 0 turns gravity off and a negative modifier makes particles
// rise.
constexpr float kGravity = 9.81f;
// Keeps the burst loop short when one step spans a huge number of cycles. A one-second step with a
// duration of 0.0001 covers about 10000 cycles; the loop stops 1000 after the first, and bursts in
// later ones are dropped.
constexpr double kMaxBurstCyclesPerFrame = 1000;
}  // namespace

void ParticleBurst::reflect(TypeBuilder<ParticleBurst>& b) {
    b.field("time", &ParticleBurst::time).field("count", &ParticleBurst::count);
}

void ParticleShapeModule::reflect(TypeBuilder<ParticleShapeModule>& b) {
    b.field("shape", &ParticleShapeModule::shape)
        .field("radius", &ParticleShapeModule::radius)
        .field("angle", &ParticleShapeModule::angle);
}

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& b) {
    b.field("duration", &ParticleSystem::duration)
        .field("loop", &ParticleSystem::loop)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("startDelay", &ParticleSystem::startDelay)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSize", &ParticleSystem::startSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("rateOverTime", &ParticleSystem::rateOverTime)
        .field("bursts", &ParticleSystem::bursts)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("shape", &ParticleSystem::shape)
        .field("simulationSpace", &ParticleSystem::simulationSpace)
        .field("randomSeed", &ParticleSystem::randomSeed)
        .field("stopAction", &ParticleSystem::stopAction)
        .field("velocityScale", &ParticleSystem::velocityScale)
        .op("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::play))
        .op("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::stop))
        .op("Clear", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::clear));
}

template <class F>
void ParticleSystem::forEachSystem(bool withChildren, F&& call) {
    if (!withChildren) {
        call(*this);
        return;
    }
    for (ParticleSystem* p : gameObject().getComponentsInChildren<ParticleSystem>(true)) call(*p);
}

void ParticleSystem::onEnable() {
    Engine::current().animation().add(*this);
    // Plays this system alone, because a child system has its own onEnable and its own
    // playOnAwake.
    if (playOnAwake) play(false);
}

void ParticleSystem::onDisable() {
    Engine::current().animation().remove(*this);
    // The flags must be cleared here: play returns early while emitting_ is set, so a system
    // enabled again would otherwise carry on mid-cycle.
    playing_ = emitting_ = false;
    particles_.clear();
}

// The test is on emitting_, not playing_, so a one-shot whose last particles are still fading can
// be started again, and those particles stay.
void ParticleSystem::play(bool withChildren) {
    forEachSystem(withChildren, [](ParticleSystem& p) {
        if (p.emitting_) return;  // playing again does not restart a running cycle
        p.playing_ = p.emitting_ = true;
        p.fresh_ = true;
        p.time_ = 0;
        p.emitCarry_ = 0;
        p.needsSeed_ = true;  // a fixed seed plays the same particles every time
    });
}

void ParticleSystem::stop(bool withChildren, bool clearParticles) {
    forEachSystem(withChildren, [clearParticles](ParticleSystem& p) {
        // Clearing playing_ as well keeps simulate from reaching its end-of-play branch, so a stop
        // by hand does not trigger stopAction. Particles left alive still age and move.
        p.playing_ = p.emitting_ = false;
        if (clearParticles) p.particles_.clear();
    });
}

void ParticleSystem::clear(bool withChildren) {
    forEachSystem(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

// Needs no play first: the particles appear at once and simulate moves them even when the system
// is not playing.
void ParticleSystem::emit(int count) { spawn(count); }

// Local particles go through the transform as it is now, so they follow the object; world ones
// were converted at birth.
Vec3 ParticleSystem::worldPosition(const Particle& p) const {
    return simulationSpace == ParticleSimulationSpace::World ? p.position : transform().transformPoint(p.position);
}

void ParticleSystem::simulate(float dt) {
    if (dt < 0) dt = 0;
    // Age and move what is alive first, so new particles start where they are born.
    const Vec3 gravity(0, -kGravity * gravityModifier, 0);
    // Velocity changes before position, so this step's gravity already counts in the move.
    // erase_if applies the function exactly once per particle, which lets it do the moving as well
    // as the removal test.
    std::erase_if(particles_, [&](Particle& p) {
        p.remainingLifetime -= dt;
        if (p.remainingLifetime <= 0) return true;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        return false;
    });
    if (emitting_) {
        // Both ends are measured from the end of the start delay. With a delay of 1, time_ at 0.9
        // and a step of 0.2, from is -0.1 and to is 0.1, so emission covers 0 to 0.1.
        const double from = static_cast<double>(time_) - startDelay;
        time_ += dt;
        const double to = static_cast<double>(time_) - startDelay;
        if (to >= 0) {
            const bool includeFrom = fresh_ || from < 0;  // the first moment after play or the delay
            fresh_ = false;
            emitBetween(std::max(0.0, from), to, includeFrom);
            if (!loop && to >= duration) emitting_ = false;
        }
    }
    // Comes after emission, so a one-shot that spawned in this very step stays alive until those
    // particles die.
    if (playing_ && !emitting_ && particles_.empty()) {
        playing_ = false;
        if (stopAction == ParticleStopAction::Destroy) destroy(&gameObject());
    }
}

// Covers the times after from, up to and including the end. The start is left out because the
// previous step already included it, so a burst on the boundary fires once; includeFrom adds it
// for the first step.
void ParticleSystem::emitBetween(double from, double to, bool includeFrom) {
    const double end = loop ? to : std::min(to, static_cast<double>(duration));
    if (end > from) {
        // The fraction is carried over so that low rates still emit. At 10 a second and steps of
        // 0.016 each step adds 0.16; the seventh reaches 1.12, spawns one and keeps 0.12.
        emitCarry_ += std::max(0.0f, rateOverTime) * (end - from);
        const int n = static_cast<int>(std::floor(emitCarry_));
        emitCarry_ -= n;
        spawn(n);
    }
    if (bursts.empty() || duration <= 0) return;
    auto passed = [&](double t) { return (t > from || (includeFrom && t >= from)) && t <= end; };
    // Tests the bursts of every cycle the step touches. Looping with duration 5 from 4.9 to 5.1
    // visits cycles 0 and 1, so a burst at time 0 fires at 5. A burst time beyond the duration is
    // pulled back to the cycle's end.
    const double first = std::floor(from / duration);
    const double last = loop ? std::min(std::floor(end / duration), first + kMaxBurstCyclesPerFrame) : 0;
    for (double cycle = first; cycle <= last; ++cycle) {
        for (const ParticleBurst& b : bursts) {
            const double t =
                cycle * duration + std::clamp(static_cast<double>(b.time), 0.0, static_cast<double>(duration));
            if (passed(t)) spawn(b.count);
        }
    }
}

void ParticleSystem::spawn(int count) {
    // Particles over the cap are dropped, not queued: with 990 alive of 1000, a count of 20 makes
    // 10. A full system gives a count of zero or less and the loop does nothing.
    count = std::min(count, maxParticles - static_cast<int>(particles_.size()));
    if (count > 0 && needsSeed_) {
        random_.seed(randomSeed != 0 ? randomSeed : Engine::current().random().next());
        needsSeed_ = false;
    }
    for (int i = 0; i < count; ++i) {
        Vec3 position(0, 0, 0);
        Vec3 direction(0, 0, 1);
        if (shape.shape == ParticleShape::Sphere) {
            // A point inside the ball, thrown outward.
            Vec3 v;
            // Draws from the cube until a point falls inside the unit ball, which spreads points
            // evenly through it. Normalizing cube points instead would crowd them toward the
            // corners.
            do {
                v = {random_.range(-1.0f, 1.0f), random_.range(-1.0f, 1.0f), random_.range(-1.0f, 1.0f)};
            } while (glm::dot(v, v) > 1.0f);
            position = v * shape.radius;
            // A point almost at the centre has no usable direction, so it goes up.
            direction = glm::dot(v, v) > 1e-8f ? glm::normalize(v) : Vec3(0, 1, 0);
        } else {
            // A point on the base disc, leaning out toward the cone's angle the farther it is from the axis.
            Vec2 d;
            do {
                d = {random_.range(-1.0f, 1.0f), random_.range(-1.0f, 1.0f)};
            } while (glm::dot(d, d) > 1.0f);
            position = Vec3(d * shape.radius, 0);
            // The clamp stops short of 90 degrees, where the tangent grows without limit. At angle
            // 25 the tangent is about 0.466: a point on the rim leans 25 degrees, one halfway out
            // about 13.
            const float spread = std::tan(std::clamp(shape.angle, 0.0f, 89.0f) * math::kDeg2Rad);
            direction = glm::normalize(Vec3(d * spread, 1.0f));
        }
        Particle p;
        p.velocity = direction * startSpeed;
        p.position = position;
        // Converted once at birth, so moving the object later does not drag world-space particles
        // along.
        if (simulationSpace == ParticleSimulationSpace::World) {
            p.position = transform().transformPoint(position);
            p.velocity = transform().transformDirection(p.velocity);
        }
        p.color = startColor;
        p.size = startSize;
        p.remainingLifetime = p.startLifetime = startLifetime;
        particles_.push_back(p);
    }
}

}  // namespace engine
