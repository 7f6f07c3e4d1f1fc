#include "play/GameManager.h"

#include <string>

#include "core/Required.h"
#include "core/RunEvents.h"
#include "core/SoundManager.h"
#include "data/CoinLedger.h"
#include "data/DatabaseManager.h"
#include "data/PlayerPrefsHandler.h"
#include "data/RatePrompt.h"
#include "data/RunSession.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Time.h"
#include "engine/math/Saturating.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Find.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/LevelInfo.h"
#include "play/TimeManager.h"
#include "play/UiObjectsContainer.h"
#include "play/course/CheckpointTrigger.h"
#include "play/tutorial/TutorialLevelController.h"
#include "vehicle/CarController.h"
#include "vehicle/InputManager.h"
#include "vehicle/VehicleEvents.h"

namespace game {

using engine::PlayerPrefs;
using engine::Time;
using engine::WaitForSeconds;

namespace {

constexpr int kLastLevel = 19;
constexpr int kFireButtonLevels = 0x300C;  // bits 2, 3, 12 and 13
constexpr float kNormalStep = 0.02f;

void setActiveAt(const std::vector<engine::Ref<engine::GameObject>>& list, int index, bool active) {
    if (index < 0 || index >= static_cast<int>(list.size()) || !list[index]) return;
    list[index]->setActive(active);
}

void playSound(std::shared_ptr<engine::AudioClip> SoundManager::*clip) {
    // The sound manager stands in the launch scene; a gameplay scene opened on its own plays nothing.
    if (SoundManager* s = SoundManager::Instance()) s->PlayOneShotClip(s->*clip);
}

void stopSound() {
    if (SoundManager* s = SoundManager::Instance()) s->StopOneShotClip();
}

bool unclaimed(int achievement) {
    return PlayerPrefs::getInt(indexedKey("Achievement", achievement, "Claimed"), 0) == 0;
}

void makeAvailable(int achievement) { PlayerPrefs::setInt(indexedKey("Achievement", achievement, "Available"), 1); }

void showNumber(const engine::Ref<engine::ui::Text>& text, int value) { text->setText(std::to_string(value)); }

// Count-up in at most 50 steps: a reward below 50 counts in ones.
struct CountSteps {
    int n;
    int d;
};
CountSteps countSteps(int total) { return total <= 49 ? CountSteps{total, 1} : CountSteps{50, total / 50}; }

int wholeGameSeconds() { return static_cast<int>(Time::timeAsDouble()); }

// The process-wide store wrapper stands in the launch scene.
DatabaseManager& database() { return required(instanceOf(DatabaseManager::instance), "DatabaseManager"); }

GameStateHandler& runState() { return required(GameStateHandler::Instance(), "GameStateHandler"); }
UiObjectsContainer& uiObjects() { return required(UiObjectsContainer::Instance(), "UiObjectsContainer"); }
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
        .field("gameplayPanel", &G::gameplayPanel)
        .field("pausePanel", &G::pausePanel)
        .field("missionCompletePanel", &G::missionCompletePanel)
        .field("missionFailPanel", &G::missionFailPanel)
        .field("RateUsPanel", &G::RateUsPanel)
        .field("RateStars", &G::RateStars)
        .field("RateButton", &G::RateButton)
        .field("blackimage", &G::blackimage)
        .field("cutscene", &G::cutscene)
        .field("Music", &G::Music)
        .field("assetsAreaLoading", &G::assetsAreaLoading)
        .field("shootBtn", &G::shootBtn)
        .field("missileBtn", &G::missileBtn)
        .field("cameraController", &G::cameraController)
        .field("timerText", &G::timerText)
        .field("coinsTextGameplay", &G::coinsTextGameplay)
        .field("coinsTextGameover", &G::coinsTextGameover)
        .field("levelCompleteRewardText", &G::levelCompleteRewardText)
        .field("coinsTextGameComplete", &G::coinsTextGameComplete)
        .field("totalRewardTextGameComplete", &G::totalRewardTextGameComplete)
        .field("livesCounterText", &G::livesCounterText)
        .field("Nosbar", &G::Nosbar)
        .field("NosbarText", &G::NosbarText)
        .field("timeLeft", &G::timeLeft)
        .field("colonText", &G::colonText)
        .op("SkipCutScene", &G::SkipCutScene)
        .op("MissionComplete", &G::MissionComplete)
        .op("MissionFail", &G::MissionFail)
        .op("TwoxRewardCallBack", &G::TwoxRewardCallBack)
        .op("Home", &G::Home)
        .op("GoToGarage", &G::GoToGarage)
        .op("Restart", &G::Restart)
        .op("Next", &G::Next)
        .op("ResetCar", &G::ResetCar)
        .op("ResetCarAfter", &G::ResetCarAfter)
        .op("CheckPointEnter", &G::CheckPointEnter)
        .op("GroundCrash", &G::GroundCrash)
        .op("Pause", &G::Pause)
        .op("Resume", &G::Resume)
        .op("RateUsButtonEvent", &G::RateUsButtonEvent)
        .op("RateLink", &G::RateLink)
        .op("CloseRate", &G::CloseRate)
        .op("GunPickedUp", &G::GunPickedUp)
        .op("StarPickedUp", &G::StarPickedUp)
        .op("EnemyKilled", &G::EnemyKilled)
        .op("EnableObjectsAfterShooting", &G::EnableObjectsAfterShooting)
        .op("DecreaseDownForce", &G::DecreaseDownForce)
        .op("ResetDownForce", &G::ResetDownForce)
        .op("ChangeCamera", &G::ChangeCamera)
        .op("OpenStore", &G::OpenStore)
        .op("ShootMissileButtonWithAdClicked", &G::ShootMissileButtonWithAdClicked)
        .op("WatchVideoToGetMissiles", &G::WatchVideoToGetMissiles)
        .op("WatchVideoToGetMissilesCallBack", &G::WatchVideoToGetMissilesCallBack)
        .op("BackFromWatchVideoToGetMissiles", &G::BackFromWatchVideoToGetMissiles)
        .op("StartCountdown", &G::StartCountdown);
}

// ---- creation ---------------------------------------------------------------------------------------

void GameManager::awake() {
    if (!claimInstance(instance, *this)) return;
    claimed_ = true;
    listenToTheVehicle();
    Time::setTimeScale(1);
    GP_To_Garage = false;

    const RunSession& run = runSessions().start();
    currentLevel = run.level();
    currentVehicle = run.vehicle();
    setActiveAt(Monster, currentVehicle, true);
    currentMode = run.mode();
    showNumber(coinsTextGameplay, run.coins().balance());

    const int vehicle = isTestingMode ? vehicleNoTesting : currentVehicle;
    if (vehicle >= 0 && vehicle < static_cast<int>(vehicleTemplates.size())) {
        engine::GameObject* spawned = engine::instantiate(vehicleTemplates[vehicle]);
        // A scene that leaves the player vehicle to the template drives the spawned one.
        if (!vehicleObj && spawned) vehicleObj = spawned;
        GameObjectsContainer* objects = GameObjectsContainer::Instance();
        if (objects && !objects->playerCar && vehicleObj)
            objects->playerCar = vehicleObj->getComponent<platform::VehicleController>();
        // The action cameras look at the vehicle unless the scene names another target.
        if (objects && !objects->targetForActionCamera && vehicleObj) objects->targetForActionCamera = vehicleObj;
    } else {
        engine::Log::error("GameManager: no vehicle template for vehicle " + std::to_string(vehicle));
    }

    // Only the shooting levels (2, 3, 12, 13) start with the fire buttons.
    const bool fireButtons = currentLevel >= 0 && currentLevel <= 13 && ((kFireButtonLevels >> currentLevel) & 1);
    if (!fireButtons) {
        if (shootBtn) shootBtn->setActive(false);
        if (missileBtn) missileBtn->setActive(false);
    }

    engine::GameObject* level = nullptr;
    if (isTestingMode) {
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

    startTime = wholeGameSeconds();
    accountedUntil_ = startTime;
    if (levelInfo) lastSavedPos = levelInfo->vehiclePos;
    const int checkpoints = levelInfo && levelInfo->checkPoints ? levelInfo->checkPoints->childCount() : 0;
    started_({isTestingMode ? levelNoForTesting : currentLevel, vehicle, currentMode, livesCounter, checkpoints});
}

// The vehicle tells the run what happens to it.
void GameManager::listenToTheVehicle() {
    RunEvent<VehicleAtCheckpoint>::connect(*this, [this](const VehicleAtCheckpoint& e) {
        const auto* checkpoint = e.volume ? e.volume->getComponent<CheckpointTrigger>() : nullptr;
        if (checkpoint && checkpoint->targetPos) lastSavedPos = checkpoint->targetPos;
    });
    RunEvent<VehicleAtFinish>::connect(*this, [this](const VehicleAtFinish&) {
        gameplayPanel->setActive(false);
        MissionComplete();
    });
    RunEvent<VehicleResetAsked>::connect(*this, [this](const VehicleResetAsked& e) { ResetCar(e.reason); });
}

engine::Transform* GameManager::runCheckPoints() const { return levelInfo ? levelInfo->checkPoints.get() : nullptr; }

void GameManager::onDestroy() {
    if (!claimed_) return;
    accountPlayTime();
    // A player who leaves during the finish or the count-up still gets the reward the finish earned.
    if (rewardDue_) creditLevelReward();
}

void GameManager::SkipCutScene() {
    if (levelInfo && levelInfo->cutSceneCamera) levelInfo->cutSceneCamera->gameObject().setActive(false);
    gameplayPanel->setActive(true);
    TutorialLevelController* tutorial =
        currentLevel == 0 ? engine::findObjectOfType<TutorialLevelController>() : nullptr;
    if (!tutorial) {
        GiveControl();
        return;
    }
    // The tutorial's first hints, and the screen that closes them (and gives control).
    const engine::Ref<engine::GameObject>* hints[] = {
        &tutorial->raceTapHere, &uiObjects().bulletGlowImage, &tutorial->brakeTapHere,  &tutorial->rightTapHere,
        &tutorial->leftTapHere, &tutorial->resetTapHere,      &tutorial->continueScreen};
    for (const auto* hint : hints) required(hint->get(), "tutorial hint").setActive(true);
}

void GameManager::GiveControl() {
    if (controlGiven_ || isGameOver) return;
    controlGiven_ = true;
    if (InputManager* input = InputManager::Instance()) input->driverHasControl = true;
    controlRaised_({isTestingMode ? levelNoForTesting : currentLevel});
}

// ---- completion -------------------------------------------------------------------------------------

void GameManager::MissionComplete() {
    if (isGameOver) return;
    GameObjectsContainer& objects = sceneObjects();
    platform::LookAtConstraint& lookAt = *objects.lookAtConstraint;
    lookAt.setSource(0, platform::ConstraintSource{&objects.playerCar->transform(), 1.0f});
    lookAt.constraintActive = true;
    lookAt.setEnabled(true);
    isGameOver = true;
    accountPlayTime();
    playSound(&SoundManager::levelCompleteClip);
    stopCountdown();

    int unlocked = PlayerPrefsHandler::UnlockedLevel();
    if (unlocked <= kLastLevel && currentLevel >= unlocked - 1) {
        ++unlocked;
        PlayerPrefsHandler::UnlockedLevel(unlocked);
    }
    if (unlocked == 14 && unclaimed(6))
        makeAvailable(6);
    else if (unlocked == 4 && unclaimed(4))
        makeAvailable(4);

    cameraController->setEnabled(false);
    if (Music) Music->setActive(false);
    rewardDue_ = true;
    dueReward_ = levelInfo ? levelInfo->levelReward : 0;
    startRoutine(BlackImageON());
    completed_({currentLevel, dueReward_});
}

engine::Routine<> GameManager::BlackImageON() {
    co_await WaitForSeconds(1.5f);
    setActiveAt(Monster, currentVehicle, true);
    if (cutscene) cutscene->setActive(true);
    co_await LevelCompleteRoutine();
}

engine::Routine<> GameManager::LevelCompleteRoutine() {
    co_await WaitForSeconds(8.0f);
    gameplayPanel->setActive(false);
    missionCompletePanel->setActive(true);
    // Not on the tutorial's finish; at most once a session and never once answered (data/RatePrompt).
    if (currentLevel != 0 && ratePrompt::mayAsk()) {
        RateUsPanel->setActive(true);
        ratePrompt::asked();
    }
    if (blackimage) blackimage->setActive(false);
    vehicleObj->setActive(false);
    if (cutscene) cutscene->setActive(false);

    levelReward = dueReward_;
    const int r = levelReward;
    CountSteps steps = countSteps(r);
    playSound(&SoundManager::coinsCounting);
    for (int i = 0, shown = 0; i < steps.n; ++i) {
        shown += steps.d;
        showNumber(levelCompleteRewardText, shown);
        co_await WaitForSeconds(shortWait);
    }
    showNumber(levelCompleteRewardText, r);
    stopSound();

    // Credited before the balance counts up, so that leaving now or a double reward meanwhile loses nothing.
    const int c = creditLevelReward();
    steps = countSteps(c);
    playSound(&SoundManager::coinsCounting);
    for (int i = 0, shown = 0; i < steps.n; ++i) {
        shown += steps.d;
        showNumber(coinsTextGameComplete, shown);
        co_await WaitForSeconds(shortWait);
    }
    showNumber(coinsTextGameComplete, c);
    showNumber(totalRewardTextGameComplete, r);
}

int GameManager::creditLevelReward() {
    rewardDue_ = false;
    const int r = dueReward_;
    levelEarning = r;
    if (unclaimed(5)) {
        const int earnings = engine::saturatingAdd(PlayerPrefs::getInt("GameEarnings", 0), r);
        PlayerPrefs::setInt("GameEarnings", earnings);
        if (earnings >= 50000) makeAvailable(5);
    }
    return coinLedger().credit(r, CoinReason::LevelReward);
}

void GameManager::TwoxRewardCallBack() {
    levelCompleteRewardText->setText(" " + std::to_string(2 * levelReward));
    coinLedger().credit(levelReward, CoinReason::DoubleReward);
}

// ---- failure ----------------------------------------------------------------------------------------

void GameManager::MissionFail(int reason) {
    // Every cause fails the same way; listeners learn which it was.
    if (isGameOver) return;
    accountPlayTime();
    coinsTextGameover->setText("Coins: " + std::to_string(coinLedger().balance()));
    isGameOver = true;
    gameplayPanel->setActive(false);
    stopCountdown();
    if (unclaimed(5) && PlayerPrefs::getInt("GameEarnings", 0) >= 50000) makeAvailable(5);
    cameraController->setEnabled(false);
    startRoutine(LevelFailRoutine());
    failed_({currentLevel, reason});
}

engine::Routine<> GameManager::LevelFailRoutine() {
    co_await WaitForSeconds(oneSecondWait);
    playSound(&SoundManager::coinsCounting);
    missionFailPanel->setActive(true);
    vehicleObj->setActive(false);
}

// Adds the seconds since the last accounting, so that the end of a run and the destroy after it do not
// count the same seconds twice.
void GameManager::accountPlayTime() {
    const int now = wholeGameSeconds();
    const int t = engine::saturatingAdd(PlayerPrefs::getInt("GameTime", 0), now - accountedUntil_);
    accountedUntil_ = now;
    PlayerPrefs::setInt("GameTime", t);
    if (t >= 600 && unclaimed(1)) makeAvailable(1);
    if (t >= 1200 && unclaimed(3)) makeAvailable(3);
}

// ---- leaving ----------------------------------------------------------------------------------------

void GameManager::leaveTo(const char* scene) {
    // A pause or slow motion must not follow the player into the next scene.
    if (GameStateHandler* state = GameStateHandler::Instance()) state->IsTimeScalePaused(false);
    Time::setTimeScale(1);
    Time::setFixedDeltaTime(kNormalStep);
    engine::Engine::current().scenes().loadScene(scene);
    playSound(&SoundManager::buttonClickClip);
    left_({currentLevel, scene});
}

void GameManager::Home() { leaveTo("menu"); }

void GameManager::GoToGarage() {
    GP_To_Garage = true;
    Home();
}

void GameManager::Restart() { leaveTo("GamePlay"); }

void GameManager::Next() {
    if (currentLevel <= kLastLevel - 1) {
        ++currentLevel;
        database().SetCurrentLevel(currentLevel);
        runSessions().next().level = currentLevel;
    }
    leaveTo("GamePlay");
}

// ---- lives and resets -------------------------------------------------------------------------------

engine::Rigidbody& GameManager::vehicleBody() const {
    return required(vehicleObj->getComponent<engine::Rigidbody>(), "Rigidbody on the player vehicle");
}

// The body of the vehicle physics component under the controller that the level bound at initialisation.
engine::Rigidbody& GameManager::carBody() const {
    auto& physics = required(carController->getComponent<platform::VehicleController>(), "VehicleController");
    return required(physics.rigidbody(), "Rigidbody of the vehicle physics component");
}

void GameManager::ResetCar(int i) {
    // A reset ends a running crash fade: the fall it was for is paid once, by this reset.
    crashFade_.stop();
    if (livesCounter <= 0) {
        if (i != 0) MissionFail(i);
        return;
    }
    engine::Rigidbody& body = carBody();
    body.setVelocity(engine::Vec3(0));  // before it turns kinematic, which ignores writes
    body.isKinematic = true;
    vehicleTransform->setPosition(lastSavedPos->position());
    vehicleTransform->setRotation(lastSavedPos->rotation());
    platform::GrayscaleFilter& gray = *sceneObjects().cameraGrayScale;
    gray.fade = 0;
    gray.setEnabled(false);
    --livesCounter;
    livesCounterText->setText(livesCounter == 0 ? "Ad. +1" : std::to_string(livesCounter));
    invoke("ResetCarAfter", 0.2f);
    reset_({livesCounter, i != 0});
}

void GameManager::ResetCarAfter() {
    carBody().isKinematic = false;
    required(Instance(), "GameManager").gameplayPanel->setActive(true);
}

void GameManager::CheckPointEnter(engine::GameObject* t) {
    if (t) lastSavedPos = &t->transform();
}

void GameManager::GroundCrash() {
    // One crash, one reset: a second crash during the fade would otherwise cost a second life.
    if (crashFade_.isRunning()) return;
    platform::GrayscaleFilter& gray = *sceneObjects().cameraGrayScale;
    gray.setEnabled(true);
    gray.fade = 0;
    crashFade_ = startRoutine(CrashFade());
}

// The screen turns gray over about a second of game time, then slow motion and a forced reset.
engine::Routine<> GameManager::CrashFade() {
    for (;;) {
        co_await WaitForSeconds(Time::deltaTime());
        platform::GrayscaleFilter& gray = *sceneObjects().cameraGrayScale;
        if (gray.fade < 1) {
            gray.fade += Time::deltaTime();
            continue;
        }
        required(TimeManager::Instance(), "TimeManager").DoSlowmotion();
        ResetCar(1);
        co_return;
    }
}

// ---- pause ------------------------------------------------------------------------------------------

void GameManager::Pause() {
    Time::setTimeScale(0);
    // Holds the pause against the slow-motion recovery, which would otherwise lift it within 2 seconds.
    runState().IsTimeScalePaused(true);
    pausePanel->setActive(true);
    gameplayPanel->setActive(false);
    if (vehicleObj->activeSelf()) velocity = vehicleBody().velocity();  // a second Pause keeps the first
    vehicleObj->setActive(false);
    playSound(&SoundManager::buttonClickClip);
    if (currentLevel == 0) uiObjects().pauseManueTutorial->setActive(true);
}

void GameManager::Resume() {
    Time::setTimeScale(1);
    runState().IsTimeScalePaused(false);
    pausePanel->setActive(false);
    gameplayPanel->setActive(true);
    playSound(&SoundManager::buttonClickClip);
    vehicleObj->setActive(true);
    vehicleBody().setVelocity(velocity);
}

// ---- rate prompt ------------------------------------------------------------------------------------

void GameManager::RateUsButtonEvent(int ratenum) {
    if (ratenum < 1 || ratenum > 5) return;
    for (int k = 0; k < static_cast<int>(RateStars.size()); ++k) {
        if (RateStars[k]) RateStars[k]->gameObject().setActive(k < ratenum);
    }
    if (ratenum <= 3)
        invoke("CloseRate", 1.0f);
    else
        RateButton->setActive(true);
}

void GameManager::RateLink() {
    ratePrompt::answered();
    engine::Application& app = engine::Engine::current().application();
    app.openURL("market://details?id=" + app.identifier());
    RateUsPanel->setActive(false);
}

// Closed, or a low rating given: the player answered, and is not asked again.
void GameManager::CloseRate() {
    ratePrompt::answered();
    RateUsPanel->setActive(false);
}

// ---- pickups and shooting ---------------------------------------------------------------------------

void GameManager::GunPickedUp() {
    shootBtn->setActive(true);
    missileBtn->setActive(true);
}

void GameManager::StarPickedUp(int value) {
    showNumber(coinsTextGameplay, coinLedger().credit(value, CoinReason::Star));
}

void GameManager::EnemyKilled() {
    GameStateHandler& state = runState();
    state.EnemiesToKill(state.EnemiesToKill() - 1);
    state.EnemiesKilled(state.EnemiesKilled() + 1);
    showNumber(uiObjects().toKillText, state.EnemiesToKill());
}

void GameManager::EnableObjectsAfterShooting() {
    GameObjectsContainer& objects = sceneObjects();
    objects.playerMainCameraScript->smoothFollow.followVelocity = true;
    objects.playerCar->viewState = platform::ViewState::Normal;
    for (const auto& o : uiObjects().objectsToDisableInShootingMode) {
        if (o) o->setActive(true);
    }
}

void GameManager::DecreaseDownForce() { sceneObjects().playerCar->downforce = 2; }
void GameManager::ResetDownForce() { sceneObjects().playerCar->downforce = 50; }
void GameManager::ChangeCamera() { cameraController->nextCameraMode(); }
void GameManager::OpenStore() {
    // The store lives in the menus, above the run: found by what it offers.
    if (auto* store = engine::findObjectOfType<VideoStoreTarget>()) store->OpenWatchVideoStore();
}

void GameManager::ShootMissileButtonWithAdClicked() { Time::setTimeScale(0); }
void GameManager::WatchVideoToGetMissiles() {}
void GameManager::WatchVideoToGetMissilesCallBack() { invoke("BackFromWatchVideoToGetMissiles", 2.0f); }
void GameManager::BackFromWatchVideoToGetMissiles() {}

// ---- countdown --------------------------------------------------------------------------------------

void GameManager::StartCountdown() {
    stopCountdown();
    countdown_ = startRoutine(Countdown());
}

void GameManager::stopCountdown() { countdown_.stop(); }

void GameManager::showCountdown() {
    timerText->setText(std::to_string(timeLeft / 60) + colonText + std::to_string(timeLeft % 60));
}

engine::Routine<> GameManager::Countdown() {
    co_await engine::NextFrame();
    showCountdown();
    co_await WaitForSeconds(oneSecondWait);
    while (timeLeft > 0) {
        showCountdown();
        co_await WaitForSeconds(oneSecondWait);
        --timeLeft;
    }
    if (!isGameOver) MissionFail(0);
}

}  // namespace game
