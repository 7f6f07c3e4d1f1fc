/*
 * Adds the camera behaviours to the shared type registry, pairing each class with a string name.
 */
#include "camera/CameraTypes.h"

#include "camera/CamerFollow.h"
#include "camera/CameraMovement.h"
#include "camera/CameraRotateWithFinger.h"
#include "camera/CameraSwitch.h"
#include "camera/LookAtActionCameraToTargetedObject.h"
#include "camera/LookAtCamera_Canvas.h"
#include "camera/RotateCam.h"
#include "camera/SelectionCamMovemoment.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void registerCameraTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<CamerFollow>("CamerFollow");
    r.add<CameraSwitch>("CameraSwitch");
    r.add<RotateCam>("RotateCam");
    r.add<SelectionCamMovemoment>("SelectionCamMovemoment");
    // These two are registered separately because scenes use both names, although the second
    // inherits its behaviour and fields from the first. Renaming a class must leave its string
    // unchanged.
    r.add<CameraRotateWithFinger>("CameraRotateWithFinger");
    r.add<CarSelectionRotation>("CarSelectionRotation");
    r.add<CameraMovement>("CameraMovement");
    r.add<LookAtActionCameraToTargetedObject>("LookAtActionCameraToTargetedObject");
    r.add<AssignPlayerToActionCamera>("AssignPlayerToActionCamera");
    r.add<LookAtCamera_Canvas>("LookAtCamera_Canvas");
}

}  // namespace game
