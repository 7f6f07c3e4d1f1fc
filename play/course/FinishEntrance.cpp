/*
 * Lets through colliders whose own object is tagged "Player", logs the entry and plays one clip.
 */
#include "play/course/FinishEntrance.h"

#include "core/SoundManager.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void FinishEntrance::reflect(engine::TypeBuilder<FinishEntrance>&) {}

void FinishEntrance::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    engine::Log::info("FinishEntrance");
    // The sound manager is optional, unlike objects fetched with required: without one the entry
    // is only logged.
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayOneShotClip(sound->FinishEntrance);
}

}  // namespace game
