/*
 * Tests the tag of the entering collider's own object and destroys that object, not a parent above
 * it; the tag is fixed in code, so reflect lists nothing.
 */
#include "play/course/DestroyObjectsTrigger.h"

#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {

void DestroyObjectsTrigger::reflect(engine::TypeBuilder<DestroyObjectsTrigger>&) {}

void DestroyObjectsTrigger::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().compareTag("FootBall")) engine::destroy(&other.gameObject());
}

}  // namespace game
