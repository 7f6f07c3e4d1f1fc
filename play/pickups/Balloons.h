#pragma once
// A balloon target drifting between random waypoints (children of `waypoints`) at a fixed speed.

#include "engine/object/Behaviour.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class Balloons : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> waypoints;  // its children are the waypoints
    engine::Ref<engine::Transform> currentWaypoint;
    engine::Ref<engine::Transform> m_Transform;  // its own transform, taken on the first frame
    int speed = 50;                              // units per second

    static void reflect(engine::TypeBuilder<Balloons>& b);

protected:
    void start() override;
    void update() override;

private:
    void pickWaypoint();
};

}  // namespace game
