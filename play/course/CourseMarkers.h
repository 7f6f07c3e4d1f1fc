#pragma once
// Behaviours without fields or reactions that level content may carry as markers on its objects.

#include "engine/object/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class AreaTriggerHandler : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<AreaTriggerHandler>&) {}
};

class EventRaiser : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<EventRaiser>&) {}
};

}  // namespace game
