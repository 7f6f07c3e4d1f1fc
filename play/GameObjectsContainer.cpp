/*
 * Holds the gameplay scene's shared references in one place and claims the scene's instance slot
 * on waking, so other code can reach them without searching.
 */
#include "play/GameObjectsContainer.h"

#include "engine/reflect/TypeBuilder.h"

namespace game {

void GameObjectsContainer::reflect(engine::TypeBuilder<GameObjectsContainer>& b) {
    using G = GameObjectsContainer;
    b.field("playerCar", &G::playerCar)
        .field("playerMainCamera", &G::playerMainCamera)
        .field("playerMainCameraScript", &G::playerMainCameraScript)
        .field("cameraBlur", &G::cameraBlur)
        .field("cameraGrayScale", &G::cameraGrayScale)
        .field("lookAtConstraint", &G::lookAtConstraint)
        .field("targetForActionCamera", &G::targetForActionCamera)
        .field("airScoreCounterInstance", &G::airScoreCounterInstance);
}

void GameObjectsContainer::awake() { claimInstance(instance, *this); }

// Writes seconds only when it returns true; with no counter, or one that is not counting, the
// caller's value is left untouched.
bool GameObjectsContainer::countingAir(float& seconds) const {
    const AirScoreCounter* counter = airScoreCounterInstance.get();
    if (!counter || !counter->DoCount) return false;
    seconds = counter->timeInAir;
    return true;
}

}  // namespace game
