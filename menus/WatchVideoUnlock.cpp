/*
 * Lets the player unlock the showroom's current vehicle by watching a rewarded video. WatchVideo
 * either explains a refusal through say or notes the vehicle in pendingVehicle_ and asks the
 * dispatcher for the video; the ledger's reward listener later calls paid, which unlocks the noted
 * vehicle. That listener exists only between onEnable and onDisable.
 */
#include "menus/WatchVideoUnlock.h"

#include <cmath>

#include "ads/AdTriggers.h"
#include "ads/ShowAdsController.h"
#include "data/Data_Container.h"
#include "engine/base/Log.h"
#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "menus/VehicleSelection.h"

namespace game {

void WatchVideoUnlock::reflect(engine::TypeBuilder<WatchVideoUnlock>& b) {
    b.field("rewardedAdId", &WatchVideoUnlock::rewardedAdId)
        .field("showroom", &WatchVideoUnlock::showroom)
        .field("statusText", &WatchVideoUnlock::statusText)
        .field("statusPanel", &WatchVideoUnlock::statusPanel)
        .op("WatchVideo", &WatchVideoUnlock::WatchVideo);
}

void WatchVideoUnlock::onEnable() {
    if (Data_Container* ledger = Data_Container::Instance())
        listener_ = ledger->addRewardListener([this](int id) { paid(id); });
    say("");
}

void WatchVideoUnlock::onDisable() {
    if (Data_Container* ledger = Data_Container::Instance(); ledger && listener_)
        ledger->removeRewardListener(listener_);
    listener_ = 0;
}

// Unscaled time lets the message expire even while game time is slowed or stopped.
void WatchVideoUnlock::update() {
    if (statusLeft_ <= 0) return;
    statusLeft_ -= engine::Time::unscaledDeltaTime();
    if (statusLeft_ <= 0) say("");
}

// An empty text clears the message and its timer. What is shown or hidden is statusPanel if set,
// otherwise the label's own object.
void WatchVideoUnlock::say(const std::string& why) {
    statusLeft_ = why.empty() ? 0 : kStatusSeconds;
    if (!why.empty()) engine::Log::info("showroom: no video: " + why);
    if (statusText) statusText->setText(why);
    engine::GameObject* shown = statusPanel ? statusPanel.get() : statusText ? &statusText->gameObject() : nullptr;
    if (shown) shown->setActive(!why.empty());
}

void WatchVideoUnlock::WatchVideo() {
    pendingVehicle_ = -1;  // an earlier request that was skipped or never shown is over
    if (!internetReachable()) {
        say("NO INTERNET: NO VIDEO TO WATCH");
        return;
    }
    ShowAdsController* dispatcher = ShowAdsController::Instance();
    using Refusal = ShowAdsController::RewardedRefusal;
    // A missing dispatcher counts as Off and returns, so the code below the switch can use the
    // pointer without a check.
    switch (dispatcher ? dispatcher->rewardedRefusal() : Refusal::Off) {
        case Refusal::None: break;
        case Refusal::Off: say("VIDEOS ARE OFF RIGHT NOW"); return;
        case Refusal::TooSoon:
            // Rounded up, so 12.3 seconds read as 13 and the last fraction as 1, not 0.
            say("NEXT VIDEO IN " + std::to_string(static_cast<int>(std::ceil(dispatcher->secondsUntilRewarded()))) +
                " S");
            return;
        case Refusal::NoneReady: say("NO VIDEO READY: TRY AGAIN SOON"); return;
    }
    say("");
    // Copies the index now, because browsing changes currentVehicle during the video.
    pendingVehicle_ = VehicleSelection::currentVehicle;
    Data_Container::currentRewardedAdId = rewardedAdId;
    dispatcher->ShowRewardedAd();
}

void WatchVideoUnlock::paid(int rewardId) {
    // The listener is told of other rewards too, so only this object's identifier with a request
    // pending counts.
    if (rewardId != rewardedAdId || pendingVehicle_ < 0 || !showroom) return;
    const int vehicle = pendingVehicle_;
    // Cleared before unlocking, so one request pays for one vehicle even if the reward is reported
    // twice.
    pendingVehicle_ = -1;
    // The player may have browsed on while the video played: the car the video was for is the one unlocked.
    if (vehicle == VehicleSelection::currentVehicle)
        showroom->BuyVehicleWatchVideoad();
    else
        showroom->unlockByVideo(vehicle);
    engine::Log::info("showroom: vehicle " + std::to_string(vehicle) + " unlocked by a rewarded video");
}

}  // namespace game
