// The level run: creation, completion with its count-ups, failure, play time and leaving.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "data/PlayerPrefsHandler.h"
#include "data/RatePrompt.h"
#include "data/RunSession.h"
#include "engine/frame/Time.h"
#include "fixtures/run/RunScene.h"
#include "play/GameObjectsContainer.h"
#include "play/LevelInfo.h"

using namespace engine;
using namespace game;

namespace {

// Adds what the completion tests share: waiting through the finish until its panel opens, and
// recording a text while it counts. Tests that need only one of these steps call until themselves.
class RunTest : public runtest::RunScene {
protected:
    // Runs to the completion panel (1.5 + 8 seconds after the finish).
    void finishAndWaitForPanel(GameManager& g) {
        g.MissionComplete();
        until([] { return shown("Canvas/Complete"); }, 700);
    }
    // The distinct values a text shows from now until `done` holds.
    std::vector<std::string> watch(std::string_view path, const std::function<bool()>& done) {
        // Starts with the text already on screen, because the first step of a count-up shows in
        // the same frame as the panel and would otherwise be missed.
        std::vector<std::string> seen{text(path)};
        until([&] {
            // Recorded before done is asked, so the value that ends the wait is in the list too. A
            // text that stays the same for several frames is entered once.
            if (text(path) != seen.back()) seen.push_back(text(path));
            return done();
        });
        return seen;
    }
};

}  // namespace

// The lambda fills the store before the run is created, which is when the manager reads its
// selections. Values written later would not reach this run.
TEST_F(RunTest, CreationReadsSelectionsAndSpawnsLevelAndVehicle) {
    GameManager& g = open(5, [] {
        PlayerPrefs::setInt("CurrentVehicle", 1);
        PlayerPrefs::setInt("SelectedMode", 2);
    });
    EXPECT_EQ(g.currentLevel, 5);
    EXPECT_EQ(g.currentVehicle, 1);
    EXPECT_EQ(g.currentMode, 2);
    EXPECT_TRUE(shown("Monsters/Monster1"));
    EXPECT_FALSE(shown("Monsters/Monster0"));
    EXPECT_EQ(text("Canvas/Gameplay/Coins"), "1000");
    EXPECT_NE(at("RunVehicle(Clone)").scene(), nullptr);
    ASSERT_TRUE(g.levelInfo);
    // Compared by address: levelInfo must belong to the level spawned into the scene.
    EXPECT_EQ(&g.levelInfo->gameObject(), &at("RunLevel(Clone)"));
    // Until a checkpoint is passed, the start position of the level is also where a reset puts the
    // vehicle.
    EXPECT_EQ(game::role<game::RunLives>(g).lastSavedPos, g.levelInfo->vehiclePos);
    EXPECT_EQ(game::role<game::RunLives>(g).livesCounter, 3);
    EXPECT_EQ(GameManager::GP_To_Garage.get(), false);
}

TEST_F(RunTest, FireButtonsStayOnlyOnTheShootingLevels) {
    for (int level = 0; level < 20; ++level) {
        open(level);
        // All twenty levels are opened, so a button that shows on a wrong level is caught as well
        // as one missing on levels 2, 3, 12 and 13.
        const bool expected = level == 2 || level == 3 || level == 12 || level == 13;
        EXPECT_EQ(shown("Canvas/Gameplay/Shoot"), expected) << "level " << level;
        EXPECT_EQ(shown("Canvas/Gameplay/Missile"), expected) << "level " << level;
    }
}

