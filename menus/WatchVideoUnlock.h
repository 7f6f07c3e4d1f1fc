#pragma once
// The showroom's "watch a video for this car": asks for a rewarded video with its own reward identifier
// (one the ledger's table pays nothing for) and, when the ledger pays that video, unlocks the vehicle that
// was on show when the video was asked for (VehicleSelection::unlockByVideo). A video that is not shown,
// not finished or paid for another request unlocks nothing. A press that cannot show a video says why in
// `statusText` (no internet, none ready, the next one in so many seconds) for a few seconds.

#include <string>

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"

namespace game {

class VehicleSelection;

class WatchVideoUnlock : public engine::Behaviour {
public:
    static constexpr float kStatusSeconds = 3;

    int rewardedAdId = 4;
    engine::Ref<VehicleSelection> showroom;
    engine::Ref<engine::ui::Text> statusText;
    // Shown while the status has something to say (the text's own object when none is set).
    engine::Ref<engine::GameObject> statusPanel;

    static void reflect(engine::TypeBuilder<WatchVideoUnlock>& b);
    void WatchVideo();

protected:
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void paid(int rewardId);
    void say(const std::string& why);

    int listener_ = 0;
    int pendingVehicle_ = -1;
    float statusLeft_ = 0;  // unscaled seconds the status stays
};

}  // namespace game
