// The panels on AdMob's native ads (Native_AdsController, the custom template on billboards), the gameplay
// promotion switch, and the server ad configuration applied to the dispatcher and the adapters, on the
// simulated SDKs.
#include "ads/AdsController.h"
#include "ads/AdsFixture.h"
#include "ads/Native_AdsController.h"
#include "ads/ShouldGamePlayNativeBeShown.h"
#include "ads/ShowAdsFlag_ServerDownload.h"
#include "app/server/MakerServer.h"
#include "core/ServerDownload.h"
#include "engine/base/Clock.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/Find.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "platform/ads/AdMob.h"

namespace {

using engine::GameObject;
using engine::Ref;
namespace ui = engine::ui;
namespace admob = platform::admob;

// Creates an object below the given parent, or at the top of the scene when the parent is null.
GameObject* under(GameObject* parent, const std::string& name) {
    GameObject* o = GameObject::create(name);
    if (parent) o->transform().setParent(&parent->transform());
    return o;
}

class NativePanelTest : public ads_test::AdsFixture {
protected:
    // The panel under an inactive holder, so a test enables it when it likes.
    game::Native_AdsController& addPanel() {
        // The holder is switched off before the controller is added, so the controller is not
        // enabled until the test has set its flags and references.
        holder_ = GameObject::create("Holder");
        holder_->setActive(false);
        auto& c = under(holder_, "Controller")->addComponent<game::Native_AdsController>();
        // The panel stands at the top of the scene, not under the holder. Switching the holder
        // enables the controller without touching the panel, so a change in the panel's state is
        // the controller's doing.
        panel_ = under(nullptr, "NativePanel");
        panel_->setActive(false);
        c.nativePanel = Ref<GameObject>(panel_);
        c.mainImage = Ref<ui::Image>(&under(panel_, "MainImage")->addComponent<ui::Image>());
        c.headline = Ref<ui::Text>(&under(panel_, "Headline")->addComponent<ui::Text>());
        c.mainBodyText = Ref<ui::Text>(&under(panel_, "Body")->addComponent<ui::Text>());
        GameObject* install = under(panel_, "Install");
        install->addComponent<ui::Button>();
        c.installButton = Ref<GameObject>(install);
        c.text_btn = Ref<ui::Text>(&under(install, "Label")->addComponent<ui::Text>());
        return c;
    }
    void enable(bool on) { holder_->setActive(on); }