TEST_F(RunTest, CompletionUnlocksTheNextLevelAndFlagsAchievements) {
    struct Case {
        int unlocked, level;
        bool claimed4, claimed6;
        int expectUnlocked;
        bool available4, available6;
    };
    // A level adds one to the unlocked count only if it is the last one unlocked, that is, if
    // level + 1 equals the count: 5 and level 4 give 6, while 5 and level 2 stay at 5. The count
    // stops at 20. Achievement 4 is offered when the result is 4 and achievement 6 when it is 14,
    // but not at other counts such as 5, 6 or 20, and not once claimed.
    const Case cases[] = {
        {5, 4, false, false, 6, false, false},  // the highest unlocked level: one more
        {5, 2, false, false, 5, false, false},  // an earlier level changes nothing
        {20, 19, false, false, 20, false, false}, {20, 7, false, false, 20, false, false},
        {3, 2, false, false, 4, true, false},  // becomes 4
        {4, 0, false, false, 4, true, false},  // already is 4
        {3, 2, true, false, 4, false, false},  // claimed: never offered again
        {13, 12, false, false, 14, false, true},  {14, 1, false, true, 14, false, false},
    };
    for (const Case& c : cases) {
        GameManager& g = open(c.level, [&] {
            PlayerPrefsHandler::UnlockedLevel(c.unlocked);
            PlayerPrefs::setInt("Achievement4Claimed", c.claimed4);
            PlayerPrefs::setInt("Achievement6Claimed", c.claimed6);
        });
        // No frame passes between this call and the checks, so the unlock and the flags must be
        // stored at once. A player who leaves during the finish keeps them.
        g.MissionComplete();
        const std::string label = "unlocked " + std::to_string(c.unlocked) + ", level " + std::to_string(c.level);
        EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), c.expectUnlocked) << label;
        EXPECT_EQ(PlayerPrefs::getInt("Achievement4Available", 0), c.available4) << label;
        EXPECT_EQ(PlayerPrefs::getInt("Achievement6Available", 0), c.available6) << label;
    }
}

// The checks follow the timeline of the finish: at 1.4 and 1.6 seconds around the start of the cut
// scene at 1.5, then at 9.4 and 9.7 around the panel at 9.5.
TEST_F(RunTest, FinishRoutineRunsCutSceneThenPanel) {
    GameManager& g = open(1, [] { PlayerPrefsHandler::UnlockedLevel(4); });  // asked for a rating
    frames(3);
    g.MissionComplete();
    EXPECT_TRUE(g.isGameOver);
    EXPECT_FALSE(shown("Music"));
    EXPECT_FALSE(g.cameraController->enabled());
    const auto& lookAt = *GameObjectsContainer::Instance()->lookAtConstraint;
    EXPECT_TRUE(lookAt.enabled());
    // Exactly one source is expected: a second one would pull the camera's aim away from the
    // vehicle.
    ASSERT_EQ(lookAt.sourceCount(), 1);
    EXPECT_EQ(lookAt.getSource(0).sourceTransform, &at("Vehicle").transform());
    EXPECT_EQ(lookAt.getSource(0).weight, 1.0f);
    seconds(1.4f);
    EXPECT_FALSE(shown("CutScene"));
    seconds(0.2f);
    EXPECT_TRUE(shown("CutScene"));
    EXPECT_TRUE(shown("Monsters/Monster0"));
    seconds(7.8f);
    EXPECT_FALSE(shown("Canvas/Complete"));
    seconds(0.3f);
    EXPECT_TRUE(shown("Canvas/Complete"));
    EXPECT_TRUE(shown("Canvas/Rate"));
    EXPECT_FALSE(shown("Canvas/Gameplay"));
    EXPECT_FALSE(shown("Canvas/Black"));
    EXPECT_FALSE(shown("CutScene"));
    EXPECT_FALSE(shown("Vehicle"));

    g.MissionFail(1);  // the first ending wins
    // A failure opens its panel after one second, so a late one would be visible by now.
    seconds(1.5f);
    EXPECT_FALSE(shown("Canvas/Fail"));
}

