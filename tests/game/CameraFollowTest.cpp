// The game's follow camera (its three modes, the key and button switch, heading hold, orbit limits, no
// target) and the camera switch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game/GameTypes.h"
#include "camera/CamerFollow.h"
#include "camera/CameraSwitch.h"
#include "engine/base/Log.h"
#include "engine/content/ContentDocument.h"
#include "engine/frame/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace game;

namespace {

using Mode = CamerFollow::Mode;

// The fixed step of each frame in these tests, 50 frames to a second. The expected numbers build
// on it: `drive(v, 4)` runs 200 frames, and an easing rate of 4 per second closes 4 * 0.02 = 8 %
// of a gap in one frame.
constexpr float kDt = 0.02f;

// Runs the follow camera in a real engine against a car that is only a transform. A test sets a
// mode or pose, feeds input or moves the car, steps whole frames and reads the follow's own fields
// beside the camera's pose. The members are built before the constructor body runs, so the engine
// exists by the time the objects are created in it.
class CameraFollowTest : public ::testing::Test {
protected:
    CameraFollowTest() {
        registerGameTypes();
        Log::setConsole(false);
        car = GameObject::create("Car");
        cameraObject = GameObject::create("Camera");
        // Inactive while it is put together, so that the follow is first enabled with its target
        // already set.
        cameraObject->setActive(false);
        follow = &cameraObject->addComponent<CamerFollow>();
        follow->target = &car->transform();
        cameraObject->setActive(true);
    }

    // One engine step of fixed length, so results do not depend on how fast the test machine runs.
    void frame() { engine.frame(kDt); }
    // Moves the car by `velocity` each frame, as a driven vehicle would.
    void drive(Vec3 velocity, float seconds) {
        // Rounded, not truncated: a float quotient such as 49.99999 would otherwise lose a frame.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) {
            // The car moves before the frame runs, so the camera sees the new position in that
            // same frame. The step is `kDt` whatever the time scale is, which the time scale test
            // relies on.
            car->transform().setPosition(car->transform().position() + velocity * kDt);
            frame();
        }
    }
    // Takes two frames, one with the key down and one with it up. Without the release frame a
    // second press of the same key would look like one long hold.
    void press(KeyCode key) {
        engine.input().feedKey(key, true);
        frame();
        engine.input().feedKey(key, false);
        frame();
    }
    [[nodiscard]] Transform& cam() const { return cameraObject->transform(); }
    // In degrees and possibly wrapped, so compare it through `math::deltaAngle`: 359.9 and 0 are
    // 0.1 apart.
    [[nodiscard]] float cameraYaw() const { return cam().eulerAngles().y; }

    Engine engine;
    GameObject* car = nullptr;
    GameObject* cameraObject = nullptr;
    CamerFollow* follow = nullptr;
};

// From SmoothFollow three presses give orbit, follow, orbit. Fixed is not part of that cycle: it
// can be set by hand, and the next switch leads out of it to SmoothFollow.
TEST_F(CameraFollowTest, TheKeyAndTheButtonCycleFollowAndOrbitAndFixedIsNeverReentered) {
    EXPECT_EQ(follow->mode, Mode::SmoothFollow);
    std::vector<Mode> seen;
    for (int i = 0; i < 3; ++i) {
        press(KeyCode::C);
        seen.push_back(follow->mode);
    }
    EXPECT_EQ(seen, (std::vector<Mode>{Mode::MouseOrbit, Mode::SmoothFollow, Mode::MouseOrbit}));

    follow->mode = Mode::Fixed;
    // The button's handler is called directly and switches at once, so no frame is needed before
    // the check.
    follow->CameraButtonClicked();
    EXPECT_EQ(follow->mode, Mode::SmoothFollow);
    follow->changeCameraKey = KeyCode::V;
    press(KeyCode::C);
    EXPECT_EQ(follow->mode, Mode::SmoothFollow) << "only the configured key switches";
    press(KeyCode::V);
    EXPECT_EQ(follow->mode, Mode::MouseOrbit);
}

TEST_F(CameraFollowTest, AModeSetFromOutsideRestartsTheFollowOnTheNextFrame) {
    frame();
    car->transform().setEulerAngles(Vec3(0, 90, 0));
    // A deliberately stale angle. The car has turned but not moved, so only a restart that reads
    // the car's rotation can bring the value to 90.
    follow->m_smoothTargetAngle = 0;
    follow->mode = Mode::Fixed;
    frame();
    EXPECT_FLOAT_EQ(follow->m_smoothTargetAngle, 90);
    EXPECT_EQ(follow->m_prevMode, Mode::Fixed);
    EXPECT_EQ(follow->m_smoothLastPos, car->transform().position());
}

