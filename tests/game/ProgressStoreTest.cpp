// The stored progress keys: defaults, flags, indexed keys, the clock string and the store wrapper.
#include <gtest/gtest.h>

#include <limits>

#include "app/game/GameTypes.h"
#include "data/DatabaseManager.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/base/Clock.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/PlayerPrefs.h"

using namespace engine;
using namespace game;

namespace {
// Checks the stored progress by sending a value in through one route and reading it back through
// another: PlayerPrefsHandler or DatabaseManager on one side, the raw PlayerPrefs keys on the
// other. That shows which key a call uses, which default it supplies, and whether a limit applies
// when writing or only when reading. Each test gets a fixture with its own Engine, and the
// expected defaults rely on the tested keys being absent at its start.
class ProgressStoreTest : public ::testing::Test {
protected:
    ProgressStoreTest() { registerGameTypes(); }
    Engine engine;
};
}  // namespace

TEST_F(ProgressStoreTest, CoinsDefaultDiffersBetweenFacadeAndDirectReads) {
    // The 1000 is only an answer for an absent key. Reading it stores nothing, so the direct read
    // that follows still gets its own default of 0.
    EXPECT_EQ(PlayerPrefsHandler::Coins(), 1000);
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), 0);
    // Writing the value that is already being reported must still create the key.
    PlayerPrefsHandler::Coins(1000);
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), 1000);
}

TEST_F(ProgressStoreTest, UnlockedLevelSharesItsKey) {
    EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 1);
    PlayerPrefsHandler::UnlockedLevelsCountBegMul(7);
    EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 7);
    EXPECT_EQ(PlayerPrefs::getInt("unlockedLevelsCountBegMul", 0), 7);
}

TEST_F(ProgressStoreTest, GetBoolWithDefaults) {
    struct Case {
        const char* key;
        int stored;  // -1: absent
        bool def;
        bool expected;
    };
    // The default also decides how a stored number is judged. With a default of true, 2 counts as
    // true and 0 as false; with a default of false, 2 counts as false and 1 as true.
    const Case cases[] = {{"a", 2, true, true},   {"b", 0, true, false},   {"c", -1, true, true},
                          {"d", 2, false, false}, {"e", -1, false, false}, {"f", 1, false, true}};
    for (const Case& c : cases) {
        if (c.stored >= 0) PlayerPrefs::setInt(c.key, c.stored);
        EXPECT_EQ(PlayerPrefsHandler::GetBool(c.key, c.def), c.expected) << c.key;
    }
    // Without a default argument, 2 is accepted as true, as in row "a".
    PlayerPrefs::setInt("g", 2);
    EXPECT_TRUE(PlayerPrefsHandler::GetBool("g"));
    PlayerPrefsHandler::SetBool("h", true);
    EXPECT_EQ(PlayerPrefs::getInt("h", 0), 1);
}

TEST_F(ProgressStoreTest, IndexedKeysAndProgressCounters) {
    // The index follows the name with no separator or padding, and the optional suffix comes after
    // the index.
    EXPECT_EQ(indexedKey("Vehicle", 12), "Vehicle12");
    EXPECT_EQ(indexedKey("Achievement", 2, "Claimed"), "Achievement2Claimed");
    PlayerPrefsHandler::UnlockVehicle(3);
    EXPECT_TRUE(PlayerPrefsHandler::IsThisVehicleIsUnlocked(3));
    EXPECT_FALSE(PlayerPrefsHandler::IsThisVehicleIsUnlocked(4));
    PlayerPrefsHandler::IncreaseAchievementProgress(1, 200);
    PlayerPrefsHandler::IncreaseAchievementProgress(1, 200);
    EXPECT_EQ(PlayerPrefsHandler::GetAchievementProgress(1), 400) << "no cap on the sum";
    // The cast passes the largest uint8_t. It has to come back as 255 and not as a negative
    // number.
    PlayerPrefsHandler::SetAchievementProgress(2, static_cast<uint8_t>(255));
    EXPECT_EQ(PlayerPrefsHandler::GetAchievementProgress(2), 255);
    PlayerPrefsHandler::IncreaseCurrentHealth(0, 2.5f);
    PlayerPrefsHandler::IncreaseCurrentHealth(0, 2.5f);
    EXPECT_FLOAT_EQ(PlayerPrefsHandler::GetCurrentHealth(0), 5.0f);
}

TEST_F(ProgressStoreTest, CurrentTimeCountsSecondsOfTheMonthOnTheLocalClock) {
    struct Case {
        TimePoint utc;
        int offsetHours;
        const char* expected;
    };
    // The day of the month counts from 1, not 0, so the first day already contributes 86400
    // seconds. Five seconds into 1 March gives 86400 + 5 = 86405. In the last row the offset is
    // applied before the day is taken: 01:00 on 1 February gives 86400 + 3600 = 90000.
    const Case cases[] = {
        {makeUtc(2026, 3, 1, 0, 0, 5), 0, "86405"},
        {makeUtc(2026, 3, 31, 23, 59, 59), 0, "2764799"},  // 31*86400 + 86399
        {makeUtc(2026, 4, 1, 0, 0, 0), 0, "86400"},
        {makeUtc(2026, 1, 31, 23, 0, 0), 2, "90000"},  // local time is already 1 February, 01:00
    };
    for (const Case& c : cases) {
        FixedClock clock(c.utc, std::chrono::hours(c.offsetHours));
        engine.setClock(&clock);
        EXPECT_EQ(PlayerPrefsHandler::CurrentTime(), c.expected);
        // The engine was given the address of a clock that dies at the end of this pass, so the
        // pointer is cleared first.
        engine.setClock(nullptr);
    }
}