TEST_F(RunTest, RewardCountsUpInStepsAndIsCredited) {
    struct Case {
        int reward;
        std::vector<std::string> steps;
    };
    std::vector<std::string> thirty, big;
    for (int i = 1; i <= 30; ++i) thirty.push_back(std::to_string(i));
    // A large reward counts up in 50 equal steps of reward / 50, rounded down: 1234 / 50 is 24,
    // which reaches 1200 after 50 steps. The remaining 34 come as one last step to the exact
    // amount. A reward of 30 goes up by 1 instead.
    for (int i = 1; i <= 50; ++i) big.push_back(std::to_string(24 * i));
    big.push_back("1234");
    // The first step shows in the frame the panel appears; 0 shows at once.
    const Case cases[] = {{0, {"0"}}, {30, thirty}, {1234, big}};
    for (const Case& c : cases) {
        GameManager& g = open(1, [] { PlayerPrefs::setInt("Coins", 500); });
        // Set after opening, because levelInfo exists only once the level has been spawned, and
        // before MissionComplete, which uses the value.
        g.levelInfo->levelReward = c.reward;
        g.MissionComplete();
        until([] { return shown("Canvas/Complete"); }, 700);
        const int balance = 500 + c.reward;
        // The totals are true from the frame the panel opens; the reward alone counts up.
        EXPECT_EQ(text("Canvas/Complete/Total"), std::to_string(c.reward));
        EXPECT_EQ(text("Canvas/Complete/Coins"), std::to_string(balance));
        const std::string last = std::to_string(c.reward);
        // For a reward of 0 the text is already the last value, so the list holds the single entry
        // "0".
        std::vector<std::string> seen =
            watch("Canvas/Complete/Reward", [&] { return text("Canvas/Complete/Reward") == last; });
        EXPECT_EQ(seen, c.steps) << "reward " << c.reward;
        EXPECT_EQ(text("Canvas/Complete/Total"), std::to_string(c.reward));
        EXPECT_EQ(text("Canvas/Complete/Coins"), std::to_string(balance));
        EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), balance);
        EXPECT_EQ(game::role<game::RunRewards>(g).levelReward, c.reward);
        EXPECT_EQ(game::role<game::RunRewards>(g).levelEarning, c.reward);
        // The earnings equal this one reward and not the sum over the cases, which relies on each
        // open starting from a fresh store.
        EXPECT_EQ(PlayerPrefs::getInt("GameEarnings", 0), c.reward);
    }
}

TEST_F(RunTest, DoubleRewardPaysTheLevelRewardOnceMore) {
    GameManager& g = open(1, [] { PlayerPrefs::setInt("Coins", 500); });
    finishAndWaitForPanel(g);
    until([] { return text("Canvas/Complete/Total") == "100"; });
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), 600);
    EXPECT_EQ(text("Canvas/Complete/Coins"), "600");
    // The finish has already paid the reward of 100, taking 500 to 600, so doubling must add 100
    // and not 200. The label shows the doubled amount, and its leading space is part of the
    // expected text.
    game::role<game::RunRewards>(g).TwoxRewardCallBack();
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), 700);
    EXPECT_EQ(text("Canvas/Complete/Reward"), " 200");
}

TEST_F(RunTest, LeavingDuringTheFinishStillCreditsTheReward) {
    GameManager& g = open(1, [] { PlayerPrefs::setInt("Coins", 500); });
    g.MissionComplete();
    // Two seconds in, the cut scene is running and the panel is still more than seven seconds
    // away. The credit therefore cannot depend on the panel opening or on the count-up reaching
    // its end.
    seconds(2);
    g.Home();
    frames(1);
    EXPECT_EQ(engine().scenes().activeScene().name(), "menu");
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), 600);
    EXPECT_EQ(PlayerPrefs::getInt("GameEarnings", 0), 100);
}

TEST_F(RunTest, EarningsOfFiftyThousandMakeAchievement5Available) {
    struct Case {
        int earningsBefore;
        bool claimed;
        bool fail;  // a failure only looks at the total
        int earningsAfter;
        bool available;
    };
    // A completion adds the level reward of 100 before the total is compared: 49900 becomes 50000
    // and qualifies, 49899 becomes 49999 and misses by one. A failure adds nothing, so there the
    // stored total alone decides.
    const Case cases[] = {
        {49900, false, false, 50000, true},                                       // exactly 50000 counts
        {49899, false, false, 49999, false}, {49900, true, false, 49900, false},  // claimed: the total stops growing
        {50000, false, true, 50000, true},   {49999, false, true, 49999, false},
    };
    for (const Case& c : cases) {
        GameManager& g = open(1, [&] {
            PlayerPrefs::setInt("GameEarnings", c.earningsBefore);
            PlayerPrefs::setInt("Achievement5Claimed", c.claimed);
        });
        if (c.fail) {
            // A failure updates the flag inside the call, so this branch needs no waiting.
            g.MissionFail(1);
        } else {
            finishAndWaitForPanel(g);
            until([] { return text("Canvas/Complete/Total") == "100"; });
        }
        EXPECT_EQ(PlayerPrefs::getInt("GameEarnings", 0), c.earningsAfter) << c.earningsBefore;
        EXPECT_EQ(PlayerPrefs::getInt("Achievement5Available", 0), c.available) << c.earningsBefore;
    }
}

