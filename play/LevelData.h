#pragma once
// A numbered route point of a level, as designers list them.

#include "engine/reflect/TypeRegistry.h"

namespace game {

struct LevelData {
    int pointno = 0;

    static void reflect(engine::TypeBuilder<LevelData>& b);
};

}  // namespace game