    GameObject* holder_ = nullptr;
    GameObject* panel_ = nullptr;
};

// Follows the status from Progress to Loaded across two enablings. The load counter is cumulative,
// so it must stay at 1 when the holder is switched off and on during a load, and reach 2 only at
// the enabling after the ad has been shown.
TEST_F(NativePanelTest, AFreshAdIsLaidOutAndShownAndNoSecondRequestStartsWhileOneLoads) {
    build();
    dispatcher->showAdmonNativeAdsFlag = true;
    auto& c = addPanel();
    // Shown beforehand so that the check below proves the controller hid it; a panel already
    // hidden would pass without that.
    panel_->setActive(true);
    enable(true);
    EXPECT_FALSE(panel_->activeSelf()) << "hidden at every enabling";
    EXPECT_EQ(c.adStatus, game::Native_AdsController::AdStatus::Progress);
    enable(false);
    enable(true);
    EXPECT_EQ(admob::loadsStarted("native"), 1);
    step(1.3);
    EXPECT_EQ(c.adStatus, game::Native_AdsController::AdStatus::Loaded);
    EXPECT_TRUE(panel_->activeSelf());
    EXPECT_FALSE(c.headline->text.empty());
    EXPECT_EQ(c.headline->text, c.newNativeAd->GetHeadlineText());
    EXPECT_EQ(c.text_btn->text, c.newNativeAd->GetCallToActionText());
    EXPECT_EQ(c.mainBodyText->text, c.newNativeAd->GetBodyText());
    ASSERT_TRUE(c.mainImage->sprite);
    EXPECT_EQ(c.mainImage->sprite->size(), engine::Vec2(320, 180));
    // Goes through the button and not the controller, so it also proves that the controller
    // attached its handler to the install button.
    c.installButton->getComponent<ui::Button>()->onClick.invoke();
    EXPECT_EQ(c.callToActionClicks(), 1);
    // The next enabling asks again; the panel hides until that ad is laid out.
    enable(false);
    enable(true);
    EXPECT_FALSE(panel_->activeSelf());
    EXPECT_EQ(admob::loadsStarted("native"), 2);
    step(1.3);
    EXPECT_TRUE(panel_->activeSelf());
}

TEST_F(NativePanelTest, BeforeAdMobIsReadyNothingIsAskedFor) {
    // Set before build(), which otherwise leaves AdMob initialized, as the next test asserts.
    admob::TestHooks::holdLoads(true);
    build();
    dispatcher->showAdmonNativeAdsFlag = true;
    auto& c = addPanel();
    panel_->setActive(true);
    enable(true);
    // Hiding belongs to asking for an ad: when nothing is asked, a visible panel stays visible and
    // the status stays at FirstCall.
    EXPECT_TRUE(panel_->activeSelf()) << "the panel keeps its state";
    EXPECT_EQ(c.adStatus, game::Native_AdsController::AdStatus::FirstCall);
    EXPECT_EQ(admob::loadsStarted("native"), 0);
    admob::TestHooks::holdLoads(false);
}

TEST_F(NativePanelTest, WithTheNativeFlagOffNothingIsAskedFor) {
    build();
    // Rules out the other reason for not asking, so that the flag alone explains the result.
    ASSERT_TRUE(game::AdmobAdsController::isAdmobInitialized);
    dispatcher->showAdmonNativeAdsFlag = false;
    auto& c = addPanel();
    panel_->setActive(true);
    enable(true);
    EXPECT_TRUE(panel_->activeSelf());
    EXPECT_EQ(c.adStatus, game::Native_AdsController::AdStatus::FirstCall);
    EXPECT_EQ(admob::loadsStarted("native"), 0);
}

TEST_F(NativePanelTest, AnAdWithoutImagesKeepsThePreviousPicture) {
    build();
    auto& c = addPanel();
    enable(true);
    auto picture = std::make_shared<ui::Sprite>("Before", engine::Vec2(10, 10));
    c.mainImage->sprite = picture;
    auto ad = std::make_shared<admob::UnifiedNativeAd>();
    ad->headline = "No pictures";
    // Hands the ad over in place of the loader: the ad first, then the flag that marks it as
    // arrived. The short step that follows gives the controller its frame to lay it out.
    c.nativeAd = ad;
    c.unifiedNativeAdLoaded = true;
    step(0.05);
    // Compares the sprite object itself, so replacing it with another of the same size would also
    // fail.
    EXPECT_EQ(c.mainImage->sprite, picture);
    EXPECT_EQ(c.headline->text, "No pictures");
    EXPECT_TRUE(panel_->activeSelf());
}

TEST_F(NativePanelTest, AFailedLoadLeavesThePanelHiddenUntilTheNextEnabling) {
    build();
    dispatcher->showAdmonNativeAdsFlag = true;
    // With a fill of 0 the load ends in failure, and with 1 it succeeds. It is set before the
    // enabling, since that is what starts the load.
    admob::TestHooks::setFill(0);
    auto& c = addPanel();
    enable(true);
    step(1.3);
    EXPECT_EQ(c.adStatus, game::Native_AdsController::AdStatus::Failed);
    EXPECT_FALSE(panel_->activeSelf());
    admob::TestHooks::setFill(1);
    // A failed load is not asked for again by itself here; switching the holder off and on is what
    // starts the second one.
    enable(false);
    enable(true);
    step(1.3);
    EXPECT_TRUE(panel_->activeSelf());
}

TEST_F(NativePanelTest, TheCustomTemplateFillsTheBillboardsOrSaysItFailed) {
    build();
    GameObject* ground = under(nullptr, "Ground");
    // The controller is given no references, so the ground and the billboards must exist under
    // these names before it is created.
    for (int i = 1; i <= 6; ++i) under(nullptr, "Billboard" + std::to_string(i))->addComponent<engine::MeshRenderer>();
    admob::TestHooks::setFill(0);
    GameObject::create("Billboards")->addComponent<game::AdsController>();
    step(1.3);
    EXPECT_TRUE(engine::Log::contains("Ad Loader fail event received with message: "));
    // Takes the billboard's first child only if it carries a TextMesh; anything else gives null
    // and stops the test at the assertion below.
    GameObject* error =
        engine::findGameObject("Billboard1")->transform().child(0).gameObject().getComponent<engine::TextMesh>()
            ? &engine::findGameObject("Billboard1")->transform().child(0).gameObject()
            : nullptr;
    ASSERT_TRUE(error);
    EXPECT_EQ(error->name(), "ErrorText1");
    EXPECT_EQ(error->getComponent<engine::TextMesh>()->text, "Ad failed to load");
    EXPECT_EQ(engine::findGameObject("Billboard2")->transform().childCount(), 1);

    // A second scene's controller that gets its ad.
    admob::TestHooks::setFill(1);
    auto& second = GameObject::create("Billboards2")->addComponent<game::AdsController>();
    step(1.3);
    // False does not mean that no ad came: the textures checked next show that it was laid out.
    EXPECT_FALSE(second.nativeAdLoaded);
    for (int i = 1; i <= 6; ++i) {
        auto* r = engine::findGameObject("Billboard" + std::to_string(i))->getComponent<engine::MeshRenderer>();
        ASSERT_TRUE(r->mainTexture) << i;
        // The pictures alternate: billboards 1, 3 and 5 get the one 128 wide, and 2, 4 and 6 the
        // one 320 wide.
        EXPECT_EQ(r->mainTexture->width, i % 2 == 1 ? 128 : 320) << i;
    }
    // Exactly one child after two controllers: the one whose load failed left no text on the
    // ground.
    ASSERT_EQ(ground->transform().childCount(), 1);
    auto* text = ground->transform().child(0).gameObject().getComponent<engine::TextMesh>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->fontSize, 8);
    EXPECT_EQ(text->text.find('-'), std::string::npos);
}