TEST_F(RunTest, TotalsNearTheLimitStopThereInsteadOfOverflowing) {
    constexpr int kMax = std::numeric_limits<int>::max();
    GameManager& g = open(1, [] {
        // Each total starts closer to the limit than what it is about to receive: the reward of
        // 100 would pass it by 70, and five seconds of play would pass it by 3.
        PlayerPrefs::setInt("Coins", kMax - 30);
        PlayerPrefs::setInt("GameEarnings", kMax - 30);
        PlayerPrefs::setInt("GameTime", kMax - 2);
    });
    seconds(5.5f);
    finishAndWaitForPanel(g);
    until([] { return text("Canvas/Complete/Total") == "100"; });
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), kMax);
    EXPECT_EQ(PlayerPrefs::getInt("GameEarnings", 0), kMax);
    EXPECT_EQ(PlayerPrefs::getInt("GameTime", 0), kMax);
    // Paying again at the limit must leave the balance there, so this path needs the same bound as
    // the first credit.
    game::role<game::RunRewards>(g).TwoxRewardCallBack();
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), kMax);
}

TEST_F(RunTest, FailureShowsItsPanelAfterOneSecond) {
    GameManager& g = open(1, [] { PlayerPrefs::setInt("Coins", 250); });
    g.MissionFail(1);
    EXPECT_TRUE(g.isGameOver);
    EXPECT_FALSE(shown("Canvas/Gameplay"));
    EXPECT_EQ(text("Canvas/Fail/Coins"), "Coins: 250");
    EXPECT_FALSE(g.cameraController->enabled());
    // The run is over and the controls are hidden at once, but the panel waits: still closed at
    // 0.9 seconds, open at 1.1.
    seconds(0.9f);
    EXPECT_FALSE(shown("Canvas/Fail"));
    seconds(0.2f);
    EXPECT_TRUE(shown("Canvas/Fail"));
    EXPECT_FALSE(shown("Vehicle"));

    g.MissionComplete();  // the first ending wins
    EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 1);
}

TEST_F(RunTest, PlayTimeIsCountedOnceAndFlagsAchievements1And3) {
    struct Case {
        int storedBefore;
        bool available1, available3;
    };
    // Five full seconds are added to each: 590 gives 595 and misses achievement 1, 595 gives
    // exactly 600 and gets it, and 1195 gives 1200, which is enough for both.
    const Case cases[] = {{590, false, false}, {595, true, false}, {1195, true, true}};
    for (const Case& c : cases) {
        GameManager& g = open(1, [&] { PlayerPrefs::setInt("GameTime", c.storedBefore); });
        // Only whole seconds are stored, so 5.5 seconds of play count as 5. The half second keeps
        // the result clear of a frame more or less.
        seconds(5.5f);
        g.MissionFail(1);
        EXPECT_EQ(PlayerPrefs::getInt("GameTime", 0), c.storedBefore + 5);
        EXPECT_EQ(PlayerPrefs::getInt("Achievement1Available", 0), c.available1) << c.storedBefore;
        EXPECT_EQ(PlayerPrefs::getInt("Achievement3Available", 0), c.available3) << c.storedBefore;
        // The run has now lasted 8.5 seconds, and the store must end at 8 more than before. If
        // leaving added the full time again on top of the 5 already stored, it would be 13.
        seconds(3);
        g.Restart();
        frames(1);
        // Destroyed with the scene: only the seconds since the failure are added.
        EXPECT_EQ(PlayerPrefs::getInt("GameTime", 0), c.storedBefore + 8);
    }
}

