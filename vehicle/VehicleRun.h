#pragma once
// What the vehicle learns of the run it drives in, without including the run: the run controller and the
// gameplay scene's two registries (play/) implement these, and the run's type registration hands the
// vehicle the lookups that find them (the same scene single instances as before). What happens to the
// vehicle goes the other way, through the events of vehicle/VehicleEvents.h.

namespace engine {
class Camera;
class GameObject;
class Transform;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace platform {
class CameraController;
class FocusBlurFilter;
}  // namespace platform

namespace game {

// The run controller.
class RunOfVehicle {
public:
    using Finder = RunOfVehicle* (*)();
    static inline Finder finder = nullptr;
    // The run in the open scenes, or none (the showroom, a scene without a run).
    [[nodiscard]] static RunOfVehicle* current() { return finder ? finder() : nullptr; }

    [[nodiscard]] virtual engine::GameObject* runVehicle() const = 0;  // the player vehicle the run moves
    [[nodiscard]] virtual platform::CameraController* runCameraRig() const = 0;
    [[nodiscard]] virtual int runMode() const = 0;
    [[nodiscard]] virtual engine::ui::Image* nitroBar() const = 0;
    [[nodiscard]] virtual engine::ui::Text* nitroText() const = 0;
    [[nodiscard]] virtual engine::Transform* runCheckPoints() const = 0;  // child k is checkpoint k

protected:
    ~RunOfVehicle() = default;
};

// The gameplay scene's shared objects.
class VehicleScene {
public:
    using Finder = VehicleScene* (*)();
    static inline Finder finder = nullptr;
    [[nodiscard]] static VehicleScene* current() { return finder ? finder() : nullptr; }

    [[nodiscard]] virtual platform::FocusBlurFilter* nitroBlur() const = 0;
    [[nodiscard]] virtual platform::CameraController* mainCameraRig() const = 0;
    [[nodiscard]] virtual engine::Camera* mainCamera() const = 0;
    // Whether the air score is counting a jump, and for how long it has been in the air.
    [[nodiscard]] virtual bool countingAir(float& seconds) const = 0;

protected:
    ~VehicleScene() = default;
};

// The gameplay scene's on-screen controls.
class VehicleControls {
public:
    using Finder = VehicleControls* (*)();
    static inline Finder finder = nullptr;
    [[nodiscard]] static VehicleControls* current() { return finder ? finder() : nullptr; }

    [[nodiscard]] virtual engine::ui::Button* raceButton() const = 0;
    [[nodiscard]] virtual engine::ui::Button* nitroButton() const = 0;

protected:
    ~VehicleControls() = default;
};

}  // namespace game
