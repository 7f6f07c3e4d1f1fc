// The promotional lists: the data source (JsonParsing), the cycling icon, the larger panel and the registry,
// against the maker's server; the rotation runs on game time.
#include "ServerFixture.h"
#include "ads/ShowAdsController.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "promo/CustomCrossPromotionalReferenceContainer.h"
#include "promo/CustomNativeAdAutoLoader.h"
#include "promo/CustomNativeAdvanceAdAutoLoader.h"
#include "promo/JsonParsing.h"
#include "promo/ShowNativeChartboost.h"

namespace game::test {
namespace {

using engine::GameObject;
using engine::Ref;
namespace ui = engine::ui;

// A null parent leaves the object at the top of the scene. Components are added by the caller
// afterwards, so with active false they are added to an inactive object.
GameObject* childUnder(GameObject* parent, const std::string& name, bool active = true) {
    GameObject* o = GameObject::create(name);
    if (parent) o->transform().setParent(&parent->transform());
    o->setActive(active);
    return o;
}

// Index i holds the object named "Game" plus i + 1, the same shift as between picture indexes and
// the game numbers of shownGame().
std::vector<Ref<ui::Image>> images(GameObject* parent, int n) {
    std::vector<Ref<ui::Image>> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(&childUnder(parent, "Game" + std::to_string(i + 1))->addComponent<ui::Image>());
    return out;
}

// The tests build in a fixed order: SetUp makes the flag holder and the registry, addSource
// registers a list, picturesArrived waits for its downloads in real time, and addIcon then makes
// an icon whose rotation play() drives frame by frame.
class PromoRotationTest : public ServerFixture {
protected:
    // The flag is on from the start, so an icon may show as soon as it is enabled; the test of a
    // late configuration turns it off again first.
    void SetUp() override {
        ads_ = &childUnder(nullptr, "Ads")->addComponent<ShowAdsController>();
        ads_->showCustomNativeAdsFlag = true;
        registryObject_ = childUnder(nullptr, "Registry");
        registry_ = &registryObject_->addComponent<CustomCrossPromotionalReferenceContainer>();
    }

    // A data source for list n (0 or 1) downloading `pictures` of the five games.
    JsonParsing& addSource(int pictures = 5) {
        // Taken before the source is registered, so the first call gets list 0 with links1.json
        // and names1.json, and the second list 1 with links2.json and names2.json.
        const int list = static_cast<int>(registry_->jsonParsersArray.size());
        GameObject* o = childUnder(registryObject_, "List" + std::to_string(list + 1));
        auto& s = o->addComponent<JsonParsing>();
        s.ServerUrlForLinks = "{server}/promo/links" + std::to_string(list + 1) + ".json";
        s.ServerUrlForNameAndDescription = "{server}/promo/names" + std::to_string(list + 1) + ".json";
        for (int i = 0; i < pictures; ++i)
            s.GameImagesURLs.push_back("{server}/promo/games/game" + std::to_string(i + 1) + ".png");
        // Always five images, even when fewer addresses are given, so a test can put a picture in
        // an empty place later.
        s.GameImageArray = images(childUnder(o, "Data"), 5);
        // Recognisable addresses that stay in place unless the links document replaces them, which
        // lets a test tell a kept address from a downloaded one.
        s.Game1UrlWithoutInternet = "market://details?id=fallback1";
        s.Game3UrlWithoutInternet = "market://details?id=fallback3";
        s.Game5UrlWithoutInternet = "market://details?id=fallback5";
        s.gameNames = {"a", "b", "c", "d"};
        s.gameDescriptions = {"", "", "", ""};
        registry_->jsonParsersArray.emplace_back(&s);
        return s;
    }

    // The object stays inactive until its fields are filled, because enabling it is what reads the
    // list number and starts the rotation. The list number is cast unchecked so that a test can
    // pass one outside the enum, such as 7.
    CustomNativeAdAutoLoader& addIcon(int list = 0, bool active = false) {
        GameObject* o = childUnder(nullptr, "PromoIcon", false);
        auto& icon = o->addComponent<CustomNativeAdAutoLoader>();
        icon.customPrmotionalListNo = static_cast<CustomPrmotionalListNo>(list);
        GameObject* holder = childUnder(o, "Icon", false);
        icon.IconObject = Ref<GameObject>(holder);
        icon.GameImageArray = images(holder, 5);
        icon.crossButton = Ref<GameObject>(childUnder(o, "Cross", false));
        icon.label = Ref<GameObject>(childUnder(o, "Label", false));
        if (active) o->setActive(true);
        return icon;
    }

