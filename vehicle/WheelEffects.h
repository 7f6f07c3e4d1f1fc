#pragma once
// Skid marks and dust behind the vehicle's sliding wheels. The looks are content: `dust` is a world-space
// particle system of the vehicle that this emits from each sliding wheel's contact, and `skidMarks` a
// template whose children are the mark segments (their number and material), spawned once into the
// scene and laid as a ring: the oldest segment is the next one moved.

#include <array>
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {
class GameObject;
class ParticleSystem;
class Template;
class Transform;
}  // namespace engine

namespace platform {
class VehicleController;
}

namespace game {

class WheelEffects : public engine::Behaviour {
public:
    engine::Ref<engine::ParticleSystem> dust;
    std::shared_ptr<engine::Template> skidMarks;
    float slideSkid = 0.35f;   // wheel skid (0..1) where marks and dust start, as the screech does
    float minSpeed = 2;        // m/s: a wheel spinning at a standstill leaves neither
    float dustRate = 45;       // particles a second from a wheel sliding freely
    float markLength = 0.45f;  // metres a segment covers
    float markWidth = 0.26f;
    float markLift = 0.02f;  // above the ground, so the road does not cover it

    static void reflect(engine::TypeBuilder<WheelEffects>& b);

    // Segments laid since the start (the ring reuses them), and the holder they live under.
    [[nodiscard]] int marksLaid() const noexcept { return laid_; }
    [[nodiscard]] engine::GameObject* markHolder() const noexcept { return holder_.get(); }
    // The share of a wheel's slide past slideSkid, 0..1.
    [[nodiscard]] float slideShare(float skid) const noexcept;

protected:
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void layMark(engine::Vec3 from, engine::Vec3 to, engine::Vec3 normal);

    static constexpr size_t kWheels = 8;
    engine::Ref<platform::VehicleController> vehicle_;
    engine::Ref<engine::GameObject> holder_;
    std::vector<engine::Transform*> segments_;
    std::array<engine::Vec3, kWheels> last_{};
    std::array<bool, kWheels> trailing_{};  // a trail goes on from last_
    std::array<float, kWheels> dustCarry_{};
    size_t next_ = 0;
    int laid_ = 0;
};

}  // namespace game
