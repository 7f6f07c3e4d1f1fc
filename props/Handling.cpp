/*
 * Pins an animated figure's limbs to scene transforms, and lets the desktop's pointer carry and
 * turn a rigid body. In the IK pass the animator gets a position and a rotation goal for the limbs
 * that have a target. For the carrying, the frame update picks up, moves and drops the object
 * while the physics step keeps its velocities at zero. Both go by the held flag, and the distance
 * and offset stored at pick-up place the object on later pointer rays.
 */
#include "props/Handling.h"

#include "engine/base/Application.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Canvas.h"

namespace game {

using engine::AvatarIKGoal;
using engine::Input;

void AnimatorIK::reflect(engine::TypeBuilder<AnimatorIK>& b) {
    b.field("leftHandPos", &AnimatorIK::leftHandPos)
        .field("rightHandPos", &AnimatorIK::rightHandPos)
        .field("leftFootPos", &AnimatorIK::leftFootPos)
        .field("rightFootPos", &AnimatorIK::rightFootPos)
        .field("isAnimatorIK", &AnimatorIK::isAnimatorIK);
}

void AnimatorIK::onAnimatorIK(int) {
    auto* animator = getComponent<engine::Animator>();
    if (!animator || !isAnimatorIK) return;
    const std::pair<AvatarIKGoal, engine::Transform*> goals[] = {{AvatarIKGoal::LeftHand, leftHandPos.get()},
                                                                 {AvatarIKGoal::RightHand, rightHandPos.get()},
                                                                 {AvatarIKGoal::LeftFoot, leftFootPos.get()},
                                                                 {AvatarIKGoal::RightFoot, rightFootPos.get()}};
    for (const auto& [goal, t] : goals) {
        // A limb without a target gets no weight or goal from here, so hands can be pinned while
        // the feet are left alone.
        if (!t) continue;
        animator->setIKPositionWeight(goal, 1);
        animator->setIKRotationWeight(goal, 1);
        animator->setIKPosition(goal, t->position());
        animator->setIKRotation(goal, t->rotation());
    }
}

void Nl_DragObject::reflect(engine::TypeBuilder<Nl_DragObject>&) {}

engine::Camera* Nl_DragObject::camera() const {
    // The first get() opens the static holder, the second the reference inside it; the main camera
    // steps in when that is empty.
    engine::Camera* c = Cam.get().get();
    return c ? c : engine::Camera::main();
}

void Nl_DragObject::update() {
    // A handling aid of the desktop, with its keyboard and mouse.
    if (engine::Engine::current().application().platform() != engine::Platform::Desktop) return;
    auto* body = getComponent<engine::Rigidbody>();
    engine::Camera* cam = camera();
    if (!body || !cam) return;
    const bool alt = Input::getKey(engine::KeyCode::LeftAlt);
    const engine::Ray ray = cam->screenPointToRay(Input::mousePosition(), engine::ui::currentScreenSize());
    if (alt && Input::getMouseButtonDown(1)) {
        engine::RaycastHit hit;
        // The hit must belong to this object's own body, so that several draggable objects in a
        // scene don't all react to one click.
        if (engine::Physics::raycast(ray.origin, ray.direction, hit) && hit.rigidbody == body) {
            held_ = true;
            distance_ = hit.distance;
            // Keeps the grabbed point under the pointer. With the object at (0, 1, 0) and the hit
            // at (0, 1, -1) the offset is (0, 0, 1); without it the object's origin would jump to
            // the hit point.
            grabOffset_ = transform().position() - hit.point;
            body->useGravity = false;
            body->setVelocity(engine::Vec3(0));
            body->setAngularVelocity(engine::Vec3(0));
        }
    }
    // Tested without Alt, so a carry lasts until the button is up, and before the move, so the
    // object stays put in the frame of its release.
    if (held_ && !Input::getMouseButton(1)) drop();
    if (held_) transform().setPosition(ray.origin + ray.direction * distance_ + grabOffset_);
    if (alt) {
        // A full axis over a 0.02 s frame turns the object 2 degrees, held or not.
        const float step = kTurnSpeed * engine::Time::deltaTime();
        transform().rotate(engine::Vec3(0, Input::getAxis("Horizontal") * step, 0));
        transform().rotate(engine::Vec3(Input::getAxis("Vertical") * step, 0, 0));
    }
}

void Nl_DragObject::fixedUpdate() {
    // Held: no falling, no turning of its own.
    if (!held_) return;
    if (auto* body = getComponent<engine::Rigidbody>()) {
        body->setVelocity(engine::Vec3(0));
        body->setAngularVelocity(engine::Vec3(0));
    }
}

void Nl_DragObject::drop() {
    held_ = false;
    if (auto* body = getComponent<engine::Rigidbody>()) body->useGravity = true;
}

}  // namespace game
