#pragma once
// Game-wide statics (static fields, single-instance slots) that start over with every new engine, so that
// each test begins clean in one process. Declare them as Static<T> with their initial value.

#include <functional>
#include <utility>

namespace engine {

namespace detail {
void registerStaticReset(std::function<void()> reset);
void resetAllStatics();
}  // namespace detail

template <class T>
class Static {
public:
    explicit Static(T initial = T{}) : initial_(initial), value_(initial) {
        detail::registerStaticReset([this] { value_ = initial_; });
    }
    Static(const Static&) = delete;
    Static& operator=(const Static&) = delete;

    Static& operator=(T value) {
        value_ = std::move(value);
        return *this;
    }
    operator T&() noexcept { return value_; }
    operator const T&() const noexcept { return value_; }
    [[nodiscard]] T& get() noexcept { return value_; }
    [[nodiscard]] const T& get() const noexcept { return value_; }
    auto operator->() noexcept { return &value_; }

private:
    T initial_;
    T value_;
};

}  // namespace engine
