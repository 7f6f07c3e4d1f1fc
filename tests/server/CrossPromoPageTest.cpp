// The cross-promotion page (SelfCrossPromotionHandler) and the more-apps list against the maker's server:
// first run, same and newer versions, its own identifier, offline, a corrupt cache, an empty list, two
// pages at once, an icon that fails during a replacement.
#include <set>

#include "ServerFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "promo/CrossPromoCache.h"
#include "promo/MoreAppsHandler.h"
#include "promo/PromoDocuments.h"
#include "promo/SelfCrossPromotionHandler.h"

namespace game::test {
namespace {

using engine::GameObject;
using engine::Ref;
namespace ui = engine::ui;

// Builds promotion pages and app lists out of game objects, runs them against a local server with
// selectable descriptors and faults, and checks the cached files, request counts, log lines and
// opened addresses. Many tests play two runs of the game: the first fills the cache, newEngine()
// begins the next over the same data folder, and the server's variant or fault is set before the
// second page is made. Counts cover both runs unless they are reset in between. The descriptor
// tests near the end use no engine and check parsing and store addresses alone.
struct Page {
    SelfCrossPromotionHandler* handler = nullptr;
    ui::Image* image = nullptr;
    ui::Button* play = nullptr;
    ui::Button* ok = nullptr;
    GameObject* close = nullptr;
};

// Makes a named object under the parent and returns the component added to it. The reference stays
// usable only as long as that object lives.
template <class T>
T& child(GameObject* parent, const char* name) {
    GameObject* o = GameObject::create(name);
    o->transform().setParent(&parent->transform());
    return o->addComponent<T>();
}

// Wires by hand the references the handler works with. No frame runs in here, so the handler is
// fully set up before the engine first updates it, and two pages can be made before either one
// starts.
Page makePage(const char* name = "PromoPage") {
    Page p;
    GameObject* root = GameObject::create(name);
    p.image = &child<ui::Image>(root, "PromoImage");
    p.play = &child<ui::Button>(root, "PlayBtn");
    p.ok = &child<ui::Button>(root, "OkBtn");
    p.close = GameObject::create("Close");
    p.close->transform().setParent(&root->transform());
    p.handler = &root->addComponent<SelfCrossPromotionHandler>();
    p.handler->logOn = true;
    // The server part is a placeholder; requests to this path arrive at the fixture's local
    // server, where the tests count and delay them.
    p.handler->configFileUrl = "{server}/promo/descriptor.json";
    p.handler->PromoImage = Ref<ui::Image>(p.image);
    p.handler->PlayBtn = Ref<ui::Button>(p.play);
    p.handler->OkBtn = Ref<ui::Button>(p.ok);
    p.handler->closeBtn = Ref<GameObject>(p.close);
    return p;
}

// In the order of the server's default descriptor: the index here is also the number in the icon's
// file name on the server, so index 2, Rally Canyon, goes with app2.png. Variants change that
// order.
const char* kIds[] = {"com.maker.monstertruck", "com.maker.bikeflip", "com.maker.rallycanyon", "com.maker.towtruck",
                      "com.maker.driftharbour"};

class CrossPromoPageTest : public ServerFixture {
protected:
    // One run of the game that shows a page until its descriptor download has ended.
    Page showPage() {
        Page p = makePage();
        // The flag is static and speaks for the one download of the run, not for this page. It
        // also turns true when the download fails, which the offline test relies on. Call
        // newEngine() before showing a page for a second run, or the flag may still be set from
        // the first.
        EXPECT_TRUE(runUntil([] { return SelfCrossPromotionHandler::descriptorDownloadEnded(); }));
        runFor(0.2);  // the icon's decode
        return p;
    }
    std::vector<std::string> opened() const { return engine_->application().openedUrls(); }
    std::string iconFile(int i) const { return CrossPromoCache::iconName(i); }
};

TEST_F(CrossPromoPageTest, FirstRunCachesTheDescriptorAndIconsAndShowsARandomApp) {
    Page p = showPage();
    auto descriptor = parseCrossPromoDescriptor(fileText(CrossPromoCache::kDescriptorName));
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->Version, 3);
    // Cached icons are numbered by position in the list. In the default descriptor position i is
    // app i, so the bytes can be compared directly.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fileText(iconFile(i)), serverFile("promo/icons/app" + std::to_string(i) + ".png")) << i;
        EXPECT_EQ(server_.count("/promo/icons/app" + std::to_string(i) + ".png"), 1) << i;
    }
    // Five apps take the indices 0 to 4, so a file at index 5 would be one too many.
    EXPECT_FALSE(hasFile(iconFile(5)));
    EXPECT_EQ(server_.count("/promo/descriptor.json"), 1);
    // Fetched one after another, in list order.
    std::vector<std::string> icons;
    // Counts alone cannot show the order, so the icon requests are picked out of the log in the
    // order they came.
    for (const std::string& line : server_.requestLog()) {
        if (line.find("/promo/icons/") != std::string::npos) icons.push_back(line);
    }
    ASSERT_EQ(icons.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_NE(icons[i].find("app" + std::to_string(i)), std::string::npos);

    // The choice is random, so the test reads which index was picked and derives the expected id
    // and address from it. The range is asserted first because the index is then used on kIds.
    const int pick = p.handler->randomNumberofApps;
    ASSERT_GE(pick, 0);
    ASSERT_LT(pick, 5);
    EXPECT_EQ(p.handler->id, kIds[pick]);
    ASSERT_TRUE(p.image->sprite);
    EXPECT_EQ(p.image->sprite->size(), engine::Vec2(256, 256));
    EXPECT_TRUE(p.image->enabled());
    EXPECT_TRUE(p.close->activeSelf());
    EXPECT_TRUE(logged("SelfCrossPromo: First time file load"));
    EXPECT_TRUE(logged("SelfCrossPromo: data path: " + dataFile(CrossPromoCache::kDescriptorName).string()));

    // Both buttons lead to the same store page, so two clicks must record the same address twice.
    p.play->onClick.invoke();
    p.ok->onClick.invoke();
    const std::string store = std::string("https://play.google.com/store/apps/details?id=") + kIds[pick];
    EXPECT_EQ(opened(), (std::vector<std::string>{store, store}));
}

TEST_F(CrossPromoPageTest, TheSameVersionChangesNothingAndTheCacheShowsAtOnce) {
    showPage();
    const std::string before = fileText(CrossPromoCache::kDescriptorName);
    newEngine();
    // Without this the first run's requests would be counted too, and the expected one descriptor
    // and zero icons could not hold.
    server_.resetCounts();
    // A slow descriptor: the page shows from the cache before it arrives.
    server_.setFault("/promo/descriptor.json", {app::server::FaultKind::Delay, 1500});
    Page p = makePage();
    // The wait of 1 second is shorter than the 1.5 second delay of the descriptor, so a picture
    // that appears in time can only come from the cache. The next check confirms that the download
    // was still open.
    EXPECT_TRUE(runUntil([&] { return p.image->sprite != nullptr; }, 1.0));
    EXPECT_FALSE(SelfCrossPromotionHandler::descriptorDownloadEnded());
    EXPECT_TRUE(runUntil([] { return SelfCrossPromotionHandler::descriptorDownloadEnded(); }));
    EXPECT_TRUE(logged("SelfCrossPromo: Downloaded version is not new."));
    EXPECT_EQ(fileText(CrossPromoCache::kDescriptorName), before);
    EXPECT_EQ(server_.count("/promo/descriptor.json"), 1);
    // An unchanged version must not fetch any icon again.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(server_.count("/promo/icons/app" + std::to_string(i) + ".png"), 0);
}

TEST_F(CrossPromoPageTest, ANewerDescriptorWithFewerAppsDropsTheirIconsAndFetchesTheRestAgain) {
    showPage();
    newEngine();
    server_.resetCounts();
    // This variant has version 5 and only two apps, those with app2.png and app3.png.
    ASSERT_TRUE(server_.setVariant("shorter"));
    Page p = showPage();
    auto cached = parseCrossPromoDescriptor(fileText(CrossPromoCache::kDescriptorName));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->Version, 5);
    // The remaining apps move up: app2 goes from index 2 to 0 and app3 from 3 to 1. Files keep
    // their index names, so each must be overwritten with the new app's picture, and indices 2 to
    // 4 must go.
    EXPECT_EQ(fileText(iconFile(0)), serverFile("promo/icons/app2.png"));
    EXPECT_EQ(fileText(iconFile(1)), serverFile("promo/icons/app3.png"));
    for (int i = 2; i < 5; ++i) EXPECT_FALSE(hasFile(iconFile(i))) << i;
    // The old cache already held this picture under index 2, yet it is fetched once more: a new
    // descriptor reloads its icons and does not move files.
    EXPECT_EQ(server_.count("/promo/icons/app2.png"), 1);
    EXPECT_EQ(server_.count("/promo/icons/app3.png"), 1);
    // Shown first from the old cache, then once more after the new one: each button opens one page.
    ASSERT_TRUE(p.handler->id == "com.maker.rallycanyon" || p.handler->id == "com.maker.towtruck") << p.handler->id;
    p.play->onClick.invoke();
    EXPECT_EQ(opened(), std::vector<std::string>{storeDetailsUrl(p.handler->id)});
    // The page was set up twice in this run. Had the second pass added a listener and kept the
    // first, one click would open two pages.
    EXPECT_EQ(p.play->onClick.listenerCount(), 1u);
    EXPECT_EQ(p.ok->onClick.listenerCount(), 1u);
}

