#pragma once
// The analytics client's ad-impression hooks for mediation networks the game does not use. Each offers
// the client's entry point and hears nothing: there is no such network here to report impressions.

#include <functional>
#include <string>

namespace platform {

using ImpressionCallback = std::function<void(const std::string& network, const std::string& impressionJson)>;

struct GAAequusIntegration {
    static void ListenForImpressions(const ImpressionCallback&) {}
};
struct GAFyberIntegration {
    static void ListenForImpressions(const ImpressionCallback&) {}
};
struct GAHyperBidIntegration {
    static void ListenForImpressions(const ImpressionCallback&) {}
};
struct GAIronSourceIntegration {
    static void ListenForImpressions(const ImpressionCallback&) {}
};
struct GAMaxIntegration {
    static void ListenForImpressions(const ImpressionCallback&) {}
};
struct GAMopubIntegration {
    static void ListenForImpressions(const ImpressionCallback&) {}
};
struct GATopOnIntegration {
    static void ListenForImpressions(const ImpressionCallback&) {}
};

}  // namespace platform
