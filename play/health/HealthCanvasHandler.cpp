/*
 * Shows the canvas on a hit and hides it again through one routine, whose handle is kept in hide_.
 * Damage() and onEnable() both go through restartHide(), so the wait counts from the later of the
 * two.
 */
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

// A childCanvas that is already set is kept, as the loop then never starts.
void HealthCanvasHandler::awake() {
    // The first canvas below this object, shown or not.
    for (int i = 0; i < transform().childCount() && !childCanvas; ++i) {
        if (auto* canvas = transform().child(i).gameObject().getComponentInChildren<engine::ui::Canvas>(true))
            childCanvas = &canvas->transform();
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
    // Without the stop an earlier wait would still run out: after hits at 0 s and 0.8 s the bar
    // would go at 1 s instead of 1.8 s.
    hide_.stop();
    hide_ = startRoutine(Hide());
}

engine::Routine<> HealthCanvasHandler::Hide() {
    co_await engine::WaitForSeconds(kShowSeconds);
    if (childCanvas) childCanvas->gameObject().setActive(false);
}

}  // namespace game