// The heading turns only with horizontal motion above 1 m/s; the camera sits behind and above and looks
// at the car raised by height times the view ratio.
TEST_F(CameraFollowTest, HeadingFollowsHorizontalMotionAndIsHeldWhenSlowStillOrVertical) {
    // Headings are degrees from +z toward +x, so +x is 90 and -z is 180. The slow case moves at
    // sqrt(0.81 + 0.09), about 0.95 m/s, just under the limit. The last case moves at about 20 m/s
    // in all but only 0.6 m/s horizontally, so it must keep heading 0.
    struct Case {
        const char* name;
        Vec3 velocity;
        float heading;
    } cases[] = {
        {"fast along +x", Vec3(10, 0, 0), 90},
        {"fast along -z", Vec3(0, 0, -10), 180},
        {"slow", Vec3(0.9f, 0, 0.3f), 0},
        {"still", Vec3(0), 0},
        {"vertical only", Vec3(0, 20, 0), 0},
        {"vertical with a slow drift", Vec3(0.6f, 20, 0), 0},  // the climb must not count toward the 1 m/s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        car->transform().setPosition(Vec3(0));
        car->transform().setRotation(math::kIdentity);
        cam().setPositionAndRotation(Vec3(0, 5, -10), math::kIdentity);
        // The cases share one camera. Without the reset, the last case's velocity and angle would
        // carry over, and the car's jump back to the origin would look like motion.
        follow->ResetCamera();
        // 200 frames, long enough for the damped angle and position to settle within the
        // tolerances below.
        drive(c.velocity, 4);

        EXPECT_NEAR(math::deltaAngle(follow->m_smoothTargetAngle, c.heading), 0, 0.5f);
        EXPECT_NEAR(math::deltaAngle(cameraYaw(), c.heading), 0, 0.5f);
        const Vec3 carPos = car->transform().position();
        // The offset from camera to car, which is why it is subtracted. Driving along +x for 4 s
        // puts the car at x = 40 and the offset at (10, 0, 0), so the camera is expected at x =
        // 30.
        const Vec3 back = math::angleAxis(c.heading, math::kUp) * math::kForward * 10.0f;
        EXPECT_NEAR(cam().position().x, carPos.x - back.x, 0.1f);
        EXPECT_NEAR(cam().position().z, carPos.z - back.z, 0.1f);
        // Height and view direction are checked only for a car that keeps its level; the climbing
        // cases test the heading and the horizontal place.
        if (c.velocity.y == 0) {
            EXPECT_NEAR(cam().position().y, carPos.y + 5, 0.01f);
            // 2.5 is half the camera's height of 5. A dot product within 1e-4 of 1 allows less
            // than one degree of error.
            const Vec3 look = glm::normalize(carPos + Vec3(0, 2.5f, 0) - cam().position());
            EXPECT_NEAR(glm::dot(cam().forward(), look), 1, 1e-4f);
        }
    }
}

TEST_F(CameraFollowTest, ResetTakesTheCarsCurrentStateSoATeleportDoesNotSwingTheView) {
    drive(Vec3(0, 0, 10), 1);
    // The jump also turns the car around, so an angle kept from the drive along +z would show up
    // as 0 instead of 180.
    car->transform().setPositionAndRotation(Vec3(500, 0, 0), math::angleAxis(180, math::kUp));
    follow->ResetCamera();
    EXPECT_EQ(follow->m_smoothLastPos, Vec3(500, 0, 0));
    // The reset starts the velocity at twice the car's forward direction. Facing 180 that is (0,
    // 0, -2), and nothing remains of the 10 m/s along +z.
    EXPECT_NEAR(glm::length(follow->m_smoothVelocity - Vec3(0, 0, -2)), 0, 1e-5f);
    EXPECT_NEAR(math::deltaAngle(follow->m_smoothTargetAngle, 180), 0, 1e-3f);
    // Fifty frames standing still. With the old position kept, the first of them would see a move
    // of 500 m in 0.02 s and swing the heading toward +x.
    drive(Vec3(0), 1);
    EXPECT_NEAR(math::deltaAngle(follow->m_smoothTargetAngle, 180), 0, 1e-3f) << "no jump read as speed";
}

