// Pictures come from the network (house ads, promotion icons): any bytes must decode or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/formats/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto image = engine::decodePng({data, size}, &error);
    if (image && image->rgba.size() != size_t(image->width) * size_t(image->height) * 4) std::abort();
    if (!image && error.empty()) std::abort();
    return 0;
}
