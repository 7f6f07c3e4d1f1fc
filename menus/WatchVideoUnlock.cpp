#include "menus/WatchVideoUnlock.h"

#include "ads/AdTriggers.h"
#include "ads/ShowAdsController.h"
#include "data/Data_Container.h"
#include "engine/base/Log.h"
#include "engine/reflect/TypeBuilder.h"
#include "menus/VehicleSelection.h"

namespace game {

void WatchVideoUnlock::reflect(engine::TypeBuilder<WatchVideoUnlock>& b) {
    b.field("rewardedAdId", &WatchVideoUnlock::rewardedAdId)
        .field("showroom", &WatchVideoUnlock::showroom)
        .op("WatchVideo", &WatchVideoUnlock::WatchVideo);
}

void WatchVideoUnlock::onEnable() {
    if (Data_Container* ledger = Data_Container::Instance())
        listener_ = ledger->addRewardListener([this](int id) { paid(id); });
}

void WatchVideoUnlock::onDisable() {
    if (Data_Container* ledger = Data_Container::Instance(); ledger && listener_)
        ledger->removeRewardListener(listener_);
    listener_ = 0;
}

void WatchVideoUnlock::WatchVideo() {
    pendingVehicle_ = -1;  // an earlier request that was skipped or never shown is over
    if (!internetReachable()) return;
    pendingVehicle_ = VehicleSelection::currentVehicle;
    Data_Container::currentRewardedAdId = rewardedAdId;
    if (ShowAdsController* d = ShowAdsController::Instance()) d->ShowRewardedAd();
}

void WatchVideoUnlock::paid(int rewardId) {
    if (rewardId != rewardedAdId || pendingVehicle_ < 0 || !showroom) return;
    const int vehicle = pendingVehicle_;
    pendingVehicle_ = -1;
    // The player may have browsed on while the video played: the car the video was for is the one unlocked.
    const int onShow = VehicleSelection::currentVehicle;
    VehicleSelection::currentVehicle = vehicle;
    showroom->BuyVehicleWatchVideoad();
    VehicleSelection::currentVehicle = onShow;
    engine::Log::info("showroom: vehicle " + std::to_string(vehicle) + " unlocked by a rewarded video");
}

}  // namespace game
