#pragma once
// The house-ad document: which of two of the maker's games is the first, and both store addresses.

#include <optional>
#include <string>
#include <string_view>

namespace game {

struct ChartBoostCredentials {
    std::string FirstGameBundleID;
    std::string Gameurl1;
    std::string Gameurl2;
};

// A flat JSON object; absent keys read as empty, a key of the wrong type refuses the document.
[[nodiscard]] std::optional<ChartBoostCredentials> parseHouseAdDocument(std::string_view json,
                                                                        std::string* why = nullptr);

}  // namespace game
