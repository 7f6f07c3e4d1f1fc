#pragma once
// The shooting levels' side of the run: the fire buttons (shown from the start on the shooting levels,
// else once a gun is picked up), the targets counter, the way out of the held shooting mode, and the
// missiles-for-a-video hooks.

#include "core/SceneInstance.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace game {

class ShootingMode : public engine::Behaviour {
public:
    static inline InstanceSlot<ShootingMode> instance{};
    [[nodiscard]] static ShootingMode* Instance() { return instanceOf(instance); }

    engine::Ref<engine::GameObject> shootBtn, missileBtn;

    static void reflect(engine::TypeBuilder<ShootingMode>& b);

    void GunPickedUp();
    void EnemyKilled();
    void EnableObjectsAfterShooting();
    void ShootMissileButtonWithAdClicked();
    void WatchVideoToGetMissiles();
    void WatchVideoToGetMissilesCallBack();
    void BackFromWatchVideoToGetMissiles();

protected:
    void awake() override;
};

// The flight's downforce switches: little downforce in the air so that a jump carries, the usual on landing.
class RunDownforce : public engine::Behaviour {
public:
    static void reflect(engine::TypeBuilder<RunDownforce>& b);

    void DecreaseDownForce();
    void ResetDownForce();
};

}  // namespace game
