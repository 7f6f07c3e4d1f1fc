/*
 * Turns typed progress accessors into reads and writes of the PlayerPrefs store under fixed or
 * indexed keys. Two macros stamp out the plain integer and the per-index float accessors; those
 * with a rule of their own are written by hand between and after them. Coins are the exception to
 * the direct path: they go through the coin ledger. No state is held here, so a read sees the last
 * value written, and an Increase method is a read followed by a write of the sum.
 */
#include "data/PlayerPrefsHandler.h"
#include "data/CoinLedger.h"

#include "data/GameConstants.h"
#include "engine/base/Clock.h"
#include "engine/frame/Engine.h"
#include "engine/math/Saturating.h"
#include "engine/storage/PlayerPrefs.h"

#include <algorithm>

namespace game {

using engine::PlayerPrefs;
using K = GameConstants;

// The index follows the prefix directly, so a prefix must not end in a digit: "A1" with 2 and "A"
// with 12 would both give "A12".
std::string indexedKey(const char* prefix, int index, const char* suffix) {
    return std::string(prefix) + std::to_string(index) + suffix;
}

namespace {
int readInt(const char* key, int def) { return PlayerPrefs::getInt(key, def); }
void writeInt(const char* key, int v) { PlayerPrefs::setInt(key, v); }
}  // namespace

// Name is defined twice as an overload pair, the getter without arguments and the setter with one.
// The key expands inside a member function, which is why unqualified class constants such as
// currentLevelString resolve. Values pass through unchecked in both directions.
#define INT_PROPERTY(Name, key, def)                             \
    int PlayerPrefsHandler::Name() { return readInt(key, def); } \
    void PlayerPrefsHandler::Name(int v) { writeInt(key, v); }

// The third argument is what a read gives while the key is absent; it is not written to the store.
// UnlockedLevelsCountBegMul is left out of this list because it has to go through the clamp in
// UnlockedLevel.
INT_PROPERTY(CurrentLevel, currentLevelString, 0)
INT_PROPERTY(CurrentMode, "SelectedMode", 0)
INT_PROPERTY(CurrentVehicle, currentVehicleKey, 0)
INT_PROPERTY(CarControl, carControlKey, 0)
INT_PROPERTY(CurrentSelectedGun, currentGunString, 0)
INT_PROPERTY(TotalEnemiesKills, totalEnemiesKills, 0)
INT_PROPERTY(BackFromGamePlayLevel2, "BackFromGamePlayLevel2", 0)
INT_PROPERTY(PlayerAge, K::playerAge, -5)
INT_PROPERTY(CurrentSelectedLevelBegSin, K::currentSelectedLevelBegSin, 0)
INT_PROPERTY(UnlockedLevelsCountBegSin, K::unlockedLevelsCountBegSin, 1)
INT_PROPERTY(CurrentSelectedLevelBegMul, K::currentSelectedLevelBegMul, 0)
INT_PROPERTY(CurrentSelectedLevelIntMul, K::currentSelectedLevelIntMul, 0)
INT_PROPERTY(UnlockedLevelsCountIntMul, K::unlockedLevelsCountIntMul, 1)
INT_PROPERTY(CurrentSelectedLevelIntSin, K::currentSelectedLevelIntSin, 0)
INT_PROPERTY(UnlockedLevelsCountIntSin, K::unlockedLevelsCountIntSin, 1)
INT_PROPERTY(CurrentSelectedVehicle, K::currentSelectedVehicle, 0)
INT_PROPERTY(CurrentSelectedVehicleInSelection, K::currentSelectedVehicleInSelection, 0)
INT_PROPERTY(UnlockedVehiclesCount, K::unlockedVehiclesCount, 1)
INT_PROPERTY(TotalAIKills, K::totalAIKills, 0)
INT_PROPERTY(TotalTanksKills, K::totalTankKills, 0)
INT_PROPERTY(TotalWins, K::totalWins, 0)
INT_PROPERTY(TotalKnockOuts, K::totalKnockOuts, 0)
INT_PROPERTY(TotalPlansKills, K::totalPlansKills, 0)
INT_PROPERTY(AirStrikeAttacksRemaining, K::airStrikeAttacksRemaining, 5)

#undef INT_PROPERTY

// Values read back are held to their ranges, so a damaged or hand-edited store cannot carry a negative
// balance or more unlocked levels than there are into the game.
int PlayerPrefsHandler::Coins() { return coinLedger().balance(); }
// Replaces the balance with v rather than adding to it, and records the change under the Direct
// reason.
void PlayerPrefsHandler::Coins(int v) { coinLedger().setBalance(v, CoinReason::Direct); }
// The range is applied on reading, while the setter stores v as given: a stored 0 reads as 1 and a
// stored 35 reads as 20.
int PlayerPrefsHandler::UnlockedLevel() { return std::clamp(readInt(K::unlockedLevelsCountBegMul, 1), 1, kLevelCount); }
void PlayerPrefsHandler::UnlockedLevel(int v) { writeInt(K::unlockedLevelsCountBegMul, v); }
int PlayerPrefsHandler::UnlockedLevelsCountBegMul() { return UnlockedLevel(); }
void PlayerPrefsHandler::UnlockedLevelsCountBegMul(int v) { UnlockedLevel(v); }

// Without a saved stamp this answers the present time but does not save it, so later reads keep
// moving with the clock until the setter is called.
std::string PlayerPrefsHandler::LastCollectedTime() { return PlayerPrefs::getString(TimeString, CurrentTime()); }
void PlayerPrefsHandler::LastCollectedTime(const std::string& v) { PlayerPrefs::setString(TimeString, v); }

std::string PlayerPrefsHandler::CurrentTime() {
    const engine::CalendarTime t = engine::toCalendar(engine::Engine::current().clock().localNow());
    // Day 3 at 02:00:05 gives 3 x 86400 + 2 x 3600 + 5 = 266405. Month and year are not in the
    // sum, so two stamps can be subtracted only within one month.
    const long value = t.day * 86400L + t.hour * 3600L + t.minute * 60L + t.second;
    return std::to_string(value);
}

std::string PlayerPrefsHandler::PlayerName() { return PlayerPrefs::getString(K::playerName, "DefaultPlayerName"); }
void PlayerPrefsHandler::PlayerName(const std::string& v) { PlayerPrefs::setString(K::playerName, v); }
std::string PlayerPrefsHandler::PlayerContryName() {
    return PlayerPrefs::getString(K::playerContryName, "DefaultPlayerContry");
}
void PlayerPrefsHandler::PlayerContryName(const std::string& v) { PlayerPrefs::setString(K::playerContryName, v); }

// Writes the flag that IsThisVehicleIsUnlocked reads; UnlockedVehiclesCount is a separate key and
// does not change.
void PlayerPrefsHandler::UnlockVehicle(int index) { PlayerPrefs::setInt(indexedKey("vehicleUnlocked", index), 1); }

bool PlayerPrefsHandler::SemiAutoCameraMode() { return GetBool(K::thirdPersonCameraModeString, false); }
void PlayerPrefsHandler::SemiAutoCameraMode(bool v) { SetBool(K::thirdPersonCameraModeString, v); }

// Differs from the one-argument overload on odd values: a stored 2 with default false is false
// here but true there.
bool PlayerPrefsHandler::GetBool(const std::string& key, bool defaultValue) {
    const int value = PlayerPrefs::getInt(key, defaultValue ? 1 : 0);
    if (value == 0) return false;
    if (value == 1) return true;
    return defaultValue;
}

bool PlayerPrefsHandler::GetBool(const std::string& key) { return PlayerPrefs::getInt(key, 0) != 0; }

void PlayerPrefsHandler::SetBool(const std::string& key, bool value) { PlayerPrefs::setInt(key, value ? 1 : 0); }

// A vehicle whose key was never written counts as locked.
bool PlayerPrefsHandler::IsThisVehicleIsUnlocked(int vehicle) {
    return GetBool(indexedKey("vehicleUnlocked", vehicle), false);
}

int PlayerPrefsHandler::GetCurrentUpgradedVersion(int i) { return PlayerPrefs::getInt(indexedKey("Tank", i), 0); }
void PlayerPrefsHandler::SetCurrentUpgradedVersion(int i, int v) { PlayerPrefs::setInt(indexedKey("Tank", i), v); }
// The saturating add keeps a version already at the largest int from overflowing into a negative
// one.
void PlayerPrefsHandler::IncreaseCurrentUpgradedVersion(int i) {
    SetCurrentUpgradedVersion(i, engine::saturatingAdd(GetCurrentUpgradedVersion(i), 1));
}

// Increase adds v to the stored value, or to 0 when none is stored: 1.5 raised by 0.25 stores
// 1.75. No bounds are applied, and a negative v lowers the stat.
#define FLOAT_STAT(Name, prefix)                                                                                     \
    float PlayerPrefsHandler::GetCurrent##Name(int i) { return PlayerPrefs::getFloat(indexedKey(prefix, i), 0.0f); } \
    void PlayerPrefsHandler::SetCurrent##Name(int i, float v) { PlayerPrefs::setFloat(indexedKey(prefix, i), v); }   \
    void PlayerPrefsHandler::IncreaseCurrent##Name(int i, float v) { SetCurrent##Name(i, GetCurrent##Name(i) + v); }

// These prefixes extend the "Tank" of the upgrade version without clashing with it: index 3 gives
// "TankHealth3" here and "Tank3" there.
FLOAT_STAT(DamagePower, "TankDamagePower")
FLOAT_STAT(Accuracy, "TankAccuracy")
FLOAT_STAT(Health, "TankHealth")
FLOAT_STAT(ShootingRange, "TankRange")

#undef FLOAT_STAT

int PlayerPrefsHandler::GetAchievementProgress(int id) { return PlayerPrefs::getInt(indexedKey("AchProgress", id), 0); }
// The parameter type limits a direct set to 0 to 255.
void PlayerPrefsHandler::SetAchievementProgress(int id, uint8_t amount) {
    PlayerPrefs::setInt(indexedKey("AchProgress", id), amount);
}
// The amount is a byte but the total is an int, so 250 raised by 10 stores 260 instead of wrapping
// at 256.
void PlayerPrefsHandler::IncreaseAchievementProgress(int id, uint8_t amount) {
    PlayerPrefs::setInt(indexedKey("AchProgress", id), engine::saturatingAdd(GetAchievementProgress(id), int{amount}));
}

}  // namespace game
