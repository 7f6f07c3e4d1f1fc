#pragma once
// What happens to the vehicle, told to the run that drives it (the run controller listens), so the vehicle
// never calls the run. Raised by CarController alone; delivered at once, like the run events.

#include "core/RunEvents.h"

namespace engine {
class GameObject;
}

namespace game {

// The vehicle entered a checkpoint volume (the run takes its reset point from it).
struct VehicleAtCheckpoint {
    const engine::GameObject* volume = nullptr;
};
// The vehicle reached the finish.
struct VehicleAtFinish {};
// The vehicle asks to be put back at its reset point, costing a life: water, or the content's reset.
struct VehicleResetAsked {
    int reason = 1;
};

template <>
struct RaisedBy<VehicleAtCheckpoint> {
    using Owner = CarController;
};
template <>
struct RaisedBy<VehicleAtFinish> {
    using Owner = CarController;
};
template <>
struct RaisedBy<VehicleResetAsked> {
    using Owner = CarController;
};

}  // namespace game
