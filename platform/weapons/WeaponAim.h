#pragma once
// Turns its object (a launcher or the turret carrying launchers) toward `target`, or when that is empty
// toward the nearest active object tagged `targetTag` within `range`. With `autoFire` it shoots every
// launcher on and below its object while the target lies within `fireAngle` of the aim, and points the
// missiles at it. Enemy turrets are this; the player's launchers use it to track shooting targets.

#include <string>

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace platform {

class WeaponAim : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;
    std::string targetTag;  // searched when `target` is empty; "" searches nothing
    float range = 100;      // metres; farther targets are ignored
    float turnSpeed = 180;  // degrees per second; 0 turns at once
    bool autoFire = false;
    float fireAngle = 5;  // degrees off the aim within which it fires

    static void reflect(engine::TypeBuilder<WeaponAim>& b);

    // What it aims at this frame: `target`, else the nearest tagged object in range; nullptr for none.
    [[nodiscard]] engine::Transform* currentTarget() const;
    [[nodiscard]] bool isAimed() const noexcept { return aimed_; }

protected:
    void update() override;

private:
    static constexpr double kSearchInterval = 0.25;  // seconds between searches by tag

    bool aimed_ = false;
    mutable engine::Ref<engine::Transform> found_;
    mutable double nextSearch_ = 0;
    mutable bool foundNothing_ = false;  // the last search found no target
};

}  // namespace platform
