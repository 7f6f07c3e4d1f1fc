#include "core/GameTypes.h"

#include <mutex>

#include "engine/reflect/EngineTypes.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void registerGameTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        engine::registerEngineTypes();
        [[maybe_unused]] engine::TypeRegistry& r = engine::TypeRegistry::instance();
    });
}

}  // namespace game
