// Operations during a run: lives and resets, pause, the rate prompt, pickups and the countdown.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "data/PlayerPrefsHandler.h"
#include "engine/base/Application.h"
#include "engine/frame/Time.h"
#include "engine/physics/Rigidbody.h"
#include "fixtures/run/RunScene.h"
#include "play/GameObjectsContainer.h"
#include "play/GameStateHandler.h"
#include "play/LevelInfo.h"

using namespace engine;
using namespace game;

namespace {

// The helpers look their object up on each call instead of keeping it, so a test that opens
// several runs in a loop reads the body and the filter of the current one.
class RunInRunTest : public runtest::RunScene {
protected:
    // Opens the run and lets the environment load, so the vehicle is placed and bound.
    GameManager& openPlaced(int level = 1) {
        GameManager& g = open(level);
        // vehicleTransform serves as the sign that placing is over. A test that moves the vehicle
        // or reads its body sooner would race with the environment load, which sets the position
        // itself.
        until([&] { return bool(g.vehicleTransform); }, 10);
        return g;
    }
    static Rigidbody& body() { return *at("Vehicle").getComponent<Rigidbody>(); }
    static platform::GrayscaleFilter& gray() { return *GameObjectsContainer::Instance()->cameraGrayScale; }
};

}  // namespace

// Each cause gets its own run. Three resets spend the three lives whatever the cause. The fourth
// finds none left and moves nothing, and there the cause decides: a voluntary one leaves the run
// going, a forced one ends it.
TEST_F(RunInRunTest, ResetsUseLivesAndTheFourthDependsOnItsCause) {
    struct Case {
        int cause;  // 0 voluntary, 1 forced (water, crash)
        bool fails;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        GameManager& g = openPlaced();
        Transform& vehicle = at("Vehicle").transform();
        std::vector<std::string> shownLives;
        for (int i = 0; i < 3; ++i) {
            // Moved away before every reset, so that finding the vehicle at lastSavedPos proves
            // this reset put it there. Otherwise the second and third passes would compare a
            // vehicle that had never left.
            vehicle.setPosition({100, 0, 100});
            game::role<game::RunLives>(g).ResetCar(c.cause);
            EXPECT_EQ(vehicle.position(), game::role<game::RunLives>(g).lastSavedPos->position());
            shownLives.push_back(text("Canvas/Gameplay/Lives"));
        }
        // The label follows the counter from 3 down to 2 and 1. At zero it shows the offer of
        // another life instead of "0", and the refused fourth reset leaves that text in place.
        EXPECT_EQ(shownLives, (std::vector<std::string>{"2", "1", "Ad. +1"}));
        vehicle.setPosition({100, 0, 100});
        game::role<game::RunLives>(g).ResetCar(c.cause);
        EXPECT_EQ(vehicle.position(), Vec3(100, 0, 100)) << "no life left: the vehicle stays";
        EXPECT_EQ(text("Canvas/Gameplay/Lives"), "Ad. +1");
        EXPECT_EQ(game::role<game::RunLives>(g).livesCounter, 0);
        EXPECT_EQ(g.isGameOver, c.fails) << "cause " << c.cause;
    }
}

// Passing a checkpoint replaces the place a reset returns to, so the expected position is that of
// the CP0 pose and no longer the start of the level.
TEST_F(RunInRunTest, ResetGoesToTheLastCheckpointAndBringsBackTheControls) {
    GameManager& g = openPlaced();
    g.CheckPointEnter(&at("RunLevel(Clone)/CheckPoints/CP0/Pose"));
    // Hidden by hand, so that only the reset can be what shows it again.
    at("Canvas/Gameplay").setActive(false);
    game::role<game::RunLives>(g).ResetCar(0);
    EXPECT_EQ(at("Vehicle").transform().position(), Vec3(40, 1, 5));
    seconds(0.1f);
    EXPECT_FALSE(shown("Canvas/Gameplay"));
    // The two checks stand at 0.1 and 0.25 seconds after the reset, on either side of the moment
    // the controls return. The vehicle itself has already moved before any time passes.
    seconds(0.15f);
    EXPECT_TRUE(shown("Canvas/Gameplay"));
}

