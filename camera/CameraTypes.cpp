#include "camera/CameraTypes.h"

#include "camera/CamerFollow.h"
#include "camera/CameraSwitch.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void registerCameraTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<CamerFollow>("CamerFollow");
    r.add<CameraSwitch>("CameraSwitch");
}

}  // namespace game
