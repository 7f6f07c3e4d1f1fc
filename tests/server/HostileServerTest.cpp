// Every fault switch of the maker's server against every download of the game at once: the ad
// configuration, the house-ad document and picture, the links, names and pictures of a promotional list,
// the cross-promotion descriptor and its icons. Each must fail cleanly (logged, nothing applied, the cache
// as it was) while the frames keep their pace; a delay only makes things arrive late.
#include "ServerFixture.h"
#include "ads/ChartboostManager.h"
#include "ads/ShowAdsController.h"
#include "ads/ShowAdsFlag_ServerDownload.h"
#include "engine/ui/Image.h"
#include "promo/CrossPromoCache.h"
#include "promo/JsonParsing.h"
#include "promo/SelfCrossPromotionHandler.h"

namespace game::test {
namespace {

using app::server::FaultKind;
using engine::GameObject;
using engine::Ref;
namespace ui = engine::ui;

// Everything the game downloads, built in code as the scenes build it.
struct Downloads {
    ShowAdsController* ads = nullptr;
    ShowAdsFlag_ServerDownload* config = nullptr;
    ChartboostManager* houseAd = nullptr;
    JsonParsing* list = nullptr;
    SelfCrossPromotionHandler* page = nullptr;
    ui::Image* pageImage = nullptr;

    Downloads() {
        ads = &GameObject::create("Ads")->addComponent<ShowAdsController>();
        ads->showBannerAdsFlag = true;
        config = &GameObject::create("AdConfig")->addComponent<ShowAdsFlag_ServerDownload>();
        config->serverUrlForLinks = "{server}/ads/config.json?time=";

        GameObject* h = GameObject::create("HouseAd");
        houseAd = &h->addComponent<ChartboostManager>();
        houseAd->serverlink = "{server}/ads/housead.json";
        houseAd->ChartboostImageLink = "{server}/ads/housead1.png";
        houseAd->ChartboostSecondImageLink = "{server}/ads/housead2.png";
        houseAd->ChartboostImage = Ref<ui::Image>(&GameObject::create("HouseAdPicture")->addComponent<ui::Image>());

        list = &GameObject::create("List1")->addComponent<JsonParsing>();
        list->ServerUrlForLinks = "{server}/promo/links1.json";
        list->ServerUrlForNameAndDescription = "{server}/promo/names1.json";
        list->Game1UrlWithoutInternet = "market://details?id=fallback";
        list->gameNames = {"n1", "n2", "n3", "n4"};
        list->gameDescriptions = {"d1", "d2", "d3", "d4"};
        for (int i = 1; i <= 5; ++i) {
            list->GameImagesURLs.push_back("{server}/promo/games/game" + std::to_string(i) + ".png");
            list->GameImageArray.emplace_back(
                &GameObject::create("Game" + std::to_string(i))->addComponent<ui::Image>());
        }

        GameObject* p = GameObject::create("PromoPage");
        pageImage = &GameObject::create("PromoImage")->addComponent<ui::Image>();
        page = &p->addComponent<SelfCrossPromotionHandler>();
        page->configFileUrl = "{server}/promo/descriptor.json";
        page->PromoImage = Ref<ui::Image>(pageImage);
    }

    [[nodiscard]] bool ended() const {
        return config->finished() && houseAd->downloadsEnded() && list->downloadsEnded() &&
               SelfCrossPromotionHandler::descriptorDownloadEnded();
    }
};

class HostileServerTest : public ServerFixture, public ::testing::WithParamInterface<FaultKind> {
protected:
    // The cache as a clean run leaves it, with the raised descriptor on the server for the faulty run, so a
    // download that got through would replace it.
    std::map<std::string, std::string> warmCache() {
        {
            Downloads clean;
            EXPECT_TRUE(runUntil([&] { return clean.ended() && clean.pageImage->sprite; }, 20));
        }
        newEngine();
        EXPECT_TRUE(server_.setVariant("raised"));
        server_.resetCounts();
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(data_.path())) {
            if (e.path().filename().string().rfind("SelfCrossPromo", 0) == 0) {
                files[e.path().filename().string()] = engine::readFileBytes(e.path()).value_or("");
            }
        }
        EXPECT_EQ(files.size(), 6u);
        return files;
    }
    std::map<std::string, std::string> cacheNow() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(data_.path())) {
            if (e.path().filename().string().rfind("SelfCrossPromo", 0) == 0) {
                files[e.path().filename().string()] = engine::readFileBytes(e.path()).value_or("");
            }
        }
        return files;
    }
};