TEST_F(RunInRunTest, ResetStopsTheVehicleAndReleasesItAfterAFifthOfASecond) {
    GameManager& g = openPlaced();
    body().setVelocity({0, 0, 12});
    gray().setEnabled(true);
    // Imitates a crash fade caught halfway. The reset has to clear both the enabled flag and the
    // fade amount, or the next crash would start from a picture that is already partly gray.
    gray().fade = 0.7f;
    game::role<game::RunLives>(g).ResetCar(1);
    EXPECT_TRUE(body().isKinematic);
    EXPECT_EQ(body().velocity(), Vec3(0));
    EXPECT_FALSE(gray().enabled());
    EXPECT_EQ(gray().fade, 0.0f);
    // Just past the fifth of a second. The velocity of 12 from before the reset must not come back
    // on release, unlike after a pause, where Resume restores it.
    seconds(0.25f);
    EXPECT_FALSE(body().isKinematic);
    EXPECT_EQ(body().velocity(), Vec3(0)) << "starts again from a standstill";
}

// The order matters here: the fade runs first, at about half after half a second, with all three
// lives still there. Only after it come the loss of a life, the move to the saved position and the
// slow motion.
TEST_F(RunInRunTest, CrashFadesToGrayThenSlowsAndResetsOnce) {
    GameManager& g = openPlaced();
    at("Vehicle").transform().setPosition({100, 0, 100});
    game::role<game::RunLives>(g).GroundCrash();
    EXPECT_TRUE(gray().enabled());
    seconds(0.5f);
    EXPECT_NEAR(gray().fade, 0.5f, 0.05f);
    EXPECT_EQ(game::role<game::RunLives>(g).livesCounter, 3);
    game::role<game::RunLives>(g).GroundCrash();  // a second crash during the fade is the same crash
    // Stops as soon as the life is gone, so the checks below see the moment of the reset, while
    // the time scale is still close to its lowest and has not recovered.
    until([&] { return game::role<game::RunLives>(g).livesCounter < 3; }, 120);
    EXPECT_TRUE(GameStateHandler::Instance()->IsInSlowMotionEffect());
    EXPECT_LT(Time::timeScale(), 0.2f);
    EXPECT_EQ(at("Vehicle").transform().position(), game::role<game::RunLives>(g).lastSavedPos->position());
    EXPECT_FALSE(gray().enabled());
    // Leaves time for a second reset to show. Had the second GroundCrash counted as a crash of its
    // own, the counter would stand at 1 here.
    seconds(3);
    EXPECT_EQ(game::role<game::RunLives>(g).livesCounter, 2);
}

TEST_F(RunInRunTest, PauseKeepsTheVelocity) {
    GameManager& g = openPlaced();
    body().setVelocity({0, 0, 8});
    frames(2);
    // Taken after two frames of motion, so the vehicle is known to be moving when the pause
    // begins.
    const Vec3 before = at("Vehicle").transform().position();
    game::role<game::RunPanels>(g).Pause();
    seconds(1);
    EXPECT_EQ(at("Vehicle").transform().position(), before);
    game::role<game::RunPanels>(g).Resume();
    EXPECT_NEAR(body().velocity().z, 8, 1e-3);
    seconds(0.5f);
    // Half a second at 8 units a second is 4 units from the paused position. The tolerance of 0.2
    // leaves room for about one frame of travel, which is 0.13 at 60 frames a second.
    EXPECT_NEAR(at("Vehicle").transform().position().z - before.z, 4, 0.2);
}

TEST_F(RunInRunTest, PauseHoldsAgainstSlowMotionRecoveryUntilResume) {
    GameManager& g = openPlaced(0);
    game::role<game::RunPanels>(g).Pause();
    EXPECT_TRUE(shown("Canvas/Pause"));
    EXPECT_TRUE(shown("Canvas/Pause/Tutorial")) << "tutorial level";
    EXPECT_FALSE(shown("Canvas/Gameplay"));
    EXPECT_FALSE(shown("Vehicle"));
    // Long enough for a slow motion recovery to raise the time scale if it did not respect the
    // pause. The scale must still be exactly zero, and only Resume brings it back to one.
    seconds(3);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(GameStateHandler::Instance()->IsTimeScalePaused());
    game::role<game::RunPanels>(g).Resume();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(GameStateHandler::Instance()->IsTimeScalePaused());
    EXPECT_FALSE(shown("Canvas/Pause"));
    EXPECT_TRUE(shown("Canvas/Gameplay"));
    EXPECT_TRUE(shown("Vehicle"));
}

