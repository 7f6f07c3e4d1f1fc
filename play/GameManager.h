#pragma once
// Runs one level from start to end: starts the run from the run session, spawns the vehicle and the level,
// gives the player control, ends the run as completed (finish cut scene, next level unlocked,
// achievements, then the completion panel) or failed, and leaves for the menu, the showroom, a restart or
// the next level. The run's other roles stand beside it on its object: the panels (RunPanels), the lives
// and resets (RunLives), the coins (RunRewards), the rate prompt (RateUsPrompt), the shooting levels
// (ShootingMode, RunDownforce) and the countdown (RunCountdown).

#include <memory>
#include <string>
#include <vector>

#include "core/RunEvents.h"
#include "core/SceneInstance.h"
#include "data/RewardTargets.h"
#include "engine/content/Template.h"
#include "engine/frame/Routine.h"
#include "engine/frame/Statics.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/vehicle/CameraController.h"
#include "vehicle/VehicleRun.h"

namespace game {

class LevelInfo;
class CarController;
class RunPanels;
class RunRewards;
class RateUsPrompt;

class GameManager : public engine::Behaviour, public NextLevelTarget, public RunOfVehicle {
public:
    static inline InstanceSlot<GameManager> instance{};
    [[nodiscard]] static GameManager* Instance() { return instanceOf(instance); }
    // Set by GoToGarage; the main menu reads and clears it to open the showroom.
    static inline engine::Static<bool> GP_To_Garage{false};

    // Designer fields.
    bool isTestingMode = false;
    int levelNoForTesting = 0;
    int vehicleNoTesting = 0;
    std::vector<std::shared_ptr<engine::Template>> vehicleTemplates;  // by vehicle index
    std::vector<std::shared_ptr<engine::Template>> levelTemplates;    // by level index, 0 to 19
    // A course built from its pieces, spawned instead of the stored level's template while set (set and
    // cleared by app/headless/CourseRun.h, the one place a course becomes a run).
    static std::shared_ptr<engine::Template> courseLevel;
    // Testing mode: the levels that already stand (inactive) in the scene, by level index; none is spawned.
    std::vector<engine::Ref<engine::GameObject>> levelsInScene;
    engine::Ref<engine::GameObject> vehicleObj;            // the player vehicle that the level moves, pauses and hides
    std::vector<engine::Ref<engine::GameObject>> Monster;  // by vehicle index
    engine::Ref<engine::GameObject> blackimage, cutscene, Music, assetsAreaLoading;
    engine::Ref<platform::CameraController> cameraController;  // the gameplay camera rig
    engine::Ref<engine::ui::Image> Nosbar;                     // nitro bar, written by the nitro behaviour
    engine::Ref<engine::ui::Text> NosbarText;

    // Run state.
    int currentLevel = 0;  // 0 is the tutorial level
    int currentVehicle = 0;
    int currentMode = 0;
    bool isGameOver = false;
    int startTime = 0;  // whole seconds of game time at creation
    engine::Ref<LevelInfo> levelInfo;
    engine::Ref<engine::Transform> vehicleTransform;
    engine::Ref<CarController> carController;

    static void reflect(engine::TypeBuilder<GameManager>& b);

    void SkipCutScene();
    // The player drives from now on (raises ControlGiven once a run): the tour ended without a dialog, a
    // level without a tour is placed, or the tutorial's first dialog was closed.
    void GiveControl();
    [[nodiscard]] bool hasControl() const noexcept { return controlGiven_; }
    void MissionComplete();
    void MissionFail(int reason);
    void Home();
    void GoToGarage();
    void Restart();
    void Next() override;
    // The level templates bind the checkpoint here; the reset point is RunLives'.
    void CheckPointEnter(engine::GameObject* t);

    // What the vehicle reads of the run.
    [[nodiscard]] engine::GameObject* runVehicle() const override { return vehicleObj.get(); }
    [[nodiscard]] platform::CameraController* runCameraRig() const override { return cameraController.get(); }
    [[nodiscard]] int runMode() const override { return currentMode; }
    [[nodiscard]] engine::ui::Image* nitroBar() const override { return Nosbar.get(); }
    [[nodiscard]] engine::ui::Text* nitroText() const override { return NosbarText.get(); }
    [[nodiscard]] engine::Transform* runCheckPoints() const override;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void listenToTheVehicle();
    engine::Routine<> BlackImageON();
    engine::Routine<> LevelCompleteRoutine();
    engine::Routine<> LevelFailRoutine();
    void accountPlayTime();
    void leaveTo(const char* scene);
    [[nodiscard]] RunPanels& panels() const;
    [[nodiscard]] RunRewards& rewards() const;

    RunRaiser<LevelStarted> started_;
    RunRaiser<ControlGiven> controlRaised_;
    RunRaiser<LevelCompleted> completed_;
    RunRaiser<LevelFailed> failed_;
    RunRaiser<LevelLeft> left_;
    bool claimed_ = false;    // this is the scene's instance, not a duplicate on its way out
    int accountedUntil_ = 0;  // game second up to which play time has been added to "GameTime"
    bool controlGiven_ = false;
    const float oneSecondWait = 1.0f;
};

}  // namespace game
