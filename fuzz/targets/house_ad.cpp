// The house-ad document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ads/HouseAdDocument.h"

// Gives arbitrary bytes to the house-ad parser and aborts if it refuses them without a reason;
// accepted documents are not examined further.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    const auto d = game::parseHouseAdDocument(std::string_view(reinterpret_cast<const char*>(data), size), &why);
    if (!d && why.empty()) std::abort();
    return 0;
}
