// Scene props on the run scene: the first-levels hint, rotation normalised every frame, the fade's pause in
// black, random sounds with one clip, several, none or a silent one, the turn about the player on level 5
// and elsewhere, the late close button after each enable, a kept object that does not double on a reload,
// and a scrolling surface that leaves the shared material alone.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/KidsMode.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Image.h"
#include "fixtures/run/RunScene.h"
#include "props/Effects.h"
#include "props/Handling.h"
#include "props/Motion.h"
#include "props/Surfaces.h"
#include "props/Timers.h"

using namespace engine;
using namespace game;

namespace {

// Fixture for the prop tests: each starts with level 1 open and g pointing at its game manager.
// Tests that open another level or destroy the manager must stop using g.
class PropsTest : public runtest::RunScene {
protected:
    GameManager* g = nullptr;
    void SetUp() override { g = &open(1); }

    // Switches the object off before adding the component, so a test can fill in fields and add
    // further components first and then start the prop with setActive(true).
    template <class T>
    T& prop(const char* name = "Prop") {
        GameObject& o = *GameObject::create(name);
        o.setActive(false);
        T& t = o.addComponent<T>();
        return t;
    }
};

TEST_F(PropsTest, TheFirstLevelsHintShowsOnlyWhileFewLevelsAreUnlocked) {
    struct Case {
        int unlockedMode0, unlockedMode1;
        bool kids;
        bool shownAtFirst;
    };
    // Without kids mode the mode 0 count decides: 2 still shows the hint, 3 hides it. In kids mode
    // the mode 1 count decides: 4 shows it even with 9 in mode 0, and 5 hides it even with 1
    // there.
    for (const Case c :
         {Case{3, 1, false, false}, Case{2, 1, false, true}, Case{9, 4, true, true}, Case{1, 5, true, false}}) {
        SCOPED_TRACE(std::to_string(c.unlockedMode0) + " " + std::to_string(c.unlockedMode1));
        PlayerPrefs::setInt("Mode0LevelsUnlocked", c.unlockedMode0);
        PlayerPrefs::setInt("Mode1LevelsUnlocked", c.unlockedMode1);
        kidsMode = c.kids;
        auto& hint = prop<objfalse1>("Hint");
        hint.time = 2;
        hint.gameObject().setActive(true);
        frames(2);
        EXPECT_EQ(hint.gameObject().activeSelf(), c.shownAtFirst);
        seconds(2.1f);
        EXPECT_FALSE(hint.gameObject().activeSelf());
    }
    kidsMode = false;
}

TEST_F(PropsTest, NormalizeRotationWithItsDefaultLeavesNoRotationEveryFrame) {
    auto& n = prop<NormalizeRotation>();
    n.transform().setLocalEulerAngles({30, 60, 10});
    n.gameObject().setActive(true);
    for (int f = 0; f < 3; ++f) {
        frames(1);
        EXPECT_LT(glm::angle(n.transform().localRotation()), 1e-3f);
        // Turned away again after the check, so the next pass fails if the rotation is put right
        // just once on enable.
        n.transform().setLocalEulerAngles({0, 90, 0});
    }
    // The loop's last step left a turn of 90 degrees about y, so one frame at a factor of 0.5 has
    // to end at 45.
    n.timeToNormalize = 0.5f;
    frames(1);
    const float half = glm::degrees(glm::angle(n.transform().localRotation()));
    EXPECT_NEAR(half, 45, 0.5f) << "a factor below 1 blends part of the way";
}

TEST_F(PropsTest, TheFadeStaysBlackForItsPauseThenFadesOut) {
    auto& fade = prop<FadeInOut>("Fade");
    fade.type = FadeInOut::Type::FadeInOut;
    fade.speed = 2;  // half a second each way
    fade.blackImage = &fade.gameObject().addComponent<ui::Image>();
    fade.blackImage->color = {0.1f, 0.2f, 0.3f, 0.7f};
    fade.gameObject().setActive(true);
    EXPECT_FLOAT_EQ(fade.blackImage->color.a, 0);
    until([&] { return !fade.doBlack; }, 120);
    // No frame passes between the fade reaching black and this reading, so the two times must
    // agree; the pause is counted from that moment.
    const float black = Time::time();
    EXPECT_FLOAT_EQ(fade.timeWhenGotBlack, black);
    const float alpha = fade.blackImage->color.a;
    EXPECT_GE(alpha, FadeInOut::kBlack);
    // 0.98 s and then 0.05 s more fall on either side of a pause of one second: the alpha is
    // unchanged at the first check and falling by 1.03 s.
    seconds(0.98f);
    EXPECT_FLOAT_EQ(fade.blackImage->color.a, alpha) << "still black just before the pause ends";
    seconds(0.05f);
    EXPECT_LT(fade.blackImage->color.a, alpha);
    EXPECT_FLOAT_EQ(fade.blackImage->color.r, 0.1f) << "only the alpha changes";
    // At speed 2 the whole way out takes 0.5 s, so 0.6 s more is past its end and the object must
    // have switched itself off.
    seconds(0.6f);
    EXPECT_FALSE(fade.gameObject().activeSelf());
}

TEST_F(PropsTest, RandomSoundsPlayOneClipAfterAnotherWhileEnabled) {
    // At 1000 samples a second the frames argument reads as milliseconds: 500 makes half a second,
    // 100 a tenth.
    auto clip = [](const char* name, int frames) { return std::make_shared<AudioClip>(name, frames, 1, 1000); };
    auto& sounds = prop<GP_RandomSounds>("Birds");
    auto& source = sounds.gameObject().addComponent<AudioSource>();
    source.playOnAwake = false;
    sounds.audioSource = &source;
    sounds.audioClips = {clip("tweet", 500)};  // half a second
    sounds.gameObject().setActive(true);
    int plays = 0;
    float last = -1;
    for (int f = 0; f < 180; ++f) {  // 3 s
        frames(1);
        ASSERT_TRUE(source.isPlaying());
        // A play position that moves back means a new start. Three seconds of a half-second clip
        // hold six plays; the first is not counted, as no time is below the initial -1, which
        // leaves five.
        if (source.time() < last) ++plays;  // started over
        last = source.time();
    }
    EXPECT_GE(plays, 5) << "one clip plays again and again";

    sounds.gameObject().setActive(false);
    sounds.audioClips = {clip("a", 100), clip("b", 100), clip("c", 100)};
    sounds.gameObject().setActive(true);
    std::set<int> picked;
    // 600 frames are ten seconds, room for about a hundred clips of a tenth of a second, so a clip
    // that is never picked points to a wrong range and not to chance.
    for (int f = 0; f < 600; ++f) {
        picked.insert(sounds.audioValue);
        frames(1);
    }
    EXPECT_EQ(picked, (std::set<int>{0, 1, 2})) << "the last clip comes up too";

    // No clips, or a clip without length: nothing spins.
    sounds.gameObject().setActive(false);
    // A clip of 0 frames is over as soon as it starts, so a prop that kept starting clips until
    // one lasts would never return from the frame.
    sounds.audioClips = {clip("silent", 0)};
    sounds.gameObject().setActive(true);
    frames(60);
    sounds.gameObject().setActive(false);
    sounds.audioClips.clear();
    sounds.gameObject().setActive(true);
    frames(10);
    SUCCEED();
}

TEST_F(PropsTest, TheCameraCirclesSlowerOnLevelFive) {
    for (int level : {5, 1}) {
        SCOPED_TRACE(level);
        GameManager& gm = open(level);
        ASSERT_EQ(gm.currentLevel, level);
        GameObject& player = *GameObject::create("Player");
        auto& c = prop<CameraOrbit>("Cam");
        c.Player = &player.transform();
        c.transform().setPosition({0, 0, -10});
        c.gameObject().setActive(true);
        Time::setTimeScale(1);
        frames(60);
        const Vec3 p = c.transform().position();
        // The angle from the starting point, with the player at the origin: atan2(0, 10) is 0
        // there. After 60 frames, one second, it equals the rate in degrees a second, and the
        // absolute value leaves the direction open.
        const float degrees = glm::degrees(std::atan2(-p.x, -p.z));
        EXPECT_NEAR(std::abs(degrees), level == 5 ? 30 : 65, 1.0f);
    }
}

TEST_F(PropsTest, TheCameraCirclesAtItsUsualRateInASceneWithoutAGameManager) {
    destroy(&g->gameObject());
    frames(1);
    ASSERT_EQ(GameManager::Instance(), nullptr);
    GameObject& player = *GameObject::create("Player");
    auto& c = prop<CameraOrbit>("Cam");
    c.Player = &player.transform();
    c.transform().setPosition({0, 0, -10});
    c.gameObject().setActive(true);
    Time::setTimeScale(1);
    frames(60);
    const Vec3 p = c.transform().position();
    EXPECT_NEAR(std::abs(glm::degrees(std::atan2(-p.x, -p.z))), 65, 1.0f);
}

TEST_F(PropsTest, TheLateCloseButtonComesBackAfterEveryEnable) {
    auto& late = prop<crossbtnactive>("Rate");
    GameObject& cross = *GameObject::create("Close", &late.transform());
    late.cross = &cross;
    late.time = 1;
    late.gameObject().setActive(true);
    EXPECT_FALSE(cross.activeSelf());
    seconds(1.1f);
    EXPECT_TRUE(cross.activeSelf());
    late.gameObject().setActive(false);
    late.gameObject().setActive(true);
    // No frame has run since the enable, so the enable itself hides the button; the wait of one
    // second then has to start afresh.
    EXPECT_FALSE(cross.activeSelf());
    seconds(1.1f);
    EXPECT_TRUE(cross.activeSelf()) << "shown again after the second enable";
}

TEST_F(PropsTest, AKeptObjectIsNotDoubledWhenItsSceneOpensAgain) {
    // Two passes stand for two loads of the scene. The frame after each lets the second copy find
    // the first and go.
    for (int k = 0; k < 2; ++k) {
        GameObject& o = *GameObject::create("Keeper");
        o.addComponent<DontDestroyOnLoadInstance>();
        frames(1);
    }
    int kept = 0;
    for (const auto& root : engine().scenes().keptScene().roots()) kept += root->name() == "Keeper";
    EXPECT_EQ(kept, 1);
}

TEST_F(PropsTest, AScrollingSurfaceScrollsItsOwnCopyOfTheMaterial) {
    auto shared = std::make_shared<Material>();
    auto& scroll = prop<ScrollUV>("Water");
    auto& r = scroll.gameObject().addComponent<MeshRenderer>();
    r.material = shared;
    GameObject& other = *GameObject::create("Shore");
    other.addComponent<MeshRenderer>().material = shared;
    scroll.gameObject().setActive(true);
    seconds(2);
    const float t = Time::time();
    // The offset follows the game clock at 0.5 a second, not the time since the prop was enabled.
    // One frame more or less moves it by under 0.01, inside the tolerance.
    EXPECT_NEAR(r.material->mainTextureOffset.x, t * 0.5f, 0.02f);
    EXPECT_NEAR(r.material->mainTextureOffset.y, t * 0.5f, 0.02f);
    EXPECT_EQ(shared->mainTextureOffset, Vec2(0, 0)) << "the shared material stays put";
    EXPECT_NE(r.material, shared);
}

TEST_F(PropsTest, TheDriversHandsAndFeetArePinnedInTheIKPass) {
    auto& ik = prop<AnimatorIK>("Driver");
    auto& animator = ik.gameObject().addComponent<Animator>();
    animator.ikPass = true;
    GameObject& wheel = *GameObject::create("Wheel");
    wheel.transform().setPosition({0.3f, 1.1f, 0.6f});
    GameObject& pedal = *GameObject::create("Pedal");
    pedal.transform().setPosition({0.2f, 0.2f, 0.9f});
    // Just two of the goals get a target; the right hand is left without one and must end with
    // weight 0.
    ik.leftHandPos = &wheel.transform();
    ik.rightFootPos = &pedal.transform();
    ik.gameObject().setActive(true);
    frames(1);
    EXPECT_EQ(animator.ikGoal(AvatarIKGoal::LeftHand).position, Vec3(0.3f, 1.1f, 0.6f));
    EXPECT_FLOAT_EQ(animator.ikGoal(AvatarIKGoal::LeftHand).positionWeight, 1);
    EXPECT_FLOAT_EQ(animator.ikGoal(AvatarIKGoal::LeftHand).rotationWeight, 1);
    EXPECT_EQ(animator.ikGoal(AvatarIKGoal::RightFoot).position, Vec3(0.2f, 0.2f, 0.9f));
    EXPECT_FLOAT_EQ(animator.ikGoal(AvatarIKGoal::RightHand).positionWeight, 0) << "no goal given";
    ik.isAnimatorIK = false;
    wheel.transform().setPosition({1, 1, 1});
    frames(1);
    EXPECT_EQ(animator.ikGoal(AvatarIKGoal::LeftHand).position, Vec3(0.3f, 1.1f, 0.6f)) << "switched off";
}

TEST_F(PropsTest, AltAndTheSecondaryButtonCarryAnObjectAndDropIt) {
    GameObject& camObject = *GameObject::create("DragCam");
    auto& cam = camObject.addComponent<Camera>();
    camObject.transform().setPosition({0, 50, -200});
    Nl_DragObject::Cam = &cam;
    auto& drag = prop<Nl_DragObject>("Crate");
    drag.transform().setPosition({0, 50, -190});  // 10 m ahead of the camera, under the pointer
    auto& body = drag.gameObject().addComponent<Rigidbody>();
    drag.gameObject().addComponent<BoxCollider>();
    drag.gameObject().setActive(true);
    frames(2);
    InputSystem& in = engine().input();
    in.feedMouseMove({640, 360});
    in.feedMouseButton(1, true);
    frames(1);
    EXPECT_FALSE(drag.held()) << "the button alone picks nothing up";
    // The button comes up before Alt goes down, so the press below is a new one made with Alt
    // already held.
    in.feedMouseButton(1, false);
    in.feedKey(KeyCode::LeftAlt, true);
    frames(1);
    in.feedMouseButton(1, true);
    frames(1);
    ASSERT_TRUE(drag.held());
    EXPECT_FALSE(body.useGravity);
    const Vec3 at = drag.transform().position();
    // Half a second of free fall would drop the crate by more than a metre, so staying within 0.01
    // shows that it is being held.
    frames(30);
    EXPECT_LT(glm::distance(drag.transform().position(), at), 0.01f) << "held where it was picked up";
    in.feedMouseMove({840, 360});
    frames(1);
    EXPECT_GT(drag.transform().position().x, at.x + 1) << "it follows the pointer";
    in.feedMouseButton(1, false);
    frames(1);
    EXPECT_FALSE(drag.held());
    EXPECT_TRUE(body.useGravity);
    in.feedKey(KeyCode::LeftAlt, false);
}

}  // namespace