TEST_F(CrossPromoPageTest, ThisGamesOwnIdentifierHidesTheCloseControlAndTheImage) {
    ASSERT_TRUE(server_.setVariant("own"));
    Page p = showPage();
    EXPECT_EQ(p.handler->id, "com.stunts.game");
    EXPECT_FALSE(p.close->activeSelf());
    EXPECT_FALSE(p.image->enabled());
    // Hiding the image and the close control does not disconnect the buttons; both still open the
    // game's own store page.
    p.play->onClick.invoke();
    p.ok->onClick.invoke();
    const std::string own = storeDetailsUrl("com.stunts.game");
    EXPECT_EQ(opened(), (std::vector<std::string>{own, own}));
}

TEST_F(CrossPromoPageTest, OfflineWithACacheThePageWorksAndTheFailureIsLogged) {
    showPage();
    const std::string before = fileText(CrossPromoCache::kDescriptorName);
    newEngine();
    // Drops every request, so whatever the page shows must come from the files of the first run.
    server_.setFault("*", {app::server::FaultKind::Drop});
    Page p = showPage();
    EXPECT_TRUE(logged("SelfCrossPromo: WWW error: ", engine::LogLevel::Error));
    ASSERT_TRUE(p.image->sprite);
    EXPECT_FALSE(p.handler->id.empty());
    // A failed download must leave the cached descriptor exactly as it was.
    EXPECT_EQ(fileText(CrossPromoCache::kDescriptorName), before);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(hasFile(iconFile(i)));
}

