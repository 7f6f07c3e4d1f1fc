#pragma once
// Integer arithmetic for stored counters (coins, totals, play time): a sum or difference that would
// overflow stays at the type's limit instead, so a large stored value can never wrap or be undefined.

#include <limits>
#include <type_traits>

namespace engine {

template <class T>
[[nodiscard]] constexpr T saturatingAdd(T a, T b) noexcept {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    T sum{};
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <class T>
[[nodiscard]] constexpr T saturatingSub(T a, T b) noexcept {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    T difference{};
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

}  // namespace engine
