/*
 * Sets up a run when the scene wakes, then waits for calls that hand over control, finish, fail or
 * leave it. Finishing and failing both pass through isGameOver, so a run ends once, and each
 * starts a timed routine that brings up its panel later. Play time goes to the stored "GameTime"
 * total when a run ends and again on destroy, with accountedUntil_ marking what is already
 * counted. Each stage is also raised as a run event, so listeners need not be called from here.
 * Leaving resets the time settings before the next scene loads.
 */
#include "play/GameManager.h"

#include <string>

#include "core/Required.h"
#include "core/RunEvents.h"
#include "core/SoundManager.h"
#include "data/DatabaseManager.h"
#include "data/PlayerPrefsHandler.h"
#include "data/RunSession.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/math/Saturating.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "play/AchievementFlags.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/LevelInfo.h"
#include "play/RateUsPrompt.h"
#include "play/RunLives.h"
#include "play/RunPanels.h"
#include "play/RunRewards.h"
#include "play/RunSounds.h"
#include "play/tutorial/TutorialLevelController.h"
#include "vehicle/CarController.h"
#include "vehicle/InputManager.h"
#include "vehicle/VehicleEvents.h"

namespace game {

using engine::PlayerPrefs;
using engine::Time;
using engine::WaitForSeconds;

namespace {

// Index of the last level, counted from 0, so there are 20 levels.
constexpr int kLastLevel = 19;
// Physics step in seconds, 50 steps per second, put back by leaveTo.
constexpr float kNormalStep = 0.02f;

// An index outside the list or an empty entry is ignored, so a list shorter than the number of
// vehicles does no harm here.
void setActiveAt(const std::vector<engine::Ref<engine::GameObject>>& list, int index, bool active) {
    if (index < 0 || index >= static_cast<int>(list.size()) || !list[index]) return;
    list[index]->setActive(active);
}

// Drops the fraction: 59.9 gives 59. Differences between two such readings add up without drift,
// since each one starts where the last ended.
int wholeGameSeconds() { return static_cast<int>(Time::timeAsDouble()); }

// The process-wide store wrapper stands in the launch scene.
DatabaseManager& database() { return required(instanceOf(DatabaseManager::instance), "DatabaseManager"); }

// For code that cannot go on without the container. awake asks Instance() itself, because there a
// null is handled.
GameObjectsContainer& sceneObjects() { return required(GameObjectsContainer::Instance(), "GameObjectsContainer"); }

}  // namespace

void GameManager::reflect(engine::TypeBuilder<GameManager>& b) {
    using G = GameManager;
    b.field("isTestingMode", &G::isTestingMode)
        .field("levelNoForTesting", &G::levelNoForTesting)
        .field("vehicleNoTesting", &G::vehicleNoTesting)
        .field("vehicleTemplates", &G::vehicleTemplates)
        .field("levelTemplates", &G::levelTemplates)
        .field("levelsInScene", &G::levelsInScene)
        .field("vehicleObj", &G::vehicleObj)
        .field("Monster", &G::Monster)
        .field("blackimage", &G::blackimage)
        .field("cutscene", &G::cutscene)
        .field("Music", &G::Music)
        .field("assetsAreaLoading", &G::assetsAreaLoading)
        .field("cameraController", &G::cameraController)
        .field("Nosbar", &G::Nosbar)
        .field("NosbarText", &G::NosbarText)
        .op("SkipCutScene", &G::SkipCutScene)
        .op("MissionComplete", &G::MissionComplete)
        .op("MissionFail", &G::MissionFail)
        .op("Home", &G::Home)
        .op("GoToGarage", &G::GoToGarage)
        .op("Restart", &G::Restart)
        .op("Next", &G::Next)
        .op("CheckPointEnter", &G::CheckPointEnter);
}

// Static, so it belongs to no single scene's manager: while it stays set, each new run's awake
// picks it ahead of the testing level and the level templates.
std::shared_ptr<engine::Template> GameManager::courseLevel;

RunPanels& GameManager::panels() const {
    return required(getComponent<RunPanels>(), "RunPanels beside the GameManager");
}
RunRewards& GameManager::rewards() const {
    return required(getComponent<RunRewards>(), "RunRewards beside the GameManager");
}

// ---- creation ---------------------------------------------------------------------------------------

void GameManager::awake() {
    // The raisers are bound before the instance claim, so a duplicate that returns early holds
    // bound ones too.
    RunEvents& events = runSessions().events();
    started_ = RunRaiser<LevelStarted>(events);
    controlRaised_ = RunRaiser<ControlGiven>(events);
    completed_ = RunRaiser<LevelCompleted>(events);
    failed_ = RunRaiser<LevelFailed>(events);
    left_ = RunRaiser<LevelLeft>(events);
    // A duplicate stops here: it spawns nothing, does not listen for the finish, and leaves
    // claimed_ false so that onDestroy adds no time for it.
    if (!claimInstance(instance, *this)) return;
    claimed_ = true;
    listenToTheVehicle();
    Time::setTimeScale(1);
    // Cleared at the start of each run, so an old request for the showroom does not outlast it.
    GP_To_Garage = false;

    const RunSession& run = runSessions().start();
    currentLevel = run.level();
    currentVehicle = run.vehicle();
    setActiveAt(Monster, currentVehicle, true);
    currentMode = run.mode();

    const int vehicle = isTestingMode ? vehicleNoTesting : currentVehicle;
    // The range is checked before indexing, as the number comes from the stored run or a designer
    // field. A bad one is logged and the run goes on without a spawned vehicle.
    if (vehicle >= 0 && vehicle < static_cast<int>(vehicleTemplates.size())) {
        engine::GameObject* spawned = engine::instantiate(vehicleTemplates[vehicle]);
        // A scene that leaves the player vehicle to the template drives the spawned one.
        if (!vehicleObj && spawned) vehicleObj = spawned;
        // Only gaps are filled: references the scene already sets are kept. This has to follow the
        // vehicle spawn, which may have just set vehicleObj.
        GameObjectsContainer* objects = GameObjectsContainer::Instance();
        if (objects && !objects->playerCar && vehicleObj)
            objects->playerCar = vehicleObj->getComponent<platform::VehicleController>();
        // The action cameras look at the vehicle unless the scene names another target.
        if (objects && !objects->targetForActionCamera && vehicleObj) objects->targetForActionCamera = vehicleObj;
    } else {
        engine::Log::error("GameManager: no vehicle template for vehicle " + std::to_string(vehicle));
    }

    engine::GameObject* level = nullptr;
    // A course wins over everything else. Testing mode then uses a level already standing in the
    // scene, and a normal run spawns its template. An index out of range leaves level null, which
    // is reported below.
    if (courseLevel) {
        level = engine::instantiate(courseLevel);
    } else if (isTestingMode) {
        if (levelNoForTesting >= 0 && levelNoForTesting < static_cast<int>(levelsInScene.size()))
            level = levelsInScene[levelNoForTesting].get();
    } else if (currentLevel >= 0 && currentLevel < static_cast<int>(levelTemplates.size())) {
        level = engine::instantiate(levelTemplates[currentLevel]);
    }
    if (!level) {
        engine::Log::error("GameManager: no level object for level " +
                           std::to_string(isTestingMode ? levelNoForTesting : currentLevel));
    } else {
        level->setActive(true);  // its LevelInfo wakes now and starts the environment load
        levelInfo = level->getComponent<LevelInfo>();
    }

    // Both marks start together, so time spent before this run, such as in the menu, is not added
    // to its play time.
    startTime = wholeGameSeconds();
    accountedUntil_ = startTime;
    // Falls back to 0 when the level has no LevelInfo or no checkpoint parent; otherwise each
    // direct child counts as one checkpoint.
    const int checkpoints = levelInfo && levelInfo->checkPoints ? levelInfo->checkPoints->childCount() : 0;
    // Raised last, so listeners find the vehicle, the level and the start time already in place.
    started_({isTestingMode ? levelNoForTesting : currentLevel, vehicle, currentMode, RunLives::kLives, checkpoints});
}

// The vehicle tells the run what happens to it; the checkpoints and resets are RunLives'.
void GameManager::listenToTheVehicle() {
    runSessions().events().connect<VehicleAtFinish>(*this, [this](const VehicleAtFinish&) {
        panels().showGameplay(false);
        MissionComplete();
    });
}

engine::Transform* GameManager::runCheckPoints() const { return levelInfo ? levelInfo->checkPoints.get() : nullptr; }

void GameManager::onDestroy() {
    // A duplicate's accountedUntil_ is still 0, so without this test it would add the whole game
    // clock to the stored total.
    if (claimed_) accountPlayTime();
}

void GameManager::CheckPointEnter(engine::GameObject* t) {
    required(getComponent<RunLives>(), "RunLives beside the GameManager").CheckPointEnter(t);
}

void GameManager::SkipCutScene() {
    if (levelInfo && levelInfo->cutSceneCamera) levelInfo->cutSceneCamera->gameObject().setActive(false);
    panels().showGameplay(true);
    // The scene is searched only on level 0. Elsewhere, or when no tutorial is found, control is
    // given at once.
    TutorialLevelController* tutorial =
        currentLevel == 0 ? engine::findObjectOfType<TutorialLevelController>() : nullptr;
    if (!tutorial) {
        GiveControl();
        return;
    }
    // The tutorial's opening dialog, which gives control when it is closed.
    tutorial->showOpeningDialog();
}

void GameManager::GiveControl() {
    // Several paths lead here, so the flag keeps the event to one per run. A run that is already
    // over gives no control.
    if (controlGiven_ || isGameOver) return;
    controlGiven_ = true;
    if (InputManager* input = InputManager::Instance()) input->driverHasControl = true;
    controlRaised_({isTestingMode ? levelNoForTesting : currentLevel});
}

// ---- completion -------------------------------------------------------------------------------------

void GameManager::MissionComplete() {
    // The finish event and the operation called by name can both arrive; only the first counts,
    // and a failed run can no longer be completed.
    if (isGameOver) return;
    GameObjectsContainer& objects = sceneObjects();
    platform::LookAtConstraint& lookAt = *objects.lookAtConstraint;
    // Source 0 is pointed at the car before the constraint is switched on, so it does not start on
    // an older target.
    lookAt.setSource(0, platform::ConstraintSource{&objects.playerCar->transform(), 1.0f});
    lookAt.constraintActive = true;
    lookAt.setEnabled(true);
    isGameOver = true;
    accountPlayTime();
    playRunSound(&SoundManager::levelCompleteClip);

    // The stored value counts open levels from 1 while currentLevel counts from 0. With 3 open,
    // finishing level 2 meets 2 >= 2 and stores 4; replaying level 1 changes nothing. With 19
    // open, level 18 raises it to 20, and the first test stops it there.
    int unlocked = PlayerPrefsHandler::UnlockedLevel();
    if (unlocked <= kLastLevel && currentLevel >= unlocked - 1) {
        ++unlocked;
        PlayerPrefsHandler::UnlockedLevel(unlocked);
    }
    // Reads the value after the step above: finishing level 12 with 13 open gives 14 and earns
    // achievement 6. Replaying an older level while the value is still 4 or 14 passes again, but a
    // claimed achievement is not earned twice.
    if (unlocked == 14 && !achievementClaimed(6))
        earnAchievement(6);
    else if (unlocked == 4 && !achievementClaimed(4))
        earnAchievement(4);

    cameraController->setEnabled(false);
    if (Music) Music->setActive(false);
    // A level without LevelInfo pays nothing, yet the run still completes.
    const int reward = levelInfo ? levelInfo->levelReward : 0;
    rewards().earn(reward);
    startRoutine(BlackImageON());
    completed_({currentLevel, reward});
}

// First half of the ending: the cut scene starts 1.5 seconds after the finish. Awaiting the second
// routine chains its 8 seconds on, so the completion panel comes about 9.5 seconds after the
// finish.
engine::Routine<> GameManager::BlackImageON() {
    co_await WaitForSeconds(1.5f);
    setActiveAt(Monster, currentVehicle, true);
    if (cutscene) cutscene->setActive(true);
    co_await LevelCompleteRoutine();
}

engine::Routine<> GameManager::LevelCompleteRoutine() {
    co_await WaitForSeconds(8.0f);
    panels().showCompletion();
    if (RateUsPrompt* rate = getComponent<RateUsPrompt>()) rate->offer(currentLevel);
    if (blackimage) blackimage->setActive(false);
    // Hidden only now, because the cut scene may still show the vehicle until the panel is up.
    vehicleObj->setActive(false);
    if (cutscene) cutscene->setActive(false);
    // Runs last, so the coins count up on a panel that is already showing.
    co_await rewards().countUp();
}

// ---- failure ----------------------------------------------------------------------------------------

void GameManager::MissionFail(int reason) {
    // Every cause fails the same way; listeners learn which it was.
    if (isGameOver) return;
    accountPlayTime();
    rewards().showFailure();
    // Set before the routine starts and the event goes out, so a listener that calls MissionFail
    // or MissionComplete in response is turned away.
    isGameOver = true;
    panels().showGameplay(false);
    cameraController->setEnabled(false);
    startRoutine(LevelFailRoutine());
    failed_({currentLevel, reason});
}

// Holds the failure panel back for a second after the run is lost, with the vehicle in view until
// then.
engine::Routine<> GameManager::LevelFailRoutine() {
    co_await WaitForSeconds(oneSecondWait);
    playRunSound(&SoundManager::coinsCounting);
    panels().showFailure();
    vehicleObj->setActive(false);
}

// Adds the seconds since the last accounting, so that the end of a run and the destroy after it do not
// count the same seconds twice.
void GameManager::accountPlayTime() {
    const int now = wholeGameSeconds();
    // With accountedUntil_ at 100, a finish at 160 adds 60 and a destroy at 165 adds only 5. The
    // saturating sum stays at the largest int instead of wrapping to a negative total.
    const int t = engine::saturatingAdd(PlayerPrefs::getInt("GameTime", 0), now - accountedUntil_);
    accountedUntil_ = now;
    PlayerPrefs::setInt("GameTime", t);
    // Thresholds in total seconds over all runs, 10 and 20 minutes. Both are tested each time, so
    // one long run can earn the two together, and claimed ones are skipped.
    if (t >= 600) earnAchievement(1);
    if (t >= 1200) earnAchievement(3);
}

// ---- leaving ----------------------------------------------------------------------------------------

void GameManager::leaveTo(const char* scene) {
    // A pause or slow motion must not follow the player into the next scene.
    if (GameStateHandler* state = GameStateHandler::Instance()) state->IsTimeScalePaused(false);
    // Set even after the state handler has lifted its pause, since that handler may be absent. The
    // physics step is restored with it.
    Time::setTimeScale(1);
    Time::setFixedDeltaTime(kNormalStep);
    engine::Engine::current().scenes().loadScene(scene);
    playRunSound(&SoundManager::buttonClickClip);
    left_({currentLevel, scene});
}

void GameManager::Home() { leaveTo("menu"); }

void GameManager::GoToGarage() {
    // Must be set before Home starts the menu load, as the menu reads it to decide whether to open
    // the showroom.
    GP_To_Garage = true;
    Home();
}

void GameManager::Restart() { leaveTo("GamePlay"); }

void GameManager::Next() {
    // From level 18 the player moves on to 19; on 19 the number stays, so Next loads the last
    // level again.
    if (currentLevel <= kLastLevel - 1) {
        ++currentLevel;
        database().SetCurrentLevel(currentLevel);
        // The new scene's manager takes its level from the run session, so the choice is written
        // there as well as to the database.
        runSessions().next().level = currentLevel;
    }
    leaveTo("GamePlay");
}

}  // namespace game
