#pragma once
// Tests stand in for an event's owner, which alone raises it in the game.

#include "core/RunEvents.h"

namespace game {

struct RunEventTestAccess {
    template <class Event>
    static void raise(const Event& event) {
        RunEvent<Event>::raise(event);
    }
};

template <class Event>
void raiseRunEvent(const Event& event) {
    RunEventTestAccess::raise(event);
}

}  // namespace game
