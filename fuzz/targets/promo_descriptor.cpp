// The cross-promotion descriptor as the server sends it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "promo/PromoDocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    const auto d = game::parseCrossPromoDescriptor(std::string_view(reinterpret_cast<const char*>(data), size), &why);
    if (!d) {
        if (why.empty()) std::abort();
        return 0;
    }
    // The count is the list's length, and the list is never longer than a page may show.
    if (d->AppsCount != static_cast<int>(d->Items.size()) || d->AppsCount > game::kMaxPromoApps) std::abort();
    for (const auto& item : d->Items) {
        // Whatever the identifier, its store address stays one address.
        const std::string url = game::storeDetailsUrl(item.Id);
        for (char c : url.substr(url.find('=') + 1)) {
            if (c == '&' || c == '#' || c == '?' || c == ' ' || static_cast<unsigned char>(c) < 0x20) std::abort();
        }
    }
    return 0;
}
