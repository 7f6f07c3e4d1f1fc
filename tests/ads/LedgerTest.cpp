// The coin ledger: the balance and its change event, and the payout of each reward identifier.
#include <gtest/gtest.h>

#include <limits>

#include "AdsFixture.h"
#include "core/RunEvents.h"
#include "data/PlayerPrefsHandler.h"
#include "data/RewardTargets.h"
#include "data/RunSession.h"
#include "engine/ui/Text.h"
#include "game/support/RaiseRunEvent.h"
#include "menus/WatchVideoStore.h"

using namespace engine;
using namespace game;

namespace {

// Stands in for the level run: counts what the ledger asks of it.
class FakeRun : public Behaviour, public LevelRewardTarget, public NextLevelTarget {
public:
    int doubled = 0, next = 0;
    void TwoxRewardCallBack() override { ++doubled; }
    void Next() override { ++next; }
};

// The tests call the ledger directly, with no video shown first, so a payout here depends only on
// the identifier and on what is registered with the ledger at that moment.
class LedgerTest : public ads_test::AdsFixture {
protected:
    LedgerTest() {
        // No frame has run when the constructor ends. A test that needs the ledger's first-frame
        // work has to run frames itself, as the scene load test does.
        ledger = &GameObject::create("Ledger")->addComponent<Data_Container>();
        ledger->onCoinsUpdate.addListener([this] { ++updates; });
    }
    // The identifier is shared static state that RewardedAdWatched() picks up, so it has to be
    // written before the call.
    void pay(int id) {
        Data_Container::currentRewardedAdId = id;
        ledger->RewardedAdWatched();
    }
    int updates = 0;
};

}  // namespace

TEST_F(LedgerTest, FreshInstallPayoutsByIdentifier) {
    struct Case {
        int id;
        int balanceAfter;  // a fresh install starts from 1000 everywhere
        int updates;       // onCoinsUpdate raised
    };
    // 9999 and 999 add 1000 and 6 adds 500, each raising the event once. 9 also adds 1000 but
    // raises nothing, which is why its balance is 2000 with 0 updates. The others leave the 1000
    // as it was.
    const Case cases[] = {{9999, 2000, 1}, {999, 2000, 1}, {6, 1500, 1}, {9, 2000, 0}, {1, 1000, 0},
                          {4, 1000, 0},    {123, 1000, 0}, {7, 1000, 0}, {8, 1000, 0}, {0, 1000, 0}};
    for (const Case& c : cases) {
        // Each case needs its own clean start: the 2000 left by the first would otherwise be the
        // opening balance of the second, and an old log line would satisfy the check at the end of
        // the loop.
        PlayerPrefs::deleteAll();
        updates = 0;
        Log::clearCaptured();
        EXPECT_EQ(ledger->Coins(), 1000) << "one balance from the first frame";
        EXPECT_EQ(PlayerPrefsHandler::Coins(), 1000);
        pay(c.id);
        EXPECT_EQ(ledger->Coins(), c.balanceAfter) << "identifier " << c.id;
        EXPECT_EQ(PlayerPrefsHandler::Coins(), c.balanceAfter) << "identifier " << c.id;
        EXPECT_EQ(updates, c.updates) << "identifier " << c.id;
        EXPECT_TRUE(Log::contains("Reward Received")) << c.id;
    }
}

TEST_F(LedgerTest, CoinLabelFollowsTheEventNotDirectWrites) {
    auto* labelObject = GameObject::create("Coins");
    auto& text = labelObject->addComponent<ui::Text>();
    auto& label = labelObject->addComponent<CoinsUpdater>();
    label.coinsText = &text;
    // The label was enabled before it had a text to write to. Turning it off and on repeats its
    // enabling with coinsText in place, and the current balance shows without a frame being run.
    label.setEnabled(false);
    label.setEnabled(true);
    EXPECT_EQ(text.text, "0");
    pay(9999);
    EXPECT_EQ(text.text, "1000");
    pay(9);  // the facade's write raises nothing
    EXPECT_EQ(coins(), 2000);
    EXPECT_EQ(text.text, "1000");
}

TEST_F(LedgerTest, IdentifiersFiveAndTwentyPayARandomHundredsAmountSilently) {
    for (int id : {5, 20}) {
        for (int i = 0; i < 40; ++i) {
            // The balance grows with every payout, so it is read again each time and only the
            // difference is held to the range 100 to 999.
            const int before = coins();
            pay(id);
            EXPECT_GE(coins() - before, 100);
            EXPECT_LE(coins() - before, 999);
        }
    }
    EXPECT_EQ(updates, 0);
}

