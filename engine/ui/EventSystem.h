#pragma once
// Turns the frame's pointers (mouse left button and touches) into UI events, right after the input phase.
// Each pointer position is hit tested in drawing order: root canvases by sortingOrder, then in the order
// they are open; inside a canvas the last sibling is on top. Only active, enabled graphics with
// raycastTarget are hit, so an image in front with no handler blocks what is behind it. The topmost hit
// goes to the nearest object, from the hit object up through its parents, with a handler for the event.
//
// Press and release over the same handler is a click; moving a held pointer past the drag threshold
// begins a drag on the nearest drag handler, which then gets a drag event per move and an end on release.
//
// The drawing order is kept between frames and made again only when the object tree changed (see
// engine/object/HierarchyVersion.h) or a canvas's sortingOrder did. A pointer that neither moved, pressed
// nor released is hit tested again only when the tree changed: an element that slides under a resting
// mouse is entered when the mouse next moves.

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "engine/math/Math.h"
#include "engine/object/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace engine {
class GameObject;
class InputSystem;
}  // namespace engine

namespace engine::ui {

class Canvas;
class Graphic;

enum class UiEventType { PointerDown, PointerUp, PointerClick, PointerEnter, PointerExit, BeginDrag, Drag, EndDrag };

// What was delivered to whom, kept for tests and the click helper.
struct UiEventRecord {
    UiEventType type;
    int pointerId;
    Ref<GameObject> target;
    Vec2 position;
};

class EventSystem {
public:
    static constexpr float kDragThreshold = 10;  // pixels a held pointer moves before a drag begins
    static constexpr size_t kHistoryLength = 256;

    EventSystem() = default;
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // Graphics enter and leave hit testing and drawing as they are enabled and disabled.
    void addGraphic(Graphic& graphic);
    void removeGraphic(Graphic& graphic);

    // The pointer phase of the frame.
    void process(const InputSystem& input);

    // Graphics whose canvas is active, bottom first: the order the front-end draws them in.
    [[nodiscard]] std::vector<Graphic*> graphicsInDrawingOrder() const;
    // Raycast targets under a screen point, topmost first.
    [[nodiscard]] std::vector<Graphic*> raycastAll(Vec2 screenPoint) const;
    // The object of the topmost raycast target under a screen point, or nullptr.
    [[nodiscard]] GameObject* raycast(Vec2 screenPoint) const;
    // True while the pointer is over a raycast target (game code ignores such touches for steering).
    [[nodiscard]] bool isPointerOverUi(int pointerId = kMousePointerId) const;

    [[nodiscard]] const std::deque<UiEventRecord>& history() const noexcept { return history_; }
    void clearHistory() { history_.clear(); }
    // Records made so far, including those the bounded history has dropped.
    [[nodiscard]] uint64_t recordedCount() const noexcept { return recorded_; }

private:
    struct Pointer {
        int id = 0;
        bool pressed = false;
        bool dragging = false;
        bool eligibleForClick = false;
        Vec2 position{0, 0};
        Vec2 pressPosition{0, 0};
        std::uint64_t hitAt = 0;  // the hierarchy version of the last hit test
        Ref<GameObject> hit;
        Ref<GameObject> press;
        Ref<GameObject> drag;
        std::vector<Ref<GameObject>> hovered;  // the hit object and its parents, for enter and exit
    };

    void movePointer(Pointer& p, Vec2 position);
    void pressPointer(Pointer& p, Vec2 position);
    void releasePointer(Pointer& p, Vec2 position);
    void hover(Pointer& p, GameObject* hit);
    [[nodiscard]] PointerEvent eventFor(const Pointer& p, Vec2 delta) const;
    void record(UiEventType type, const Pointer& p, GameObject* target);

    // Active, enabled graphics on active canvases, bottom first, and the sorting orders they were put
    // in order by; rebuilt when stale.
    const std::vector<Graphic*>& ordered() const;
    GameObject* hitTest(Pointer& p, Vec2 position) const;

    std::vector<Ref<Graphic>> graphics_;
    mutable std::vector<Graphic*> order_;
    mutable std::vector<std::pair<const Canvas*, int>> orderSortings_;
    mutable std::uint64_t orderAt_ = 0;
    std::map<int, Pointer> pointers_;
    bool mouseSeen_ = false;  // no hovering until a mouse has been used: headless has none
    std::deque<UiEventRecord> history_;
    uint64_t recorded_ = 0;
};

}  // namespace engine::ui