TEST_F(RunInRunTest, RatingLightsStarsThenClosesOrOffersTheStore) {
    struct Case {
        int rating;
        int lit;
        bool button;
        bool closesAfterOneSecond;
    };
    // Ratings 1 to 3 light that many stars and close the card by themselves. Ratings 4 and 5 show
    // the store button and keep the card open. The values just outside the range, 0 and 6, light
    // nothing, show no button and close nothing.
    const Case cases[] = {{3, 3, false, true}, {1, 1, false, true},  {4, 4, true, false},
                          {5, 5, true, false}, {0, 0, false, false}, {6, 0, false, false}};
    for (const Case& c : cases) {
        GameManager& g = openPlaced();
        at("Canvas/Rate").setActive(true);
        game::role<game::RateUsPrompt>(g).RateUsButtonEvent(c.rating);
        int lit = 0;
        for (int k = 0; k < 5; ++k) lit += shown("Canvas/Rate/Star" + std::to_string(k)) ? 1 : 0;
        EXPECT_EQ(lit, c.lit) << "rating " << c.rating;
        EXPECT_EQ(shown("Canvas/Rate/RateButton"), c.button) << "rating " << c.rating;
        // The checks at 0.9 and 1.1 seconds enclose the one-second delay, so closing at once fails
        // as surely as not closing at all.
        seconds(0.9f);
        EXPECT_TRUE(shown("Canvas/Rate"));
        seconds(0.2f);
        EXPECT_EQ(shown("Canvas/Rate"), !c.closesAfterOneSecond) << "rating " << c.rating;
    }
}

TEST_F(RunInRunTest, RateLinkOpensTheStorePageOnce) {
    GameManager& g = openPlaced();
    at("Canvas/Rate").setActive(true);
    game::role<game::RateUsPrompt>(g).RateLink();
    EXPECT_EQ(PlayerPrefs::getInt("RateDone", 0), 1);
    EXPECT_FALSE(shown("Canvas/Rate"));
    const Application& app = engine().application();
    // Comparing the whole list also proves that the page was opened a single time.
    EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{"market://details?id=" + app.identifier()}));
}

TEST_F(RunInRunTest, AStarOnTheLargestBalanceKeepsIt) {
    GameManager& g = openPlaced(0);
    // Adding 100 to a balance 50 below the limit would pass it by 50. The sum has to stop at the
    // limit, since a wrapped int would turn the balance negative.
    PlayerPrefsHandler::Coins(std::numeric_limits<int>::max() - 50);
    game::role<game::RunRewards>(g).StarPickedUp(100);
    EXPECT_EQ(PlayerPrefsHandler::Coins(), std::numeric_limits<int>::max());
    EXPECT_EQ(text("Canvas/Gameplay/Coins"), std::to_string(std::numeric_limits<int>::max()));
}

TEST_F(RunInRunTest, PickupsAndTargetsUpdateBalanceAndCounters) {
    GameManager& g = openPlaced(0);
    EXPECT_EQ(text("Canvas/Gameplay/ToKill"), "3");
    game::role<game::RunRewards>(g).StarPickedUp(100);
    EXPECT_EQ(PlayerPrefsHandler::Coins(), 1100) << "fresh install: 1000 through the facade";
    EXPECT_EQ(text("Canvas/Gameplay/Coins"), "1100");
    game::role<game::ShootingMode>(g).EnemyKilled();
    EXPECT_EQ(GameStateHandler::Instance()->EnemiesToKill(), 2);
    EXPECT_EQ(GameStateHandler::Instance()->EnemiesKilled(), 1);
    EXPECT_EQ(text("Canvas/Gameplay/ToKill"), "2");
    EXPECT_FALSE(shown("Canvas/Gameplay/Shoot"));
    game::role<game::ShootingMode>(g).GunPickedUp();
    EXPECT_TRUE(shown("Canvas/Gameplay/Shoot"));
    EXPECT_TRUE(shown("Canvas/Gameplay/Missile"));
    GameObjectsContainer& objects = *GameObjectsContainer::Instance();
    // Puts the camera and the car into their shooting state by hand, so that the call below has
    // something to undo in both.
    objects.playerMainCameraScript->smoothFollow.followVelocity = false;
    objects.playerCar->viewState = platform::ViewState::Shooting;
    game::role<game::ShootingMode>(g).EnableObjectsAfterShooting();
    EXPECT_TRUE(shown("Canvas/Gameplay/Steer"));
    EXPECT_TRUE(objects.playerMainCameraScript->smoothFollow.followVelocity);
    EXPECT_EQ(objects.playerCar->viewState, platform::ViewState::Normal);
}

