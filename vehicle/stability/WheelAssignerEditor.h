#pragma once
// Wheel-name prefixes for the tools that wire wheel models to colliders; nothing happens at run time.

#include <string>

#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class WheelAssignerEditor : public engine::Behaviour {
public:
    std::string frontLeftPrefix = "Wheel_L_";
    std::string frontRightPrefix = "Wheel_R_";
    std::string backLeftPrefix = "Wheel_Back_L_";
    std::string backRightPrefix = "Wheel_Back_R_";

    static void reflect(engine::TypeBuilder<WheelAssignerEditor>& b);
};

}  // namespace game
