#pragma once
// The process-wide store wrapper: the current vehicle, the next level, vehicle purchases, the coin balance
// and arbitrary keys. It stands in the launch scene and survives scene loads.

#include <string>

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class DatabaseManager : public engine::Behaviour {
public:
    static inline InstanceSlot<DatabaseManager> instance{};
    int coins = 0;  // the ledger's balance as this wrapper last read or changed it

    static void reflect(engine::TypeBuilder<DatabaseManager>& b);

    int GetVehicle(int i);
    void SetVehicle(int i);
    int GetCurrentVehicle();
    void SetCurrentVehicle(int i);
    int GetCurrentLevel();
    void SetCurrentLevel(int i);
    int GetCurrentMode();
    void SetCurrentMode(int i);
    int GetCoins();
    void AddCoins(int i);
    void SubtractCoins(int i);
    int GetGenericInt(const std::string& key);
    void SetGenericInt(const std::string& key, int value);
    float GetGenericFloat(const std::string& key);
    void SetGenericFloat(const std::string& key, float value);
    std::string GetGenericString(const std::string& key);
    void SetGenericString(const std::string& key, const std::string& value);

protected:
    void awake() override;
};

}  // namespace game