TEST_F(CrossPromoPageTest, ACorruptCacheIsMovedAsideAndDownloadedAgain) {
    // Written before the page exists, so it is the first thing the handler loads. The text breaks
    // off inside the app list and cannot be parsed.
    engine::writeFileAtomically(dataFile(CrossPromoCache::kDescriptorName), "{\"Version\": 3, \"AppsList-Android\": [");
    Page p = showPage();
    EXPECT_TRUE(logged("SelfCrossPromo: Json parse error", engine::LogLevel::Error));
    EXPECT_TRUE(logged("SelfCrossPromo: desciptor is NULL", engine::LogLevel::Error));
    int asides = 0;
    for (const auto& e : std::filesystem::directory_iterator(data_.path())) {
        // The name goes on after "corrupt-" with a part the test does not know, so only the
        // beginning is compared.
        if (e.path().filename().string().rfind("SelfCrossPromo.json.corrupt-", 0) == 0) {
            ++asides;
            // The bad file is kept byte for byte under its new name and not simply deleted.
            EXPECT_EQ(engine::readFileBytes(e.path()), "{\"Version\": 3, \"AppsList-Android\": [");
        }
    }
    EXPECT_EQ(asides, 1);
    ASSERT_TRUE(parseCrossPromoDescriptor(fileText(CrossPromoCache::kDescriptorName)));
    EXPECT_TRUE(p.image->sprite);
    EXPECT_EQ(server_.count("/promo/descriptor.json"), 1);
}

