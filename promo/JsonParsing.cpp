/*
 * Fills one promotional list from the network and drives its cycling icon. start() launches three
 * overlapping routines for links, names and pictures. Each writes straight into the public fields,
 * from which PromotionalPanel copies addresses and pictures, so a reader sees the scene's values
 * until a download lands. A document that fails or can't be read is logged and leaves those values
 * standing. Separately, showIcons() begins a chain in which changeGame() sets the current store
 * address, shows the matching picture and schedules the next game by name.
 */
#include "promo/JsonParsing.h"

#include "core/ServerDownload.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/net/Download.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "promo/CustomCrossPromotionalReferenceContainer.h"
#include "promo/GameLinks.h"
#include "promo/PromoDocuments.h"

namespace game {
namespace {

// Every state other than NotReachable counts as online, whatever the kind of connection.
bool online() {
    return engine::Engine::current().application().internetReachability() != engine::Reachability::NotReachable;
}

// A key the document leaves out (or empty) keeps what the scene gave.
void takeIfGiven(std::string& field, const std::string& value) {
    if (!value.empty()) field = value;
}

}  // namespace

// changeGame() builds the names ChangeGame1 to ChangeGame5 as text for invoke(), so renaming one
// of these ops means changing that text too.
void JsonParsing::reflect(engine::TypeBuilder<JsonParsing>& b) {
    using J = JsonParsing;
    b.field("customPrmotionalListNo", &J::customPrmotionalListNo)
        .field("customCrossPromotionalReferenceContainer", &J::customCrossPromotionalReferenceContainer)
        .field("ServerUrlForLinks", &J::ServerUrlForLinks)
        .field("ServerUrlForNameAndDescription", &J::ServerUrlForNameAndDescription)
        .field("Game1UrlWithoutInternet", &J::Game1UrlWithoutInternet)
        .field("Game2UrlWithoutInternet", &J::Game2UrlWithoutInternet)
        .field("Game3UrlWithoutInternet", &J::Game3UrlWithoutInternet)
        .field("Game4UrlWithoutInternet", &J::Game4UrlWithoutInternet)
        .field("Game5UrlWithoutInternet", &J::Game5UrlWithoutInternet)
        .field("GameImagesURLs", &J::GameImagesURLs)
        .field("GameImageArray", &J::GameImageArray)
        .field("IconObject", &J::IconObject)
        .field("gameNames", &J::gameNames)
        .field("gameDescriptions", &J::gameDescriptions)
        .op("DownloadImagesHandler", &J::DownloadImagesHandler)
        .op("showIcons", &J::showIcons)
        .op("HideIcons", &J::HideIcons)
        .op("ShowGame", &J::ShowGame)
        .op("ChangeGame1", &J::ChangeGame1)
        .op("ChangeGame2", &J::ChangeGame2)
        .op("ChangeGame3", &J::ChangeGame3)
        .op("ChangeGame4", &J::ChangeGame4)
        .op("ChangeGame5", &J::ChangeGame5);
}

// Each lambda takes the object as a parameter instead of capturing it: a coroutine's parameters
// are kept in its frame, while captures would die with the temporary lambda at the first
// suspension. The count is raised in the wrapper, after the inner routine returns, so an early
// co_return inside it is counted as well and downloadsEnded() still reaches 3.
void JsonParsing::start() {
    engine::Log::info("start from json parsing");
    // Each counts itself out when it ends.
    startRoutine([](JsonParsing* self) -> engine::Routine<> {
        co_await self->ReadDataFromURL();
        ++self->ended_;
    }(this));
    startRoutine([](JsonParsing* self) -> engine::Routine<> {
        co_await self->ReadDataFromURLForNameAndDescription();
        ++self->ended_;
    }(this));
    startRoutine([](JsonParsing* self) -> engine::Routine<> {
        co_await self->DownloadImages();
        ++self->ended_;
    }(this));
}

engine::Routine<> JsonParsing::ReadDataFromURL() {
    if (!canDownload(ServerUrlForLinks)) co_return;
    engine::HttpResult result = co_await engine::WaitForDownload(getDocument(ServerUrlForLinks));
    if (result.status != engine::HttpStatus::Success) {
        engine::Log::error("JsonParsing: " + downloadError(result));
        co_return;
    }
    std::string why;
    std::optional<Credentials> links = parseLinksDocument(result.body, &why);
    if (!links) {
        engine::Log::error("JsonParsing: " + unreadableDocument("links document", ServerUrlForLinks, why));
        co_return;
    }
    // The document carries addresses for four games only, so the fifth keeps the one from the
    // scene.
    takeIfGiven(Game1UrlWithoutInternet, links->Gameurl1);
    takeIfGiven(Game2UrlWithoutInternet, links->Gameurl2);
    takeIfGiven(Game3UrlWithoutInternet, links->Gameurl3);
    takeIfGiven(Game4UrlWithoutInternet, links->Gameurl4);
}

engine::Routine<> JsonParsing::ReadDataFromURLForNameAndDescription() {
    if (!canDownload(ServerUrlForNameAndDescription)) co_return;
    engine::HttpResult result = co_await engine::WaitForDownload(getDocument(ServerUrlForNameAndDescription));
    if (result.status != engine::HttpStatus::Success) {
        engine::Log::error("JsonParsing: " + downloadError(result));
        co_return;
    }
    std::string why;
    std::optional<NamesAndDescription> names = parseNamesDocument(result.body, &why);
    if (!names) {
        engine::Log::error("JsonParsing: " + unreadableDocument("names document", ServerUrlForNameAndDescription, why));
        co_return;
    }
    // The lists only ever grow here: a scene list with two names gets two empty ones, which makes
    // indexes 0 to 3 valid below, and a list of six keeps its last two untouched.
    if (gameNames.size() < 4) gameNames.resize(4);
    if (gameDescriptions.size() < 4) gameDescriptions.resize(4);
    const std::string* n[] = {&names->GameName1, &names->GameName2, &names->GameName3, &names->GameName4};
    const std::string* d[] = {&names->GameDesc1, &names->GameDesc2, &names->GameDesc3, &names->GameDesc4};
    for (int i = 0; i < 4; ++i) {
        takeIfGiven(gameNames[i], *n[i]);
        takeIfGiven(gameDescriptions[i], *d[i]);
    }
}

// Fetches the pictures one after another, each shown as soon as it arrives. An address that can't
// be used or a failed picture skips only its own slot, because the index keeps counting and later
// pictures still land in their own places.
engine::Routine<> JsonParsing::DownloadImages() {
    if (!online()) {
        engine::Log::info("internet is not available for images downloading");
        co_return;
    }
    // The loop suspends at every download, so it walks a copy; a change to the public list
    // meanwhile can't disturb the iteration.
    const std::vector<std::string> urls = GameImagesURLs;
    for (size_t i = 0; i < urls.size(); ++i) {
        if (!canDownload(urls[i])) continue;
        DownloadedPicture picture = co_await downloadPicture(urls[i], kPanelPictureMaxSide);
        if (!picture.ok()) {
            engine::Log::error("JsonParsing: " + picture.error);
            continue;
        }
        // Checked after the download rather than before it, since the image list may have changed
        // while the routine was suspended. Sprite names count from 1, so index 0 becomes
        // "PromoGame1".
        if (i < GameImageArray.size() && GameImageArray[i]) {
            GameImageArray[i]->sprite =
                engine::ui::Sprite::fromImage("PromoGame" + std::to_string(i + 1), picture.image, 32);
        }
    }
}

// Runs the picture downloads again without touching ended_, which is compared with exactly 3 and
// would no longer match if a repeat were counted.
void JsonParsing::DownloadImagesHandler() { startRoutine(DownloadImages()); }

// Offline, the icon is not switched on and the cycle is not started.
void JsonParsing::showIcons() {
    if (!online()) return;
    if (IconObject) IconObject->setActive(true);
    ChangeGame1();
}

void JsonParsing::HideIcons() {
    if (IconObject) IconObject->setActive(false);
}

// Opens the address changeGame() stored last, so a click leads to the game whose turn it is. The
// address may come from a downloaded document, hence the escaping in the log.
void JsonParsing::ShowGame() {
    engine::Log::info("GenaricURL" + engine::escapeForLog(GenaricURL));
    engine::Engine::current().application().openURL(GenaricURL);
}

const std::string& JsonParsing::gameUrl(int game) const { return gameLinkOf(*this, game); }

bool JsonParsing::hasPicture(int index) const {
    return index >= 0 && index < static_cast<int>(GameImageArray.size()) && GameImageArray[index] &&
           GameImageArray[index]->sprite != nullptr;
}

// One step of the endless cycle. Games count from 1 and pictures from 0: game 2 shows picture 1
// and schedules "ChangeGame3", while game 5 shows picture 4 and wraps round to "ChangeGame1".
void JsonParsing::changeGame(int game) {
    engine::Log::info("ChangeGame" + std::to_string(game));
    GenaricURL = gameUrl(game);
    EnableDisableImages(game - 1);
    invoke("ChangeGame" + std::to_string(game == 5 ? 1 : game + 1), 4);
}

// Leaves just the picture at EnableIndex active. An index outside the list matches none, so all
// pictures go off: with four pictures, that is what game 5's index 4 does.
void JsonParsing::EnableDisableImages(int EnableIndex) {
    for (size_t i = 0; i < GameImageArray.size(); ++i) {
        if (GameImageArray[i]) GameImageArray[i]->gameObject().setActive(static_cast<int>(i) == EnableIndex);
    }
}

}  // namespace game
