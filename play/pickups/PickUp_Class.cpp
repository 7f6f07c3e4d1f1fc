/*
 * Turns the player's touch on a star into one event: the start marker of the icon flight moves to
 * the star's screen position, the channel is raised, and the star is destroyed, even when the UI
 * handler or one of its references is missing, which is only logged.
 */
#include "play/pickups/PickUp_Class.h"

#include "data/PlayerPrefsHandler.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeBuilder.h"
#include "play/pickups/PickedUpStarsUiHandler.h"
#include "play/pickups/UiPosition.h"

namespace game {

void PickUp_Class::reflect(engine::TypeBuilder<PickUp_Class>& b) { b.field("eventToCall", &PickUp_Class::eventToCall); }

void PickUp_Class::onTriggerEnter(engine::Collider& other) {
    if (!other.compareTag(PlayerPrefsHandler::PlayerTag)) return;
    if (gameObject().destroyQueued()) return;  // already collected in this step

    // The icon starts where the star is on screen: place the start before the channel activates it.
    if (PickedUpStarsUiHandler* ui = PickedUpStarsUiHandler::Instance()) {
        if (ui->startPosition && ui->mainCamera) {
            const engine::Vec2 screen = ui->GetPositionWorldToUi(transform());
            pickups::setUiPosition(*ui->startPosition, {screen.x, screen.y, 0});
        } else {
            engine::Log::error("PickedUpStarsUiHandler: startPosition or mainCamera is not set");
        }
    } else {
        engine::Log::error("PickUp_Class '" + gameObject().name() + "': no PickedUpStarsUiHandler in the scene");
    }
    // Raised once the start marker is in place and before the star is given up for destruction, so
    // a listener runs with both still valid.
    if (eventToCall) eventToCall->Raise();
    engine::destroy(&gameObject());
}

}  // namespace game
