#pragma once
// A count of the changes that views cached from the object tree depend on: parents and sibling order,
// components added, enabled, disabled or removed, objects and scenes coming and going. A cache keeps the
// count it was made at and is stale once the count has moved; it says nothing about field values.

#include <cstdint>

namespace engine {

namespace detail {
inline std::uint64_t hierarchyVersion = 1;  // 0 is never current: a cache starts stale
}  // namespace detail

[[nodiscard]] inline std::uint64_t hierarchyVersion() noexcept { return detail::hierarchyVersion; }
inline void hierarchyChanged() noexcept { ++detail::hierarchyVersion; }

}  // namespace engine