TEST_F(CrossPromoPageTest, AnEmptyListFetchesNoIconAndPicksNothing) {
    ASSERT_TRUE(server_.setVariant("empty"));
    Page p = showPage();
    // An empty list is still a valid descriptor and is cached; only the icons and the choice are
    // left out.
    EXPECT_TRUE(hasFile(CrossPromoCache::kDescriptorName));
    EXPECT_FALSE(hasFile(iconFile(0)));
    EXPECT_TRUE(p.handler->id.empty());
    EXPECT_FALSE(p.image->sprite);
    // With no app chosen there is no store page to open, so the button must have no listener.
    EXPECT_EQ(p.play->onClick.listenerCount(), 0u);
}

TEST_F(CrossPromoPageTest, TwoPagesOnTheFirstStartShareOneDownloadAndBothShow) {
    Page a = makePage("PageA");
    Page b = makePage("PageB");
    // Both pages exist before the first frame, so both start with an empty cache and no download
    // running.
    ASSERT_TRUE(runUntil([&] { return a.image->sprite && b.image->sprite; }));
    // A single request shows that the second page waited for the first download and did not start
    // its own.
    EXPECT_EQ(server_.count("/promo/descriptor.json"), 1);
    EXPECT_EQ(server_.count("/promo/icons/app0.png"), 1);
    EXPECT_FALSE(b.handler->id.empty());
}

TEST_F(CrossPromoPageTest, AnIconThatFailsDuringAReplacementLeavesNoOtherAppsPicture) {
    showPage();
    newEngine();
    ASSERT_TRUE(server_.setVariant("raised"));  // index 1 becomes Rally Canyon (app2.png)
    // Only this icon fails; the checks at indices 0 and 2 show that the icons before and after it
    // are still replaced.
    server_.setFault("/promo/icons/app2.png", {app::server::FaultKind::ErrorStatus});
    showPage();
    auto cached = parseCrossPromoDescriptor(fileText(CrossPromoCache::kDescriptorName));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->Version, 4);
    // Index 1 held Bike Flip in the first run. The old file has to go even though no new one
    // arrived, because the index now belongs to another app.
    EXPECT_FALSE(hasFile(iconFile(1))) << "Bike Flip's icon would show under Rally Canyon";
    EXPECT_EQ(fileText(iconFile(0)), serverFile("promo/icons/app4.png"));
    EXPECT_EQ(fileText(iconFile(2)), serverFile("promo/icons/app0.png"));
    EXPECT_TRUE(logged("SelfCrossPromo: Failded to load image", engine::LogLevel::Error));
    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(data_.path())) {
        EXPECT_EQ(e.path().filename().string().find(".new"), std::string::npos) << e.path();
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
}

TEST_F(CrossPromoPageTest, AnIconOverTheSideLimitIsRefusedOffTheFrame) {
    // 4096 x 4096 declared by a small file: refused by its header, and the frame never waits on it.
    const std::string big =
        engine::readFileBytes(std::filesystem::path(STUNTS_SOURCE_DIR) / "fuzz/corpus/png_decode/huge_header.png")
            .value_or("");
    ASSERT_FALSE(big.empty());
    DownloadedPicture result;
    bool done = false;
    auto* o = GameObject::create("Decoder");
    // An empty behaviour that serves only to start the routine on an object.
    struct Runner : engine::Behaviour {};
    auto& r = o->addComponent<Runner>();
    // The lambda takes everything as parameters and captures nothing. Parameters are kept in the
    // coroutine's frame, while captures would live in the lambda object, which is gone after this
    // statement although the routine still runs. The two pointers refer to locals of the test, so
    // the routine must finish before the test returns.
    r.startRoutine([](std::string bytes, DownloadedPicture* out, bool* flag) -> engine::Routine<> {
        *out = co_await decodePicture(std::move(bytes), kIconMaxSide);
        *flag = true;
    }(big, &result, &done));
    ASSERT_TRUE(runUntil([&] { return done; }, 5));
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("size limit"), std::string::npos) << result.error;
}