    // Waits for pictures 0 to n - 1 only; the links and names documents are separate downloads and
    // may still be under way when this returns true.
    bool picturesArrived(const JsonParsing& s, int n) {
        return runUntil([&] {
            for (int i = 0; i < n; ++i) {
                if (!s.hasPicture(i)) return false;
            }
            return true;
        });
    }
    // Game time by whole frames, no real pause: the rotation needs no network.
    void play(float seconds) {
        // Counts 60 frames to a second, and the added half rounds to the nearest frame:
        // play(4.05f) is 243 frames and play(0.6f) is 36.
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5f); i < n; ++i) frame();
    }

    ShowAdsController* ads_ = nullptr;
    GameObject* registryObject_ = nullptr;
    CustomCrossPromotionalReferenceContainer* registry_ = nullptr;
};

TEST_F(PromoRotationTest, TheDataSourceTakesLinksNamesAndPictures) {
    JsonParsing& s = addSource();
    ASSERT_TRUE(picturesArrived(s, 5));
    // One condition for each document: the first name comes from the names document, the fourth
    // address from the links document.
    ASSERT_TRUE(runUntil([&] {
        return s.gameNames[0] == "Monster Truck Jump" &&
               s.Game4UrlWithoutInternet.find("towtruck") != std::string::npos;
    }));
    EXPECT_EQ(s.Game1UrlWithoutInternet, "market://details?id=com.maker.monstertruck");
    EXPECT_EQ(s.Game5UrlWithoutInternet, "market://details?id=fallback5") << "the document has no fifth game";
    EXPECT_EQ(s.gameDescriptions[2], "Gravel, dust and hairpins.");
    EXPECT_EQ(s.GameImageArray[0]->sprite->size(), engine::Vec2(512, 256));
    EXPECT_EQ(s.GameImageArray[0]->sprite->pixelsPerUnit(), 32);
    EXPECT_TRUE(logged("start from json parsing"));
    // A count of exactly one also rules out a picture being fetched twice.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(server_.count("/promo/games/game" + std::to_string(i) + ".png"), 1);
}

TEST_F(PromoRotationTest, AKeyMissingFromTheLinksKeepsTheScenesAddress) {
    // Chosen before the source exists, so that its first request already gets this variant.
    ASSERT_TRUE(server_.setVariant("partial"));
    JsonParsing& s = addSource(0);
    // Game 4's address shows that the links document has been applied; only then does an unchanged
    // game 3 prove that its key was missing.
    ASSERT_TRUE(runUntil([&] { return s.Game4UrlWithoutInternet.find("towtruck") != std::string::npos; }));
    EXPECT_EQ(s.Game3UrlWithoutInternet, "market://details?id=fallback3");
}

TEST_F(PromoRotationTest, WithEveryPictureTheIconShowsEachGameForFourSecondsAndStartsAgain) {
    JsonParsing& s = addSource();
    ASSERT_TRUE(picturesArrived(s, 5));
    auto& icon = addIcon(0, true);
    EXPECT_TRUE(icon.IconObject->activeSelf());
    EXPECT_TRUE(icon.crossButton->activeSelf());
    EXPECT_TRUE(icon.label->activeSelf());
    // The sixth entry is the wrap from game 5 back to game 1.
    const int expected[] = {1, 2, 3, 4, 5, 1};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(icon.shownGame(), expected[k]);
        // Exactly one of the five images may be active, the one at the shown number less one.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(icon.GameImageArray[i]->gameObject().activeSelf(), i == expected[k] - 1);
        play(4);
    }
}