TEST_F(RunTest, NextStoresAndLoadsTheFollowingLevel) {
    struct Case {
        int level, expected;
    };
    // The first level, the step onto the last one, and the last one itself: 19 has no successor,
    // so Next loads it again.
    for (const Case& c : {Case{0, 1}, Case{18, 19}, Case{19, 19}}) {
        GameManager& g = open(c.level);
        g.Next();
        // The scene change takes effect in the following frame, so the active scene cannot be
        // checked before it.
        frames(1);
        EXPECT_EQ(PlayerPrefsHandler::CurrentLevel(), c.expected) << c.level;
        EXPECT_EQ(engine().scenes().activeScene().name(), "GamePlay");
    }
}

TEST_F(RunTest, TheRunIsTheOneChosenNotWhatTheStoreSays) {
    GameManager& g = open(5, [] {
        // The choice names level 3 while the run is opened with 5, so the two sources disagree and
        // the test can tell which one the run followed.
        RunChoice& next = runSessions().next();
        next.level = 3;
        next.vehicle = 1;
        next.trial = true;
    });
    EXPECT_EQ(g.currentLevel, 3);
    EXPECT_EQ(g.currentVehicle, 1);
    ASSERT_NE(currentRun(), nullptr);
    EXPECT_EQ(currentRun()->level(), 3);
    EXPECT_TRUE(currentRun()->trial());
    g.Next();
    frames(1);
    // Next has made the coming choice level 4, one after the level played. The 9 written here
    // would show up as currentLevel if the new run read the store again. The vehicle has to carry
    // over in the same way.
    PlayerPrefs::setInt("currentLevel", 9);  // whatever the store says meanwhile
    ASSERT_NE(engine().scenes().openScene("RunPlay"), nullptr);
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance()->currentLevel, 4) << "the next level follows the run, not the store";
    EXPECT_EQ(currentRun()->vehicle(), 1);
}

TEST_F(RunTest, LeavingLoadsTheSceneAndLiftsAPause) {
    GameManager& g = open(1);
    game::role<game::RunPanels>(g).Pause();
    // The garage flag is set right away, before the scene changes. The pause has left the time
    // scale at zero, and leaving must put it back to one or the menu would start with its time
    // stopped.
    g.GoToGarage();
    EXPECT_TRUE(GameManager::GP_To_Garage.get());
    frames(1);
    EXPECT_EQ(engine().scenes().activeScene().name(), "menu");
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

// The completion panel's card: for a player of three levels or more, once a session, never once answered
// (either card), never on the tutorial.
TEST_F(RunTest, RatePromptIsPacedForThePlayer) {
    struct Case {
        const char* name;
        // answered picks the key that is set beforehand: 0 none, 1 the one this card writes, 2 the
        // one the menu's card writes. Either is enough to keep the card away.
        int level, unlocked, answered;
        bool askedThisSession, shown;
    };
    // Three finished levels correspond to an unlocked count of 4, so 4 shows the card and 3 does
    // not. Each later row changes one thing about the first, which shows that every condition can
    // hold the card back alone.
    const Case cases[] = {
        {"three levels finished", 1, 4, 0, false, true}, {"the tutorial", 0, 4, 0, false, false},
        {"two levels finished", 1, 3, 0, false, false},  {"rated or declined", 1, 4, 1, false, false},
        {"asked this session", 1, 4, 0, true, false},    {"rated on the menu's card", 1, 4, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameManager& g = open(c.level, [&] {
            PlayerPrefsHandler::UnlockedLevel(c.unlocked);
            if (c.answered == 1) PlayerPrefs::setInt(ratePrompt::kAnsweredKey, 1);
            if (c.answered == 2) PlayerPrefs::setInt("AlreadyRated", 1);
            if (c.askedThisSession) ratePrompt::asked();
        });
        finishAndWaitForPanel(g);
        EXPECT_EQ(shown("Canvas/Rate"), c.shown);
        // Where no card was shown there is nothing to close, and the check below applies only to a
        // card the player has seen.
        if (!c.shown) continue;
        // Closing stores the same key that the "rated or declined" row sets, so a player who
        // closes the card is not asked again.
        game::role<game::RateUsPrompt>(g).CloseRate();
        EXPECT_EQ(PlayerPrefs::getInt(ratePrompt::kAnsweredKey, 0), 1) << "closing is declining";
    }
}
