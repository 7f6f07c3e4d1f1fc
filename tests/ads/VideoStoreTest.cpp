// The rewarded-video store and the two coin labels.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestDriver.h"
#include "menus/WatchVideoStore.h"

using namespace engine;
using namespace game;

namespace {

// The store is driven through the real dispatcher and the simulated U network, so a watched video
// takes the whole path from button press to ledger and back to the slot's count.
class VideoStoreTest : public ads_test::AdsFixture {
protected:
    void SetUp() override {
        build({.priority = "U"});
        step(1.2);
        // The object is built detached so that its lists and panels are filled before its first
        // frame, which writes the labels from them. Attaching hands ownership to the scene, and
        // the plain store pointer stays usable.
        auto owned = GameObject::createDetached("Store");
        store = &owned->addComponent<WatchVideoStore>();
        // The lists run in parallel by slot: slot 0 pays 500 after three videos, slot 1 pays 50
        // after one.
        store->numberOfvideo = {3, 1};
        store->watchVideoReward = {500, 50};
        for (int i = 0; i < 2; ++i) {
            store->watchedVideosCountText.push_back(label("Watched" + std::to_string(i)));
            store->TotalWatchVideoText.push_back(label("Total" + std::to_string(i)));
            store->rewardTextWatchVideo.push_back(label("Reward" + std::to_string(i)));
        }
        inner = GameObject::create("Inner");
        inner->setActive(false);
        error = GameObject::create("Error");
        error->setActive(false);
        store->storeInnerPanel = inner;
        store->erroPanel = error;
        engine.scenes().activeScene().attach(std::move(owned));
        step(0.1);
    }
    ui::Text* label(const std::string& name) { return &GameObject::create(name)->addComponent<ui::Text>(); }
    // One video through the dispatcher, watched to its end.
    void watch(int id) {
        // A stamp far in the past puts the dispatcher's interval between rewarded videos behind
        // it, so that tests can watch several in a row.
        dispatcher->lastTimeRewardedAdCalled = -1000;
        store->WatchVideoBtnClicked(id);
        step(6.4);
    }

    WatchVideoStore* store = nullptr;
    GameObject* inner = nullptr;
    GameObject* error = nullptr;
};

}  // namespace

TEST_F(VideoStoreTest, FirstFrameFillsTheLabelsAndRegistersWithTheLedger) {
    EXPECT_EQ(store->watchedVideosCountText[0]->text, "0");
    EXPECT_EQ(store->TotalWatchVideoText[0]->text, "3");
    EXPECT_EQ(store->TotalWatchVideoText[1]->text, "1");
    EXPECT_EQ(store->rewardTextWatchVideo[0]->text, "500 Coins");
    EXPECT_EQ(ledger->watchVideoStore.get(), store);
}

TEST_F(VideoStoreTest, AThreeVideoSlotPaysOnTheThirdAndCountsAgain) {
    watch(0);
    watch(0);
    EXPECT_EQ(store->watchedVideosCountText[0]->text, "2");
    EXPECT_EQ(coins(), 0);
    watch(0);
    EXPECT_EQ(coins(), 500);
    // The third video pays and sets the count back to 0 in the same go, so the label never shows 3
    // at rest.
    EXPECT_EQ(store->watchedVideosCountText[0]->text, "0");
    EXPECT_EQ(WatchVideoStore::GetWatchedVideo(0), 0);
}

TEST_F(VideoStoreTest, ASlotOfOneVideoPaysEachTime) {
    // The success call is made directly, with no video, and each one completes the slot: 50 and 50
    // make 100.
    store->WatchVideoSuccess(1);
    store->WatchVideoSuccess(1);
    EXPECT_EQ(coins(), 100);
}

TEST_F(VideoStoreTest, OfflineTheErrorPanelShowsAndNothingIsCounted) {
    engine.application().setInternetReachability(Reachability::NotReachable);
    // 77 is a marker: a press that went ahead would replace it with the slot's 0, so finding it
    // unchanged shows that the press stopped before choosing a reward.
    Data_Container::currentRewardedAdId = 77;
    watch(0);
    EXPECT_TRUE(error->activeSelf());
    EXPECT_FALSE(AdScreen::busy());
    EXPECT_EQ(WatchVideoStore::GetWatchedVideo(0), 0);
    EXPECT_EQ(Data_Container::currentRewardedAdId.get(), 77);
}

TEST_F(VideoStoreTest, AnotherIdentifierOnASlotButtonPaysThatIdentifier) {
    // The store has slots 0 and 1 only, so 6 goes to the ledger's own table. Slot 0 also pays 500,
    // but only after three videos, and its count stays at 0.
    watch(6);
    EXPECT_EQ(coins(), 500);
    EXPECT_EQ(WatchVideoStore::GetWatchedVideo(0), 0);
}

TEST_F(VideoStoreTest, OpenAndBack) {
    auto* buttonObject = GameObject::create("StoreButton");
    buttonObject->addComponent<ui::Button>();
    buttonObject->addComponent<WatchVideoStoreButtonClick>();
    // No frame runs between adding the component and this click, so it has to attach itself to the
    // button as it is added, which is why the button comes first.
    buttonObject->getComponent<ui::Button>()->onClick.invoke();
    EXPECT_TRUE(inner->activeSelf());
    store->BackButtonClick();
    EXPECT_FALSE(inner->activeSelf());
}

TEST_F(VideoStoreTest, TheTwoCoinLabelsOnAFreshInstall) {
    PlayerPrefs::deleteAll();
    auto* a = GameObject::create("LedgerLabel");
    auto& ledgerText = a->addComponent<ui::Text>();
    // The object is inactive while coinsText is assigned, so the label is first enabled with its
    // text already in place.
    a->setActive(false);
    a->addComponent<CoinsUpdater>().coinsText = &ledgerText;
    a->setActive(true);
    auto* b = GameObject::create("StoredLabel");
    auto& storedText = b->addComponent<ui::Text>();
    b->addComponent<UpdateCoinsScript>();
    step(0.05);
    EXPECT_EQ(ledgerText.text, "1000") << "one balance from the first frame";
    EXPECT_EQ(storedText.text, "1000");
    PlayerPrefs::setInt("Coins", 70);  // a direct write: only the per-frame label follows
    step(0.05);
    EXPECT_EQ(ledgerText.text, "1000");
    EXPECT_EQ(storedText.text, "70");
    // Setting the balance through the ledger raises the event, so the label changes at once,
    // without a step.
    ledger->Coins(80);
    EXPECT_EQ(ledgerText.text, "80");
    a->setActive(false);
    ledger->Coins(90);
    EXPECT_EQ(ledgerText.text, "80") << "a disabled label stops listening";
    // Zero shows that the label removed its listener and did not merely ignore the event.
    EXPECT_EQ(ledger->onCoinsUpdate.listenerCount(), 0u);
}
