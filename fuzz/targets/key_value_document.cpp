// The rating prompt's key-and-value document: whatever it reads survives a write and a second read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "menus/KeyValueDocument.h"

// Parses arbitrary bytes and aborts when a promise is broken: a refusal must name a line, and an
// accepted document must leave the reason empty, keep within the entry and key limits, and read
// back equal after being written.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const game::KeyValueLimits limits;
    const auto values = game::parseKeyValueDocument(text, &why, limits);
    if (!values) {
        if (why.rfind("line ", 0) != 0) std::abort();  // a refusal says where
        return 0;
    }
    if (!why.empty() || values->size() > limits.maxEntries) std::abort();
    for (const auto& [key, value] : *values) {
        if (key.empty() || key.size() > limits.maxKeyBytes) std::abort();
    }
    const std::string written = game::writeKeyValueDocument(*values);
    game::KeyValueLimits roomy;
    // Sets the byte limit to the exact length written, so the second read cannot be refused merely
    // because the text outgrew the default limit.
    roomy.maxBytes = written.size();
    const auto again = game::parseKeyValueDocument(written, &why, roomy);
    if (!again || *again != *values) std::abort();
    return 0;
}
