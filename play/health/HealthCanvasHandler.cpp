#include "play/health/HealthCanvasHandler.h"

#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Canvas.h"

namespace game {

void HealthCanvasHandler::reflect(engine::TypeBuilder<HealthCanvasHandler>& b) {
    b.field("healthBar", &HealthCanvasHandler::healthBar)
        .field("childCanvas", &HealthCanvasHandler::childCanvas)
        .op("Damage", &HealthCanvasHandler::Damage);
}

void HealthCanvasHandler::awake() {
    for (int i = 0; i < transform().childCount(); ++i) {
        engine::Transform& child = transform().child(i);
        if (child.gameObject().getComponentInChildren<engine::ui::Canvas>(true)) {
            childCanvas = child.gameObject().getComponent<engine::ui::Canvas>()
                              ? &child
                              : &child.gameObject().getComponentInChildren<engine::ui::Canvas>(true)->transform();
            break;
        }
    }
}

void HealthCanvasHandler::onEnable() {
    if (childCanvas && childCanvas->gameObject().activeSelf()) restartHide();
}

void HealthCanvasHandler::Damage() {
    if (childCanvas) childCanvas->gameObject().setActive(true);
    restartHide();
}

void HealthCanvasHandler::restartHide() {
    hide_.stop();
    hide_ = startRoutine(Hide());
}

engine::Routine<> HealthCanvasHandler::Hide() {
    co_await engine::WaitForSeconds(kShowSeconds);
    if (childCanvas) childCanvas->gameObject().setActive(false);
}

}  // namespace game
