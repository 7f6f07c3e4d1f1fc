// The showroom's video unlock: the car on show when the video was asked for is unlocked once its reward
// is paid, and only then.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "menus/VehicleSelection.h"
#include "menus/WatchVideoUnlock.h"

using namespace engine;
using namespace game;

namespace {
// Tests that a showroom car is unlocked by a rewarded video. WatchVideo remembers the car on show
// and asks for an ad; the unlock comes later, when the ledger pays that request's identifier.
// Browsing may change the current car meanwhile, so the remembered one counts. Set-up completes
// the showroom and its unlock component on a detached object, then attaches it and runs a first
// frame.
class VideoUnlockTest : public ads_test::AdsFixture {
protected:
    void SetUp() override {
        build({.priority = "U"});
        step(1.2);
        auto owned = GameObject::createDetached("Showroom");
        showroom = &owned->addComponent<VehicleSelection>();
        showroom->prices = {0, 1500, 3000};
        // One entry per price in each list, as the showroom looks cars up by the same index.
        for (int i = 0; i < 3; ++i) {
            showroom->vehicles.push_back(GameObject::create("Car" + std::to_string(i)));
            showroom->race.push_back(0.5f);
            showroom->brake.push_back(0.5f);
            showroom->handling.push_back(0.5f);
        }
        unlock = &owned->addComponent<WatchVideoUnlock>();
        unlock->showroom = showroom;
        engine.scenes().activeScene().attach(std::move(owned));
        step(0.1);
    }
    VehicleSelection* showroom = nullptr;
    WatchVideoUnlock* unlock = nullptr;
};
}  // namespace

TEST_F(VideoUnlockTest, TheCarOnShowWhenTheVideoWasAskedForIsUnlockedWhenItIsPaid) {
    VehicleSelection::currentVehicle = 2;
    unlock->WatchVideo();
    ASSERT_TRUE(screen().showing());
    VehicleSelection::currentVehicle = 1;  // browsing on while the video plays
    EXPECT_FALSE(showroom->isBought(2));
    // Long enough for the video to end and pay. Car 2 is then bought and stored under "Vehicle2",
    // while car 1 stays on show and locked.
    step(5.2);
    EXPECT_TRUE(showroom->isBought(2));
    EXPECT_FALSE(showroom->isBought(1));
    EXPECT_EQ(PlayerPrefs::getInt("Vehicle2", 0), 1);
    EXPECT_EQ(VehicleSelection::currentVehicle.get(), 1);
    EXPECT_EQ(coins(), 0) << "the ledger's table pays nothing for this identifier";
}

TEST_F(VideoUnlockTest, ASkippedOrMissingVideoOrAnotherRewardUnlocksNothing) {
    VehicleSelection::currentVehicle = 1;
    // Lets the test close the ad early, which counts as a skip and not a finish.
    screen().setClosing(platform::AdPresenter::Closing::ByPlayer);
    unlock->WatchVideo();
    ASSERT_TRUE(screen().showing());
    step(1);
    screen().close();  // skipped
    step(0.2);
    EXPECT_FALSE(showroom->isBought(1));
    // Paid after the skip, with car 1 still on show: an unlock must answer its own identifier
    // only.
    ledger->PayReward(9999);  // some other video's reward
    EXPECT_FALSE(showroom->isBought(1));
    engine.application().setInternetReachability(Reachability::NotReachable);
    unlock->WatchVideo();
    EXPECT_FALSE(screen().showing());
    // The right identifier alone is not enough. Neither the skipped video nor the offline attempt
    // may leave a request behind, or this payment would unlock car 1.
    ledger->PayReward(unlock->rewardedAdId);  // no request of its own is waiting
    EXPECT_FALSE(showroom->isBought(1));
}
