/*
 * Counts watched videos per slot, pays coins when a slot's target is reached, and keeps coin
 * labels up to date. A click passes a network check, records the reward identifier in
 * Data_Container and asks the ad dispatcher for a video; the count moves only later, when
 * WatchVideoSuccess is called. For that, start hands this store to Data_Container. The two label
 * classes differ in how they learn of a change: CoinsUpdater listens while enabled,
 * UpdateCoinsScript reads the balance each frame.
 */
#include "menus/WatchVideoStore.h"

#include <exception>
#include <string>

#include "ads/AdTriggers.h"
#include "ads/ShowAdsController.h"
#include "data/CoinLedger.h"
#include "data/Data_Container.h"
#include "data/PlayerPrefsHandler.h"
#include "engine/base/Log.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"

namespace game {

using engine::PlayerPrefs;

namespace {
// An index past the end or an unset label is skipped, so the label lists may be shorter than the
// lists of numbers.
void show(const std::vector<engine::Ref<engine::ui::Text>>& labels, size_t i, const std::string& text) {
    if (i < labels.size() && labels[i]) labels[i]->setText(text);
}
}  // namespace

void WatchVideoStore::reflect(engine::TypeBuilder<WatchVideoStore>& b) {
    using W = WatchVideoStore;
    reflectSingleton(b);
    b.field("numberOfvideo", &W::numberOfvideo)
        .field("watchVideoReward", &W::watchVideoReward)
        .field("watchedVideosCountText", &W::watchedVideosCountText)
        .field("TotalWatchVideoText", &W::TotalWatchVideoText)
        .field("rewardTextWatchVideo", &W::rewardTextWatchVideo)
        .field("storeInnerPanel", &W::storeInnerPanel)
        .field("erroPanel", &W::erroPanel)
        .op("UpdateWatchedVideosCountText", &W::UpdateWatchedVideosCountText)
        .op("UpdateTotalWatchedVideosCountText", &W::UpdateTotalWatchedVideosCountText)
        .op("WatchVideoBtnClicked", &W::WatchVideoBtnClicked)
        .op("ShowRewardedAd", &W::ShowRewardedAd)
        .op("WatchVideoSuccess", &W::WatchVideoSuccess)
        .op("OpenWatchVideoStore", &W::OpenWatchVideoStore)
        .op("BackButtonClick", &W::BackButtonClick);
}

// The count lives only in the store, one key per slot, so a half-finished slot survives a restart;
// a slot never used reads 0.
int WatchVideoStore::GetWatchedVideo(int slot) { return PlayerPrefs::getInt(indexedKey("GetWatchVideo", slot), 0); }
void WatchVideoStore::SetWatchedVideo(int slot, int value) {
    PlayerPrefs::setInt(indexedKey("GetWatchVideo", slot), value);
}

void WatchVideoStore::UpdateWatchedVideosCountText() {
    for (size_t i = 0; i < watchedVideosCountText.size(); ++i)
        show(watchedVideosCountText, i, std::to_string(GetWatchedVideo(static_cast<int>(i))));
}

void WatchVideoStore::UpdateTotalWatchedVideosCountText() {
    // Stops at the shorter list, since a label without a target has no number to show.
    for (size_t i = 0; i < TotalWatchVideoText.size() && i < numberOfvideo.size(); ++i)
        show(TotalWatchVideoText, i, std::to_string(numberOfvideo[i]));
}

void WatchVideoStore::start() {
    UpdateWatchedVideosCountText();
    UpdateTotalWatchedVideosCountText();
    for (size_t i = 0; i < watchVideoReward.size(); ++i)
        show(rewardTextWatchVideo, i, std::to_string(watchVideoReward[i]) + " Coins");
    // Registers this store with the ledger, which needs it to report a finished video.
    if (Data_Container* ledger = Data_Container::Instance()) ledger->watchVideoStore = this;
}

bool WatchVideoStore::IsInternetAvailable() { return internetReachable(); }

void WatchVideoStore::WatchVideoBtnClicked(int id) {
    if (IsInternetAvailable())
        ShowRewardedAd(id);
    else if (erroPanel)
        erroPanel->setActive(true);
}

// Also bound as an operation of its own, so it checks the network again; called this way it
// returns quietly, without erroPanel.
void WatchVideoStore::ShowRewardedAd(int id) {
    if (!IsInternetAvailable()) return;
    // The identifier has to be in place before the video is requested, because the request itself
    // carries no slot.
    Data_Container::currentRewardedAdId = id;
    if (ShowAdsController* d = ShowAdsController::Instance()) d->ShowRewardedAd();
}

// Counts one video for the slot. With a target of 3 and a reward of 100, the first two calls store
// 1 and 2; the third reaches 3, credits 100, stores 0 and leaves the label at "0". A slot beyond
// numberOfvideo has no target and just keeps counting.
void WatchVideoStore::WatchVideoSuccess(int slot) {
    if (slot < 0) return;
    const size_t s = static_cast<size_t>(slot);
    SetWatchedVideo(slot, GetWatchedVideo(slot) + 1);
    if (s < numberOfvideo.size() && GetWatchedVideo(slot) >= numberOfvideo[s]) {
        if (s < watchVideoReward.size()) {
            if (Data_Container::Instance()) coinLedger().credit(watchVideoReward[s], CoinReason::VideoStore);
        }
        // The reset sits outside the reward check, so a slot without a reward entry starts again
        // as well.
        SetWatchedVideo(slot, 0);
    }
    show(watchedVideosCountText, s, std::to_string(GetWatchedVideo(slot)));
}

void WatchVideoStore::OpenWatchVideoStore() {
    if (storeInnerPanel) storeInnerPanel->setActive(true);
}

void WatchVideoStore::BackButtonClick() {
    if (storeInnerPanel) storeInnerPanel->setActive(false);
}

// ---- the store's button -----------------------------------------------------------------------------

void WatchVideoStoreButtonClick::reflect(engine::TypeBuilder<WatchVideoStoreButtonClick>& b) {
    b.field("_button", &WatchVideoStoreButtonClick::_button);
}

void WatchVideoStoreButtonClick::awake() {
    // A button set in the scene wins; otherwise the one on the same object is used, and with
    // neither nothing is connected.
    if (!_button) _button = getComponent<engine::ui::Button>();
    if (!_button) return;
    // The store is looked up at the click, not here, so this button may wake before the store
    // exists; a click without a store does nothing.
    _button->onClick.addListener([] {
        if (WatchVideoStore* store = WatchVideoStore::instance.get().get()) store->OpenWatchVideoStore();
    });
}

// ---- coin labels ------------------------------------------------------------------------------------

void CoinsUpdater::reflect(engine::TypeBuilder<CoinsUpdater>& b) {
    b.field("coinsText", &CoinsUpdater::coinsText).op("UpdateCoins", &CoinsUpdater::UpdateCoins);
}

namespace {
// Logs a standard exception and throws it again, so the caller still sees the failure. UpdateCoins
// called from onEnable is wrapped twice, and its error is therefore logged twice.
template <class F>
void loggedAndPassedOn(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        engine::Log::error(e.what());
        throw;
    }
}
}  // namespace

