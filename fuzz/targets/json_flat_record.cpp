// Flat records (ad configuration, stored records) with a field of every supported type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/Json.h"

namespace {

// Feeds arbitrary bytes to a flat-record reader and aborts if a refusal changed the output or gave
// no reason. The defaulted equality compares all the members, so a value written before the reader
// gave up shows as a difference from a fresh record.
struct Everything {
    int count = 1;
    float rate = 0.5f;
    double big = 2.0;
    bool on = false;
    std::string name = "name";
    std::vector<std::string> tags{"tag"};
    std::vector<int> ids{3};
    bool operator==(const Everything&) const = default;
};

const engine::FlatRecord<Everything>& record() {
    // Built on the first input and reused for later ones. A member added to the struct needs a
    // field here too, or the reader is never asked to fill it.
    static const auto r = engine::FlatRecord<Everything>()
                              .field("count", &Everything::count)
                              .field("rate", &Everything::rate)
                              .field("big", &Everything::big)
                              .field("on", &Everything::on)
                              .field("name", &Everything::name)
                              .field("tags", &Everything::tags)
                              .field("ids", &Everything::ids);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Everything out;
    std::string error;
    bool ok = record().readText(std::string_view(reinterpret_cast<const char*>(data), size), out, &error);
    // A rejected record leaves the defaults alone and says why.
    if (!ok && (!(out == Everything{}) || error.empty())) std::abort();
    return 0;
}
