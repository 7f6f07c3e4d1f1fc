/*
 * Answers a collected star by choosing an icon, switching it on, playing the sound and paying the
 * run. The pool keeps no separate list of free icons: an inactive icon is free, and activating it
 * marks it as taken. The payment does not depend on an icon or an audio source being present.
 */
#include "play/pickups/PickedUpStarsUiHandler.h"

#include "core/Required.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Canvas.h"
#include "play/RunRewards.h"

namespace game {

void PickedUpStarsUiHandler::reflect(engine::TypeBuilder<PickedUpStarsUiHandler>& b) {
    using H = PickedUpStarsUiHandler;
    b.field("startPosition", &H::startPosition)
        .field("endPosition", &H::endPosition)
        .field("stars", &H::stars)
        .field("currentStar", &H::currentStar)
        .field("coinPickUpSound", &H::coinPickUpSound)
        .field("coinPickUpAudioSource", &H::coinPickUpAudioSource)
        .field("mainCamera", &H::mainCamera)
        .op("StarPickedUp", &H::StarPickedUp);
}

void PickedUpStarsUiHandler::awake() {
    // When the claim fails, setup stops here and the audio source keeps its own clip.
    if (!claimInstance(instance, *this)) return;
    if (coinPickUpAudioSource) coinPickUpAudioSource->clip = coinPickUpSound;
}

void PickedUpStarsUiHandler::StarPickedUp() {
    StarMover* freeIcon = nullptr;
    for (const auto& star : stars) {
        // With icons 0 and 1 in flight and 2 idle, the search stops at 2.
        if (star && !star->gameObject().activeInHierarchy()) {
            freeIcon = star.get();
            break;
        }
    }
    if (freeIcon) currentStar = freeIcon;
    // With every icon in flight the last one is shown again where it is.
    if (currentStar) {
        currentStar->gameObject().setActive(true);
    } else {
        // No icon to fly, but the player still earns the star.
        engine::Log::error("PickedUpStarsUiHandler '" + gameObject().name() + "': no star icons in 'stars'");
    }
    if (coinPickUpAudioSource) coinPickUpAudioSource->play();
    required(RunRewards::Instance(), "RunRewards").StarPickedUp(coinsPerStar);
}

engine::Vec2 PickedUpStarsUiHandler::GetPositionWorldToUi(const engine::Transform& objectToFollow) const {
    // Needs mainCamera to be set; the projected depth is dropped and only x and y are returned.
    const engine::Vec3 p = mainCamera->worldToScreenPoint(objectToFollow.position(), engine::ui::currentScreenSize());
    return {p.x, p.y};
}

}  // namespace game
