#pragma once
// Names, types and defaults of the stored progress keys. Every property reads or writes the store when it is
// used; nothing is cached. A property is a pair of statics: `Coins()` reads, `Coins(value)` writes.

#include <cstdint>
#include <string>

namespace game {

class PlayerPrefsHandler {
public:
    static constexpr const char* currentLevelString = "currentLevel";
    static constexpr const char* currentGunString = "currentGun";
    static constexpr const char* totalEnemiesKills = "totalEnemiesKills";
    static constexpr const char* coins = "Coins";
    static constexpr const char* currentVehicleKey = "CurrentVehicle";
    static constexpr const char* carControlKey = "carcontrol";
    static constexpr const char* TimeString = "TimeString";
    static constexpr const char* PlayerTag = "Player";
    static constexpr const char* EnemyTag = "Enemy";
    static constexpr int adWatched = 0;
    // Levels 0 to 19; the unlocked-level count reads back within 1 and this.
    static constexpr int kLevelCount = 20;

    // The coin ledger's balance (data/CoinLedger.h), which is the one writer of "Coins".
    static int Coins();
    static void Coins(int value);
    static int CurrentLevel();
    static void CurrentLevel(int value);
    static int CurrentMode();
    static void CurrentMode(int value);
    // The vehicle the showroom chose.
    static int CurrentVehicle();
    static void CurrentVehicle(int value);
    // The phone's steering: 0 buttons, 1 wheel.
    static int CarControl();
    static void CarControl(int value);
    // The number of unlocked levels; the same key as UnlockedLevelsCountBegMul.
    static int UnlockedLevel();
    static void UnlockedLevel(int value);
    static int UnlockedLevelsCountBegMul();
    static void UnlockedLevelsCountBegMul(int value);
    static std::string LastCollectedTime();
    static void LastCollectedTime(const std::string& value);
    // Day of month x 86400 + seconds of the day, from the local clock; starts again each month.
    static std::string CurrentTime();
    static int CurrentSelectedGun();
    static void CurrentSelectedGun(int value);
    static int TotalEnemiesKills();
    static void TotalEnemiesKills(int value);
    static int BackFromGamePlayLevel2();
    static void BackFromGamePlayLevel2(int value);
    static std::string PlayerName();
    static void PlayerName(const std::string& value);
    static std::string PlayerContryName();
    static void PlayerContryName(const std::string& value);
    static int PlayerAge();
    static void PlayerAge(int value);
    static int CurrentSelectedLevelBegSin();
    static void CurrentSelectedLevelBegSin(int value);
    static int UnlockedLevelsCountBegSin();
    static void UnlockedLevelsCountBegSin(int value);
    static int CurrentSelectedLevelBegMul();
    static void CurrentSelectedLevelBegMul(int value);
    static int CurrentSelectedLevelIntMul();
    static void CurrentSelectedLevelIntMul(int value);
    static int UnlockedLevelsCountIntMul();
    static void UnlockedLevelsCountIntMul(int value);
    static int CurrentSelectedLevelIntSin();
    static void CurrentSelectedLevelIntSin(int value);
    static int UnlockedLevelsCountIntSin();
    static void UnlockedLevelsCountIntSin(int value);
    static int CurrentSelectedVehicle();
    static void CurrentSelectedVehicle(int value);
    static int CurrentSelectedVehicleInSelection();
    static void CurrentSelectedVehicleInSelection(int value);
    static int UnlockedVehiclesCount();
    static void UnlockedVehiclesCount(int value);
    static void UnlockVehicle(int index);  // set only: writes 1 under "vehicleUnlocked" + index
    static int TotalAIKills();
    static void TotalAIKills(int value);
    static int TotalTanksKills();
    static void TotalTanksKills(int value);
    static int TotalWins();
    static void TotalWins(int value);
    static int TotalKnockOuts();
    static void TotalKnockOuts(int value);
    static int TotalPlansKills();
    static void TotalPlansKills(int value);
    static int AirStrikeAttacksRemaining();
    static void AirStrikeAttacksRemaining(int value);
    static bool SemiAutoCameraMode();
    static void SemiAutoCameraMode(bool value);

    // Flags stored as integers: 0 is false, 1 is true, anything else gives the default.
    static bool GetBool(const std::string& key, bool defaultValue);
    static bool GetBool(const std::string& key);  // true when the stored integer (default 0) is not 0
    static void SetBool(const std::string& key, bool value);
    static bool IsThisVehicleIsUnlocked(int vehicle);

    static int GetCurrentUpgradedVersion(int index);
    static void SetCurrentUpgradedVersion(int index, int value);
    static void IncreaseCurrentUpgradedVersion(int index);
    static float GetCurrentDamagePower(int index);
    static void SetCurrentDamagePower(int index, float value);
    static void IncreaseCurrentDamagePower(int index, float value);
    static float GetCurrentAccuracy(int index);
    static void SetCurrentAccuracy(int index, float value);
    static void IncreaseCurrentAccuracy(int index, float value);
    static float GetCurrentHealth(int index);
    static void SetCurrentHealth(int index, float value);
    static void IncreaseCurrentHealth(int index, float value);
    static float GetCurrentShootingRange(int index);
    static void SetCurrentShootingRange(int index, float value);
    static void IncreaseCurrentShootingRange(int index, float value);
    static int GetAchievementProgress(int id);
    static void SetAchievementProgress(int id, uint8_t amount);
    static void IncreaseAchievementProgress(int id, uint8_t amount);
};

// Indexed keys append the decimal index with no separator: indexedKey("Vehicle", 12) is "Vehicle12".
std::string indexedKey(const char* prefix, int index, const char* suffix = "");

}  // namespace game
