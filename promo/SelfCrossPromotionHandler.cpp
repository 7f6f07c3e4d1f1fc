/*
 * Shows one randomly picked app from the cached descriptor and binds the page's buttons to its
 * store page. firstFrame() decides between drawing from the cache, starting the run's single
 * download and waiting for another page's. updateUI() does the picking and drawing, and starts the
 * update check once a cached descriptor has been shown. The static flags _updatesChecked and
 * downloadEnded_ are shared with MoreAppsHandler, so whichever object comes first downloads for
 * both.
 */
#include "promo/SelfCrossPromotionHandler.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace game {

void SelfCrossPromotionHandler::reflect(engine::TypeBuilder<SelfCrossPromotionHandler>& b) {
    using S = SelfCrossPromotionHandler;
    b.field("logOn", &S::logOn)
        .field("configFileUrl", &S::configFileUrl)
        .field("PromoImage", &S::PromoImage)
        .field("PlayBtn", &S::PlayBtn)
        .field("OkBtn", &S::OkBtn)
        .field("closeBtn", &S::closeBtn)
        .field("randomNumberofApps", &S::randomNumberofApps);
}

// The address is built now and held by value in the callback, so the click depends neither on the
// identifier string nor on the page that bound it.
std::function<void()> SelfCrossPromotionHandler::getBtnAction(const std::string& id) {
    return [url = storeDetailsUrl(id)] { engine::Engine::current().application().openURL(url); };
}

void SelfCrossPromotionHandler::start() { startRoutine(firstFrame()); }

// Only decides what to do; drawing and waiting run in routines of their own, so this one finishes
// without suspending.
engine::Routine<> SelfCrossPromotionHandler::firstFrame() {
    if (cache_.hasDescriptor()) {
        loadConfig();
        if (_currentDesc) {
            startRoutine([](SelfCrossPromotionHandler* self) -> engine::Routine<> {
                // Drawing comes first because it may be what starts the download whose end
                // followCache() waits for.
                co_await self->updateUI(false);
                co_await self->followCache();
            }(this));
        } else {
            engine::Log::error("SelfCrossPromo: desciptor is NULL");
            // The unreadable file was moved aside: this is a first run again.
            if (!_updatesChecked) checkForUpdates();
        }
    } else if (!_updatesChecked) {
        checkForUpdates();
    } else {
        // Another page of this run is downloading the first descriptor: show it once it is cached.
        startRoutine([](SelfCrossPromotionHandler* self) -> engine::Routine<> {
            co_await engine::WaitUntil([] { return bool(downloadEnded_); });
            // The other page's download can end without a descriptor, in which case there is
            // nothing to show.
            if (!self->cache_.hasDescriptor()) co_return;
            self->loadConfig();
            if (self->_currentDesc) co_await self->updateUI(false);
        }(this));
    }
    if (logOn) engine::Log::info("SelfCrossPromo: data path: " + cache_.describe(CrossPromoCache::kDescriptorName));
    co_return;
}

// Overwrites _currentDesc even on failure, so callers test it afterwards to learn whether the
// cache could be read.
void SelfCrossPromotionHandler::loadConfig() {
    std::string why;
    _currentDesc = cache_.load(&why);
    if (!_currentDesc) {
        engine::Log::error("SelfCrossPromo: Json parse error");
        if (!why.empty()) engine::Log::warning("SelfCrossPromo: cached descriptor " + engine::escapeForLog(why));
    }
}

void SelfCrossPromotionHandler::checkForUpdates() {
    // Claimed before the routine starts, which keeps the download to one per run across both kinds
    // of page.
    _updatesChecked = true;
    startRoutine(DownloadJsonDescriptor());
}

engine::Routine<> SelfCrossPromotionHandler::DownloadJsonDescriptor() {
    // Tied to the routine's scope so that failure, refusal and success alike release the waiting
    // pages, the last only after updateUI() has finished.
    struct MarkEnded {
        ~MarkEnded() { downloadEnded_ = true; }
    } ended;
    std::optional<TakenDescriptor> taken = co_await takeNewerDescriptor(cache_, configFileUrl, logOn, _currentDesc,
                                                                        {.jsonParseError = true, .firstTime = true});
    if (!taken) co_return;
    _currentDesc = std::move(taken->descriptor);
    // When replaced is false, updateUI() still starts no second check, since _updatesChecked is
    // already set.
    co_await updateUI(taken->replaced, true);
}

engine::Routine<> SelfCrossPromotionHandler::updateUI(bool forceReplace, bool iconsFetched) {
    if (!_currentDesc) {
        engine::Log::error("SelfCrossPromo: desciptor is NULL");
        co_return;
    }
    const CrossPromoDescriptor desc = *_currentDesc;  // a newer one may replace it while icons download
    if (!iconsFetched) co_await cache_.fetchIcons(desc, forceReplace);
    if (desc.Items.empty()) co_return;
    // The pick serves as index into both Items and the cached icons, so the two must keep the same
    // order. The empty list was ruled out just above, as it offers no index to pick.
    const int b = engine::Engine::current().random().range(0, static_cast<int>(desc.Items.size()));
    randomNumberofApps = b;
    id = desc.Items[b].Id;
    // When the pick is the running app itself, the close button and the picture are hidden, though
    // the buttons are still bound to its store page.
    const bool own = id == engine::Engine::current().application().identifier();
    if (closeBtn) closeBtn->setActive(!own);
    if (PromoImage) {
        PromoImage->setEnabled(!own);
        if (!own) PromoImage->sprite = co_await cache_.iconSprite(b);
    }
    bindButtons(id);
    if (!forceReplace && !_updatesChecked) checkForUpdates();
}

engine::Routine<> SelfCrossPromotionHandler::followCache() {
    // The run's one download may be the more-apps list's: once it has ended, the page shows from what the
    // cache holds now, never an app it replaced.
    co_await engine::WaitUntil([] { return bool(downloadEnded_); });
    // Compared with what this page holds now, so if its own download has already updated
    // _currentDesc, the page is not redrawn with a new pick unless the cache differs again.
    std::optional<CrossPromoDescriptor> changed = cache_.changedSince(_currentDesc);
    if (!changed) co_return;
    _currentDesc = std::move(changed);
    co_await updateUI(true, true);
}

// Each button remembers its listener's number, with 0 for none, so only this page's own listener
// is removed and others on the same button stay.
void SelfCrossPromotionHandler::bindButtons(const std::string& storeId) {
    // A later pick replaces this page's earlier one, so a click opens one store page, the one shown.
    if (PlayBtn) {
        if (playListener_) PlayBtn->onClick.removeListener(playListener_);
        playListener_ = PlayBtn->onClick.addListener(getBtnAction(storeId));
    }
    if (OkBtn) {
        if (okListener_) OkBtn->onClick.removeListener(okListener_);
        okListener_ = OkBtn->onClick.addListener(getBtnAction(storeId));
    }
}

}  // namespace game