TEST_F(NativePanelTest, TheGameplayPromotionFollowsTheCustomNativeFlag) {
    build();
    GameObject* holder = GameObject::create("Promo");
    holder->setActive(false);
    auto& s = holder->addComponent<game::ShouldGamePlayNativeBeShown>();
    GameObject* panel = GameObject::create("Panel");
    s.customGamePlayNativePanel = Ref<GameObject>(panel);
    dispatcher->showCustomNativeAdsFlag = false;
    holder->setActive(true);
    EXPECT_FALSE(panel->activeSelf());
    // The flag is changed while the holder is off, and switching it on again makes the component
    // decide anew.
    holder->setActive(false);
    dispatcher->showCustomNativeAdsFlag = true;
    holder->setActive(true);
    EXPECT_TRUE(panel->activeSelf());
}

// ---- the configuration from the server, applied -------------------------------------------------------

class AdConfigurationTest : public NativePanelTest {
protected:
    // The server starts first because its address is needed next. Stored under kServerUrlKey, that
    // address takes the place of "{server}" in the download links. The fixed clock makes the time
    // in the request predictable.
    AdConfigurationTest() {
        server_.start();
        engine::PlayerPrefs::setString(game::kServerUrlKey, server_.url());
        engine.setClock(&clock_);
    }
    game::ShowAdsFlag_ServerDownload& addDownload() {
        auto& d = GameObject::create("AdConfiguration")->addComponent<game::ShowAdsFlag_ServerDownload>();
        d.serverUrlForLinks = "{server}/ads/config.json?time=";
        return d;
    }
    // Runs frames until the download has ended, at most 1,200 of them: 20 s of game time, but at
    // least 2.4 s of real time through the sleeps, which the server needs to answer. True means
    // only that it ended; an offline start or a configuration without a matching record ends too.
    bool applied(const game::ShowAdsFlag_ServerDownload& d) {
        for (int i = 0; i < 1200 && !d.finished(); ++i) {
            engine.frame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return d.finished();
    }

    app::server::MakerServer server_{std::filesystem::path(STUNTS_SOURCE_DIR) / "content" / "server"};
    // 2040: past what 32 bits of seconds can hold.
    engine::FixedClock clock_{engine::makeUtc(2040, 3, 1, 12)};
};

TEST_F(AdConfigurationTest, ThisGamesRecordSetsTheDispatcherAndMakesTheFirstCalls) {
    // The flags start switched off, so those found on below were set by the downloaded record.
    build(Options{.allFlags = false});
    dispatcher->showBannerAdsFlag = false;
    auto& d = addDownload();
    ASSERT_TRUE(applied(d));
    EXPECT_EQ(d.outcome().matched, 1);
    EXPECT_TRUE(dispatcher->showInterstitialAdsFlag);
    EXPECT_TRUE(dispatcher->showCustomNativeAdsFlag);
    EXPECT_TRUE(dispatcher->showAdmonNativeAdsFlag);
    EXPECT_TRUE(dispatcher->showBannerAdsFlag);
    EXPECT_EQ(dispatcher->interstitialAdDelayTime, 180);
    EXPECT_EQ(dispatcher->adNetworksPriority, "AFU");
    step(0.2);
    EXPECT_FALSE(admob::liveBanners().empty()) << "the first calls asked for the banner";
    const auto log = server_.requestLog();
    ASSERT_EQ(log.size(), 1u);
    // The component adds the clock's UTC seconds to the address. For noon on 1 March 2040 that is
    // 2214216000, above the 2147483647 that a signed 32-bit number can hold, so a narrowed value
    // would show up in the log line.
    const std::string seconds = std::to_string(engine::unixSeconds(clock_.utcNow()));
    EXPECT_GT(engine::unixSeconds(clock_.utcNow()), int64_t{INT32_MAX});
    EXPECT_EQ(log[0], "GET /ads/config.json?time=" + seconds + " 200");
    // Counts leave out the query, so a repeat with another time would still add to this same
    // entry.
    EXPECT_EQ(server_.count("/ads/config.json"), 1) << "one download, no retry";
}

TEST_F(AdConfigurationTest, TheRunningVersionSwitchesEveryFlagOffButTakesDelaysAndPriority) {
    build();
    // Set before the download is added, so the record is compared with this version. It still
    // matches: the flags go off, yet the delay of 180 and the priority "AFU" are taken from it.
    engine.application().setVersionName("0.9");
    auto& d = addDownload();
    ASSERT_TRUE(applied(d));
    EXPECT_FALSE(dispatcher->showInterstitialAdsFlag);
    EXPECT_FALSE(dispatcher->showBannerAdsFlag);
    EXPECT_FALSE(dispatcher->showRewardedAdsFlag);
    EXPECT_EQ(dispatcher->interstitialAdDelayTime, 180);
    EXPECT_EQ(dispatcher->adNetworksPriority, "AFU");
    step(0.2);
    EXPECT_TRUE(admob::liveBanners().empty());
}

TEST_F(AdConfigurationTest, OfflineAtStartNothingIsAskedAndNothingApplied) {
    build();
    engine.application().setInternetReachability(engine::Reachability::NotReachable);
    auto& d = addDownload();
    ASSERT_TRUE(applied(d));
    // The server's own counts show that no request went out, which the unchanged flags could not
    // prove.
    EXPECT_TRUE(server_.counts().empty());
    EXPECT_EQ(dispatcher->adNetworksPriority, "AU");
    EXPECT_TRUE(admob::liveBanners().empty());
}

TEST_F(AdConfigurationTest, AnotherApplicationsRecordsDoNothing) {
    build();
    engine.application().setIdentifier("com.someone.else");
    auto& d = addDownload();
    ASSERT_TRUE(applied(d));
    // The download itself ends normally; with another identifier no record matches, so the
    // priority keeps its starting value "AU" and no first calls ask for a banner.
    EXPECT_EQ(d.outcome().matched, 0);
    EXPECT_EQ(dispatcher->adNetworksPriority, "AU");
    EXPECT_FALSE(dispatcher->showCustomNativeAdsFlag);
    step(0.2);
    EXPECT_TRUE(admob::liveBanners().empty());
}

}  // namespace
