#pragma once
// Something a canvas draws: a colour and whether it takes pointer hits. Active, enabled graphics with
// raycastTarget are what pointer hit testing sees, in drawing order.

#include "engine/math/Math.h"
#include "engine/object/Component.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace engine::ui {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    static void reflect(TypeBuilder<Graphic>& b);

    [[nodiscard]] RectTransform* rectTransform() const;
    [[nodiscard]] Canvas* canvas() const;  // the root canvas, or nullptr

protected:
    Graphic() = default;  // only its kinds are made
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine::ui
