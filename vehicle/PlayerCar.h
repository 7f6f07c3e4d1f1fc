#pragma once
// Marks a vehicle as the player's.

#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class PlayerCar : public engine::Behaviour {
public:
    bool isplayercar = false;

    static void reflect(engine::TypeBuilder<PlayerCar>& b);
};

}  // namespace game