TEST(CrossPromoDescriptor, ReadsTheAndroidListCapsItAndRefusesWrongTypes) {
    std::string many = "{\"Version\": 2, \"AppsList-Android\": [";
    // The 40 entries must stay more than kMaxPromoApps, or the capped row no longer shows a cut.
    // The comma goes before every entry but the first.
    for (int i = 0; i < 40; ++i) many += std::string(i ? "," : "") + "{\"Id\": \"app" + std::to_string(i) + "\"}";
    many += "]}";
    // A missing version or list is accepted and counts as zero, but a value of the wrong type
    // refuses the whole descriptor. In the first row the two iOS entries must not be counted,
    // which leaves one app.
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        // Compared only for rows that parse; in refused rows these numbers are unused.
        int version, count;
    } cases[] = {
        {"both lists",
         "{\"Version\": 3, \"AppsList-Android\": [{\"AppTitle\": \"A\", \"IconUrl\": \"u\", \"Id\": \"a\"}],"
         " \"AppsList-iOS\": [{}, {}]}",
         true, 3, 1},
        {"no version", "{\"AppsList-Android\": []}", true, 0, 0},
        {"no list", "{\"Version\": 1}", true, 1, 0},
        {"capped", many, true, 2, kMaxPromoApps},
        {"version as text", "{\"Version\": \"3\"}", false, 0, 0},
        {"version with a fraction", "{\"Version\": 3.5}", false, 0, 0},
        {"list of numbers", "{\"AppsList-Android\": [1]}", false, 0, 0},
        {"id as number", "{\"AppsList-Android\": [{\"Id\": 5}]}", false, 0, 0},
        {"not an object", "[1, 2]", false, 0, 0},
        {"not JSON", "{\"Version\": 3,", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto d = parseCrossPromoDescriptor(c.text, &why);
        ASSERT_EQ(d.has_value(), c.ok) << why;
        if (!d) {
            // A refusal must also give its reason, since the caller gets no descriptor to look at.
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(d->Version, c.version);
        EXPECT_EQ(d->AppsCount, c.count);
        EXPECT_EQ(static_cast<int>(d->Items.size()), c.count);
    }
}

TEST(CrossPromoDescriptor, TheStoreIdentifierIsEncodedIntoItsAddress) {
    EXPECT_EQ(storeDetailsUrl("com.maker.game_2"), "https://play.google.com/store/apps/details?id=com.maker.game_2");
    // The space becomes %20, & %26, = %3D, # %23 and / %2F. Left as they are, & would begin
    // another parameter and # would end the query, so the store would get only part of the
    // identifier.
    EXPECT_EQ(storeDetailsUrl("a b&c=d#e/f"), "https://play.google.com/store/apps/details?id=a%20b%26c%3Dd%23e%2Ff");
}

using MoreAppsTest = CrossPromoPageTest;

// Returns the list and hands the button object back through the pointer, since the tests check
// both.
MoreAppsHandler& makeList(GameObject** button) {
    GameObject* root = GameObject::create("MoreApps");
    auto& list = root->addComponent<MoreAppsHandler>();
    list.configFileUrl = "{server}/promo/descriptor.json";
    list.staticTitles = {"Monster Truck Jump"};
    // The same identifier as the first app of the default descriptor, so the static entry and the
    // downloaded list overlap.
    list.staticIds = {"com.maker.monstertruck"};
    *button = GameObject::create("MoreAppsBtn");
    list._moreAppsBtn = Ref<GameObject>(*button);
    // Six rows for five apps leave one spare, which shows whether unused rows are hidden. The four
    // lists run in parallel: index i in each belongs to the same row.
    for (int i = 0; i < 6; ++i) {
        GameObject* entry = GameObject::create("Entry" + std::to_string(i));
        list.entries.emplace_back(entry);
        list.entryIcons.emplace_back(&child<ui::Image>(entry, "Icon"));
        list.entryNames.emplace_back(&child<ui::Text>(entry, "Name"));
        list.entryButtons.emplace_back(&child<ui::Button>(entry, "Open"));
    }
    return list;
}

TEST_F(MoreAppsTest, TheListShowsStaticEntriesThenOneEntryPerApp) {
    GameObject* button = nullptr;
    MoreAppsHandler& list = makeList(&button);
    // One frame is enough for the static entry, which does not depend on a download.
    frame();
    EXPECT_EQ(list.shownEntries(), 1);
    EXPECT_EQ(list.entryNames[0]->text, "Monster Truck Jump");
    // Five and not six: the static entry has the id of the first app and is not shown a second
    // time. Waiting for the icon of row 4 makes sure the last app has been filled in.
    ASSERT_TRUE(runUntil([&] { return list.shownEntries() == 5 && list.entryIcons[4]->sprite; }));
    EXPECT_EQ(list.entryNames[2]->text, "Rally Canyon");
    EXPECT_FALSE(list.entries[5]->activeSelf());
    EXPECT_TRUE(button->activeSelf());
    // Row 3 is the fourth app of the descriptor, the tow truck, so its button must open that app's
    // page.
    list.entryButtons[3]->onClick.invoke();
    EXPECT_EQ(opened(), std::vector<std::string>{storeDetailsUrl("com.maker.towtruck")});
    EXPECT_EQ(server_.count("/promo/descriptor.json"), 1);
}

TEST_F(MoreAppsTest, TheListOfTheRunShowsWhatTheCacheHoldsAfterThePageReplacedIt) {
    showPage();
    newEngine();
    // A newer descriptor whose icons all fail, downloaded by the page while the list shows the old one.
    ASSERT_TRUE(server_.setVariant("raised"));
    // The delay keeps the new descriptor away long enough for the page and the list to show the
    // old cache first.
    server_.setFault("/promo/descriptor.json", {app::server::FaultKind::Delay, 800});
    for (int i = 0; i < 5; ++i) {
        server_.setFault("/promo/icons/app" + std::to_string(i) + ".png", {app::server::FaultKind::ErrorStatus});
    }
    Page p = makePage();
    // The picture must come from the first run's files, since every icon request fails in this
    // run.
    ASSERT_TRUE(runUntil([&] { return p.image->sprite != nullptr; }, 5));
    GameObject* button = nullptr;
    MoreAppsHandler& list = makeList(&button);
    ASSERT_TRUE(runUntil([&] { return list.shownEntries() == 5 && list.entryIcons[4]->sprite; }, 5));
    EXPECT_EQ(list.entryNames[0]->text, "Monster Truck Jump") << "the old list, from the cache";
    ASSERT_TRUE(runUntil([] { return SelfCrossPromotionHandler::descriptorDownloadEnded(); }));
    // Leaves the list some frames to take over the new descriptor after the download has ended.
    runFor(0.3);

    auto cached = parseCrossPromoDescriptor(fileText(CrossPromoCache::kDescriptorName));
    ASSERT_TRUE(cached);
    ASSERT_EQ(cached->Version, 4);
    // Asserted, not merely expected, because the loop uses this count as an index into the rows.
    ASSERT_EQ(list.shownEntries(), cached->AppsCount);
    for (int i = 0; i < cached->AppsCount; ++i) {
        EXPECT_FALSE(hasFile(iconFile(i))) << i;
        EXPECT_EQ(list.entryNames[i]->text, cached->Items[i].AppTitle) << i;
        EXPECT_FALSE(list.entryIcons[i]->sprite) << "no old icon under a new app: " << i;
    }
    // Row 0 showed Monster Truck Jump before. Its button must now open the new first app, so the
    // click action has to change along with the name.
    list.entryButtons[0]->onClick.invoke();
    EXPECT_EQ(opened(), std::vector<std::string>{storeDetailsUrl("com.maker.driftharbour")});
    EXPECT_FALSE(p.image->sprite) << "the page shows no icon the cache no longer holds";
}

}  // namespace
}  // namespace game::test
