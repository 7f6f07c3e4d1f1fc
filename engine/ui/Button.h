#pragma once
// A clickable control: press and release on it runs onClick (operations bound in content, then
// listeners added in code). A button that is not interactable still takes the pointer, so nothing
// behind it is clicked, but ignores it. Its state tints the target graphic when drawn.

#include "engine/math/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/reflect/OperationList.h"
#include "engine/ui/PointerEvents.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace engine::ui {

class Graphic;

class Button : public Component,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler,
               public PointerEnterHandler,
               public PointerExitHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    Ref<Graphic> targetGraphic;  // tinted by the state; the object's own graphic when empty
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    OperationList onClick;

    static void reflect(TypeBuilder<Button>& b);

    [[nodiscard]] bool isInteractable() const noexcept { return interactable; }
    void setInteractable(bool value) { interactable = value; }
    [[nodiscard]] State state() const noexcept;
    // The tint the drawing applies to the target graphic's colour.
    [[nodiscard]] Color stateColor() const noexcept;
    [[nodiscard]] Graphic* graphic() const;

    void onPointerDown(const PointerEvent& event) override;
    void onPointerUp(const PointerEvent& event) override;
    void onPointerClick(const PointerEvent& event) override;
    void onPointerEnter(const PointerEvent& event) override;
    void onPointerExit(const PointerEvent& event) override;

protected:
    void onDisable() override;

private:
    bool pressed_ = false;
    bool hovered_ = false;
};

}  // namespace engine::ui
