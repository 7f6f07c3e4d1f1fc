/*
 * Fills a fixed set of list slots from the cached descriptor, or from the scene's static titles
 * while there is none. firstFrame() chooses the path, updateUI() and loadStaticItems() both write
 * slots through fill(), and shown_ records how many are in use. The download is shared with
 * SelfCrossPromotionHandler through two static flags: one says a download was started, the other
 * that it has ended. Whoever sets the first must see that the second follows, because other pages
 * wait on it.
 */
#include "promo/MoreAppsHandler.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "promo/SelfCrossPromotionHandler.h"

namespace game {

void MoreAppsHandler::reflect(engine::TypeBuilder<MoreAppsHandler>& b) {
    using M = MoreAppsHandler;
    b.field("logOn", &M::logOn)
        .field("configFileUrl", &M::configFileUrl)
        .field("_moreAppsBtn", &M::_moreAppsBtn)
        .field("entries", &M::entries)
        .field("entryIcons", &M::entryIcons)
        .field("entryNames", &M::entryNames)
        .field("entryButtons", &M::entryButtons)
        .field("staticTitles", &M::staticTitles)
        .field("staticIds", &M::staticIds);
}

void MoreAppsHandler::start() { startRoutine(firstFrame()); }

// With a readable cached descriptor, the list is drawn first and followed afterwards. That order
// matters: updateUI(false) starts the run's download if nobody has, and followCache() waits for
// its end. Without a descriptor, the static entries go up at once, and this object either
// downloads one itself or waits for the page that is doing so.
engine::Routine<> MoreAppsHandler::firstFrame() {
    if (cache_.hasDescriptor()) {
        std::string why;
        _currentDesc = cache_.load(&why);
        if (!_currentDesc) {
            engine::Log::error("SelfCrossPromo: Json parse error");
            if (!why.empty()) engine::Log::warning("SelfCrossPromo: cached descriptor " + engine::escapeForLog(why));
        }
    }
    if (_currentDesc) {
        co_await updateUI(false);
        co_await followCache();
        co_return;
    }
    loadStaticItems();
    if (!SelfCrossPromotionHandler::_updatesChecked) {
        checkForUpdates();
        co_return;
    }
    // The promotion page is fetching the descriptor for this run.
    co_await engine::WaitUntil([] { return SelfCrossPromotionHandler::descriptorDownloadEnded(); });
    // If the other page's download left nothing readable in the cache, the static entries simply
    // stay.
    if ((_currentDesc = cache_.load())) co_await updateUI(false);
}

engine::Routine<> MoreAppsHandler::followCache() {
    // The run's one download may be the promotion page's: once it has ended, the list shows what the cache
    // holds now (a newer descriptor, its icons or their absence), never the apps it replaced.
    co_await engine::WaitUntil([] { return SelfCrossPromotionHandler::descriptorDownloadEnded(); });
    std::optional<CrossPromoDescriptor> changed = cache_.changedSince(_currentDesc);
    if (!changed) co_return;
    _currentDesc = std::move(changed);
    // The first argument also keeps updateUI() from starting another check; the second skips
    // fetching icons, which came with the download.
    co_await updateUI(true, true);
}

void MoreAppsHandler::loadStaticItems() {
    // A static entry needs both a title and an identifier. With 5 titles, 3 identifiers and 4
    // slots, n is 3: slots 0 to 2 are filled, slot 3 is hidden and shown_ is 3. With only 2 slots,
    // fill() ignores the third item and shown_ is 2.
    const size_t n = std::min(staticTitles.size(), staticIds.size());
    for (size_t i = 0; i < n; ++i) fill(static_cast<int>(i), AppItem{staticTitles[i], {}, staticIds[i]});
    for (size_t i = n; i < entries.size(); ++i) {
        if (entries[i]) entries[i]->setActive(false);
    }
    shown_ = static_cast<int>(std::min(n, entries.size()));
    if (_moreAppsBtn) _moreAppsBtn->setActive(shown_ > 0);
}

void MoreAppsHandler::checkForUpdates() {
    // Set before the routine starts, so another page asking in the meantime finds the download
    // already claimed.
    SelfCrossPromotionHandler::_updatesChecked = true;
    startRoutine(DownloadJsonDescriptor());
}

engine::Routine<> MoreAppsHandler::DownloadJsonDescriptor() {
    // The destructor marks the end on every way out, including the early co_return; otherwise
    // waiting pages would never wake. As it runs last, they wake after this list has been redrawn.
    struct MarkEnded {
        ~MarkEnded() { SelfCrossPromotionHandler::endDescriptorDownload(); }
    } ended;
    std::optional<TakenDescriptor> taken = co_await takeNewerDescriptor(cache_, configFileUrl, logOn, _currentDesc, {});
    if (!taken) co_return;
    _currentDesc = std::move(taken->descriptor);
    co_await updateUI(taken->replaced, true);
}

engine::Routine<> MoreAppsHandler::updateUI(bool forceReplace, bool iconsFetched) {
    if (!_currentDesc) {
        engine::Log::error("SelfCrossPromo: desciptor is NULL");
        co_return;
    }
    // A copy, because _currentDesc can be replaced while this routine is suspended on icons.
    const CrossPromoDescriptor desc = *_currentDesc;
    if (!iconsFetched) co_await cache_.fetchIcons(desc, forceReplace);
    const int slots = static_cast<int>(entries.size());
    // Items is indexed up to shown_, so it must hold at least AppsCount apps. With 6 slots and 4
    // apps, slots 0 to 3 are filled and 4 and 5 hidden.
    shown_ = std::min(slots, desc.AppsCount);
    for (int i = 0; i < slots; ++i) {
        if (i < shown_)
            fill(i, desc.Items[i]);
        else if (entries[i])
            entries[i]->setActive(false);
    }
    if (_moreAppsBtn) _moreAppsBtn->setActive(shown_ > 0);
    // Names and buttons are already in place here, so the list can be used while the icons load
    // one by one.
    for (int i = 0; i < shown_; ++i) {
        if (i < static_cast<int>(entryIcons.size()) && entryIcons[i]) {
            entryIcons[i]->sprite = co_await cache_.iconSprite(i);
        }
    }
    if (!forceReplace && !SelfCrossPromotionHandler::_updatesChecked) checkForUpdates();
}

// Slots beyond the entry list are ignored, and the name and button lists may be shorter than it.
// listeners_ keeps one listener number per button, 0 meaning none yet. The old listener is removed
// before the new one is added; otherwise a refilled slot would open the earlier app's store page
// too.
void MoreAppsHandler::fill(int slot, const AppItem& item) {
    if (slot >= static_cast<int>(entries.size())) return;
    if (entries[slot]) entries[slot]->setActive(true);
    if (slot < static_cast<int>(entryNames.size()) && entryNames[slot]) entryNames[slot]->setText(item.AppTitle);
    if (slot < static_cast<int>(entryButtons.size()) && entryButtons[slot]) {
        listeners_.resize(entryButtons.size(), 0);
        auto& button = entryButtons[slot]->onClick;
        if (listeners_[slot]) button.removeListener(listeners_[slot]);
        listeners_[slot] = button.addListener(SelfCrossPromotionHandler::getBtnAction(item.Id));
    }
}

}  // namespace game
