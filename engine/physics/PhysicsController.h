#pragma once
// Something that acts on bodies once per physics step, after the physics-step callbacks of the behaviours
// and before the world moves, so it reads what those callbacks wrote in the same step (a vehicle's inputs,
// a pause flag). Register with PhysicsWorld::addController while enabled.

namespace engine {

class PhysicsController {
public:
    virtual void beforePhysicsStep(float dt) = 0;

protected:
    ~PhysicsController() = default;
};

}  // namespace engine