TEST_F(CameraFollowTest, ScrollingPastTheLimitsClampsTheWantedDistanceAndTheOrbitEasesToIt) {
    follow->mode = Mode::MouseOrbit;
    frame();
    struct Case {
        float notches;  // one notch reads 0.1 on the axis: 1 m at the default speed
        // Each case starts from the distance the one before it left, and positive notches bring
        // the camera closer. 100 notches from 50 would give -50 and stop at 5, 3 more stay at 5,
        // and -7 then gives 5 + 7 = 12.
        float wanted;
    } cases[] = {{-100, 50}, {0, 50}, {100, 5}, {3, 5}, {-7, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notches);
        const float before = follow->m_orbitDistance;
        if (c.notches != 0) engine.input().feedMouseWheel(c.notches);
        frame();
        EXPECT_EQ(follow->orbitSettings.distance, c.wanted);
        // The wanted distance changes at once, the real one by 8 % of the gap per frame: from 20
        // toward 50 it moves 2.4 m.
        EXPECT_NEAR(follow->m_orbitDistance, before + (c.wanted - before) * 4 * kDt, 1e-4f);
        EXPECT_NEAR(glm::length(cam().position() - car->transform().position()), follow->m_orbitDistance, 1e-3f);
    }

    engine.input().feedMouseMove(Vec2(0, 0));
    frame();
    engine.input().feedMouseMove(Vec2(0, 1000));  // far up: the pitch stops at its lowest
    frame();
    // Compared exactly, since a clamped pitch is the limit itself. The stronger move the other way
    // then has to cross the whole range to 80.
    EXPECT_EQ(follow->m_orbitY, -20);
    engine.input().feedMouseMove(Vec2(0, -2000));
    frame();
    EXPECT_EQ(follow->m_orbitY, 80);
}

TEST_F(CameraFollowTest, WithoutATargetTheCameraStaysPutInEveryMode) {
    follow->target.reset();
    const Vec3 where(1, 2, 3);
    const Quat facing = math::fromEuler(Vec3(10, 40, 0));
    for (Mode m : {Mode::Fixed, Mode::SmoothFollow, Mode::MouseOrbit}) {
        SCOPED_TRACE(static_cast<int>(m));
        cam().setPositionAndRotation(where, facing);
        // Setting the mode from outside also makes the follow restart, so the restart is covered
        // without a target as well.
        follow->mode = m;
        engine.input().feedMouseWheel(-20);
        engine.input().feedMouseMove(Vec2(300, 200));
        // The car keeps moving although it is no longer the target; together with the wheel and
        // mouse input, this gives each mode a reason to move that it must ignore.
        drive(Vec3(5, 0, 0), 0.5f);
        EXPECT_EQ(cam().position(), where);
        EXPECT_NEAR(math::angle(cam().rotation(), facing), 0, 1e-3f);
    }
}

TEST_F(CameraFollowTest, AtTimeScaleZeroTheCameraHoldsAndFollowsAgainWithFinitePositions) {
    auto finite = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    {
        follow->mode = Mode::SmoothFollow;
        drive(Vec3(0, 0, 10), 1);
        engine.time().timeScale = 0;
        const Vec3 where = cam().position();
        const Quat facing = cam().rotation();
        // The car covers 10 m in these 50 frames while the scaled step is zero. A speed taken as
        // distance over that step would be infinite or NaN, and smoothing would carry it into
        // later frames.
        drive(Vec3(0, 0, 10), 1);  // the target still moves: a replay, an object moved by code
        EXPECT_EQ(cam().position(), where);
        EXPECT_NEAR(math::angle(cam().rotation(), facing), 0, 1e-4f);

        engine.time().timeScale = 1;
        // One frame per pass, so that a failure names the first frame with a bad value.
        for (int i = 0; i < 100; ++i) {
            drive(Vec3(0, 0, 10), kDt);
            ASSERT_TRUE(finite(cam().position())) << "frame " << i;
            ASSERT_TRUE(finite(follow->m_smoothVelocity)) << "frame " << i;
        }
        EXPECT_LT(glm::distance(cam().position(), car->transform().position()), 30.0f) << "it caught up";
        // Staying finite is not enough: a camera still stuck at its held position would fail here.
        EXPECT_GT(glm::distance(cam().position(), where), 5.0f);
    }
}

TEST_F(CameraFollowTest, TheOrbitStartsFromTheCamerasPoseWhenEnabled) {
    // The orbit angles are read from the camera when it is enabled, so the pose has to change
    // while it is off.
    cameraObject->setActive(false);
    cam().setEulerAngles(Vec3(-15, 30, 0));  // a pitch of -15 reads 345 as an Euler angle
    follow->orbitSettings.distance = 20;
    cameraObject->setActive(true);
    EXPECT_NEAR(follow->m_orbitX, 30, 1e-3f);
    // 345 taken as it stands would lie above the upper limit of 80; read as -15 it is inside the
    // range of -20 to 80.
    EXPECT_NEAR(follow->m_orbitY, -15, 1e-3f);
    // The distance is taken over whole when the camera is enabled, with no easing from the earlier
    // value.
    EXPECT_EQ(follow->m_orbitDistance, 20);
    EXPECT_EQ(follow->m_transform.get(), &cam());
}

