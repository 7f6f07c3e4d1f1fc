// The ad configuration: the brace scan, the record reader and the application of this game's records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdConfigDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view doc(reinterpret_cast<const char*>(data), size);
    std::vector<game::JsonStringInitialAndFinalIndex> indices;
    std::vector<std::string> texts;
    std::string why;
    if (!game::ParseJsonToArrays(doc, indices, texts, &why)) {
        if (why.empty() || !indices.empty() || !texts.empty()) std::abort();
        return 0;
    }
    // Every cut is a record of the document: inside it, in order, braces at both ends.
    if (indices.size() != texts.size()) std::abort();
    int previous = -1;
    for (size_t i = 0; i < indices.size(); ++i) {
        const int s = indices[i].GetStartIndex(), e = indices[i].GetEndIndex();
        if (s <= previous || e < s || static_cast<size_t>(e) >= size || doc[s] != '{' || doc[e] != '}') std::abort();
        if (texts[i] != doc.substr(s, e - s + 1)) std::abort();
        previous = s;
    }
    std::vector<game::AdsToShowFlagStruct> records;
    if (!game::ReadAdRecords(texts, records, &why)) {
        if (!records.empty()) std::abort();
        return 0;
    }
    game::AdDispatcherValues values;
    int calls = 0;
    const auto outcome = game::ApplyAdRecords(records, "com.stunts.game", "1.0", values,
                                              [&](const game::AdDispatcherValues&) { ++calls; });
    if (outcome.initialCalls != calls || calls > outcome.matched) std::abort();
    return 0;
}
