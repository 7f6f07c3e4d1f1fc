// Server documents are read as trees: any text must parse or fail with a reason, never throw or recurse away.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/formats/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto tree = engine::parseJsonTree(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!tree && error.empty()) std::abort();
    // What was accepted must survive a round trip through text.
    if (tree) {
        auto again = engine::parseJsonTree(tree->dump(), nullptr, engine::JsonLimits{.maxBytes = SIZE_MAX});
        if (!again || *again != *tree) std::abort();
    }
    return 0;
}
