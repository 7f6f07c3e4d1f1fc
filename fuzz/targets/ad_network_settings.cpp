// The simulated ad networks' settings (ad_networks.json in the data folder): whatever the text holds,
// every value that comes out is within the range the networks accept, and every list entry is known.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "platform/ads/AdNetworkSettings.h"

namespace {

bool inRange(const platform::AdNetworkBehaviour& b) {
    return b.initSeconds >= 0 && b.initSeconds <= 3600 && b.loadSeconds >= 0 && b.loadSeconds <= 3600 &&
           b.fillRate >= 0 && b.fillRate <= 1 && b.showSeconds >= 0 && b.showSeconds <= 3600 &&
           b.rewardAmount >= -1e9 && b.rewardAmount <= 1e9 && b.retrySeconds >= 0.01 && b.retrySeconds <= 3600;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::setConsole(false);  // every bad value is logged; the log is not what is tested
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto s = platform::AdNetworkSettings::parse(text, "fuzz/ad_networks.json");
    if (!inRange(s.admob) || !inRange(s.unetwork)) std::abort();
    for (const auto& [name, kind] : s.unetworkPlacements)
        if (kind != "interstitial" && kind != "rewarded" && kind != "banner") std::abort();
    return 0;
}
