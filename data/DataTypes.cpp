/*
 * Adds DatabaseManager and Data_Container to the engine's type registry, each under its own class
 * name.
 */
#include "data/DataTypes.h"

#include "data/Data_Container.h"
#include "data/DatabaseManager.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void registerDataTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::instance();
    r.add<DatabaseManager>("DatabaseManager");
    r.add<Data_Container>("Data_Container");
}

}  // namespace game
