/*
 * Runs the house ad as two chained downloads: start() fetches the document, which settles the
 * store address and which picture to use, and then the picture itself is fetched into
 * ChartboostImage. The panel operations work on what those routines left behind: showchartBoost()
 * opens the panel only once isImageDownloaded is set, and GoToPlayStore() needs GameURL. The
 * imageDownloading_ and documentEnded_ flags are kept up to date on each exit of the routines,
 * because downloadsEnded() is worked out from them.
 */
#include "ads/ChartboostManager.h"

#include "ads/HouseAdDocument.h"
#include "core/ServerDownload.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/net/Download.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"

namespace game {
namespace {

bool online() {
    return engine::Engine::current().application().internetReachability() != engine::Reachability::NotReachable;
}

}  // namespace

void ChartboostManager::reflect(engine::TypeBuilder<ChartboostManager>& b) {
    using C = ChartboostManager;
    b.field("customPrmotionalListNo", &C::customPrmotionalListNo)
        .field("customCrossPromotionalReferenceContainer", &C::customCrossPromotionalReferenceContainer)
        .field("serverlink", &C::serverlink)
        .field("ChartboostImageLink", &C::ChartboostImageLink)
        .field("ChartboostSecondImageLink", &C::ChartboostSecondImageLink)
        .field("ChartboostImage", &C::ChartboostImage)
        .field("ChartboostBg", &C::ChartboostBg)
        .field("firstChartboostImageFlag", &C::firstChartboostImageFlag)
        .op("showchartBoost", &C::showchartBoost)
        .op("GoToPlayStore", &C::GoToPlayStore)
        .op("CloseChartBoost", &C::CloseChartBoost);
}

void ChartboostManager::start() { startRoutine(ReadDataFromURL()); }

engine::Routine<> ChartboostManager::ReadDataFromURL() {
    if (!canDownload(serverlink)) {
        // A refused address counts as ended too, otherwise downloadsEnded() would stay false for
        // good.
        documentEnded_ = true;
        co_return;
    }
    engine::HttpResult result = co_await engine::WaitForDownload(getDocument(serverlink));
    // Set before the result is examined, so the failing exits below count as ended. No co_await
    // lies between here and startImageDownload(), so the two flags change within one resumption.
    documentEnded_ = true;
    if (result.status != engine::HttpStatus::Success) {
        engine::Log::error("ChartboostManager: " + downloadError(result));
        co_return;
    }
    std::string why;
    std::optional<ChartBoostCredentials> doc = parseHouseAdDocument(result.body, &why);
    if (!doc) {
        engine::Log::error("ChartboostManager: " + unreadableDocument("house-ad document", serverlink, why));
        co_return;
    }
    // Each game of the pair promotes the other.
    if (doc->FirstGameBundleID != engine::Engine::current().application().identifier()) {
        // If the document names "a.one" first and this game is "a.two", the first address and
        // picture are used; inside "a.one" itself the other branch takes the second pair. An
        // absent key reads as empty and leads here.
        GameURL = doc->Gameurl1;
        firstChartboostImageFlag = true;
    } else {
        GameURL = doc->Gameurl2;
        firstChartboostImageFlag = false;
    }
    startImageDownload();
}

void ChartboostManager::startImageDownload() {
    if (imageDownloading_) return;  // the picture under way serves this call too
    imageDownloading_ = true;
    startRoutine(DownloadChartBoostImage());
}

engine::Routine<> ChartboostManager::DownloadChartBoostImage() {
    const std::string link = firstChartboostImageFlag ? ChartboostImageLink : ChartboostSecondImageLink;
    if (!online()) {
        engine::Log::info("internet is not available for images downloading");
        imageDownloading_ = false;
        co_return;
    }
    if (!canDownload(link)) {
        imageDownloading_ = false;
        co_return;
    }
    DownloadedPicture picture = co_await downloadPicture(link, kPanelPictureMaxSide);
    // Cleared before the picture is checked, so that after a failure the next showchartBoost() can
    // start a new download.
    imageDownloading_ = false;
    if (!picture.ok()) {
        engine::Log::error("ChartboostManager: " + picture.error);
        co_return;
    }
    if (ChartboostImage) ChartboostImage->sprite = engine::ui::Sprite::fromImage("HouseAd", picture.image);
    isImageDownloaded = true;
}

void ChartboostManager::showchartBoost() {
    if (!online()) {
        engine::Log::info("internet is not available");
        return;
    }
    if (isImageDownloaded) {
        if (ChartboostBg) ChartboostBg->setActive(true);
        return;
    }
    // Without a picture this call only starts the download; the panel opens on a later call, once
    // the picture has arrived.
    startImageDownload();
}

void ChartboostManager::GoToPlayStore() {
    // The panel closes before the address is checked, so the button dismisses it even when there
    // is no page to open.
    if (ChartboostBg) ChartboostBg->setActive(false);
    if (GameURL.empty()) {
        engine::Log::info("ChartboostManager: no store address arrived; nothing to open");
        return;
    }
    engine::Engine::current().application().openURL(GameURL);
}

void ChartboostManager::CloseChartBoost() {
    if (ChartboostBg) ChartboostBg->setActive(false);
}

}  // namespace game
