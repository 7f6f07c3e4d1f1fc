#pragma once
// Fetches the maker's ad configuration once per run, on its first frame, and applies this application's
// records to the dispatcher (flags, delays, priority), then asks the dispatcher for its first calls. Until
// then, and if the document never arrives, the dispatcher keeps its scene values. Transport failures and
// documents the scan or the reader refuse change nothing.

#include <string>
#include <vector>

#include "ads/AdConfigDocument.h"
#include "core/Singleton.h"
#include "engine/net/HttpClient.h"

namespace game {

class ShowAdsFlag_ServerDownload : public Singleton<ShowAdsFlag_ServerDownload> {
public:
    engine::Ref<engine::Behaviour> customCrossPromotionalReferenceContainer;  // not read here
    // The configuration's address; the current Unix seconds are appended, so it ends with what must come
    // before them ("{server}/ads/config.json?time=").
    std::string serverUrlForLinks;
    std::vector<JsonStringInitialAndFinalIndex> initialAndFinalIndices;
    std::vector<std::string> jsonAdIdsForGames;

    static void reflect(engine::TypeBuilder<ShowAdsFlag_ServerDownload>& b);

    // The whole seconds since 1970 of the engine's UTC clock, in 64 bits (32 would overflow in 2038).
    [[nodiscard]] static std::string getUTCTime();
    // What the last document did: records of this game reached, first calls made, why it stopped.
    [[nodiscard]] const AdConfigOutcome& outcome() const noexcept { return outcome_; }
    [[nodiscard]] bool finished() const noexcept { return finished_; }

protected:
    void start() override;

private:
    engine::Routine<> ReadJsonDataForAdIds();
    bool ParseJsonToArrays(const engine::HttpResult& www);
    void SettingGameAdIdsToDataBase();

    AdConfigOutcome outcome_;
    bool finished_ = false;
};

}  // namespace game
