/*
 * Carries the ad configuration from the server to the dispatcher in one routine: download, split
 * into record strings, read into structs, apply. Each stage runs only if the one before it
 * succeeded, and the dispatcher is not touched before the last. Values travel through an
 * AdDispatcherValues copy, filled by valuesOf() and put back by write(), so the code that applies
 * records does not need the dispatcher class. Whatever the result, finished_ ends up true.
 */
#include "ads/ShowAdsFlag_ServerDownload.h"

#include "ads/ShowAdsController.h"
#include "core/ServerDownload.h"
#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/net/Download.h"
#include "engine/reflect/TypeBuilder.h"

namespace game {
namespace {

constexpr const char* kTag = "ShowAdsFlag_ServerDownload: ";

AdDispatcherValues valuesOf(const ShowAdsController& c) {
    // The values are matched by position, so this order has to follow the members of
    // AdDispatcherValues. Two swapped flags would still compile, both being bool.
    return {c.showInterstitialAdsFlag, c.showRewardedInterstitialAdsFlag,
            c.showCustomNativeAdsFlag, c.showAdmonNativeAdsFlag,
            c.showBannerAdsFlag,       c.showRewardedAdsFlag,
            c.interstitialAdDelayTime, c.rewardedAdDelayTime,
            c.adNetworksPriority};
}

void write(const AdDispatcherValues& v, ShowAdsController& c) {
    c.showInterstitialAdsFlag = v.showInterstitialAdsFlag;
    c.showRewardedInterstitialAdsFlag = v.showRewardedInterstitialAdsFlag;
    c.showCustomNativeAdsFlag = v.showCustomNativeAdsFlag;
    c.showAdmonNativeAdsFlag = v.showAdmonNativeAdsFlag;
    c.showBannerAdsFlag = v.showBannerAdsFlag;
    c.showRewardedAdsFlag = v.showRewardedAdsFlag;
    c.interstitialAdDelayTime = v.interstitialAdDelayTime;
    c.rewardedAdDelayTime = v.rewardedAdDelayTime;
    c.adNetworksPriority = v.adNetworksPriority;
}

}  // namespace

void ShowAdsFlag_ServerDownload::reflect(engine::TypeBuilder<ShowAdsFlag_ServerDownload>& b) {
    using S = ShowAdsFlag_ServerDownload;
    reflectSingleton(b);
    b.field("customCrossPromotionalReferenceContainer", &S::customCrossPromotionalReferenceContainer)
        .field("serverUrlForLinks", &S::serverUrlForLinks);
}

std::string ShowAdsFlag_ServerDownload::getUTCTime() {
    return std::to_string(engine::unixSeconds(engine::Engine::current().clock().utcNow()));
}

void ShowAdsFlag_ServerDownload::start() { startRoutine(ReadJsonDataForAdIds()); }

engine::Routine<> ShowAdsFlag_ServerDownload::ReadJsonDataForAdIds() {
    if (!canDownload(serverUrlForLinks)) {
        // Waits one frame even when there is nothing to download, so finished() does not turn true
        // during start().
        co_await engine::NextFrame();
        finished_ = true;
        co_return;
    }
    // curl never sends "Expect: 100-continue" on a GET.
    engine::HttpResult result = co_await engine::WaitForDownload(getDocument(serverUrlForLinks + getUTCTime()));
    if (result.status != engine::HttpStatus::Success) {
        engine::Log::error(std::string(kTag) + downloadError(result));
    } else if (ParseJsonToArrays(result)) {
        // Reached only when the transport succeeded and the body could be split into records.
        SettingGameAdIdsToDataBase();
    }
    // Says that the attempt is over, not that it worked; outcome() tells what was applied.
    finished_ = true;
}

bool ShowAdsFlag_ServerDownload::ParseJsonToArrays(const engine::HttpResult& www) {
    std::string why;
    // The game:: prefix is needed: inside the class the plain name finds the member function,
    // which hides the free function of the same name.
    if (!game::ParseJsonToArrays(www.body, initialAndFinalIndices, jsonAdIdsForGames, &why)) {
        engine::Log::warning(std::string(kTag) + "the configuration from " + engine::escapeForLog(www.url) +
                             " is not a document of records (" + engine::escapeForLog(why) + "); nothing is applied");
        return false;
    }
    return true;
}

void ShowAdsFlag_ServerDownload::SettingGameAdIdsToDataBase() {
    std::vector<AdsToShowFlagStruct> records;
    std::string why;
    if (!ReadAdRecords(jsonAdIdsForGames, records, &why)) {
        engine::Log::warning(std::string(kTag) + engine::escapeForLog(why) + "; nothing is applied");
        return;
    }
    // Looked up after the download rather than before it, so no pointer to the dispatcher is held
    // while the routine is suspended.
    ShowAdsController* ads = ShowAdsController::Instance();
    if (!ads) {
        engine::Log::error(std::string(kTag) + "no ad dispatcher in the open scenes; nothing is applied");
        return;
    }
    const engine::Application& app = engine::Engine::current().application();
    // Starts from the dispatcher's present values, which are the scene's own unless something has
    // changed them since.
    AdDispatcherValues values = valuesOf(*ads);
    outcome_ = ApplyAdRecords(records, app.identifier(), app.versionName(), values, [ads](const AdDispatcherValues& v) {
        // The values must be written before the first calls, because those read the banner switch
        // and the network priority from the dispatcher itself.
        write(v, *ads);
        ads->InitialAdsCallForAllNetworks();
    });
    write(values, *ads);  // a record stopped part way keeps what came before the stop
    if (!outcome_.stoppedAt.empty()) engine::Log::error(std::string(kTag) + engine::escapeForLog(outcome_.stoppedAt));
    // Applied means its first calls were made: a record stopped at a bad value is not.
    std::string line =
        std::string(kTag) + std::to_string(outcome_.initialCalls) + " record(s) of " + app.identifier() + " applied";
    // With 3 records matched and 2 first calls made, the line reports 2 applied and 1 stopped
    // short.
    if (outcome_.matched > outcome_.initialCalls) {
        line += " (" + std::to_string(outcome_.matched - outcome_.initialCalls) + " stopped short)";
    }
    engine::Log::info(line);
}

}  // namespace game
