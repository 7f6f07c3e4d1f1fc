// The showroom's video unlock: the car on show when the video was asked for is unlocked once its reward
// is paid, and only then; the panel shows it owned at once; a press that shows no video says why.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "engine/ui/Text.h"
#include "menus/VehicleSelection.h"
#include "menus/WatchVideoUnlock.h"

using namespace engine;
using namespace game;

namespace {
class VideoUnlockTest : public ads_test::AdsFixture {
protected:
    void SetUp() override {
        build({.priority = "U"});
        step(1.2);
        auto owned = GameObject::createDetached("Showroom");
        showroom = &owned->addComponent<VehicleSelection>();
        showroom->prices = {0, 1500, 3000};
        for (int i = 0; i < 3; ++i) {
            showroom->vehicles.push_back(GameObject::create("Car" + std::to_string(i)));
            showroom->race.push_back(0.5f);
            showroom->brake.push_back(0.5f);
            showroom->handling.push_back(0.5f);
        }
        showroom->buyButton = GameObject::create("Buy");
        showroom->selectButton = GameObject::create("Select");
        unlock = &owned->addComponent<WatchVideoUnlock>();
        unlock->showroom = showroom;
        status = GameObject::create("Status");
        unlock->statusText = &status->addComponent<ui::Text>();
        engine.scenes().activeScene().attach(std::move(owned));
        step(0.1);
    }
    VehicleSelection* showroom = nullptr;
    WatchVideoUnlock* unlock = nullptr;
    GameObject* status = nullptr;
    [[nodiscard]] std::string said() const {
        return status->activeSelf() ? status->getComponent<ui::Text>()->text : std::string();
    }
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

// The car on show unlocked: SELECT replaces BUY at once, and BUY is not offered for it again.
TEST_F(VideoUnlockTest, TheCarOnShowIsShownOwnedAsSoonAsTheVideoPays) {
    VehicleSelection::currentVehicle = 1;
    showroom->SelectVehicle(1);
    ASSERT_TRUE(showroom->buyButton->activeSelf());
    unlock->WatchVideo();
    ASSERT_TRUE(screen().showing());
    step(5.2);
    ASSERT_TRUE(showroom->isBought(1));
    EXPECT_FALSE(showroom->buyButton->activeSelf()) << "BUY : 1500 still offered for an owned car";
    EXPECT_TRUE(showroom->selectButton->activeSelf());
    const int balance = coins();
    showroom->BuyVehicle();  // a stale press: nothing is spent, the panel stays on SELECT
    EXPECT_EQ(coins(), balance);
    EXPECT_TRUE(showroom->selectButton->activeSelf());
}

// Every press either shows a video or says why it shows none.
TEST_F(VideoUnlockTest, APressThatShowsNoVideoSaysWhy) {
    VehicleSelection::currentVehicle = 1;
    unlock->WatchVideo();
    ASSERT_TRUE(screen().showing());
    EXPECT_EQ(said(), "");
    step(5.2);             // watched and paid
    unlock->WatchVideo();  // within the dispatcher's interval between two rewarded videos
    EXPECT_FALSE(screen().showing());
    EXPECT_EQ(said().rfind("NEXT VIDEO IN ", 0), 0u) << said();
    step(WatchVideoUnlock::kStatusSeconds + 0.2);
    EXPECT_EQ(said(), "") << "the reason stays on";
    dispatcher->lastTimeRewardedAdCalled = -1000;  // the interval over
    dispatcher->adNetworksPriority = "F";          // and no network with an ad
    unlock->WatchVideo();
    EXPECT_FALSE(screen().showing());
    EXPECT_EQ(said(), "NO VIDEO READY: TRY AGAIN SOON");
    engine.application().setInternetReachability(Reachability::NotReachable);
    unlock->WatchVideo();
    EXPECT_EQ(said(), "NO INTERNET: NO VIDEO TO WATCH");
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
