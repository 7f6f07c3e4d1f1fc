// What the menus and props show of the run follows the choice of the next run as the choosers made it,
// not what the store held before: the level list's best times for the vehicle just picked, and the
// "CoinsMode" hide for the mode just picked.
#include <gtest/gtest.h>

#include "data/PlayerPrefsHandler.h"
#include "data/RunSession.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "fixtures/run/RunScene.h"
#include "props/Timers.h"
#include "replay/BestTimes.h"
#include "replay/RunTimes.h"

using namespace engine;
using namespace game;

namespace {

class RunChoiceTest : public runtest::RunScene {
protected:
    void SetUp() override { open(1); }
};

TEST_F(RunChoiceTest, TheLevelListShowsTheBestTimesOfTheVehicleJustPicked) {
    PlayerPrefsHandler::UnlockedLevel(2);
    PlayerPrefsHandler::CurrentVehicle(1);  // the store's, from before the pick
    best::store(0, 1, 50000);
    best::store(0, 3, 61250);
    runSessions().next().vehicle = 3;
    GameObject& list = *GameObject::create("List");
    list.setActive(false);
    auto& times = list.addComponent<LevelBestTimes>();
    auto& label = GameObject::create("Best0", &list.transform())->addComponent<ui::Text>();
    times.bestTexts = {&label};
    list.setActive(true);
    EXPECT_EQ(label.text, "BEST " + best::format(61250));
}

TEST_F(RunChoiceTest, CoinsModeHidesItsObjectInTheModeJustPicked) {
    PlayerPrefs::setInt("CoinsMode", 1);
    for (const auto& [picked, stored, hidden] : {std::tuple{2, 0, true}, std::tuple{1, 2, false}}) {
        PlayerPrefsHandler::CurrentMode(stored);
        runSessions().next().mode = picked;
        GameObject& o = *GameObject::create("Coins");
        o.setActive(false);
        o.addComponent<disable>();
        o.setActive(true);
        EXPECT_EQ(o.activeSelf(), !hidden) << "mode " << picked;
    }
}

}  // namespace
