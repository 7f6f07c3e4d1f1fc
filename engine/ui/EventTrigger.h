#pragma once
// Runs an operation list for chosen pointer events on its object (bound in content or added in code).
// Listeners that need the pointer (a steering wheel's drag) read currentEvent() while it runs.

#include <vector>

#include "engine/object/Component.h"
#include "engine/reflect/OperationList.h"
#include "engine/ui/PointerEvents.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace engine::ui {

// The classic numbering, so content can name them by number.
enum class EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    BeginDrag = 13,
    EndDrag = 14,
};

class EventTrigger : public Component,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public PointerEnterHandler,
                     public PointerExitHandler,
                     public BeginDragHandler,
                     public DragHandler,
                     public EndDragHandler {
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        OperationList callback;
        static void reflect(TypeBuilder<Entry>& b);
    };
    std::vector<Entry> triggers;

    static void reflect(TypeBuilder<EventTrigger>& b);

    // The list run for that event, added when there is none yet.
    OperationList& on(EventTriggerType type);
    // The event being delivered, while its lists run; nullptr otherwise.
    [[nodiscard]] const PointerEvent* currentEvent() const noexcept { return current_; }

    void onPointerDown(const PointerEvent& e) override { run(EventTriggerType::PointerDown, e); }
    void onPointerUp(const PointerEvent& e) override { run(EventTriggerType::PointerUp, e); }
    void onPointerClick(const PointerEvent& e) override { run(EventTriggerType::PointerClick, e); }
    void onPointerEnter(const PointerEvent& e) override { run(EventTriggerType::PointerEnter, e); }
    void onPointerExit(const PointerEvent& e) override { run(EventTriggerType::PointerExit, e); }
    void onBeginDrag(const PointerEvent& e) override { run(EventTriggerType::BeginDrag, e); }
    void onDrag(const PointerEvent& e) override { run(EventTriggerType::Drag, e); }
    void onEndDrag(const PointerEvent& e) override { run(EventTriggerType::EndDrag, e); }

private:
    void run(EventTriggerType type, const PointerEvent& event);

    const PointerEvent* current_ = nullptr;
};

}  // namespace engine::ui