TEST_F(RunInRunTest, DownforceAndCameraSwitches) {
    GameManager& g = openPlaced();
    platform::VehicleController& car = *GameObjectsContainer::Instance()->playerCar;
    game::role<game::RunDownforce>(g).DecreaseDownForce();
    EXPECT_EQ(car.downforce, 2.0f);
    game::role<game::RunDownforce>(g).ResetDownForce();
    EXPECT_EQ(car.downforce, 50.0f);
    // The new mode is only compared with the old one, so the test does not depend on the order in
    // which the modes follow each other.
    const platform::CameraMode before = g.cameraController->mode;
    game::role<game::RunPanels>(g).ChangeCamera();
    EXPECT_NE(g.cameraController->mode, before);
}

TEST_F(RunInRunTest, MissilesForVideoStopTimeAndScheduleTheReturn) {
    GameManager& g = openPlaced();
    game::role<game::ShootingMode>(g).ShootMissileButtonWithAdClicked();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    game::role<game::RunPanels>(g).Resume();
    game::role<game::ShootingMode>(g).WatchVideoToGetMissilesCallBack();
    // The pending return is looked up by method name, so renaming that method means changing this
    // string too. It is pending right after the callback and gone 2.1 seconds later.
    EXPECT_TRUE(game::role<game::ShootingMode>(g).isInvoking("BackFromWatchVideoToGetMissiles"));
    seconds(2.1f);
    EXPECT_FALSE(game::role<game::ShootingMode>(g).isInvoking("BackFromWatchVideoToGetMissiles"));
}

TEST_F(RunInRunTest, CountdownShowsMinutesAndSecondsThenFails) {
    GameManager& g = openPlaced();
    game::role<game::RunCountdown>(g).timeLeft = 125;
    game::role<game::RunCountdown>(g).StartCountdown();
    EXPECT_EQ(text("Canvas/Gameplay/Timer"), "");
    frames(1);
    // 125 seconds are 2 minutes and 5 seconds, and the seconds are not padded to two digits.
    // Starting the countdown writes nothing yet; the text comes with the next frame.
    EXPECT_EQ(text("Canvas/Gameplay/Timer"), "2 : 5");
    // Changed between two ticks. The next tick shows the 2 as it stands, the one after shows 1,
    // and the third ends the run without showing 0. The extra 0.05 seconds keep each check clear
    // of the tick itself.
    game::role<game::RunCountdown>(g).timeLeft = 2;
    seconds(1.05f);
    EXPECT_EQ(text("Canvas/Gameplay/Timer"), "0 : 2");
    seconds(1);
    EXPECT_EQ(text("Canvas/Gameplay/Timer"), "0 : 1");
    EXPECT_FALSE(g.isGameOver);
    seconds(1);
    EXPECT_TRUE(g.isGameOver) << "time ran out";
    EXPECT_FALSE(game::role<game::RunCountdown>(g).isRunning());
}

TEST_F(RunInRunTest, CompletionStopsTheCountdown) {
    GameManager& g = openPlaced();
    game::role<game::RunCountdown>(g).timeLeft = 3;
    game::role<game::RunCountdown>(g).StartCountdown();
    frames(2);
    g.MissionComplete();
    frames(1);
    EXPECT_FALSE(game::role<game::RunCountdown>(g).isRunning());
    // Longer than the three seconds the countdown had left, so a countdown still running would
    // have failed the run and opened the panel by now.
    seconds(5);
    EXPECT_FALSE(shown("Canvas/Fail"));
}
