#pragma once
// The shared scene objects of the gameplay scene (player vehicle, cameras, screen filters, look-at
// constraint, action-camera target, air-score counter), present once in the scene.

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "platform/camera/LookAtConstraint.h"
#include "platform/filters/ScreenFilters.h"
#include "platform/vehicle/CameraController.h"
#include "platform/vehicle/VehicleController.h"
#include "play/pickups/AirScoreCounter.h"
#include "vehicle/VehicleRun.h"

namespace game {

class GameObjectsContainer : public engine::Behaviour, public VehicleScene {
public:
    static inline InstanceSlot<GameObjectsContainer> instance{};
    [[nodiscard]] static GameObjectsContainer* Instance() { return instanceOf(instance); }

    engine::Ref<platform::VehicleController> playerCar;  // the same vehicle as the game manager's vehicleObj
    engine::Ref<engine::Camera> playerMainCamera;
    engine::Ref<platform::CameraController> playerMainCameraScript;
    engine::Ref<platform::FocusBlurFilter> cameraBlur;
    engine::Ref<platform::GrayscaleFilter> cameraGrayScale;
    engine::Ref<platform::LookAtConstraint> lookAtConstraint;  // turned to the vehicle at the finish
    engine::Ref<engine::GameObject> targetForActionCamera;
    engine::Ref<AirScoreCounter> airScoreCounterInstance;  // the vehicle's balance reads it to tell a landing

    static void reflect(engine::TypeBuilder<GameObjectsContainer>& b);

    // What the vehicle reads of the scene.
    [[nodiscard]] platform::FocusBlurFilter* nitroBlur() const override { return cameraBlur.get(); }
    [[nodiscard]] platform::CameraController* mainCameraRig() const override { return playerMainCameraScript.get(); }
    [[nodiscard]] engine::Camera* mainCamera() const override { return playerMainCamera.get(); }
    [[nodiscard]] bool countingAir(float& seconds) const override;

protected:
    void awake() override;
};

}  // namespace game