TEST_F(CameraFollowTest, SettingsLoadFromContentAndKeepTheirFieldOrder) {
    // Lists the reflected field names in their registered order, so a renamed, missing or moved
    // field fails the comparison.
    auto names = [](const TypeInfo& t) {
        std::vector<std::string> out;
        for (const auto& f : t.fields) out.push_back(f.name);
        return out;
    };
    EXPECT_EQ(names(FieldCodec<CameraOrbitSettings>::info()),
              (std::vector<std::string>{"distance", "horizontalSpeed", "verticalSpeed", "distanceSpeed",
                                        "minVerticalAngle", "maxVerticalAngle", "minDistance", "maxDistance",
                                        "orbitDamping", "distanceDamping"}));
    EXPECT_EQ(names(FieldCodec<CameraSmoothFollowSettings>::info()),
              (std::vector<std::string>{"distance", "height", "viewHeightRatio", "heightDamping", "rotationDamping",
                                        "followVelocity", "velocityDamping"}));

    // Only some fields are given, so that both loading and defaults can be checked. Mode 2 has to
    // load as MouseOrbit and key 118 as V, and the target names the object itself, which has to
    // resolve to its transform.
    std::string error;
    auto doc = ContentDocument::parse(R"({
      "types": ["CamerFollow"],
      "objects": [ { "name": "Cam", "components": [ { "type": "CamerFollow", "fields": {
          "mode": 2, "target": "Cam", "changeCameraKey": 118,
          "orbitSettings": { "distance": 12, "maxDistance": 30 },
          "smoothFollowSettings": { "height": 3, "followVelocity": false } } } ] } ] })",
                                      "templates/camera.json", error);
    ASSERT_TRUE(doc) << error;
    // Owns the built objects, so it must outlive the component pointer taken from it below.
    std::vector<std::unique_ptr<GameObject>> roots;
    ASSERT_TRUE(doc->build(roots, error)) << error;
    const auto* c = roots.at(0)->getComponent<CamerFollow>();
    EXPECT_EQ(c->mode, Mode::MouseOrbit);
    EXPECT_EQ(c->target.get(), &roots[0]->transform());
    EXPECT_EQ(c->changeCameraKey, KeyCode::V);
    EXPECT_EQ(c->orbitSettings.distance, 12);
    EXPECT_EQ(c->orbitSettings.maxDistance, 30);
    EXPECT_EQ(c->orbitSettings.minDistance, 5) << "unset fields keep their defaults";
    EXPECT_EQ(c->smoothFollowSettings.height, 3);
    EXPECT_FALSE(c->smoothFollowSettings.followVelocity);
    EXPECT_EQ(c->smoothFollowSettings.distance, 10);
}

// Needs no shared objects, only a running engine and the registered types.
class CameraSwitchTest : public ::testing::Test {
protected:
    CameraSwitchTest() { registerGameTypes(); }
    Engine engine;
};

TEST_F(CameraSwitchTest, NextCameraActivatesOnlyTheNextObjectWrapsAndShowsItsName) {
    GameObject* label = GameObject::create("Label");
    auto& text = label->addComponent<ui::Text>();
    std::vector<GameObject*> cams;
    for (const char* name : {"Chase", "Bonnet", "Heli"}) cams.push_back(GameObject::create(name));
    GameObject* holder = GameObject::create("Switch");
    // The list and the label are filled in before the switch wakes, because enabling it already
    // writes the first camera's name.
    holder->setActive(false);
    auto& sw = holder->addComponent<CameraSwitch>();
    for (GameObject* c : cams) sw.objects.emplace_back(c);
    sw.text = &text;
    holder->setActive(true);
    EXPECT_EQ(text.text, "Chase");

    // Starting at index 0, four calls pass the end of the list once: after 2 comes 0.
    for (int expected : {1, 2, 0, 1}) {
        sw.NextCamera();
        EXPECT_EQ(sw.m_CurrentActiveObject, expected);
        // All three flags are checked each time. The cameras were created active, so the switch
        // has to turn the others off and not merely turn one on.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(cams[i]->activeSelf(), i == expected) << i;
        EXPECT_EQ(text.text, cams[expected]->name());
    }
}

}  // namespace
