// The run-state and registry behaviours: single instances, slow motion, the environment hand-over, and
// the process-wide sound manager.
#include <gtest/gtest.h>

#include <type_traits>

#include "app/game/GameTypes.h"
#include "core/SoundManager.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/object/GameObject.h"
#include "fixtures/run/RunScene.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/LevelInfo.h"
#include "play/SetActiveScene.h"
#include "play/TimeManager.h"
#include "play/UiObjectsContainer.h"
#include "vehicle/CarController.h"
#include "vehicle/InputManager.h"

using namespace engine;
using namespace game;

namespace {

// Tests components of which one instance at a time is reachable through a static Instance(), and
// the state they share. One typed test repeats the same slot check for four registries. The
// slow-motion tests step a bare Engine by fixed times and follow the time scale that TimeManager
// drives and the flags it shares with GameStateHandler. The hand-over tests need the whole run
// scene, because placing the vehicle also sets the manager, camera and input targets. The sound
// test builds its own Engine.
template <class T>
class RegistrySlotTest : public ::testing::Test {
protected:
    RegistrySlotTest() { registerGameTypes(); }
    Engine engine;
};

using Registries = ::testing::Types<GameStateHandler, GameObjectsContainer, UiObjectsContainer, TimeManager>;
// Creates the typed test once for each listed registry, so a new registry with the same rule only
// needs an entry in the list.
TYPED_TEST_SUITE(RegistrySlotTest, Registries);

// Puts the run state and the time manager on one object, the state first because the time manager
// reads it. The object owns both components, so the pointers are valid only while it lives.
class SlowMotionTest : public ::testing::Test {
protected:
    SlowMotionTest() {
        registerGameTypes();
        GameObject* o = GameObject::create("Registries");
        state = &o->addComponent<GameStateHandler>();
        time = &o->addComponent<TimeManager>();
    }
    Engine engine;
    GameStateHandler* state = nullptr;
    TimeManager* time = nullptr;
};

class EnvironmentHandOverTest : public runtest::RunScene {};

}  // namespace

// A helper run state is created for the other registries only. When GameStateHandler itself is
// under test, the helper would take the slot first and turn A into the duplicate.
TYPED_TEST(RegistrySlotTest, FirstKeepsTheSlotAndADuplicateRemovesItsObject) {
    // The slow motion reads the run state every frame.
    if constexpr (!std::is_same_v<TypeParam, GameStateHandler>)
        GameObject::create("State")->addComponent<GameStateHandler>();
    GameObject* a = GameObject::create("A");
    auto& first = a->addComponent<TypeParam>();
    // Watches the object without keeping it alive, so it tests false once the duplicate has
    // removed it.
    Ref<GameObject> b(GameObject::create("B"));
    b->template addComponent<TypeParam>();
    // The base class depends on the type parameter, so its members are found only through this.
    this->engine.frame(0.01f);
    EXPECT_FALSE(b) << "the duplicate destroys its own object";
    EXPECT_EQ(TypeParam::Instance(), &first);
    // By now the duplicate is gone, so nothing can take over the slot and it has to become null.
    destroy(a);
    this->engine.frame(0.01f);
    EXPECT_EQ(TypeParam::Instance(), nullptr) << "a destroyed instance leaves the slot empty";
}

TEST_F(SlowMotionTest, RecoversFrameByFrameAndEndsExactlyAtOne) {
    time->DoSlowmotion();
    EXPECT_TRUE(state->IsInSlowMotionEffect());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.05f);
    // The physics step shrinks with the scale: 0.02 * 0.05 = 0.001.
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.001f);
    int frames = 0;
    // The limit of 30 ends the loop if the scale never gets back to 1.
    while (Time::timeScale() < 1.0f && frames < 30) {
        engine.frame(0.1f);
        ++frames;
        const float scale = Time::timeScale();
        // The scale climbs by 0.5 per second of unscaled time, so a frame of 0.1 seconds adds
        // 0.05: 0.10 after the first frame and 0.55 after the tenth.
        EXPECT_NEAR(scale, std::min(1.0f, 0.05f + 0.05f * frames), 1e-5f) << "frame " << frames;
        EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), scale * 0.02f);
        // The flag must clear in the very frame that reaches exactly 1, neither earlier nor later.
        EXPECT_EQ(state->IsInSlowMotionEffect(), scale != 1.0f) << "frame " << frames;
    }
    // From 0.05 to 1 takes 0.95 / 0.05 = 19 frames. Rounding in the sums may leave the scale just
    // short of 1, so a twentieth is allowed.
    EXPECT_GE(frames, 19);
    EXPECT_LE(frames, 20);
}

TEST_F(SlowMotionTest, PausedTimeScaleStaysZeroWithTheNormalStep) {
    state->IsTimeScalePaused(true);
    // Whatever scale other code sets during a pause, the next frame puts it back to 0. The physics
    // step stays at 0.02, where scaling it would make it 0.
    for (float meddled : {1.0f, 0.3f, 0.0f}) {
        Time::setTimeScale(meddled);
        engine.frame(0.1f);
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    }
    state->IsTimeScalePaused(false);
    // Half a second of unscaled time at 0.5 per second gives 0.25, so leaving the pause does not
    // jump straight to 1.
    engine.frame(0.5f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.25f) << "a pause at 0 climbs back like slow motion";
}

TEST_F(SlowMotionTest, DebugKeysStartAndHoldSlowMotion) {
    engine.input().feedKey(KeyCode::U, true);
    engine.frame(0.1f);
    // The frame that starts the effect adds no recovery yet, or the scale would already be 0.1.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.05f);
    engine.input().feedKey(KeyCode::U, false);
    engine.input().feedKey(KeyCode::I, true);
    for (int i = 0; i < 5; ++i) {
        engine.frame(0.1f);
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.05f) << "held I keeps it slow";
    }
    engine.input().feedKey(KeyCode::I, false);
    engine.frame(0.1f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.1f);
}

