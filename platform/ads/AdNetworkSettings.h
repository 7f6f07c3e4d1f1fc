#pragma once
// How the two simulated ad networks behave: latencies, fill, failure texts, reward, show length. Read
// from "ad_networks.json" in the game's data directory (the engine's dataDir, where the progress is kept)
// when an SDK starts, so that tests and players can shape them; a run without a data directory, a missing
// file give these defaults; a bad value is logged with file, key and value and keeps its default.
//
//   { "admob":    { "initSeconds": 0.5, "loadSeconds": 1.5, "fillRate": 1, "rewardAmount": 10 },
//     "unetwork": { "fillRate": 0.5, "failureMessage": "No fill" } }

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct AdNetworkBehaviour {
    double initSeconds = 0.5;  // from Initialize to the completion callback
    double loadSeconds = 1.0;  // from a load to its result
    double fillRate = 0.9;     // share of loads that get an ad, 0 to 1
    std::string failureMessage = "No fill.";
    double showSeconds = 5.0;  // length of a full-screen ad
    double rewardAmount = 10;
    std::string rewardType = "coins";
    double retrySeconds = 5.0;  // U network: a placement without fill tries again after this
    unsigned seed = 1;          // fill draws
};

struct AdNetworkSettings {
    AdNetworkBehaviour admob;
    AdNetworkBehaviour unetwork;
    // AdMob's adapters and their states as the initialisation reports them, in this order.
    std::vector<std::pair<std::string, bool>> admobAdapters{{"GADMobileAds", true}};
    // U network placements and their kinds ("interstitial", "rewarded", "banner").
    std::vector<std::pair<std::string, std::string>> unetworkPlacements{
        {"interstitial_mediated", "interstitial"}, {"rewarded_mediation", "rewarded"}, {"banner_mediated", "banner"}};

    static constexpr const char* fileName = "ad_networks.json";
    static constexpr std::size_t kMaxFileBytes = 1 << 20;  // the JSON reader's own cap
    // The defaults, overridden by what the file in `dataDir` gives.
    [[nodiscard]] static AdNetworkSettings load(const std::filesystem::path& dataDir);
    // Same from a text; `source` names it in log lines.
    [[nodiscard]] static AdNetworkSettings parse(const std::string& text, const std::string& source);
};

}  // namespace platform
