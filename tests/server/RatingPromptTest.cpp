// The rating prompt against the maker's server: Rating and GetSplashLink fetch their key-and-value
// documents, the incentive popup of the real menu scene shows when the server allows it, and its click
// opens the store page and writes the reward once. Faults of the server leave the stored values alone.
#include "ServerFixture.h"
#include "data/PlayerPrefsHandler.h"
#include "data/RatePrompt.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/UiTestDriver.h"
#include "menus/IncentiveRating.h"
#include "menus/MainMenu.h"
#include "menus/RatingDocuments.h"

namespace game::test {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using engine::ui::UiTestDriver;

// Checks how the two switches fetched from the server reach the stored settings, and how the
// menu's popup acts on them. Tests of the fetchers alone put both on a bare object with
// addFetchers and wait with ended. Tests of the popup call openMenu, which starts a new engine on
// the same data directory, then wait with menuFetched and click through the interface. Settings
// and the server's request counts outlive openMenu, so calling it twice plays two runs of the
// game, but pointers into the earlier scene are no longer valid.
constexpr const char* kPopup = "Canvas/Main/IncentiveRating";
constexpr const char* kRatingPath = "/menu/rating.xml";
constexpr const char* kSplashPath = "/menu/splash.xml";

// False both for a path that does not exist and for an object hidden by itself or by a parent, so
// a misspelt path passes for a hidden one.
bool shown(std::string_view path) {
    GameObject* o = UiTestDriver::find(path);
    return o && o->activeInHierarchy();
}

int errorsLogged() {
    int n = 0;
    // The comparison gives 0 or 1, so the sum is the number of error lines.
    for (const auto& e : engine::Log::captured()) n += e.level == engine::LogLevel::Error;
    return n;
}

// Joined for failure messages, one error to a line, so that a wrong count shows what was logged.
std::string errors() {
    std::string out;
    for (const auto& e : engine::Log::captured()) {
        if (e.level == engine::LogLevel::Error) out += "\n  " + e.text;
    }
    return out;
}

class RatingPromptTest : public ServerFixture {
protected:
    // The two fetchers as the menu carries them, on an object of their own.
    std::pair<Rating*, GetSplashLink*> addFetchers() {
        GameObject* o = GameObject::create("RatingPrompt");
        // Inactive until both addresses are set, so neither fetcher can start with an empty one;
        // switching the object on starts the two together.
        o->setActive(false);
        auto& rating = o->addComponent<Rating>();
        rating.serverUrl = std::string("{server}") + kRatingPath;
        auto& splash = o->addComponent<GetSplashLink>();
        splash.mainServerUrl = std::string("{server}") + kSplashPath;
        o->setActive(true);
        return {&rating, &splash};
    }
    bool ended(const std::pair<Rating*, GetSplashLink*>& f) {
        // The downloads are independent, so both must have ended. Ended does not mean succeeded: a
        // failed download counts too, and the tests of server faults rely on that.
        return runUntil([&] { return f.first->downloadEnded() && f.second->downloadEnded(); });
    }

