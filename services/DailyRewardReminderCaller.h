#pragma once
// Stands beside the daily rewards in the menu for a reminder of an unclaimed prize; the game schedules no
// such reminder, so it has no state and does nothing.

#include "engine/object/Behaviour.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class DailyRewardReminderCaller : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<DailyRewardReminderCaller>&) {}
};

}  // namespace game