void CoinsUpdater::UpdateCoins() {
    loggedAndPassedOn([&] {
        Data_Container* ledger = Data_Container::Instance();
        if (coinsText && ledger) coinsText->setText(std::to_string(ledger->Coins()));
    });
}

void CoinsUpdater::onEnable() {
    loggedAndPassedOn([&] {
        // Fills the label at once, since the event reports only later changes.
        UpdateCoins();
        if (Data_Container* ledger = Data_Container::Instance())
            listener_ = ledger->onCoinsUpdate.addListener([this] { UpdateCoins(); });
    });
}

// The listener holds this object's pointer, so it has to go when the label is disabled. The
// identifier 0 stands for no listener, and resetting to it keeps a second call from removing
// anything again.
void CoinsUpdater::onDisable() {
    loggedAndPassedOn([&] {
        if (Data_Container* ledger = Data_Container::Instance(); ledger && listener_)
            ledger->onCoinsUpdate.removeListener(listener_);
        listener_ = 0;
    });
}

void UpdateCoinsScript::reflect(engine::TypeBuilder<UpdateCoinsScript>& b) {
    b.field("coinsText", &UpdateCoinsScript::coinsText);
}

void UpdateCoinsScript::awake() {
    if (!coinsText) coinsText = getComponent<engine::ui::Text>();
}

void UpdateCoinsScript::update() {
    if (coinsText) coinsText->setText(std::to_string(coinLedger().balance()));
}

}  // namespace game
