#pragma once
// A level's route, as points in order from the start to the finish, for the autopilot to follow.

#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class AutoDrive : public engine::Behaviour {
public:
    // In the frame of this object (the level root), so a level spawned elsewhere keeps its route.
    std::vector<engine::Vec3> Points;

    static void reflect(engine::TypeBuilder<AutoDrive>& b);

    // Point i in world space.
    [[nodiscard]] engine::Vec3 worldPoint(size_t i) const;
};

}  // namespace game
