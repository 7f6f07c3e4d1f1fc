#pragma once
// Component lookup by type without dynamic_cast on every call. Each C++ type asked for (getComponent<T>)
// gets a small number on first use; each concrete component type keeps, by that number, whether it is a T
// and where its T part sits. The first question per pair is answered by dynamic_cast, so derived types,
// several bases and interfaces behave exactly as dynamic_cast does; after that it is one table read.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;

namespace detail {

[[nodiscard]] int nextCastSlot() noexcept;

// The number of the type T as a lookup target; stable for the life of the process.
template <class T>
[[nodiscard]] int castSlot() noexcept {
    static const int slot = nextCastSlot();
    return slot;
}

// What one concrete component type answers for each lookup target. Main thread only, like components.
class DynamicType {
public:
    explicit DynamicType(const std::type_info& type) : type_(type) {}
    DynamicType(const DynamicType&) = delete;
    DynamicType& operator=(const DynamicType&) = delete;

    // The record of the concrete type of `component`, made on first use.
    [[nodiscard]] static const DynamicType& of(const Component& component);

    template <class T>
    [[nodiscard]] T* cast(Component* component) const {
        const auto slot = static_cast<std::size_t>(castSlot<T>());
        std::int32_t offset = slot < offsets_.size() ? offsets_[slot] : kUnknown;
        if (offset == kUnknown) offset = learn(slot, component, dynamic_cast<T*>(component));
        if (offset == kNotA) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<char*>(component) + offset);
    }

    [[nodiscard]] const std::type_info& type() const noexcept { return type_; }

private:
    static constexpr std::int32_t kUnknown = INT32_MIN;
    static constexpr std::int32_t kNotA = INT32_MAX;

    std::int32_t learn(std::size_t slot, const Component* component, const void* cast) const;

    const std::type_info& type_;
    mutable std::vector<std::int32_t> offsets_;  // by lookup slot: offset of the T part, kNotA or kUnknown
};

}  // namespace detail
}  // namespace engine
