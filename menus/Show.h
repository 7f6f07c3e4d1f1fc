#pragma once
// Showing or hiding one of a menu's panels; a panel the scene leaves unset is skipped.

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

namespace game {

inline void show(const engine::Ref<engine::GameObject>& panel, bool on) {
    if (panel) panel->setActive(on);
}

}  // namespace game