TEST_F(PromoRotationTest, WithTwoPicturesTheIconAlternatesAndLatePicturesJoin) {
    JsonParsing& s = addSource(2);
    ASSERT_TRUE(picturesArrived(s, 2));
    auto& icon = addIcon(0, true);
    EXPECT_EQ(icon.shownGame(), 1);
    // Timeline in seconds from enabling: game 1 from 0, game 2 from 4, the empty places 3, 4 and 5
    // from 8.0, 8.2 and 8.4, and game 1 again from 8.6. The checks fall at 4.05, 8.1 and 8.7, a
    // little past each change. While empty places are passed over, game 2 stays on show.
    play(4.05f);
    EXPECT_EQ(icon.shownGame(), 2);
    play(4.05f);  // games 3, 4 and 5 are passed over 0.2 s each
    EXPECT_EQ(icon.shownGame(), 2);
    play(0.6f);
    EXPECT_EQ(icon.shownGame(), 1);
    // A picture that reaches the source later is copied when the rotation passes game 4 or 5.
    s.GameImageArray[2]->sprite = s.GameImageArray[0]->sprite;
    // Now at 12.7, just after game 2 came on at 12.6. Its turn ends at 16.6, so the next check, at
    // 16.75, falls while game 3's place is still passed over as empty.
    play(4.0f);
    EXPECT_EQ(icon.shownGame(), 2);
    play(4.05f);
    EXPECT_EQ(icon.shownGame(), 2) << "game 3's picture is not copied yet";
    play(0.6f);
    EXPECT_EQ(icon.shownGame(), 1);
    // The picture was copied in that pass, and game 1 came back at 17.2. Game 2 follows at 21.2
    // and game 3 at 25.2, so the check at 25.4 finds game 3 for the first time.
    play(8.05f);
    EXPECT_EQ(icon.shownGame(), 3);
}

TEST_F(PromoRotationTest, ATapOpensTheGameOnShowAndTheButtonsTheirOwn) {
    JsonParsing& s = addSource();
    ASSERT_TRUE(picturesArrived(s, 5));
    // Without this wait the tap could open the fallback address instead of the server's.
    ASSERT_TRUE(runUntil([&] { return s.Game3UrlWithoutInternet.find("rallycanyon") != std::string::npos; }));
    auto& icon = addIcon(0, true);
    // Two turns of four seconds and a little more, which brings on game 3.
    play(8.05f);
    ASSERT_EQ(icon.shownGame(), 3);
    icon.ShowGame();
    icon.ShowGameWithId(4);  // a fifth game exists, but no button opens it
    icon.ShowGameWithId(-1);
    icon.ShowGameWithId(0);
    // Ids count from zero, so id 0 opens game 1. Comparing the whole list also shows that ids 4
    // and -1 opened nothing.
    EXPECT_EQ(engine_->application().openedUrls(),
              (std::vector<std::string>{"market://details?id=com.maker.rallycanyon",
                                        "market://details?id=com.maker.monstertruck"}));
    EXPECT_TRUE(logged("GenaricURLmarket://details?id=com.maker.rallycanyon"));
}

TEST_F(PromoRotationTest, DisablingTheIconCancelsItsRotation) {
    JsonParsing& s = addSource();
    ASSERT_TRUE(picturesArrived(s, 5));
    auto& icon = addIcon(0, true);
    // Stops in the middle of game 1's turn, with the next change still pending.
    play(2);
    icon.gameObject().setActive(false);
    EXPECT_FALSE(icon.IconObject->activeSelf());
    EXPECT_FALSE(icon.isInvoking("ChangeGame2"));
    engine::Log::clearCaptured();
    // Long enough for two changes had the rotation survived; shownGame() stays 0, which means
    // nothing is on show.
    play(10);
    EXPECT_EQ(icon.shownGame(), 0);
    icon.gameObject().setActive(true);
    EXPECT_EQ(icon.shownGame(), 1) << "enabling starts over";
}

TEST_F(PromoRotationTest, TheIconWaitsForTheFlagWhenTheConfigurationComesLater) {
    JsonParsing& s = addSource();
    ASSERT_TRUE(picturesArrived(s, 5));
    ads_->showCustomNativeAdsFlag = false;
    auto& icon = addIcon(0, true);
    play(1);
    EXPECT_FALSE(icon.IconObject->activeSelf());
    ads_->showCustomNativeAdsFlag = true;  // the configuration arrives
    // A single frame after the flag turns on is enough; the icon need not be enabled again.
    frame();
    EXPECT_TRUE(icon.IconObject->activeSelf());
    EXPECT_EQ(icon.shownGame(), 1);
}

