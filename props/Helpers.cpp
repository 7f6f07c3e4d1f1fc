/*
 * Scales lengths between the design layout and the current screen, each axis by its own ratio, and
 * switches whole lists of objects or their colliders. The screen size is read on each call, so
 * results follow a resize and should not be cached across one.
 */
#include "props/Helpers.h"

#include "engine/physics/Collider.h"
#include "engine/ui/Canvas.h"

namespace game {

namespace {
constexpr float kDesignWidth = 1280;
constexpr float kDesignHeight = 720;
}  // namespace

float AppController_Varnel::getMWidth(float pWidth) {
    // On a screen 1920 wide, 320 design units give 480 pixels; getRWidth() turns 480 back into
    // 320.
    return pWidth / kDesignWidth * engine::ui::currentScreenSize().x;
}
float AppController_Varnel::getMHeight(float pHeight) {
    return pHeight / kDesignHeight * engine::ui::currentScreenSize().y;
}
float AppController_Varnel::getRWidth(float pWidth) {
    return pWidth / engine::ui::currentScreenSize().x * kDesignWidth;
}
float AppController_Varnel::getRHeight(float pHeight) {
    return pHeight / engine::ui::currentScreenSize().y * kDesignHeight;
}

void AppController_Varnel::ButtonsOff(const std::vector<engine::Ref<engine::GameObject>>& offButton, bool trueOrFalse) {
    for (const auto& o : offButton) {
        // The flag is the new state, so true switches the objects on; empty references are
        // skipped.
        if (o) o->setActive(trueOrFalse);
    }
}

void AppController_Varnel::CollidersOff(const std::vector<engine::Ref<engine::GameObject>>& offCollider,
                                        bool trueOrFalse) {
    for (const auto& o : offCollider) {
        if (!o) continue;
        for (engine::Collider* c : o->getComponents<engine::Collider>()) c->setEnabled(trueOrFalse);
    }
}

}  // namespace game
