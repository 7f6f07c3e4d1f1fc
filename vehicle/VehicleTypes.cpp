/*
 * Enters the vehicle behaviours into the engine's shared type registry, pairing each class with a
 * string name. One function makes all the entries, so a behaviour added to this list also needs
 * its header included above.
 */
#include "vehicle/VehicleTypes.h"

#include "engine/reflect/TypeBuilder.h"
#include "vehicle/AutoDrive.h"
#include "vehicle/CarController.h"
#include "vehicle/CarMovement.h"
#include "vehicle/ControlSwitch.h"
#include "vehicle/InputManager.h"
#include "vehicle/PlayerCar.h"
#include "vehicle/Steeringwheel.h"
#include "vehicle/VehicleSounds.h"
#include "vehicle/WheelEffects.h"
#include "vehicle/nitro/Nos.h"
#include "vehicle/nitro/VehicleNitro.h"
#include "vehicle/nitro/VehicleNitro1.h"
#include "vehicle/stability/AdForceDownward.h"
#include "vehicle/stability/CarBalance.h"
#include "vehicle/stability/CarForceFullPositionAssigner.h"
#include "vehicle/stability/PlayerCarAdvanceFeatures.h"
#include "vehicle/stability/WheelAssignerEditor.h"
#include "vehicle/stability/WheelPositionReseter.h"
#include "vehicle/stability/WheelRotate.h"

namespace game {

void registerVehicleTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    // Each name repeats the spelling of its class, including the lower-case controlswitch. The
    // string is separate from the C++ identifier, so renaming a class leaves its registered name
    // as it was until the string is changed too.
    r.add<InputManager>("InputManager");
    r.add<Steeringwheel>("Steeringwheel");
    r.add<controlswitch>("controlswitch");
    r.add<CarController>("CarController");
    r.add<CarMovement>("CarMovement");
    r.add<PlayerCar>("PlayerCar");
    r.add<VehicleSounds>("VehicleSounds");
    r.add<WheelEffects>("WheelEffects");
    r.add<AutoDrive>("AutoDrive");
    r.add<VehicleNitro1>("VehicleNitro1");
    r.add<VehicleNitro>("VehicleNitro");
    r.add<Nos>("Nos");
    r.add<CarBalance>("CarBalance");
    r.add<CarForceFullPositionAssigner>("CarForceFullPositionAssigner");
    r.add<WheelRotate>("WheelRotate");
    r.add<WheelPositionReseter>("WheelPositionReseter");
    r.add<AdForceDownward>("AdForceDownward");
    r.add<PlayerCarAdvanceFeatures>("PlayerCarAdvanceFeatures");
    r.add<WheelAssignerEditor>("WheelAssignerEditor");
}

}  // namespace game
