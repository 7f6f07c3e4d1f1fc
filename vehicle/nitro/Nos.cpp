/*
 * Touching a canister starts a cycle held in two flags: the contact sets the first, the following
 * update sets the second and schedules the refill, and the refill clears both so that another
 * canister can count.
 */
#include "vehicle/nitro/Nos.h"

#include "engine/physics/Collider.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "vehicle/VehicleRun.h"

namespace game {

void Nos::reflect(engine::TypeBuilder<Nos>& b) {
    b.field("activmat", &Nos::activmat).field("once", &Nos::once).field("once1", &Nos::once1).op("wait", &Nos::wait);
}

void Nos::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& canister = other.gameObject();
    if (once || !canister.compareTag("Nos")) return;
    once = true;
    if (auto* mesh = canister.getComponent<engine::MeshRenderer>()) mesh->material = activmat;
    canister.setTag("Untagged");  // a used canister counts no more
}

void Nos::update() {
    // once1 keeps later frames from scheduling the refill again during the delay.
    if (!once || once1) return;
    once1 = true;
    invoke("wait", kRefillDelay);
}

void Nos::wait() {
    once = false;
    once1 = false;
    const RunOfVehicle* run = RunOfVehicle::current();
    if (engine::ui::Image* bar = run ? run->nitroBar() : nullptr) bar->fillAmount = 1;
}

}  // namespace game
