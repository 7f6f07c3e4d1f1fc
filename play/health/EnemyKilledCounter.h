#pragma once
// The popup shown when an enemy is killed: it shows the kill it announces (it is enabled before the kill
// is counted). PlayerDead registers itself whenever it is enabled; nothing reads the slot.

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

class EnemyKilledCounter : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> killedText;
    static void reflect(engine::TypeBuilder<EnemyKilledCounter>& b);

protected:
    void onEnable() override;
};

class PlayerDead : public engine::Behaviour {
public:
    static inline InstanceSlot<PlayerDead> Instance{};

protected:
    void onEnable() override { Instance = engine::Ref<PlayerDead>(this); }
};

}  // namespace game