TEST_F(ProgressStoreTest, DatabaseManagerCoinsFollowItsOwnOperations) {
    PlayerPrefs::setInt("Coins", 50);
    GameObject* parent = GameObject::create("Launch");
    GameObject* o = GameObject::create("Db", &parent->transform());
    auto& db = o->addComponent<DatabaseManager>();
    EXPECT_EQ(db.GetCoins(), 50);
    EXPECT_EQ(o->scene(), &engine.scenes().keptScene()) << "survives scene loads";
    PlayerPrefs::setInt("Coins", 70);  // another part changes the balance directly
    // The sum starts from the stored 70, not from the 50 seen earlier: 70 + 10 = 80. Adding to a
    // remembered balance would give 60 and lose the direct change.
    db.AddCoins(10);
    EXPECT_EQ(db.GetCoins(), 80);
    db.SubtractCoins(30);
    EXPECT_EQ(PlayerPrefsHandler::Coins(), 50);
    db.SetVehicle(12);
    EXPECT_EQ(PlayerPrefs::getInt("Vehicle12", 0), 1);
    // The Ref lets the test ask whether the object still exists after the frame in which the
    // duplicate is removed; a plain pointer would dangle.
    Ref<GameObject> second(GameObject::create("Db2"));
    second->addComponent<DatabaseManager>();
    engine.frame(0.01f);
    EXPECT_FALSE(second);
    EXPECT_EQ(DatabaseManager::instance.get().get(), &db);
}

TEST_F(ProgressStoreTest, StoredValuesReadBackWithinTheirRanges) {
    struct Case {
        const char* key;
        int stored;
        // The pointer type selects the overload without arguments, since the same names also have
        // a setter taking an int.
        int (*read)();
        int expected;
    };
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    // Coins are raised to 0 at the bottom and have no lower ceiling than int itself. The unlocked
    // level is held within 1 to 20 under both of its names.
    const Case cases[] = {
        {"Coins", -5, PlayerPrefsHandler::Coins, 0},
        {"Coins", kMin, PlayerPrefsHandler::Coins, 0},
        {"Coins", 0, PlayerPrefsHandler::Coins, 0},
        {"Coins", kMax, PlayerPrefsHandler::Coins, kMax},
        {"unlockedLevelsCountBegMul", -5, PlayerPrefsHandler::UnlockedLevel, 1},
        {"unlockedLevelsCountBegMul", 0, PlayerPrefsHandler::UnlockedLevel, 1},
        {"unlockedLevelsCountBegMul", 7, PlayerPrefsHandler::UnlockedLevel, 7},
        {"unlockedLevelsCountBegMul", 20, PlayerPrefsHandler::UnlockedLevel, 20},
        {"unlockedLevelsCountBegMul", 21, PlayerPrefsHandler::UnlockedLevelsCountBegMul, 20},
        {"unlockedLevelsCountBegMul", kMax, PlayerPrefsHandler::UnlockedLevelsCountBegMul, 20},
    };
    for (const Case& c : cases) {
        PlayerPrefs::setInt(c.key, c.stored);
        EXPECT_EQ(c.read(), c.expected) << c.key << " stored as " << c.stored;
    }
}

TEST_F(ProgressStoreTest, CountersStopAtTheLimitsInsteadOfOverflowing) {
    constexpr int kMax = std::numeric_limits<int>::max();
    auto& db = GameObject::create("Database")->addComponent<DatabaseManager>();
    PlayerPrefsHandler::Coins(kMax - 10);
    db.AddCoins(100);
    EXPECT_EQ(PlayerPrefsHandler::Coins(), kMax);
    EXPECT_EQ(db.GetCoins(), kMax);
    PlayerPrefsHandler::Coins(10);
    // Subtracting the minimum means adding 2147483648, which has no positive int. The true result,
    // 10 + 2147483648, is 11 above the maximum, so the balance stops there.
    db.SubtractCoins(std::numeric_limits<int>::min());
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), kMax) << "minus the most negative amount stops at the top";
    // The first subtraction takes the balance from the maximum to 0, the second to minus the
    // maximum, which still fits in an int. The negative balance is really stored; only the
    // handler's read turns it into 0.
    db.SubtractCoins(kMax);
    db.SubtractCoins(kMax);
    EXPECT_EQ(PlayerPrefs::getInt("Coins", 0), -kMax);
    EXPECT_EQ(PlayerPrefsHandler::Coins(), 0) << "and a balance below zero reads as none";

    // The direct write puts the counter 100 below the maximum, so adding 200 would pass it by 100.
    PlayerPrefs::setInt("AchProgress3", kMax - 100);
    PlayerPrefsHandler::IncreaseAchievementProgress(3, 200);
    EXPECT_EQ(PlayerPrefsHandler::GetAchievementProgress(3), kMax);
    PlayerPrefsHandler::SetCurrentUpgradedVersion(1, kMax);
    PlayerPrefsHandler::IncreaseCurrentUpgradedVersion(1);
    EXPECT_EQ(PlayerPrefsHandler::GetCurrentUpgradedVersion(1), kMax);
}
