// The promotional names document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "promo/PromoDocuments.h"

// Gives arbitrary bytes to the promotional names parser and aborts if a refusal comes without a
// reason; accepted documents are not examined further.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    const auto d = game::parseNamesDocument(std::string_view(reinterpret_cast<const char*>(data), size), &why);
    if (!d && why.empty()) std::abort();
    return 0;
}