TEST_F(LedgerTest, TheRunRewardsNeedARunAndTheDoubleOnlyOncePerCompletion) {
    pay(7);  // in the menu: no run, nothing happens
    pay(8);
    auto& run = GameObject::create("Run")->addComponent<FakeRun>();
    pay(7);
    // The two payouts made in the menu were not saved up for the run that came later: doubled is
    // still 0 here, and next ends at 1, not 2.
    EXPECT_EQ(run.doubled, 0) << "no level was completed yet";
    RunEvents& events = runSessions().events();
    raiseRunEvent(events, LevelCompleted{3, 200});
    pay(7);
    pay(7);
    EXPECT_EQ(run.doubled, 1) << "one completion, one doubled reward";
    raiseRunEvent(events, LevelStarted{4, 0, 0});
    raiseRunEvent(events, LevelCompleted{4, 200});
    pay(7);
    EXPECT_EQ(run.doubled, 2);
    pay(8);
    EXPECT_EQ(run.next, 1);
}

TEST_F(LedgerTest, IdentifierZeroGoesToAnActiveStoreOnly) {
    auto* storeObject = GameObject::create("Store");
    auto& store = storeObject->addComponent<WatchVideoStore>();
    // With three videos to the slot, a single counted one leaves the count at 1, so the checks
    // below can tell it apart from no change.
    store.numberOfvideo = {3};
    store.watchVideoReward = {500};
    pay(0);
    EXPECT_EQ(WatchVideoStore::GetWatchedVideo(0), 0) << "not registered before its first frame";
    engine.runFrames(1);
    EXPECT_EQ(ledger->watchVideoStore.get(), &store);
    pay(0);
    EXPECT_EQ(WatchVideoStore::GetWatchedVideo(0), 1);
    store.setEnabled(false);
    pay(0);
    EXPECT_EQ(WatchVideoStore::GetWatchedVideo(0), 1) << "a disabled store advances nothing";
    // The component is enabled again first, so that the inactive object alone is what stops the
    // next count.
    store.setEnabled(true);
    storeObject->setActive(false);
    pay(0);
    EXPECT_EQ(WatchVideoStore::GetWatchedVideo(0), 1) << "nor an inactive one";
}

TEST_F(LedgerTest, DailyAndTimeRewardCallbacks) {
    struct Case {
        int day;
        int paid;
    };
    // Days 0 to 6 pay the amount passed in. 7 and -1 lie just outside that range and pay nothing,
    // yet they are logged like the rest.
    for (Case c : {Case{0, 250}, Case{6, 250}, Case{7, 0}, Case{-1, 0}}) {
        PlayerPrefs::setInt("Coins", 0);
        Log::clearCaptured();
        Data_Container::DailyRewardCallBack(c.day, 250);
        EXPECT_EQ(coins(), c.paid) << "day " << c.day;
        EXPECT_TRUE(Log::contains("Dialy reward call back day : " + std::to_string(c.day), LogLevel::Error));
    }
    Data_Container::TimeRewardCallBack(3);
    EXPECT_TRUE(Log::contains("Claimed Time Reward With Index : 3", LogLevel::Error));
    // The last case above reset the balance to 0 and paid nothing, so 0 here shows that the time
    // reward adds no coins.
    EXPECT_EQ(coins(), 0);
}

TEST_F(LedgerTest, CoinsPropertyAndAddition) {
    EXPECT_EQ(ledger->Coins(), 0);
    EXPECT_EQ(PlayerPrefsHandler::Coins(), 0) << "one balance";
    Data_Container::CoinsAddition(40);
    Data_Container::CoinsAddition(-50);
    EXPECT_EQ(coins(), -10) << "no floor on what is stored";
    EXPECT_EQ(ledger->Coins(), 0) << "a balance below zero reads as none";
    EXPECT_EQ(updates, 2);
    Data_Container::CoinsAddition(std::numeric_limits<int>::max());
    Data_Container::CoinsAddition(5);
    // Reaching the maximum means the addition counts from the reading of 0 and not from the stored
    // -10: from -10 the two additions would end at 2147483642, five short.
    EXPECT_EQ(ledger->Coins(), std::numeric_limits<int>::max()) << "held at the top";
}

TEST_F(LedgerTest, SurvivesSceneLoadsFromItsFirstFrame) {
    engine.runFrames(1);
    EXPECT_TRUE(ledger->dontDestroyOnLoad);
    // A Ref is held because it turns false once its component is destroyed, where a plain pointer
    // would be left dangling.
    Ref<Data_Container> second(&GameObject::create("Second")->addComponent<Data_Container>());
    engine.runFrames(1);
    EXPECT_EQ(Data_Container::Instance(), ledger);
    EXPECT_FALSE(second) << "a duplicate destroys its own object";
}