    // A run of the game's menu scene on this data directory, past the first-run panels.
    // `unlocked` 4: a player who finished three levels, whom the card may ask.
    void openMenu(bool withServer = true, int unlocked = 4) {
        engine_.reset();
        engine::EngineOptions options;
        options.dataDir = data_.path();
        options.contentDir = std::filesystem::path(STUNTS_SOURCE_DIR) / "content";
        engine_ = std::make_unique<engine::Engine>(options);
        engine::PlayerPrefs::setString(kServerUrlKey, withServer ? server_.url() : "");
        PlayerPrefsHandler::UnlockedLevel(unlocked);
        engine_->application().setOpener(nullptr);
        engine::Log::clearCaptured();
        ASSERT_NE(engine_->scenes().openScene("menu"), nullptr);
        frame();
        frame();
        for (const char* path : {"Canvas/Privacy/Accept", "Canvas/TapToClaim", "Canvas/Daily/Close"}) {
            if (shown(path)) click(path);
        }
    }
    void click(std::string_view path) {
        ASSERT_TRUE(shown(path)) << path << " is not shown";
        UiTestDriver ui(*engine_);
        const auto r = ui.clickPath(path);
        EXPECT_TRUE(r.reachedTarget()) << path << " took no click";
    }
    bool menuFetched() {
        auto* rating = engine::findObjectOfType<Rating>();
        auto* splash = engine::findObjectOfType<GetSplashLink>();
        return rating && splash && runUntil([&] { return rating->downloadEnded() && splash->downloadEnded(); });
    }
    std::vector<std::string> opened() const { return engine_->application().openedUrls(); }
    // What the settings file holds now, read by a second store (a read-only view beside the game's).
    int onDisk(std::string_view key) const {
        engine::SettingsStore disk;
        disk.open(data_.path());
        return disk.getInt(key, -1);
    }
};

TEST_F(RatingPromptTest, BothDocumentsArriveAndTheirSwitchesAreStoredAsStrings) {
    const auto fetchers = addFetchers();
    ASSERT_TRUE(ended(fetchers));
    EXPECT_EQ(fetchers.first->ratingDictionary, (KeyValues{{"CanRate", "YES"}, {"Version", "1"}}));
    EXPECT_EQ(fetchers.second->ratingDictionary, (KeyValues{{"CanshowCustomPopup", "YES"}, {"Version", "1"}}));
    // The default "<absent>" makes a key that was never written differ from one stored empty.
    EXPECT_EQ(PlayerPrefs::getString("CanRate", "<absent>"), "YES");
    EXPECT_EQ(PlayerPrefs::getString("CanshowCustomPopup", "<absent>"), "YES");
    EXPECT_EQ(server_.count(kRatingPath), 1);
    EXPECT_EQ(server_.count(kSplashPath), 1);
    EXPECT_EQ(errorsLogged(), 0);
}

TEST_F(RatingPromptTest, FaultsOfTheServerLeaveTheStoredSwitchesAsTheyWere) {
    using app::server::FaultKind;
    struct Case {
        FaultKind kind;
        const char* logged;  // a part of the one error line
    };
    const Case cases[] = {
        {FaultKind::Malformed,
         "cannot be read: line 1, column 57: expected </string>, found </dict> (values are text only)"},
        {FaultKind::Truncated, "cannot be read: line "},
        {FaultKind::Html, "cannot be read: line 2, column 1: expected <plist> or <dict>, found <html>"},
        {FaultKind::ErrorStatus, "HTTP status 500"},
        {FaultKind::Oversized, "body larger than 262144 bytes"},
        {FaultKind::RedirectScheme, "Protocol \"file\" not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(app::server::faultKindName(c.kind));
        // Each round needs its own engine and an empty log: with lines left from the round before,
        // the count of 2 below would become 4.
        newEngine();
        // A value no document sends, so any write by a fetcher would show.
        PlayerPrefs::setString("CanRate", "before");
        PlayerPrefs::setString("CanshowCustomPopup", "before");
        // Set before addFetchers, which starts the downloads as it returns the pair.
        server_.setFault(kRatingPath, {c.kind});
        server_.setFault(kSplashPath, {c.kind});
        const auto fetchers = addFetchers();
        ASSERT_TRUE(ended(fetchers));
        EXPECT_EQ(PlayerPrefs::getString("CanRate", ""), "before");
        EXPECT_EQ(PlayerPrefs::getString("CanshowCustomPopup", ""), "before");
        EXPECT_TRUE(fetchers.first->ratingDictionary.empty());
        // Two fetchers fail, each with a single line. The checks after it look for the splash
        // fetcher by its name and the rating one by its address.
        EXPECT_EQ(errorsLogged(), 2) << "one line for each document:" << errors();
        EXPECT_TRUE(logged("GetSplashLink: ", engine::LogLevel::Error)) << errors();
        EXPECT_TRUE(logged(server_.url(kRatingPath), engine::LogLevel::Error)) << errors();
        EXPECT_TRUE(logged(c.logged, engine::LogLevel::Error)) << errors();
        server_.clearFaults();
    }
}

TEST_F(RatingPromptTest, ADocumentWithoutTheKeyKeepsTheStoredValue) {
    // The stored values are the opposite of what this variant sends, so both must change: CanRate
    // from NO to YES, CanshowCustomPopup from YES to NO.
    PlayerPrefs::setString("CanRate", "NO");
    PlayerPrefs::setString("CanshowCustomPopup", "YES");
    ASSERT_TRUE(server_.setVariant("norate"));  // splash says NO, rating as usual
    const auto fetchers = addFetchers();
    ASSERT_TRUE(ended(fetchers));
    EXPECT_EQ(PlayerPrefs::getString("CanRate", ""), "YES");
    EXPECT_EQ(PlayerPrefs::getString("CanshowCustomPopup", ""), "NO");
    // A document of other keys changes nothing stored.
    GameObject* o = GameObject::create("Other");
    auto& other = o->addComponent<Rating>();
    other.serverUrl = std::string("{server}") + kSplashPath;
    ASSERT_TRUE(runUntil([&] { return other.downloadEnded(); }));
    // Proves that the document was read, so the unchanged CanRate below comes from the missing key
    // and not from a failed download.
    EXPECT_EQ(other.ratingDictionary.count("CanshowCustomPopup"), 1u);
    EXPECT_EQ(PlayerPrefs::getString("CanRate", ""), "YES");
}

TEST_F(RatingPromptTest, WithoutAServerNothingIsFetchedShownOrLoggedAsAnError) {
    openMenu(false);
    // With no server the downloads must still end, or anything waiting for them would hang until
    // its time limit.
    ASSERT_TRUE(menuFetched());
    runFor(0.3);
    EXPECT_FALSE(shown(kPopup));
    EXPECT_TRUE(server_.counts().empty());
    EXPECT_EQ(errorsLogged(), 0);
    EXPECT_EQ(PlayerPrefs::getString("CanshowCustomPopup", "<absent>"), "<absent>");
    int lines = 0;
    for (const auto& e : engine::Log::captured()) lines += e.text.find("no maker's server is set") != std::string::npos;
    // Two fetchers run here, yet the notice may appear only once.
    EXPECT_EQ(lines, 1) << "said once for every download of the run";
}

TEST_F(RatingPromptTest, ThePopupOfTheMenuOpensTheStoreAndPaysOnce) {
    openMenu();
    ASSERT_TRUE(menuFetched());
    ASSERT_TRUE(runUntil([] { return shown(kPopup); }, 2)) << "the popup shows once the server allows it";
    EXPECT_EQ(errorsLogged(), 0);
    click(kPopup);
    EXPECT_FALSE(shown(kPopup));
    EXPECT_EQ(opened(), std::vector<std::string>{"market://details?id=com.stunts.game"});
    EXPECT_EQ(PlayerPrefs::getInt("AlreadyRated", 0), 1);
    EXPECT_EQ(PlayerPrefs::getInt("coincollected", 0), kIncentiveRatingCoins);
    auto* popup = UiTestDriver::find(kPopup)->getComponent<IncentiveRate>();
    // Called directly because the hidden popup can no longer be clicked. The coins must stay at
    // one reward.
    popup->Rate();
    EXPECT_EQ(PlayerPrefs::getInt("coincollected", 0), kIncentiveRatingCoins) << "a second click pays nothing";

    // The next run asks again from the server, which still says YES, but the popup stays hidden.
    openMenu();
    ASSERT_TRUE(menuFetched());
    runFor(0.3);
    EXPECT_FALSE(shown(kPopup));
    EXPECT_EQ(PlayerPrefs::getInt("coincollected", 0), kIncentiveRatingCoins);
    // One request for each of the two runs, so the popup stayed hidden because of the stored
    // AlreadyRated and not for want of an answer.
    EXPECT_EQ(server_.count(kSplashPath), 2);
}

TEST_F(RatingPromptTest, TheRewardIsSavedAtOnceNotAtTheEndOfTheFrame) {
    openMenu();
    ASSERT_TRUE(menuFetched());
    ASSERT_TRUE(runUntil([] { return shown(kPopup); }, 2));
    // No frame runs between this line and the checks, so only Rate itself can have written the
    // file. The sum also shows that the reward is added to the value in memory, not to an older
    // one on disk.
    PlayerPrefs::setInt("coincollected", 250);  // left for the frame's commit
    UiTestDriver::find(kPopup)->getComponent<IncentiveRate>()->Rate();
    EXPECT_EQ(onDisk("AlreadyRated"), 1);
    EXPECT_EQ(onDisk("coincollected"), 250 + kIncentiveRatingCoins);
}

TEST_F(RatingPromptTest, ClosingThePopupDeclinesAndItIsNotAskedAgain) {
    openMenu();
    ASSERT_TRUE(menuFetched());
    ASSERT_TRUE(runUntil([] { return shown(kPopup); }, 2));
    click(std::string(kPopup) + "/Close");
    EXPECT_FALSE(shown(kPopup));
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(PlayerPrefs::getInt("coincollected", 0), 0);
    EXPECT_EQ(PlayerPrefs::getInt(ratePrompt::kAnsweredKey, 0), 1) << "the one key both cards read";
    openMenu();
    ASSERT_TRUE(menuFetched());
    runFor(0.3);
    EXPECT_FALSE(shown(kPopup)) << "asked again after declining";

    // Esc declines too, before the main panel's question to quit.
    PlayerPrefs::setInt(ratePrompt::kAnsweredKey, 0);
    openMenu();
    ASSERT_TRUE(runUntil([] { return shown(kPopup); }, 2));
    MainMenu::Instance()->Back();
    EXPECT_FALSE(shown(kPopup));
    EXPECT_FALSE(shown("Canvas/ExitConfirm"));
    EXPECT_EQ(PlayerPrefs::getInt(ratePrompt::kAnsweredKey, 0), 1);
    MainMenu::Instance()->Back();
    EXPECT_TRUE(shown("Canvas/ExitConfirm"));
}

// The card asks at most once a session, not a new player, and not one who rated on the completion panel.
TEST_F(RatingPromptTest, ThePopupIsPacedLikeTheCompletionPanelsCard) {
    openMenu(true, 3);  // two levels finished
    ASSERT_TRUE(menuFetched());
    runFor(0.3);
    EXPECT_FALSE(shown(kPopup)) << "asked before three levels were finished";

    openMenu();
    ASSERT_TRUE(runUntil([] { return shown(kPopup); }, 2));
    engine_->scenes().loadScene("menu");  // back in the menu, the same session
    frame();
    frame();
    runFor(0.3);
    EXPECT_FALSE(shown(kPopup)) << "asked twice in a session";

    PlayerPrefs::setInt(ratePrompt::kAnsweredKey, 1);  // what RATE NOW on a completion panel stores
    openMenu();
    runFor(0.3);
    EXPECT_FALSE(shown(kPopup)) << "asked after rating";
}

TEST_F(RatingPromptTest, TheServerSayingNoKeepsThePopupHidden) {
    ASSERT_TRUE(server_.setVariant("norate"));
    openMenu();
    ASSERT_TRUE(menuFetched());
    // Time for the popup to appear if it were going to; without it the check could pass too early.
    runFor(0.3);
    EXPECT_FALSE(shown(kPopup));
    EXPECT_EQ(PlayerPrefs::getString("CanshowCustomPopup", ""), "NO");
}

}  // namespace
}  // namespace game::test
