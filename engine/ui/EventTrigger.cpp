/*
 * Maps pointer events to operation lists: the handlers pass through run(), which publishes the
 * event in current_ and invokes every entry of the matching type.
 */
#include "engine/ui/EventTrigger.h"

#include "engine/reflect/TypeBuilder.h"

namespace engine::ui {

void EventTrigger::Entry::reflect(TypeBuilder<Entry>& b) {
    b.field("eventID", &Entry::eventID).field("callback", &Entry::callback);
}

void EventTrigger::reflect(TypeBuilder<EventTrigger>& b) { b.field("triggers", &EventTrigger::triggers); }

OperationList& EventTrigger::on(EventTriggerType type) {
    for (Entry& e : triggers) {
        if (e.eventID == type) return e.callback;
    }
    // Adding an entry may move the vector, which invalidates references returned earlier.
    triggers.push_back({type, {}});
    return triggers.back().callback;
}

void EventTrigger::run(EventTriggerType type, const PointerEvent& event) {
    // Saved so that a nested run() restores the outer event when it finishes.
    const PointerEvent* outer = current_;
    current_ = &event;
    // By index: a listener may add entries, which moves the vector.
    for (size_t i = 0; i < triggers.size(); ++i) {
        if (triggers[i].eventID != type) continue;
        const OperationList list = triggers[i].callback;  // a listener may remove itself
        list.invoke();
    }
    current_ = outer;
}

}  // namespace engine::ui
