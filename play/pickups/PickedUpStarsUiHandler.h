#pragma once
// The gameplay panel's answer to a collected star: an icon from the pool flies to the coin counter, the
// pickup sound plays and the run pays 100 coins. Present once in the gameplay scene.

#include <memory>
#include <vector>

#include "core/SceneInstance.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/Math.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "play/pickups/StarMover.h"

namespace game {

class PickedUpStarsUiHandler : public engine::Behaviour {
public:
    static inline InstanceSlot<PickedUpStarsUiHandler> instance{};
    [[nodiscard]] static PickedUpStarsUiHandler* Instance() { return instanceOf(instance); }

    static constexpr int coinsPerStar = 100;

    engine::Ref<engine::Transform> startPosition;  // moved to the collected star's screen position
    engine::Ref<engine::Transform> endPosition;    // the coin counter
    std::vector<engine::Ref<StarMover>> stars;     // the icon pool
    engine::Ref<StarMover> currentStar;            // the icon used last
    std::shared_ptr<engine::AudioClip> coinPickUpSound;
    engine::Ref<engine::AudioSource> coinPickUpAudioSource;  // its clip is set to coinPickUpSound on creation
    engine::Ref<engine::Camera> mainCamera;                  // for the screen projection

    static void reflect(engine::TypeBuilder<PickedUpStarsUiHandler>& b);

    void StarPickedUp();
    // Screen position (pixels, origin bottom-left) of the transform as seen by mainCamera.
    [[nodiscard]] engine::Vec2 GetPositionWorldToUi(const engine::Transform& objectToFollow) const;

protected:
    void awake() override;
};

}  // namespace game
