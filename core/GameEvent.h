#pragma once
// Event channels: a shared channel object with an ordered listener list, and the scene behaviour that
// answers it with operations bound in the scene.

#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/Object.h"
#include "engine/reflect/OperationList.h"

namespace game {

class GameEventListener;

class GameEvent : public engine::Asset {
public:
    static constexpr const char* assetKind = "GameEvent";

    // Calls every registered listener in order. The length is read anew before each step, so a listener
    // registered during the walk is reached in the same walk; one removed during it is skipped.
    void Raise();
    void RegisterListener(GameEventListener* listener);
    void UnRegisterListener(GameEventListener* listener);  // first occurrence; nothing when absent

    [[nodiscard]] size_t listenerCount() const;

private:
    std::vector<engine::Ref<GameEventListener>> listeners;
    int raising_ = 0;
    bool holes_ = false;
};

class GameEventListener : public engine::Behaviour {
public:
    std::shared_ptr<GameEvent> gameEvent;
    engine::OperationList response;

    static void reflect(engine::TypeBuilder<GameEventListener>& b);

    void OnEventRaised();

protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace game
