// The house ad (ChartboostManager) and its trigger (ShowNativeChartboost) against the maker's server.
#include "ServerFixture.h"
#include "ads/ChartboostManager.h"
#include "engine/ui/Image.h"
#include "promo/CustomCrossPromotionalReferenceContainer.h"
#include "promo/ShowNativeChartboost.h"

namespace game::test {
namespace {

using engine::GameObject;
using engine::Ref;

// Checks how the house ad picks its picture and store address from the server's document, when its
// panel may appear, and what its button opens. Requests are counted by path, so a test can tell
// which of the two pictures was taken and that it was fetched once. Tests wait for the picture
// before they expect the panel, since a show call made earlier leaves it hidden.
class HouseAdTest : public ServerFixture {
protected:
    // The object stays inactive until its fields are assigned, so nothing that runs on activation
    // sees a half-filled component. The panel is switched off by itself, so activating the parent
    // does not reveal it and activeSelf() reports only what the ad did to it.
    ChartboostManager& addHouseAd(const char* name = "HouseAd") {
        GameObject* o = GameObject::create(name);
        o->setActive(false);
        auto& ad = o->addComponent<ChartboostManager>();
        ad.serverlink = "{server}/ads/housead.json";
        ad.ChartboostImageLink = "{server}/ads/housead1.png";
        ad.ChartboostSecondImageLink = "{server}/ads/housead2.png";
        GameObject* bg = GameObject::create("Panel");
        bg->transform().setParent(&o->transform());
        bg->setActive(false);
        ad.ChartboostBg = Ref<GameObject>(bg);
        GameObject* picture = GameObject::create("Picture");
        picture->transform().setParent(&bg->transform());
        ad.ChartboostImage = Ref<engine::ui::Image>(&picture->addComponent<engine::ui::Image>());
        o->setActive(true);
        return ad;
    }
    bool pictureArrived(const ChartboostManager& ad) {
        return runUntil([&] { return ad.isImageDownloaded; });
    }
    std::vector<std::string> opened() const { return engine_->application().openedUrls(); }
};

// Only the second picture is requested, so the choice is made from the document before any picture
// is downloaded. The button both closes the panel and opens the store page.
TEST_F(HouseAdTest, NamedFirstThisGamePromotesTheSecondGame) {
    auto& ad = addHouseAd();
    ASSERT_TRUE(pictureArrived(ad));
    EXPECT_FALSE(ad.firstChartboostImageFlag);
    EXPECT_EQ(ad.GameURL, "market://details?id=com.maker.monstertruck");
    EXPECT_EQ(server_.count("/ads/housead2.png"), 1);
    EXPECT_EQ(server_.count("/ads/housead1.png"), 0);
    EXPECT_EQ(ad.ChartboostImage->sprite->size(), engine::Vec2(800, 450));
    ad.showchartBoost();
    EXPECT_TRUE(ad.ChartboostBg->activeSelf());
    ad.GoToPlayStore();
    EXPECT_FALSE(ad.ChartboostBg->activeSelf());
    EXPECT_EQ(opened(), std::vector<std::string>{"market://details?id=com.maker.monstertruck"});
}

TEST_F(HouseAdTest, AnotherGamePromotesTheFirst) {
    // Set before the ad is added, because the running identifier decides which game is promoted.
    engine_->application().setIdentifier("com.maker.monstertruck");
    auto& ad = addHouseAd();
    ASSERT_TRUE(pictureArrived(ad));
    EXPECT_TRUE(ad.firstChartboostImageFlag);
    EXPECT_EQ(ad.GameURL, "market://details?id=com.stunts.game");
    EXPECT_EQ(server_.count("/ads/housead1.png"), 1);
}

TEST_F(HouseAdTest, BeforeItsPictureArrivesNothingIsShown) {
    server_.setFault("/ads/housead2.png", {app::server::FaultKind::Delay, 800});
    auto& ad = addHouseAd();
    // Waiting until the server has counted the request puts the show call in the middle of the
    // download, not before it.
    ASSERT_TRUE(runUntil([&] { return server_.count("/ads/housead2.png") == 1; }));
    ad.showchartBoost();
    EXPECT_FALSE(ad.ChartboostBg->activeSelf());
    ASSERT_TRUE(pictureArrived(ad));
    EXPECT_EQ(server_.count("/ads/housead2.png"), 1) << "the call joined the download under way";
    ad.showchartBoost();
    EXPECT_TRUE(ad.ChartboostBg->activeSelf());
    ad.CloseChartBoost();
    EXPECT_FALSE(ad.ChartboostBg->activeSelf());
}

TEST_F(HouseAdTest, OfflineAtStartItLaterShowsTheFirstGameAndItsButtonOpensNothing) {
    engine_->application().setInternetReachability(engine::Reachability::NotReachable);
    auto& ad = addHouseAd();
    // Lets the ad go through its start while still offline, so the document's one chance to be
    // fetched has passed before the network returns.
    runFor(0.3);
    ad.showchartBoost();
    EXPECT_TRUE(logged("internet is not available"));
    EXPECT_TRUE(server_.counts().empty());
    engine_->application().setInternetReachability(engine::Reachability::ViaLocalArea);
    ad.showchartBoost();
    ASSERT_TRUE(pictureArrived(ad));
    EXPECT_EQ(server_.count("/ads/housead1.png"), 1);
    EXPECT_EQ(server_.count("/ads/housead.json"), 0) << "the document is not asked for again";
    // Without the document GameURL was never filled in, so the button closes the panel and opens
    // no address.
    ad.showchartBoost();
    ad.GoToPlayStore();
    EXPECT_FALSE(ad.ChartboostBg->activeSelf());
    EXPECT_TRUE(opened().empty());
}

TEST_F(HouseAdTest, TheTriggerShowsItsListsHouseAdAndKeepsItsListForOtherNumbers) {
    auto* registryObject = GameObject::create("Registry");
    auto& registry = registryObject->addComponent<CustomCrossPromotionalReferenceContainer>();
    auto& first = addHouseAd("HouseAd1");
    auto& second = addHouseAd("HouseAd2");
    registry.chartboostManagersArray = {Ref<ChartboostManager>(&first), Ref<ChartboostManager>(&second)};
    ASSERT_TRUE(pictureArrived(first) && pictureArrived(second));
    GameObject* o = GameObject::create("Trigger");
    o->setActive(false);
    auto& trigger = o->addComponent<ShowNativeChartboost>();
    // ListNo2 selects index 1 of the registry's array, the second ad. The trigger acts on
    // activation, hence the assignment while its object is inactive.
    trigger.customPrmotionalListNo = CustomPrmotionalListNo::ListNo2;
    o->setActive(true);
    EXPECT_TRUE(second.ChartboostBg->activeSelf());
    EXPECT_FALSE(first.ChartboostBg->activeSelf());
    second.CloseChartBoost();
    o->setActive(false);
    // No list has number 9, so listNoToGo keeps the 1 from the first activation. The second ad was
    // closed just before, so finding it open again proves a new show call.
    trigger.customPrmotionalListNo = static_cast<CustomPrmotionalListNo>(9);
    o->setActive(true);
    EXPECT_EQ(trigger.listNoToGo, 1);
    EXPECT_TRUE(second.ChartboostBg->activeSelf());
}

}  // namespace
}  // namespace game::test