TEST_F(PromoRotationTest, AListNumberOutsideZeroAndOneKeepsThePreviousList) {
    JsonParsing& first = addSource();
    JsonParsing& second = addSource();
    ASSERT_TRUE(picturesArrived(first, 5) && picturesArrived(second, 5));
    // Gives each list its own first address, so that GenaricURL tells which list the icon took.
    first.Game1UrlWithoutInternet = "market://details?id=list1";
    second.Game1UrlWithoutInternet = "market://details?id=list2";
    auto& icon = addIcon(7, true);
    EXPECT_EQ(icon.listNoToGo, 0);
    EXPECT_EQ(icon.GenaricURL, "market://details?id=list1");
    // The list number is read on enabling, so each change is made while the icon is off and takes
    // effect when it is turned on.
    icon.gameObject().setActive(false);
    icon.customPrmotionalListNo = CustomPrmotionalListNo::ListNo2;
    icon.gameObject().setActive(true);
    EXPECT_EQ(icon.GenaricURL, "market://details?id=list2");
    icon.gameObject().setActive(false);
    icon.customPrmotionalListNo = static_cast<CustomPrmotionalListNo>(-3);
    icon.gameObject().setActive(true);
    // The kept value is the last valid one, now 1 from ListNo2, and not a fixed default of 0.
    EXPECT_EQ(icon.listNoToGo, 1);
}

TEST_F(PromoRotationTest, OfflineAtStartNothingIsFetchedAndTheIconShowsNothing) {
    // Must come before addSource, because the source looks at reachability when it starts.
    engine_->application().setInternetReachability(engine::Reachability::NotReachable);
    JsonParsing& s = addSource();
    // Leaves time for a request to reach the server, so that the empty counts mean something.
    runFor(0.5);
    EXPECT_TRUE(server_.counts().empty());
    EXPECT_EQ(s.Game1UrlWithoutInternet, "market://details?id=fallback1");
    EXPECT_TRUE(logged("internet is not available for images downloading"));
    auto& icon = addIcon(0, true);
    EXPECT_FALSE(icon.IconObject->activeSelf());
    EXPECT_EQ(icon.shownGame(), 0);
}

TEST_F(PromoRotationTest, TheLargerPanelFillsInAsPicturesArrive) {
    // Holds back game 3 alone for 1.5 seconds, so the panel can be opened while the list is
    // incomplete.
    server_.setFault("/promo/games/game3.png", {app::server::FaultKind::Delay, 1500});
    JsonParsing& s = addSource();
    // Built inactive like the icon; ShowCustomNativePanel is what turns it on, once the registry
    // holds a reference to it.
    GameObject* panelObject = childUnder(registryObject_, "PromoPanel", false);
    auto& panel = panelObject->addComponent<CustomNativeAdvanceAdAutoLoader>();
    GameObject* games = childUnder(panelObject, "Games", false);
    panel.IconObject = Ref<GameObject>(games);
    panel.GameImageArray = images(games, 5);
    // Starts with all images hidden, so an active one later must have been turned on by the panel.
    for (auto& image : panel.GameImageArray) image->gameObject().setActive(false);
    for (int i = 0; i < 4; ++i) {
        panel.GameNamesArray.emplace_back(&childUnder(games, "Name" + std::to_string(i))->addComponent<ui::Text>());
    }
    registry_->customNativeAdvanceAdAutoLoader = Ref<CustomNativeAdvanceAdAutoLoader>(&panel);
    // Waits for the first two pictures only; waiting for all five would leave nothing to fill in
    // after opening.
    ASSERT_TRUE(picturesArrived(s, 2));
    ASSERT_TRUE(runUntil([&] { return s.gameNames[1] == "Bike Flip Arena"; }));
    registry_->ShowCustomNativePanel(0);
    EXPECT_TRUE(panelObject->activeSelf());
    EXPECT_TRUE(games->activeSelf());
    EXPECT_TRUE(panel.GameImageArray[0]->gameObject().activeSelf());
    EXPECT_FALSE(panel.GameImageArray[2]->gameObject().activeSelf());
    EXPECT_EQ(panel.GameNamesArray[1]->text, "Bike Flip Arena");
    ASSERT_TRUE(picturesArrived(s, 5));
    // Within a second of its arrival the panel's poll has it.
    play(1.05f);
    EXPECT_TRUE(panel.GameImageArray[2]->gameObject().activeSelf());
    EXPECT_TRUE(panel.GameImageArray[4]->gameObject().activeSelf());
    // Gives the poll further turns in which to find the list complete and cancel itself.
    play(3);
    EXPECT_FALSE(panel.isInvoking("CheckForAllImagesToDownload")) << "the poll ends once the list is complete";
    panelObject->setActive(false);
    EXPECT_FALSE(games->activeSelf());
}

}  // namespace
}  // namespace game::test