TEST_P(HostileServerTest, EveryDownloadFailsCleanlyAndTheFramesKeepTheirPace) {
    const FaultKind kind = GetParam();
    const auto before = warmCache();
    server_.setFault("*", {kind});
    longestFrame_ = 0;
    Downloads d;
    // Stalls and trickles end at the low-speed limit, 5 s without a byte a second; a list's five pictures
    // come one after another.
    ASSERT_TRUE(runUntil([&] { return d.ended(); }, 60)) << app::server::faultKindName(kind);
    runFor(0.3);  // anything decoded late has landed

    const std::vector<std::string> every = {"/ads/config.json",   "/ads/housead.json",      "/promo/links1.json",
                                            "/promo/names1.json", "/promo/games/game1.png", "/promo/descriptor.json"};
    for (const std::string& path : every) EXPECT_GE(server_.count(path), 1) << path;
    // No frame waits on the network: the shortest hold a fault makes is 1.5 s (a trickle's byte), so a
    // bound below it fails a frame that waited, and not a frame slowed by a loaded test machine (a sanitizer
    // build beside other tests has been seen at 0.53 s).
    EXPECT_LT(longestFrame_, 1.0) << "a frame took " << longestFrame_ * 1000 << " ms";

    if (kind == FaultKind::Delay) {
        // Late, not lost: everything arrives and is taken.
        EXPECT_TRUE(d.ads->showCustomNativeAdsFlag);
        EXPECT_EQ(d.ads->adNetworksPriority, "AFU");
        EXPECT_EQ(d.houseAd->GameURL, "market://details?id=com.maker.monstertruck");
        EXPECT_TRUE(d.list->hasPicture(4));
        EXPECT_EQ(d.list->gameNames[0], "Monster Truck Jump");
        EXPECT_NE(cacheNow(), before) << "the raised descriptor replaced the cache";
        return;
    }
    // Nothing applied.
    EXPECT_EQ(d.config->outcome().matched, 0);
    EXPECT_FALSE(d.ads->showCustomNativeAdsFlag);
    EXPECT_FALSE(d.ads->showInterstitialAdsFlag);
    EXPECT_TRUE(d.ads->showBannerAdsFlag);
    EXPECT_EQ(d.ads->interstitialAdDelayTime, 10);
    EXPECT_EQ(d.ads->adNetworksPriority, "AU");
    EXPECT_TRUE(d.houseAd->GameURL.empty());
    EXPECT_FALSE(d.houseAd->isImageDownloaded);
    EXPECT_EQ(d.list->Game1UrlWithoutInternet, "market://details?id=fallback");
    EXPECT_EQ(d.list->gameNames[0], "n1");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(d.list->hasPicture(i)) << i;
    // The cache as it was, and the page still shows from it.
    EXPECT_EQ(cacheNow(), before);
    EXPECT_TRUE(d.pageImage->sprite);
    // Each failure said so.
    EXPECT_TRUE(logged("SelfCrossPromo: ", engine::LogLevel::Error));
    EXPECT_GE(engine::Log::captured().size(), 4u);
    size_t errors = 0, warnings = 0;
    for (const auto& e : engine::Log::captured()) {
        errors += e.level == engine::LogLevel::Error;
        warnings += e.level == engine::LogLevel::Warning;
    }
    EXPECT_GE(errors + warnings, 5u);
    // Each failure line names its component and the address it came from; only the page's own follow-up
    // lines (after a line that does) stand alone.
    for (const auto& e : engine::Log::captured()) {
        if (e.level == engine::LogLevel::Info || e.text == "SelfCrossPromo: Json parse error" ||
            e.text == "SelfCrossPromo: Failded to load image") {
            continue;
        }
        EXPECT_EQ(e.text.find(' '), e.text.find(": ") + 1) << "a component first: " << e.text;
        EXPECT_NE(e.text.find(server_.url()), std::string::npos) << e.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileServerTest, ::testing::ValuesIn(app::server::allFaultKinds()),
                         [](const ::testing::TestParamInfo<FaultKind>& info) {
                             std::string name = app::server::faultKindName(info.param);
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace game::test
