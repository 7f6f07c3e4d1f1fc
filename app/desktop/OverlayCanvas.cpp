/*
 * Builds the root object and canvas for a screen laid over the game's, and the labels that go on
 * it.
 */
#include "app/desktop/OverlayCanvas.h"

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace app::desktop {

engine::GameObject& makeOverlayCanvas(const char* name, int sortingOrder) {
    engine::GameObject* root = engine::GameObject::create(name);
    engine::dontDestroyOnLoad(*root);
    root->addComponent<engine::ui::RectTransform>();
    root->addComponent<engine::ui::Canvas>().sortingOrder = sortingOrder;
    // The caller gets a plain reference and no ownership.
    return *root;
}

engine::ui::Text& addOverlayText(engine::GameObject& o, const std::string& value, int size, engine::Color color) {
    auto& t = o.addComponent<engine::ui::Text>();
    t.text = value;
    t.fontSize = size;
    t.color = color;
    t.alignment = engine::ui::TextAnchor::MiddleCenter;
    // A label that took raycasts would be hit in place of a button lying beneath it.
    t.raycastTarget = false;
    return t;
}

}  // namespace app::desktop
