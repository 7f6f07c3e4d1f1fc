#pragma once
// The showroom's "watch a video for this car": asks for a rewarded video with its own reward identifier
// (one the ledger's table pays nothing for) and, when the ledger pays that video, unlocks the vehicle that
// was on show when the video was asked for (VehicleSelection::BuyVehicleWatchVideoad). A video that is not
// shown, not finished or paid for another request unlocks nothing.

#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"
#include "engine/ui/Button.h"

namespace game {

class VehicleSelection;

class WatchVideoUnlock : public engine::Behaviour {
public:
    int rewardedAdId = 4;
    engine::Ref<VehicleSelection> showroom;

    static void reflect(engine::TypeBuilder<WatchVideoUnlock>& b);
    void WatchVideo();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void paid(int rewardId);

    int listener_ = 0;
    int pendingVehicle_ = -1;
};

}  // namespace game
