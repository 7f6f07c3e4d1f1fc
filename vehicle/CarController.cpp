/*
 * Turns the vehicle's trigger contacts into run events and drag changes. awake() ties the raisers
 * to the run session's events, and onTriggerEnter then picks the reaction by tag. Water works in
 * two steps: heavy drag at once, then a delayed WaterEnter that lifts it and asks for a reset,
 * which is left to the event's listeners. Apart from that, the P key moves the vehicle through the
 * checkpoints with a counter of its own.
 */
#include "vehicle/CarController.h"

#include "core/RunEvents.h"
#include "data/RunSession.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "vehicle/VehicleRun.h"

namespace game {

namespace {
// Where a checkpoint volume stands among the level's checkpoints (the children of its checkPoints).
CheckpointPassed checkpointPlace(const engine::Transform& volume) {
    const RunOfVehicle* run = RunOfVehicle::current();
    const engine::Transform* gates = run ? run->runCheckPoints() : nullptr;
    if (!gates) return {};
    // Climbs from the volume to the direct child of gates, so a collider nested deeper still
    // reports its checkpoint. Anything under the third of five gives {2, 5}.
    for (const engine::Transform* t = &volume; t; t = t->parent()) {
        if (t->parent() == gates) return {t->siblingIndex(), gates->childCount()};
    }
    // Tagged as a checkpoint but not under this level's: no index, though the count still holds.
    return {-1, gates->childCount()};
}
}  // namespace

void CarController::reflect(engine::TypeBuilder<CarController>& b) {
    using C = CarController;
    b.field("checkPointPS", &C::checkPointPS)
        .field("checkPointCounter", &C::checkPointCounter)
        .field("CheckPoint", &C::CheckPoint)
        .field("EndPoint", &C::EndPoint)
        .field("Water", &C::Water)
        .op("ResetPosition", &C::ResetPosition)
        .op("WaterEnter", &C::WaterEnter);
}

void CarController::awake() {
    RunEvents& events = runSessions().events();
    checkpointPassed_ = RunRaiser<CheckpointPassed>(events);
    atCheckpoint_ = RunRaiser<VehicleAtCheckpoint>(events);
    atFinish_ = RunRaiser<VehicleAtFinish>(events);
    resetAsked_ = RunRaiser<VehicleResetAsked>(events);
}

void CarController::start() {
    m_Transform = &transform();
    vehicleController = getComponent<platform::VehicleController>();
}

void CarController::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& o = other.gameObject();
    if (o.compareTag(CheckPoint)) {
        atCheckpoint_({&o});
        if (checkPointPS) checkPointPS->play();
        checkpointPassed_(checkpointPlace(o.transform()));
        return;
    }
    if (o.compareTag(EndPoint)) {
        setDrag(kFinishDrag);
        atFinish_({});
    } else if (o.compareTag(Water)) {
        setDrag(kWaterDrag);
        // One plunge costs one life: a vehicle bobbing across the surface enters again before the reset.
        if (!isInvoking("WaterEnter")) invoke("WaterEnter", kWaterResetDelay);
    }
}

void CarController::WaterEnter() {
    // Cleared before the reset is asked for, or the vehicle would set off again with the water's
    // drag.
    setDrag(0);
    ResetPosition();
}

void CarController::ResetPosition() { resetAsked_({1}); }

void CarController::setDrag(float drag) {
    // A trigger can meet the vehicle in the physics steps before its first frame.
    if (!vehicleController) vehicleController = getComponent<platform::VehicleController>();
    if (vehicleController && vehicleController->rigidbody()) vehicleController->rigidbody()->drag = drag;
}

void CarController::update() {
    if (engine::Input::getKeyDown(engine::KeyCode::P)) nextCheckPoint();
}

void CarController::nextCheckPoint() {
    const RunOfVehicle* run = RunOfVehicle::current();
    if (!run || !run->runCheckPoints()) return;
    engine::Transform& parent = *run->runCheckPoints();
    if (parent.childCount() == 0) return;
    // The counter is a reflected field and outlives a change of course, so it may not fit the
    // current number of checkpoints.
    if (checkPointCounter < 0 || checkPointCounter >= parent.childCount()) checkPointCounter = 0;
    // A checkpoint's first child marks where the vehicle is put and which way it faces, so each
    // checkpoint needs one.
    const engine::Transform& pose = parent.child(checkPointCounter).child(0);
    m_Transform->setPosition(pose.position());
    m_Transform->setRotation(pose.rotation());
    // With three checkpoints the counter runs 0, 1, 2, 0.
    if (++checkPointCounter >= parent.childCount()) checkPointCounter = 0;
}

}  // namespace game
