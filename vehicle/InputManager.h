#pragma once
// The gameplay input hub. On a phone it drives with the values the on-screen buttons and the steering wheel
// leave in it; elsewhere it reads the input axes. Every physics step it writes steering, throttle, brake and
// handbrake into the vehicle physics component. It also carries the nitro button's presentation, the reset
// key and the fire buttons.

#include <memory>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "core/SceneInstance.h"
#include "engine/input/KeyCode.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/reflect/TypeRegistry.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/weapons/WeaponLauncher.h"
#include "vehicle/nitro/VehicleNitro1.h"

namespace game {

enum class ThrottleAndBrakeInput { SingleAxis = 0, SeparateAxes = 1 };

// The four values handed to the vehicle physics component in one step.
struct DriveInputs {
    float steer = 0;
    float throttle = 0;
    float brake = 0;
    float handbrake = 0;
};

class InputManager : public engine::Behaviour {
public:
    static inline InstanceSlot<InputManager> instance{};
    // Called when the nitro is pressed; the run's registration sets it (the tutorial's boost step).
    static inline void (*nitroPressedHook)() = nullptr;
    [[nodiscard]] static InputManager* Instance() { return instanceOf(instance); }

    // Pedal thresholds of the one-pedal rule: speeds and pedals at or below these count as zero.
    static constexpr float kStandstillSpeed = 0.1f;
    static constexpr float kPedalDeadZone = 0.1f;

    engine::Ref<platform::VehicleController> target;  // set when the level spawns the vehicle
    bool continuousForwardAndReverse = true;          // one pedal both brakes and reverses
    ThrottleAndBrakeInput throttleAndBrakeInput = ThrottleAndBrakeInput::SingleAxis;
    std::string steerAxis = "Horizontal";
    std::string throttleAndBrakeAxis = "Vertical";
    std::string throttleAxis = "Fire2";
    std::string brakeAxis = "Fire3";
    std::string handbrakeAxis = "Jump";
    engine::KeyCode resetVehicleKey = engine::KeyCode::Return;
    engine::KeyCode resetVehiclePadKey = engine::KeyCode::GamepadBack;
    // Off while the run holds the wheel (the opening tour, the tutorial's first dialog): the vehicle is held
    // on its brakes and the keys do not drive, so no driving happens before the run clock starts.
    bool driverHasControl = true;
    [[nodiscard]] static bool playerDrives() {
        const InputManager* m = Instance();
        return !m || m->driverHasControl;
    }
    bool m_doReset = false;         // served in the next physics step
    bool nitor = false;             // the nitro button is held
    engine::Ref<VehicleNitro1> VN;  // the scene's nitro, found on the first frame
    std::shared_ptr<GameEvent> fireButtonDownEvent, fireButtonUpEvent;

    // Left by the on-screen controls (phone path).
    int race = 0;
    int brake = 0;
    float steer = 0;  // -1 .. 1; also read by the in-air steering
    int handbrake = 0;

    bool bulletShootFlag = false, miniRocketShootFlag = false, missileShootFlag = false;

    // The vehicle's launchers by kind (0, 1, 2), collected by GetWeaponsinPlayer.
    std::vector<engine::Ref<platform::WeaponLauncher>> playerWeaponsLuanchersBullets;
    std::vector<engine::Ref<platform::WeaponLauncher>> playerWeaponsLuanchersMiniRockets;
    std::vector<engine::Ref<platform::WeaponLauncher>> playerWeaponsLuanchersMissiles;

    static void reflect(engine::TypeBuilder<InputManager>& b);

    void RaceInput(int i) { race = i; }
    void BrakeInput(int i) { brake = i; }
    void HandBrakeInput(int i) { handbrake = i; }
    void SteerInput(float i) { steer = i; }

    void IsNitrodown();
    void IsNitroup();

    // "BulletShoot", "MiniRocketShoot" or "MissileShoot"; other names do nothing.
    void ButtonPointerDown(const std::string& btnName);
    void ButtonPointerUp(const std::string& btnName);

    // Collects every launcher under the spawned vehicle into the list of its kind; scheduled 1 s after the
    // first frame, when the level has spawned the vehicle.
    void GetWeaponsinPlayer();
    // Each fires every launcher of its list (the launcher keeps its own rate of fire).
    void ShootBullets();
    void ShootMiniRockets();
    void ShootMissiles();

    // The raw values of this platform's path, clamped, before the pedal rules.
    [[nodiscard]] DriveInputs readRawInputs() const;
    // The one-pedal rule at signed forward speed v: at a standstill the brake reverses and the throttle
    // stops a reversing vehicle.
    [[nodiscard]] static DriveInputs continuousPedals(DriveInputs in, float v);

protected:
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;

private:
    void nitroBlur();

    bool claimed_ = false;  // the scene's hub, not a duplicate on its way out
};

}  // namespace game
