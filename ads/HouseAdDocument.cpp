/*
 * Turns the house-ad JSON text into a ChartBoostCredentials record through a reader built once, on
 * the first call.
 */
#include "ads/HouseAdDocument.h"

#include "core/ServerDownload.h"
#include "engine/formats/Json.h"

namespace game {

std::optional<ChartBoostCredentials> parseHouseAdDocument(std::string_view json, std::string* why) {
    using C = ChartBoostCredentials;
    static const auto reader = engine::FlatRecord<C>()
                                   .field("FirstGameBundleID", &C::FirstGameBundleID)
                                   .field("Gameurl1", &C::Gameurl1)
                                   .field("Gameurl2", &C::Gameurl2);
    C out;
    // On refusal the partly filled record is dropped, so callers never see half a document.
    if (!reader.readText(json, out, why, {kDocumentBodyCap, 16})) return std::nullopt;
    return out;
}

}  // namespace game
