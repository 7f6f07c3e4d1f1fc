#pragma once
// Runs the animators, then the particle systems, in the animation phase of the frame (after late
// updates), in the order they were enabled.

#include <vector>

#include "engine/object/Ref.h"

namespace engine {

class Animator;
class ParticleSystem;

class AnimationSystem {
public:
    AnimationSystem() = default;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    void add(Animator& animator);
    void remove(Animator& animator);
    void add(ParticleSystem& particles);
    void remove(ParticleSystem& particles);

    void update(float scaledDelta, float unscaledDelta);

    [[nodiscard]] size_t animatorCount() const noexcept { return animators_.size(); }
    [[nodiscard]] size_t particleSystemCount() const noexcept { return particles_.size(); }

private:
    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<ParticleSystem>> particles_;
};

}  // namespace engine
