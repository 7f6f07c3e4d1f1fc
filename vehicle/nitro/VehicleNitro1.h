#pragma once
// The vehicle's nitro: while it burns the body is pushed along its forward axis, the meter drains, the
// camera's lens widens, the afterburners and speed lines show and the race button is locked. The meter
// refills slowly on its own in game mode 1 and fully from nitro pickups ("Nitor", "AutoNitro").
//
// Two control paths: on a phone the nitro button (through InputManager) sets the shared flag NitroClicked;
// elsewhere the key is read directly.

#include <deque>
#include <memory>

#include "engine/anim/ParticleSystem.h"
#include "engine/content/Template.h"
#include "engine/frame/Statics.h"
#include "engine/input/KeyCode.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "platform/haptics/Haptics.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class InputManager;

class VehicleNitro1 : public engine::Behaviour {
public:
    enum class Mode { Acceleration = 0, Impulse = 1 };

    static constexpr float kBurnRate = 0.175f;       // nitro per second while burning
    static constexpr float kRefillRate = 5;          // nitro per second of the mode-1 refill
    static constexpr float kRefillWait = 3;          // seconds below the maximum before the refill starts
    static constexpr float kKeyPathRefillRate = 35;  // nitro per second of the off-phone meter refill
    static constexpr float kEmpty = 0.01f;           // at or below this the phone path lets go
    static constexpr float kWidenRate = 40;          // degrees per second of field of view while burning
    static constexpr float kNarrowRate = 60;         // degrees per second back toward startLook
    static constexpr float kReactiveDelay = 3;       // seconds until a taken pickup shows again

    // Nitro is engaged; shared by every user of the class (the nitro button sets and clears it).
    static inline engine::Static<bool> NitroClicked{false};

    Mode mode = Mode::Acceleration;
    float value = 10;               // an acceleration (units/s^2) or, in Impulse mode, a velocity change per frame
    float startLook = 60;           // normal field of view of the gameplay camera, degrees
    float EndLook = 75;             // widest field of view during nitro
    float currentNitroValue = 100;  // its value on the first frame is also the maximum
    float maxNitroValue = 0;
    engine::Ref<engine::ParticleSystem> SpeedyEffect;
    bool nitrobarimage = false;          // lets the meter refill on its own off the phone
    engine::Ref<platform::Haptics> nvm;  // found on the first frame
    engine::Ref<engine::GameObject> Car1AfterBurner1, Car1AfterBurner2;
    engine::Ref<engine::GameObject> reactivenitro;       // the last pickup taken, shown again later
    engine::Ref<engine::GameObject> nitroparticles;      // pickup feedback: a particle effect and a sound
    engine::Ref<InputManager> inputManager;              // found on the first frame
    std::shared_ptr<engine::Template> Collide_Particle;  // spawned when the vehicle hits a "Pickup"
    engine::Ref<engine::Transform> pos;                  // where that effect is spawned
    float nitroresttime = 0;                             // time below the maximum in game mode 1
    engine::Ref<engine::Camera> cam;             // found on the first frame: the camera beneath the gameplay rig
    engine::Ref<engine::Rigidbody> m_rigidbody;  // taken when enabled
    bool isNitro = false;                        // the nitro key is held (off the phone)
    engine::KeyCode key = engine::KeyCode::N;
    engine::KeyCode padKey = engine::KeyCode::GamepadB;  // the same on a gamepad
    [[nodiscard]] static bool held(const VehicleNitro1* nitro);
    [[nodiscard]] static bool pressed(const VehicleNitro1* nitro);

    static void reflect(engine::TypeBuilder<VehicleNitro1>& b);

    // The race and nitro buttons of the UI registry (nullptr without one).
    [[nodiscard]] engine::ui::Button* RACE() const;
    [[nodiscard]] engine::ui::Button* Nos() const;

    // One step of the burn presentation and of the idle presentation.
    void NitroButtonClickedDown1();
    void NitroButtonClickedUp1();
    // Redraws the meter: the text shows whole units, the fill the fraction of the next unit.
    void UpdateNosBarAndText();
    // Shows the last taken pickup again.
    void Reactive();

protected:
    void start() override;
    void onEnable() override;
    void update() override;
    void fixedUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    void phoneStep(float dt);
    void keyStep();
    void idleTail();
    void pushForward();
    void setRaceLive(bool live, bool setAlpha);
    void takePickup(engine::GameObject& pickup, bool autoFire);
    [[nodiscard]] int gameMode() const;
    void findCamera();

    // Pickups taken and not shown again yet, oldest first: each Reactive call shows one.
    std::deque<engine::Ref<engine::GameObject>> hiddenPickups_;
    bool autoBurn_ = false;  // a kids' pickup fired the nitro: it burns without the key
};

}  // namespace game
