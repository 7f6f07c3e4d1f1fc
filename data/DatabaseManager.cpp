/*
 * Gives scene objects and other code one wrapper over the stored settings. Vehicle purchases and
 * generic keys go straight to PlayerPrefs, the current vehicle, level and mode go through
 * PlayerPrefsHandler, and coins go through the ledger so that its events are raised. The coins
 * field is only a copy, refreshed in awake and by the coin methods here; a change made elsewhere
 * shows in it after the next GetCoins.
 */
#include "data/DatabaseManager.h"
#include "data/CoinLedger.h"

#include <algorithm>

#include "data/PlayerPrefsHandler.h"
#include "engine/frame/Engine.h"
#include "engine/math/Saturating.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"

namespace game {

using engine::PlayerPrefs;

void DatabaseManager::reflect(engine::TypeBuilder<DatabaseManager>& b) {
    b.field("coins", &DatabaseManager::coins)
        .op("SetVehicle", &DatabaseManager::SetVehicle)
        .op("SetCurrentVehicle", &DatabaseManager::SetCurrentVehicle)
        .op("SetCurrentLevel", &DatabaseManager::SetCurrentLevel)
        .op("SetCurrentMode", &DatabaseManager::SetCurrentMode)
        .op("AddCoins", &DatabaseManager::AddCoins)
        .op("SubtractCoins", &DatabaseManager::SubtractCoins);
}

void DatabaseManager::awake() {
    // An object that fails to claim the slot stops here: it reads no balance and is not kept
    // across scene loads.
    if (!claimInstance(instance, *this)) return;
    coins = coinLedger().balance();
    transform().setParent(nullptr);
    engine::dontDestroyOnLoad(gameObject());
}

// Each vehicle has its own key built from its index; 1 means bought, and a vehicle never set reads
// 0.
int DatabaseManager::GetVehicle(int i) { return PlayerPrefs::getInt(indexedKey("Vehicle", i), 0); }
void DatabaseManager::SetVehicle(int i) { PlayerPrefs::setInt(indexedKey("Vehicle", i), 1); }
int DatabaseManager::GetCurrentVehicle() { return PlayerPrefsHandler::CurrentVehicle(); }
void DatabaseManager::SetCurrentVehicle(int i) { PlayerPrefsHandler::CurrentVehicle(i); }
int DatabaseManager::GetCurrentLevel() { return PlayerPrefsHandler::CurrentLevel(); }
void DatabaseManager::SetCurrentLevel(int i) { PlayerPrefsHandler::CurrentLevel(i); }
int DatabaseManager::GetCurrentMode() { return PlayerPrefsHandler::CurrentMode(); }
void DatabaseManager::SetCurrentMode(int i) { PlayerPrefsHandler::CurrentMode(i); }
// The ledger's balance: one balance, whoever changed it last.
int DatabaseManager::GetCoins() { return coins = coinLedger().balance(); }

void DatabaseManager::AddCoins(int i) { coins = std::max(0, coinLedger().credit(i, CoinReason::Direct)); }

// The ledger returns the raw result, which can be negative: 300 taken from 200 gives -100.
// Clamping to 0 keeps the copy equal to what balance() reads.
void DatabaseManager::SubtractCoins(int i) { coins = std::max(0, coinLedger().spend(i, CoinReason::Direct)); }

// A missing key reads as the type's default, so callers cannot tell it from a stored 0. Writes
// through these setters raise no ledger event, so coin changes belong in AddCoins and
// SubtractCoins.
int DatabaseManager::GetGenericInt(const std::string& key) { return PlayerPrefs::getInt(key, 0); }
void DatabaseManager::SetGenericInt(const std::string& key, int v) { PlayerPrefs::setInt(key, v); }
float DatabaseManager::GetGenericFloat(const std::string& key) { return PlayerPrefs::getFloat(key, 0.0f); }
void DatabaseManager::SetGenericFloat(const std::string& key, float v) { PlayerPrefs::setFloat(key, v); }
std::string DatabaseManager::GetGenericString(const std::string& key) { return PlayerPrefs::getString(key, ""); }
void DatabaseManager::SetGenericString(const std::string& key, const std::string& v) { PlayerPrefs::setString(key, v); }

}  // namespace game
