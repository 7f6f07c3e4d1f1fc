/*
 * Keeps one record per concrete component type and fills its cast table lazily, one lookup slot at
 * a time.
 */
#include "engine/object/ComponentCast.h"

#include <memory>
#include <typeindex>
#include <unordered_map>

#include "engine/object/Component.h"

namespace engine::detail {

int nextCastSlot() noexcept {
    static int next = 0;
    return next++;
}

const DynamicType& DynamicType::of(const Component& component) {
    // Records live as long as the process: types do not come and go.
    static auto* records = new std::unordered_map<std::type_index, std::unique_ptr<DynamicType>>();
    const std::type_info& type = typeid(component);
    auto& record = (*records)[std::type_index(type)];
    if (!record) record = std::make_unique<DynamicType>(type);
    return *record;
}

std::int32_t DynamicType::learn(std::size_t slot, const Component* component, const void* cast) const {
    // Slots skipped while growing stay unknown: asking for slot 5 on an empty table makes six
    // entries and answers only the last.
    if (slot >= offsets_.size()) offsets_.resize(slot + 1, kUnknown);
    std::int32_t offset = kNotA;
    if (cast) {
        // A T part 16 bytes into the component stores 16, valid for every object of this concrete
        // type because they share one layout.
        offset = static_cast<std::int32_t>(static_cast<const char*>(cast) - reinterpret_cast<const char*>(component));
    }
    offsets_[slot] = offset;
    return offset;
}

}  // namespace engine::detail
