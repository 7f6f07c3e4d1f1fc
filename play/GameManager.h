#pragma once
// Runs one level from start to end: reads the stored selections, spawns the vehicle and the level, ends the
// run as completed (finish cut scene, reward count-up, next level unlocked, achievements, rate prompt) or
// failed, and leaves for the menu, the showroom, a restart or the next level. The in-run operations (lives
// and resets, crash fade, pause, rate prompt buttons, pickups, shooting mode, camera) live here too.

#include <memory>
#include <string>
#include <vector>

#include "core/RunEvents.h"
#include "core/SceneInstance.h"
#include "data/RewardTargets.h"
#include "engine/content/Template.h"
#include "engine/frame/Routine.h"
#include "engine/frame/Statics.h"
#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/vehicle/CameraController.h"
#include "vehicle/VehicleRun.h"

namespace engine {
class Rigidbody;
}

namespace game {

class LevelInfo;
class CarController;

class GameManager : public engine::Behaviour, public LevelRewardTarget, public RunOfVehicle {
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
    // Testing mode: the levels that already stand (inactive) in the scene, by level index; none is spawned.
    std::vector<engine::Ref<engine::GameObject>> levelsInScene;
    engine::Ref<engine::GameObject> vehicleObj;            // the player vehicle that the level moves, pauses and hides
    std::vector<engine::Ref<engine::GameObject>> Monster;  // by vehicle index
    engine::Ref<engine::GameObject> gameplayPanel, pausePanel, missionCompletePanel, missionFailPanel, RateUsPanel;
    std::vector<engine::Ref<engine::ui::Image>> RateStars;  // the five stars of the rate prompt
    engine::Ref<engine::GameObject> RateButton;             // leads to the store
    engine::Ref<engine::GameObject> blackimage, cutscene, Music, assetsAreaLoading;
    engine::Ref<engine::GameObject> shootBtn, missileBtn;
    engine::Ref<platform::CameraController> cameraController;  // the gameplay camera rig
    engine::Ref<engine::ui::Text> timerText, coinsTextGameplay, coinsTextGameover, levelCompleteRewardText,
        coinsTextGameComplete, totalRewardTextGameComplete, livesCounterText;
    engine::Ref<engine::ui::Image> Nosbar;  // nitro bar, written by the nitro behaviour
    engine::Ref<engine::ui::Text> NosbarText;

    // Run state.
    int currentLevel = 0;  // 0 is the tutorial level
    int currentVehicle = 0;
    int currentMode = 0;
    int livesCounter = 3;
    bool isGameOver = false;
    int startTime = 0;  // whole seconds of game time at creation
    engine::Ref<LevelInfo> levelInfo;
    engine::Ref<engine::Transform> vehicleTransform;
    engine::Ref<CarController> carController;
    engine::Ref<engine::Transform> lastSavedPos;  // the reset point
    int levelReward = 0;
    int levelEarning = 0;
    engine::Vec3 velocity{0};  // saved by Pause
    int timeLeft = 0;          // countdown seconds
    std::string colonText = " : ";
    const float oneSecondWait = 1.0f;
    const float shortWait = 0.02f;

    static void reflect(engine::TypeBuilder<GameManager>& b);

    // Ending and leaving the run.
    void SkipCutScene();
    // The player drives from now on (raises ControlGiven once a run): the tour ended without a dialog, a
    // level without a tour is placed, or the tutorial's first dialog was closed.
    void GiveControl();
    [[nodiscard]] bool hasControl() const noexcept { return controlGiven_; }
    void MissionComplete();
    void MissionFail(int reason);
    void TwoxRewardCallBack() override;
    void Home();
    void GoToGarage();
    void Restart();
    void Next() override;

    // Lives and resets: i = 0 is a voluntary reset, anything else a forced one (water, crash).
    void ResetCar(int i);
    void ResetCarAfter();
    // Content passes the checkpoint object; its transform becomes the reset point.
    void CheckPointEnter(engine::GameObject* t);
    void GroundCrash();

    void Pause();
    void Resume();

    void RateUsButtonEvent(int ratenum);
    void RateLink();
    void CloseRate();

    void GunPickedUp();
    void StarPickedUp(int value);
    void EnemyKilled();
    void EnableObjectsAfterShooting();
    void DecreaseDownForce();
    void ResetDownForce();
    void ChangeCamera();
    void OpenStore();
    void ShootMissileButtonWithAdClicked();
    void WatchVideoToGetMissiles();
    void WatchVideoToGetMissilesCallBack();
    void BackFromWatchVideoToGetMissiles();

    // What the vehicle reads of the run.
    [[nodiscard]] engine::GameObject* runVehicle() const override { return vehicleObj.get(); }
    [[nodiscard]] platform::CameraController* runCameraRig() const override { return cameraController.get(); }
    [[nodiscard]] int runMode() const override { return currentMode; }
    [[nodiscard]] engine::ui::Image* nitroBar() const override { return Nosbar.get(); }
    [[nodiscard]] engine::ui::Text* nitroText() const override { return NosbarText.get(); }
    [[nodiscard]] engine::Transform* runCheckPoints() const override;

    // The level countdown over timeLeft, shown in timerText; nothing in a normal run starts it.
    void StartCountdown();
    [[nodiscard]] bool isCountdownRunning() const { return countdown_.isRunning(); }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void listenToTheVehicle();
    engine::Routine<> BlackImageON();
    engine::Routine<> LevelCompleteRoutine();
    engine::Routine<> LevelFailRoutine();
    engine::Routine<> Countdown();
    engine::Routine<> CrashFade();
    int creditLevelReward();  // returns the new balance
    void accountPlayTime();
    void leaveTo(const char* scene);
    void showCountdown();
    void stopCountdown();
    [[nodiscard]] engine::Rigidbody& vehicleBody() const;
    [[nodiscard]] engine::Rigidbody& carBody() const;

    RunRaiser<LevelStarted> started_;
    RunRaiser<ControlGiven> controlRaised_;
    RunRaiser<VehicleReset> reset_;
    RunRaiser<LevelCompleted> completed_;
    RunRaiser<LevelFailed> failed_;
    RunRaiser<LevelLeft> left_;
    engine::RoutineHandle countdown_;
    engine::RoutineHandle crashFade_;
    bool claimed_ = false;    // this is the scene's instance, not a duplicate on its way out
    int accountedUntil_ = 0;  // game second up to which play time has been added to "GameTime"
    bool rewardDue_ = false;  // the finish earned a reward that is not credited yet
    bool controlGiven_ = false;
    int dueReward_ = 0;
};

}  // namespace game
