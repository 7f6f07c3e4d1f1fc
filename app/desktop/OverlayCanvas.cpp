#include "app/desktop/OverlayCanvas.h"

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace app::desktop {

engine::GameObject& makeOverlayCanvas(const char* name, int sortingOrder) {
    engine::GameObject* root = engine::GameObject::create(name);
    engine::dontDestroyOnLoad(*root);
    root->addComponent<engine::ui::RectTransform>();
    root->addComponent<engine::ui::Canvas>().sortingOrder = sortingOrder;
    return *root;
}

}  // namespace app::desktop
