#pragma once
// Pointer events on UI controls and the handler interfaces a behaviour implements to receive them
// (found with dynamic_cast on the components of the object hit or of its parents).
//
//   class SteeringWheel : public Behaviour, public ui::DragHandler, public ui::PointerUpHandler { ... };

#include "engine/math/Math.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

// Mouse pointers have negative ids (-1 left button); touches use their finger id.
inline constexpr int kMousePointerId = -1;

struct PointerEvent {
    int pointerId = kMousePointerId;
    Vec2 position{0, 0};       // screen pixels, origin bottom-left
    Vec2 delta{0, 0};          // moved since the last event of this pointer
    Vec2 pressPosition{0, 0};  // where the press began
    bool dragging = false;
    int clickCount = 0;
    GameObject* hit = nullptr;          // the topmost raycast target under the pointer
    GameObject* pressTarget = nullptr;  // the object that took the press
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEvent& event) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEvent& event) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEvent& event) = 0;
};
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void onPointerEnter(const PointerEvent& event) = 0;
};
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void onPointerExit(const PointerEvent& event) = 0;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(const PointerEvent& event) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onDrag(const PointerEvent& event) = 0;
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(const PointerEvent& event) = 0;
};

}  // namespace engine::ui
