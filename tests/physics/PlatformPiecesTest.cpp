// The rest of the vehicle package and the camera pieces: the rigid-body pause, the camera rig, the screen
// filters, the look-at constraint, and loading all of their fields from content.
#include "PhysicsTestSupport.h"

#include "engine/render/Camera.h"
#include "platform/camera/LookAtConstraint.h"
#include "platform/filters/ScreenFilters.h"
#include "platform/vehicle/CameraController.h"
#include "platform/vehicle/RigidbodyPause.h"

namespace physics_test {
namespace {

using platform::CameraController;
using platform::CameraMode;

// Takes its world from the fixture, so each test starts with a new engine. Physics time advances
// only through runSteps and runSeconds, in steps of 0.02 s, which makes the speeds below
// predictable.
class RigidbodyPauseTest : public PhysicsTest {};

// Pausing is asked for through the pause field and is seen only once the engine has run, so every
// change of the flag is followed by steps before anything is checked. The order matters: speed is
// sampled while falling, the body is held, moved by hand, then released and compared with that
// sample.
TEST_F(RigidbodyPauseTest, PauseFreezesTheBodyAndReleaseGivesItsMotionBack) {
    // There is no ground in this world, and the crate starts high up, so nothing it could land on
    // disturbs the speed it builds up.
    GameObject& crate = box("Crate", Vec3(0, 50, 0), Vec3(1), true);
    auto* body = crate.getComponent<Rigidbody>();
    auto& hold = crate.addComponent<platform::RigidbodyPause>();
    body->setAngularVelocity(Vec3(0, 1, 0));
    runSeconds(1);  // falling
    const Vec3 velocity = body->velocity();
    const Vec3 spin = body->angularVelocity();
    // One second of gravity gives about -9.81 m/s. This makes sure there is real motion to give
    // back; with a crate at rest the later comparisons would prove little.
    ASSERT_LT(velocity.y, -9);

    hold.pause = true;
    runSeconds(1);
    EXPECT_TRUE(hold.isPaused());
    EXPECT_TRUE(body->isKinematic);
    // Sampled after the hold has had a second to take effect. A further second must then leave the
    // position exactly equal, so even a slow drift would fail.
    const Vec3 frozen = crate.transform().position();
    runSeconds(1);
    EXPECT_EQ(crate.transform().position(), frozen);
    // The hold stops the motion but must not pin the place: if it wrote a remembered position back
    // each step, this 5 m shift would be undone by the next one.
    crate.transform().setPosition(frozen + Vec3(5, 0, 0));  // placed by code while held, as a forced move does
    runSteps(1);
    EXPECT_EQ(crate.transform().position(), frozen + Vec3(5, 0, 0));

    hold.pause = false;
    runSteps(1);
    EXPECT_FALSE(body->isKinematic);
    // The step that releases the body also applies gravity once, so the expected speed is the
    // sampled one less 9.81 * 0.02, about 0.196 m/s: roughly -9.81 becomes -10.01. A body released
    // from rest would show only -0.196.
    EXPECT_NEAR(body->velocity().y, velocity.y - 9.81f * kStep, 0.01f) << "falls on from the same speed";
    EXPECT_NEAR(body->angularVelocity().y, spin.y, 0.01f);
    EXPECT_LT(crate.transform().position().y, frozen.y);
}

// Covers the other way out of a pause: the pause flag stays true and only the component is
// switched off. No step runs between that and the checks, so the release has to happen inside
// setEnabled itself.
TEST_F(RigidbodyPauseTest, DisablingTheHolderReleasesTheBody) {
    GameObject& crate = box("Crate", Vec3(0, 50, 0), Vec3(1), true);
    auto* body = crate.getComponent<Rigidbody>();
    // Without gravity the body keeps a constant 2 m/s, so the speed given back can be compared
    // exactly, whichever step the hold began in.
    body->useGravity = false;
    body->setVelocity(Vec3(2, 0, 0));
    auto& hold = crate.addComponent<platform::RigidbodyPause>();
    hold.pause = true;
    runSteps(5);
    hold.setEnabled(false);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_EQ(body->velocity(), Vec3(2, 0, 0));
}

class CameraControllerTest : public PhysicsTest {
protected:
    // Puts the camera on a child named "Camera" and the controller on its parent, so the tests
    // read the view position from the rig itself. The mode is left at its default, which the
    // follow tests rely on being SmoothFollow. The target is only pointed to and must belong to
    // the same world as the rig.
    CameraController& rig(Transform& target) {
        GameObject* o = GameObject::create("Rig");
        GameObject* lens = GameObject::create("Camera", &o->transform());
        lens->addComponent<Camera>();
        auto& c = o->addComponent<CameraController>();
        c.target = &target;
        return c;
    }
    // Frames of 1/60 s: the rig moves in its late update.
    void frames(int n, const std::function<void()>& each = {}) {
        // The callback runs before the frame, so the rig's late update sees where the target has
        // moved to in that same frame, not one frame behind.
        for (int i = 0; i < n; ++i) {
            if (each) each();
            engine().frame(1.0f / 60.0f);
        }
    }
};

TEST_F(CameraControllerTest, NextModeCyclesThroughEveryMode) {
    GameObject* target = GameObject::create("Target");
    CameraController& c = rig(target->transform());
    // The rig starts in SmoothFollow, so the first press gives Orbit and the fourth comes back to
    // the start, which shows that the cycle wraps round.
    const CameraMode expected[] = {CameraMode::Orbit, CameraMode::Attached, CameraMode::LookAt,
                                   CameraMode::SmoothFollow};
    for (CameraMode m : expected) {
        c.nextCameraMode();
        EXPECT_EQ(c.mode, m);
    }
    ASSERT_NE(c.camera(), nullptr);
    // Writes through camera() and reads back through the child found by name, to show that both
    // are the same component.
    c.camera()->fieldOfView = 75;
    EXPECT_EQ(c.gameObject().transform().find("Camera")->gameObject().getComponent<Camera>()->fieldOfView, 75);
}

TEST_F(CameraControllerTest, SmoothFollowSitsBehindAndAboveAndEasesRoundATurn) {
    GameObject* target = GameObject::create("Target");
    CameraController& c = rig(target->transform());
    // A single frame is enough because the rig goes straight to its place the first time instead
    // of easing in. The target stands at the origin facing +z, so behind it is -distance on z, and
    // its height is simply y.
    frames(1);
    const Vec3 behind = c.transform().position();
    EXPECT_NEAR(behind.z, -c.smoothFollow.distance, 1e-3f);
    EXPECT_NEAR(behind.y, c.smoothFollow.height, 1e-3f);
    EXPECT_GT(glm::dot(c.transform().forward(), Vec3(0, 0, 1)), 0.9f) << "looking at the target";

    // The target turns to +x and drives off; the camera swings round behind it.
    target->transform().setEulerAngles(Vec3(0, 90, 0));
    // 180 frames of 1/60 s are 3 s at 10 m/s, or 30 m along +x, the way the target now faces. That
    // is time enough for the swing to finish; the 0.2 m allowance below covers what lag is left.
    frames(180, [&] { target->transform().translate(Vec3(10.0f / 60.0f, 0, 0), true); });
    // Measured from the target, since both have travelled. Behind a target facing +x means
    // -distance on x and nothing on z.
    const Vec3 offset = c.transform().position() - target->transform().position();
    EXPECT_NEAR(offset.x, -c.smoothFollow.distance, 0.2f);
    EXPECT_NEAR(offset.z, 0, 0.2f);
}

TEST_F(CameraControllerTest, FollowVelocityDecidesWhichWayAReversingTargetIsFramed) {
    // Target and rig are created anew in each pass because freshWorld replaces the engine;
    // references from the previous pass must not be used after it.
    for (bool followVelocity : {true, false}) {
        freshWorld();
        GameObject* target = GameObject::create("Target");
        CameraController& c = rig(target->transform());
        c.smoothFollow.followVelocity = followVelocity;
        // Four seconds at 8 m/s take the target 32 m toward -z while it still faces +z, so facing
        // and motion point opposite ways and the sign of the offset tells which one the rig
        // followed.
        frames(240, [&] { target->transform().translate(Vec3(0, 0, -8.0f / 60.0f), true); });  // backwards
        const float side = c.transform().position().z - target->transform().position().z;
        // Following the motion puts the camera behind the way it goes: past the nose (+z) of a reversing car.
        if (followVelocity)
            EXPECT_GT(side, c.smoothFollow.distance - 0.5f);
        else
            EXPECT_LT(side, -(c.smoothFollow.distance - 0.5f));
    }
}

TEST_F(CameraControllerTest, ShootingViewFramesCloserAndDisablingFreezesTheView) {
    GameObject& car = box("Car", Vec3(0, 0, 0), Vec3(1), true);
    // Kinematic, so gravity does not pull the car down during the frames. The checks below use
    // absolute positions and need it to stay at the origin.
    car.getComponent<Rigidbody>()->isKinematic = true;
    auto& vehicle = car.addComponent<platform::VehicleController>();
    CameraController& c = rig(car.transform());
    frames(1);
    EXPECT_EQ(c.viewState(), platform::ViewState::Normal);
    vehicle.viewState = platform::ViewState::Shooting;
    // The view state is read from the vehicle on the target. After the reset the rig takes up the
    // new framing in one frame; without it, easing could leave the camera short of the 1e-3
    // tolerance.
    c.resetCamera();
    frames(1);
    EXPECT_EQ(c.viewState(), platform::ViewState::Shooting);
    EXPECT_NEAR(c.transform().position().z, -c.smoothFollow.shootingDistance, 1e-3f);
    EXPECT_NEAR(c.transform().position().y, c.smoothFollow.shootingHeight, 1e-3f);

    c.setEnabled(false);
    const Vec3 frozen = c.transform().position();
    // The car moves 30 * 0.5 = 15 m away, so a rig that was still following would show it clearly.
    frames(30, [&] { car.transform().translate(Vec3(0, 0, 0.5f), true); });
    EXPECT_EQ(c.transform().position(), frozen);
}

TEST(ScreenFiltersTest, AmountsAreClampedAndZeroWhileDisabled) {
    Engine engine;
    GameObject* camera = GameObject::create("Camera");
    auto& gray = camera->addComponent<platform::GrayscaleFilter>();
    auto& blur = camera->addComponent<platform::FocusBlurFilter>();
    // Inputs first, then the expected amounts. Gray is the fade held to 0..1. Blur is 1 - eyeSize
    // / 64 held to the same range: 32 gives 0.5, 9 gives about 0.86, 100 would give -0.56 and
    // becomes 0, and -5 would give 1.08 and becomes 1. No frame is run, so the amounts must be
    // worked out when asked for.
    struct Case {
        float fade, eye;
        float gray, blur;
    } cases[] = {{0, 64, 0, 0}, {0.5f, 32, 0.5f, 0.5f}, {1.7f, 9, 1, 1 - 9 / 64.0f}, {-1, 100, 0, 0}, {1, -5, 1, 1}};
    for (const Case& c : cases) {
        gray.fade = c.fade;
        blur.eyeSize = c.eye;
        EXPECT_FLOAT_EQ(gray.amount(), c.gray) << c.fade;
        EXPECT_FLOAT_EQ(blur.amount(), c.blur) << c.eye;
    }
    // The last case left both filters at full strength, so the zeros below can come only from
    // disabling them.
    gray.setEnabled(false);
    blur.setEnabled(false);
    EXPECT_EQ(gray.amount(), 0);
    EXPECT_EQ(blur.amount(), 0);
}

class LookAtConstraintTest : public PhysicsTest {};

TEST_F(LookAtConstraintTest, TurnsTowardTheWeightedSourcesAndBlendsByWeight) {
    GameObject* eye = GameObject::create("Eye");
    auto& look = eye->addComponent<platform::LookAtConstraint>();
    GameObject* a = GameObject::create("A");
    a->transform().setPosition(Vec3(0, 0, 10));
    GameObject* b = GameObject::create("B");
    b->transform().setPosition(Vec3(10, 0, 0));

    look.setSource(1, {&b->transform(), 3});  // grows the list; source 0 stays empty
    EXPECT_EQ(look.sourceCount(), 2);
    engine().frame(1.0f / 60.0f);
    // Only B counts, so the eye at the origin looks straight along +x. If the empty source were
    // taken as a point, it would not be clear where it should pull the view.
    EXPECT_NEAR(eye->transform().forward().x, 1, 1e-4f) << "an empty source counts for nothing";

    look.setSource(0, {&a->transform(), 1});
    engine().frame(1.0f / 60.0f);
    // With weights 1 and 3 the aim point is the weighted mean: x = 3 * 10 / 4 = 7.5 and z = 1 * 10
    // / 4 = 2.5. The eye is at the origin, so that point is also the direction.
    EXPECT_NEAR(glm::dot(eye->transform().forward(), glm::normalize(Vec3(7.5f, 0, 2.5f))), 1, 1e-4f);

    look.constraintActive = false;
    // The earlier frames left the eye turned, so it is set back by hand; the exact comparison then
    // shows that an inactive constraint writes nothing.
    eye->transform().setRotation(math::kIdentity);
    engine().frame(1.0f / 60.0f);
    EXPECT_EQ(eye->transform().forward(), Vec3(0, 0, 1)) << "inactive: left alone";

    look.constraintActive = true;
    look.weight = 0.5f;
    // Removing index 0 moves B down into its place. As the only source left, its weight of 3 no
    // longer matters; the 0.5 is the blend of the whole constraint, half of the 90 degree turn.
    look.removeSource(0);  // only B, at +x: halfway from the rest pose (+z) is 45 degrees
    engine().frame(1.0f / 60.0f);
    EXPECT_NEAR(eye->transform().eulerAngles().y, 45, 0.01f);
    // One source is left, so index 3 is past the end and must throw instead of growing the list as
    // setSource does.
    EXPECT_THROW((void)look.getSource(3), std::out_of_range);
}

class PhysicsContentTest : public PhysicsTest {};

// Every designer field of the physics and vehicle pieces loads from content, so templates can differ.
TEST_F(PhysicsContentTest, AllFieldsLoadFromContent) {
    // No frame runs after loading, so the checks see the values as loaded, before any component
    // update could change them. The vehicle and the wheel share some field names but get different
    // values, such as bumpStop 0.3 and 0.2, so a mix-up between them would show.
    auto roots = load(R"({
      "types": ["Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "WheelCollider",
                "VehicleController", "RigidbodyPause", "CameraController", "GrayscaleFilter", "FocusBlurFilter",
                "LookAtConstraint"],
      "objects": [
        { "name": "Truck", "active": false, "components": [
          { "type": "Rigidbody", "fields": { "mass": 3000, "drag": 0.1, "angularDrag": 2, "useGravity": false,
                                             "isKinematic": true, "centerOfMass": [0, -0.5, 0.2] } },
          { "type": "VehicleController", "fields": { "engineForce": 12000, "maxSpeed": 30, "maxReverseSpeed": 8,
              "maxSteerAngle": 30, "highSpeedSteerAngle": 8, "brakeForce": 20000, "handbrakeForce": 10000,
              "handbrakeGrip": 0.5, "tyreGrip": 1.5, "drive": 2, "suspensionStiffness": 30,
              "suspensionDamping": 5, "suspensionRelaxation": 3, "downforce": 80, "cornerGrip": 1.2,
              "steerSpeed": 4, "steerReturnSpeed": 9, "dragShare": 0.2, "bumpStop": 0.3, "bodyRoll": 0.35,
              "wallScrub": 0.5 } },
          { "type": "RigidbodyPause", "fields": { "pause": true } },
          { "type": "BoxCollider", "fields": { "size": [2, 1, 5], "center": [0, 0.5, 0], "isTrigger": true } },
          { "type": "SphereCollider", "fields": { "radius": 0.7 } },
          { "type": "CapsuleCollider", "fields": { "radius": 0.3, "height": 1.5, "direction": 2 } },
          { "type": "MeshCollider", "fields": { "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]] } } ],
          "children": [ { "name": "Wheel", "components": [ { "type": "WheelCollider", "fields": {
              "radius": 0.5, "suspensionDistance": 0.4, "center": [0, 0.1, 0], "suspensionStiffness": 25,
              "dampingCompression": 5, "dampingRelaxation": 3, "friction": 1.2, "rollInfluence": 0.05,
              "maxSuspensionForce": 50000, "bumpStop": 0.2 } } ] } ] },
        { "name": "Rig", "components": [
          { "type": "CameraController", "fields": { "target": "Truck", "mode": 1, "attachedOffset": [0, 2, 0],
              "smoothFollow": { "distance": 9, "followVelocity": false, "shootingHeight": 4 },
              "orbit": { "maxDistance": 40 } } },
          { "type": "GrayscaleFilter", "fields": { "fade": 0.25 } },
          { "type": "FocusBlurFilter", "fields": { "eyeSize": 20 } },
          { "type": "LookAtConstraint", "fields": { "sources": [ { "sourceTransform": "Truck", "weight": 2 } ],
              "constraintActive": false, "weight": 0.5, "roll": 10 } } ] } ] })");
    // Only top-level objects are returned, in the order of the text; the wheel is reached through
    // the truck. Stopping here keeps the indexing below within range.
    ASSERT_EQ(roots.size(), 2u);
    GameObject& truck = *roots[0];
    auto* body = truck.getComponent<Rigidbody>();
    EXPECT_EQ(body->mass, 3000);
    EXPECT_FLOAT_EQ(body->drag, 0.1f);
    EXPECT_EQ(body->angularDrag, 2);
    EXPECT_FALSE(body->useGravity);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->centerOfMass, Vec3(0, -0.5f, 0.2f));
    auto* vehicle = truck.getComponent<platform::VehicleController>();
    EXPECT_EQ(vehicle->engineForce, 12000);
    EXPECT_EQ(vehicle->maxSpeed, 30);
    EXPECT_EQ(vehicle->maxReverseSpeed, 8);
    EXPECT_EQ(vehicle->maxSteerAngle, 30);
    EXPECT_EQ(vehicle->highSpeedSteerAngle, 8);
    EXPECT_EQ(vehicle->brakeForce, 20000);
    EXPECT_EQ(vehicle->handbrakeForce, 10000);
    EXPECT_EQ(vehicle->handbrakeGrip, 0.5f);
    EXPECT_EQ(vehicle->tyreGrip, 1.5f);
    // Content stores the enum as its number, so renumbering DriveType would change what existing
    // templates mean. The same goes for the camera mode, where 1 is Orbit.
    EXPECT_EQ(vehicle->drive, platform::DriveType::AllWheels);
    EXPECT_EQ(vehicle->suspensionStiffness, 30);
    EXPECT_EQ(vehicle->suspensionDamping, 5);
    EXPECT_EQ(vehicle->suspensionRelaxation, 3);
    EXPECT_EQ(vehicle->downforce, 80);
    EXPECT_FLOAT_EQ(vehicle->cornerGrip, 1.2f);
    EXPECT_EQ(vehicle->steerSpeed, 4);
    EXPECT_EQ(vehicle->steerReturnSpeed, 9);
    EXPECT_FLOAT_EQ(vehicle->dragShare, 0.2f);
    EXPECT_FLOAT_EQ(vehicle->bumpStop, 0.3f);
    EXPECT_FLOAT_EQ(vehicle->bodyRoll, 0.35f);
    EXPECT_FLOAT_EQ(vehicle->wallScrub, 0.5f);
    EXPECT_TRUE(truck.getComponent<platform::RigidbodyPause>()->pause);
    auto* boxCollider = truck.getComponent<BoxCollider>();
    EXPECT_EQ(boxCollider->size, Vec3(2, 1, 5));
    EXPECT_EQ(boxCollider->center, Vec3(0, 0.5f, 0));
    EXPECT_TRUE(boxCollider->isTrigger);
    EXPECT_FLOAT_EQ(truck.getComponent<SphereCollider>()->radius, 0.7f);
    auto* capsule = truck.getComponent<CapsuleCollider>();
    EXPECT_FLOAT_EQ(capsule->radius, 0.3f);
    EXPECT_EQ(capsule->height, 1.5f);
    EXPECT_EQ(capsule->direction, 2);
    EXPECT_EQ(truck.getComponent<MeshCollider>()->vertices.size(), 3u);
    auto* wheel = truck.transform().child(0).gameObject().getComponent<WheelCollider>();
    EXPECT_EQ(wheel->radius, 0.5f);
    EXPECT_FLOAT_EQ(wheel->suspensionDistance, 0.4f);
    EXPECT_EQ(wheel->center, Vec3(0, 0.1f, 0));
    EXPECT_EQ(wheel->suspensionStiffness, 25);
    EXPECT_EQ(wheel->dampingCompression, 5);
    EXPECT_EQ(wheel->dampingRelaxation, 3);
    EXPECT_FLOAT_EQ(wheel->friction, 1.2f);
    EXPECT_FLOAT_EQ(wheel->rollInfluence, 0.05f);
    EXPECT_EQ(wheel->maxSuspensionForce, 50000);
    EXPECT_FLOAT_EQ(wheel->bumpStop, 0.2f);

    GameObject& rig = *roots[1];
    auto* camera = rig.getComponent<CameraController>();
    // The content gives the name "Truck"; loading has to turn it into the transform of the object
    // built from the same text, so the pointer itself is compared.
    EXPECT_EQ(camera->target.get(), &truck.transform());
    EXPECT_EQ(camera->mode, CameraMode::Orbit);
    EXPECT_EQ(camera->attachedOffset, Vec3(0, 2, 0));
    EXPECT_EQ(camera->smoothFollow.distance, 9);
    EXPECT_FALSE(camera->smoothFollow.followVelocity);
    EXPECT_EQ(camera->smoothFollow.shootingHeight, 4);
    // The nested smoothFollow object sets only some fields and must not reset the others. The
    // comparison is with a default-built settings object, so it stays right if the default height
    // changes.
    EXPECT_EQ(camera->smoothFollow.height, platform::SmoothFollowSettings{}.height) << "unset fields keep defaults";
    EXPECT_EQ(camera->orbit.maxDistance, 40);
    EXPECT_EQ(rig.getComponent<platform::GrayscaleFilter>()->fade, 0.25f);
    EXPECT_EQ(rig.getComponent<platform::FocusBlurFilter>()->eyeSize, 20);
    auto* look = rig.getComponent<platform::LookAtConstraint>();
    // Guards the getSource(0) calls below, which would throw on an empty list and hide the real
    // failure.
    ASSERT_EQ(look->sourceCount(), 1);
    EXPECT_EQ(look->getSource(0).sourceTransform.get(), &truck.transform());
    EXPECT_EQ(look->getSource(0).weight, 2);
    EXPECT_FALSE(look->constraintActive);
    EXPECT_EQ(look->weight, 0.5f);
    EXPECT_EQ(look->roll, 10);
}

}  // namespace
}  // namespace physics_test
