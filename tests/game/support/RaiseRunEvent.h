#pragma once
// Tests stand in for an event's owner, which alone raises it in the game.

#include "core/RunEvents.h"

namespace game {

struct RunEventTestAccess {
    template <class Event>
    static void raise(RunEvents& events, const Event& event) {
        events.raise(event);
    }
};

template <class Event>
void raiseRunEvent(RunEvents& events, const Event& event) {
    RunEventTestAccess::raise(events, event);
}

}  // namespace game