TEST_F(SlowMotionTest, CameraModeWrapperKeepsACopyOfTheStoredValue) {
    PlayerPrefs::setInt("thirdPersonCameraModeString", 1);
    EXPECT_TRUE(state->SemiAutoThirdPersonCameraMode());
    // The key is changed behind the wrapper, whose copy still says true. Setting true again must
    // write 1 anyway, so skipping the write because the copy is unchanged would fail here.
    PlayerPrefs::setInt("thirdPersonCameraModeString", 0);
    state->SemiAutoThirdPersonCameraMode(true);
    EXPECT_EQ(PlayerPrefs::getInt("thirdPersonCameraModeString", 0), 1);
}

TEST_F(EnvironmentHandOverTest, LateEnvironmentPlacesTheVehicleOnceWhenLoaded) {
    // The last argument delays the environment, so there are frames in which the level has spawned
    // but has no ground to stand on.
    GameManager& g = open(1, {}, 6);
    EXPECT_EQ(text("Canvas/Gameplay/ToKill"), "3") << "shown at spawn, before the environment";
    EXPECT_EQ(GameStateHandler::Instance()->EnemiesToKill(), 3);
    Transform& vehicle = at("Vehicle").transform();
    int framesRun = 0;
    while (!engine().scenes().getSceneByName("RunEnv") && framesRun < 20) {
        EXPECT_EQ(vehicle.position(), Vec3(0)) << "frame " << framesRun;
        EXPECT_TRUE(shown("Canvas/Loading"));
        frames(1);
        ++framesRun;
    }
    EXPECT_GE(framesRun, 6);
    // The environment has just loaded; one more frame gives the waiting component time to act on
    // it.
    frames(1);
    EXPECT_EQ(engine().scenes().activeScene().name(), "RunEnv");
    EXPECT_EQ(vehicle.position(), Vec3(10, 1, 5));
    EXPECT_NEAR(vehicle.eulerAngles().y, 90, 1e-3);
    // The manager, the camera and the input must all refer to this same vehicle, or driving and
    // following would split between objects.
    EXPECT_EQ(g.vehicleTransform, &vehicle);
    EXPECT_EQ(g.cameraController->target, &vehicle);
    EXPECT_EQ(g.carController, at("Vehicle").getComponent<CarController>());
    EXPECT_EQ(InputManager::Instance()->target, at("Vehicle").getComponent<platform::VehicleController>());
    EXPECT_FALSE(shown("Canvas/Loading"));
    EXPECT_TRUE(shown("RunLevel(Clone)/CutCamera")) << "the level opens with a cut scene";
    EXPECT_EQ(at("EnvironmentWatch").getComponent<SetActiveScene>(), nullptr) << "removed itself";

    // Any position away from the start point will do: a second placement would send the vehicle
    // back to (10, 1, 5).
    vehicle.setPosition({3, 3, 3});
    frames(5);
    EXPECT_EQ(vehicle.position(), Vec3(3, 3, 3)) << "acts once";

    g.SkipCutScene();
    EXPECT_FALSE(shown("RunLevel(Clone)/CutCamera"));
    EXPECT_TRUE(shown("Canvas/Gameplay"));
}

TEST_F(EnvironmentHandOverTest, MissingEnvironmentKeepsWaiting) {
    open(
        1, [] {}, 0);
    // The awaited name is changed before further frames run, so the scene it looks for never
    // arrives. The component must then stay and keep the loading panel up.
    at("EnvironmentWatch").getComponent<SetActiveScene>()->sceneName = "Nowhere";
    frames(10);
    EXPECT_TRUE(shown("Canvas/Loading"));
    EXPECT_NE(at("EnvironmentWatch").getComponent<SetActiveScene>(), nullptr);
}

TEST(SoundManagerTest, PlaysEffectsOverlappingAndSurvivesSceneLoads) {
    registerGameTypes();
    Engine engine;
    GameObject* parent = GameObject::create("Launch");
    GameObject* o = GameObject::create("Sound", &parent->transform());
    auto& music = o->addComponent<AudioSource>();
    auto& effects = o->addComponent<AudioSource>();
    auto& sound = o->addComponent<SoundManager>();
    sound.bgAudioSource = &music;
    sound.soundsAudioSource = &effects;
    // The slot is filled as soon as the component is added; no frame has run yet.
    EXPECT_EQ(SoundManager::Instance(), &sound);
    EXPECT_EQ(o->scene(), &engine.scenes().keptScene());

    sound.PlayOneShotClip(AudioClip::silent("click", 0.5f));
    // No time passes between the two calls, so the second effect starts while the first is still
    // playing. One stop call must then silence both.
    sound.PlayOneShotClip(AudioClip::silent("coins", 0.5f));
    EXPECT_TRUE(effects.isPlaying());
    EXPECT_FALSE(music.isPlaying());
    sound.StopOneShotClip();
    EXPECT_FALSE(effects.isPlaying());
    // The two volumes are set to different values so that a mix-up of the sources would show.
    sound.SetMusicFx(0.25f);
    sound.SetSoundFx(0.5f);
    EXPECT_EQ(music.volume, 0.25f);
    EXPECT_EQ(effects.volume, 0.5f);

    Ref<GameObject> duplicate(GameObject::create("Sound2"));
    duplicate->addComponent<AudioSource>();
    duplicate->addComponent<SoundManager>();
    engine.frame(0.01f);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(SoundManager::Instance(), &sound);
}
